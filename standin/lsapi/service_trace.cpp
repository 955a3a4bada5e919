/*
 * Guards the services' shared state with one exclusive lock and carries each trace line from
 * traceStart, which allocates it, to traceFinish, which delivers and frees it.
 */
#include "standin/lsapi/service_trace.h"

#include <stdlib.h>

#include "standin/lsapi/standin_api.h"

static SRWLOCK servicesLock = SRWLOCK_INIT;
static StandinTraceSink traceSink;
static void* traceContext;

void lockServices() { AcquireSRWLockExclusive(&servicesLock); }
void unlockServices() { ReleaseSRWLockExclusive(&servicesLock); }

bool readableText(const char* text) { return (uintptr_t)text >= 0x10000; }

extern "C" void __cdecl standinSetTraceSink(StandinTraceSink sink, void* ctx) {
  lockServices();
  traceSink = sink;
  traceContext = ctx;
  unlockServices();
}

TraceText* traceStart(const char* name) {
  lockServices();
  bool on = traceSink != NULL;
  unlockServices();
  if (!on) return NULL;
  TraceText* trace = (TraceText*)malloc(sizeof(TraceText));
  if (trace != NULL) traceBegin(trace, name);
  return trace;
}

void traceFinish(TraceText* trace) {
  if (trace == NULL) return;
  lockServices();
  // Sink and context are copied as a pair, then used after unlocking: an SRW lock is not
  // recursive, so a sink that took it again would deadlock.
  StandinTraceSink sink = traceSink;
  void* ctx = traceContext;
  unlockServices();
  if (sink != NULL) sink(traceLine(trace), ctx);
  free(trace);
}
