#include "bench/bench_host.h"

#include "host/lsapi.h"
#include "standin/host/host_window.h"

double nowMs() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

std::string programDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  // A result equal to the buffer size means the path was cut off, so it counts as a failure, like
  // zero. Callers then get an empty string.
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string dir(path, length);
  size_t slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

bool loadModule(BenchModule* module, const std::string& path, std::string* why) {
  module->library = LoadLibraryA(path.c_str());
  if (module->library == NULL) {
    *why = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  module->initModuleEx = (InitModuleExFn)(void*)GetProcAddress(module->library, "initModuleEx");
  module->quitModule = (QuitModuleFn)(void*)GetProcAddress(module->library, "quitModule");
  if (module->initModuleEx == NULL || module->quitModule == NULL) {
    *why = path + " lacks initModuleEx or quitModule";
    return false;
  }
  return true;
}

template <typename Fn>
static bool findCall(HMODULE library, const char* name, Fn* fn) {
  *fn = (Fn)(void*)GetProcAddress(library, name);
  return *fn != NULL;
}

bool findStandin(StandinCalls* calls, std::string* why) {
  HMODULE library = GetModuleHandleA("lsapi.dll");
  // A copy already in the process is preferred, so the calls found act on the same instance the
  // loaded modules use.
  if (library == NULL) library = LoadLibraryA((programDir() + "lsapi.dll").c_str());
  if (library == NULL) {
    *why = "cannot load lsapi.dll";
    return false;
  }
  if (!findCall(library, "standinConfigSetText", &calls->configSetText) ||
      !findCall(library, "standinSetTraceSink", &calls->setTraceSink) ||
      !findCall(library, "standinSetRunSink", &calls->setRunSink)) {
    *why = "lsapi.dll is not the stand-in (standin* calls missing)";
    return false;
  }
  return true;
}

HWND benchHostWindow() {
  static HWND host;
  // A failed creation leaves the handle null, so the next call tries again.
  if (host == NULL) host = hostWindowCreate(GetModuleHandleA(NULL), NULL, NULL);
  return host;
}

HWND registeredDesktopWindow() {
  HWND windows[4];
  return hostRegisteredWindows(HM_QUERYVERSION, windows, 4) > 0 ? windows[0] : NULL;
}

void drainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool pumpUntil(bool (*done)(void* ctx), void* ctx, double timeoutMs) {
  double deadline = nowMs() + timeoutMs;
  while (!done(ctx)) {
    double left = deadline - nowMs();
    if (left <= 0) return false;
    // The added millisecond rounds up: with 0.4 ms left the wait is 1 ms, not a zero wait that
    // would spin. MWMO_INPUTAVAILABLE also wakes for input that an earlier peek saw but left in
    // the queue.
    MsgWaitForMultipleObjectsEx(0, NULL, (DWORD)left + 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    drainMessages();
  }
  return true;
}
