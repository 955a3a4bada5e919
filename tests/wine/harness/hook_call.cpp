/*
 * Keeps queues of scripted outcomes by function name and gives each hook the steps around its real
 * call. Tests fill the queues; constructing a Call takes the next entry for its name, and the hook
 * then uses result() or calls the real function, and ends with done() or doneNoResult(). The
 * queues are shared between threads under one lock.
 */
#include "harness/hook_call.h"

#include <deque>
#include <map>

#include "harness/hooks.h"
#include "harness/trace.h"

namespace hooks {

namespace {

struct Script {
  bool passThrough;
  intptr_t result;
  DWORD lastError;
  int remaining;
};

struct Scripts {
  CRITICAL_SECTION lock;
  std::map<std::string, std::deque<Script>> queues;
  // Entries in all queues: with none, a call looks no further (the heap hooks run often).
  volatile LONG entries = 0;
  Scripts() { InitializeCriticalSection(&lock); }
};

Scripts& scripts() {
  // Never deleted, so a hook that runs during process exit still finds a working lock.
  static Scripts* s = new Scripts;
  return *s;
}

void queueScript(const char* function, const Script& script) {
  // An entry starting at 0 would count down past zero, never be popped and block those behind it.
  if (script.remaining <= 0) return;
  EnterCriticalSection(&scripts().lock);
  scripts().queues[function].push_back(script);
  InterlockedIncrement(&scripts().entries);
  LeaveCriticalSection(&scripts().lock);
}

}  // namespace

void script(const char* function, intptr_t result, int times, DWORD lastError) {
  queueScript(function, Script{false, result, lastError, times});
}

void scriptPassThrough(const char* function, int times) {
  queueScript(function, Script{true, 0, 0, times});
}

int pendingScripts() {
  int count = 0;
  EnterCriticalSection(&scripts().lock);
  for (const auto& queue : scripts().queues) {
    for (const Script& script : queue.second) count += script.remaining;
  }
  LeaveCriticalSection(&scripts().lock);
  return count;
}

void clearScripts() {
  EnterCriticalSection(&scripts().lock);
  scripts().queues.clear();
  InterlockedExchange(&scripts().entries, 0);
  LeaveCriticalSection(&scripts().lock);
}

// A pass-through entry uses up one of its calls yet gives false. After scriptPassThrough("f", 1)
// and script("f", 5, 2), the first call is real, the next two give 5, the fourth is real again.
bool takeScript(const char* function, intptr_t* result, DWORD* lastError) {
  bool scripted = false;
  if (InterlockedCompareExchange(&scripts().entries, 0, 0) == 0) return false;
  EnterCriticalSection(&scripts().lock);
  auto found = scripts().queues.find(function);
  // A used-up queue stays in the map, so it can be found empty.
  if (found != scripts().queues.end() && !found->second.empty()) {
    Script& next = found->second.front();
    scripted = !next.passThrough;
    *result = next.result;
    *lastError = next.lastError;
    if (--next.remaining == 0) {
      found->second.pop_front();
      InterlockedDecrement(&scripts().entries);
    }
  }
  LeaveCriticalSection(&scripts().lock);
  return scripted;
}

Call::Call(const char* name, bool record)
    : function(name), recorded(record), slot(0), scripted(false), scriptedValue(0),
      scriptedError(0) {
  // Tracing and locking may change the last error; the real function must start with the caller's.
  DWORD error = GetLastError();
  if (recorded) slot = trace::open(name);
  scripted = takeScript(name, &scriptedValue, &scriptedError);
  SetLastError(error);
}

intptr_t Call::result() {
  SetLastError(scriptedError);
  return scriptedValue;
}

void Call::done(const std::string& args, const std::string& resultText) {
  if (!recorded) return;
  DWORD error = GetLastError();
  trace::close(slot, std::string(function) + "(" + args + ") = " + resultText);
  SetLastError(error);
}

void Call::doneNoResult(const std::string& args) {
  if (!recorded) return;
  DWORD error = GetLastError();
  trace::close(slot, std::string(function) + "(" + args + ")");
  SetLastError(error);
}

}  // namespace hooks
