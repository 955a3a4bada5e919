#include "standin/host/host_dpi.h"

#include <windows.h>

typedef BOOL(WINAPI* SetProcessContextFn)(HANDLE);
typedef HANDLE(WINAPI* SetThreadContextFn)(HANDLE);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE
static const HANDLE Contexts[2] = {(HANDLE)(INT_PTR)-4, (HANDLE)(INT_PTR)-3};
static const char* const ProcessScope[2] = {"process, v2", "process, v1"};
static const char* const ThreadScope[2] = {"thread, v2", "thread, v1"};

const char* declarePerMonitorAware() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (user32 == NULL) return NULL;
  SetProcessContextFn setProcessContext =
      (SetProcessContextFn)(void*)GetProcAddress(user32, "SetProcessDpiAwarenessContext");
  SetThreadContextFn setThreadContext =
      (SetThreadContextFn)(void*)GetProcAddress(user32, "SetThreadDpiAwarenessContext");
  // v2 where the platform has it (Wine 8 has v1 only). Where the process's awareness is fixed
  // already, the host's one thread, which makes every window and calls the module, is what
  // counts.
  for (int i = 0; i < 2; ++i) {
    if (setProcessContext != NULL && setProcessContext(Contexts[i])) return ProcessScope[i];
  }
  for (int i = 0; i < 2; ++i) {
    if (setThreadContext != NULL && setThreadContext(Contexts[i]) != NULL) return ThreadScope[i];
  }
  return NULL;
}
