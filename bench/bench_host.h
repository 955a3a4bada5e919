// What every measurement of the benchmark shares: the clock, the stand-in host (its lsapi.dll
// and a host window of its kind), loading a module and dispatching this thread's messages.
#ifndef KVALE_BENCH_BENCH_HOST_H
#define KVALE_BENCH_BENCH_HOST_H

#include <windows.h>

#include <string>

#include "standin/lsapi/standin_api.h"

typedef int(__cdecl* InitModuleExFn)(HWND hostWindow, HINSTANCE moduleInstance, LPCSTR folder);
typedef int(__cdecl* QuitModuleFn)(HINSTANCE moduleInstance);

struct BenchModule {
  HMODULE library;
  InitModuleExFn initModuleEx;
  QuitModuleFn quitModule;
};

// The stand-in lsapi.dll's own calls, found by name.
struct StandinCalls {
  void(__cdecl* configSetText)(const char* text);
  void(__cdecl* setTraceSink)(StandinTraceSink sink, void* ctx);
  void(__cdecl* setRunSink)(StandinRunSink sink, void* ctx);
};

// Milliseconds on the performance counter.
double nowMs();

// The directory of this program, with a trailing backslash.
std::string programDir();

// Loads a module by full path and finds both entry points. False (with `why`) when it cannot.
bool loadModule(BenchModule* module, const std::string& path, std::string* why);
// Finds the stand-in's calls in the loaded lsapi.dll.
bool findStandin(StandinCalls* calls, std::string* why);

// The host window every start gets; made on first use on this thread.
HWND benchHostWindow();
// The window the module registered with the host for HM_QUERYVERSION, or null.
HWND registeredDesktopWindow();

// Dispatches every message waiting for this thread.
void drainMessages();
// Dispatches messages as they come until done() holds or timeoutMs passed; true when done.
bool pumpUntil(bool (*done)(void* ctx), void* ctx, double timeoutMs);

#endif
