// State shared by the stand-in services: one lock around the configuration, the cursors and the
// bang registry, and the trace sink. Nothing calls out (sinks, bang callbacks) with the lock held.
#ifndef KVALE_STANDIN_SERVICE_TRACE_H
#define KVALE_STANDIN_SERVICE_TRACE_H

#include <windows.h>

#include <stdint.h>

#include "standin/lsapi/trace_text.h"

void lockServices();
void unlockServices();

// A text argument the services may read: not null, and not an integer in a pointer's place.
bool readableText(const char* text);

// Starts a trace line when a sink is set (or null: then there is nothing to write).
TraceText* traceStart(const char* name);
// Hands the finished line to the sink and frees it.
void traceFinish(TraceText* trace);

#endif
