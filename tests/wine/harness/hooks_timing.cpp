// Timing of a module's platform and host calls, for the benchmark: each import from user32,
// kernel32, shell32, the host's lsapi.dll and the C runtime's heap that the module makes is
// patched with a wrapper that only takes the time around the call (no trace, no formatting), so
// that what a call costs is not hidden by what recording it would cost.
//
// A call's own time leaves out the timed calls made while it runs (the module's window procedure
// answering a message sent during ShowWindow, and its PaintDesktop, say), so the own times of one
// start add up to the time spent in calls at all.
#include <ctype.h>
#include <string.h>

#include "harness/hook_call.h"
#include "harness/hooks.h"
#include "harness/pe_tables.h"
#include "host/lsapi.h"

namespace hooks {

namespace {

const int MaxTimedModules = 4;
const int MaxTimedFunctions = 64;
const int MaxDepth = 64;

HMODULE timedModules[MaxTimedModules];
bool timersIn[MaxTimedModules];
int timedModuleCount = 0;
struct PatchedSlot {
  void** slot;
  void* before;
};
std::vector<PatchedSlot> patchedSlots;
void* realOf[MaxTimedModules][MaxTimedFunctions];
CallTime statOf[MaxTimedModules][MaxTimedFunctions];

double frequencyPerMs() {
  static double perMs = 0;
  if (perMs == 0) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    perMs = (double)frequency.QuadPart / 1000.0;
  }
  return perMs;
}

double nowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / frequencyPerMs();
}

// The calls running now on this (the only) thread, innermost last, with the time their timed
// inner calls took.
double innerMs[MaxDepth];
int depth = 0;

struct Span {
  int module, function;
  double startMs;
  Span(int m, int f) : module(m), function(f), startMs(0) {
    DWORD error = GetLastError();
    if (depth < MaxDepth) innerMs[depth] = 0;
    ++depth;
    startMs = nowMs();
    SetLastError(error);
  }
  ~Span() {
    DWORD error = GetLastError();
    double allMs = nowMs() - startMs;
    --depth;
    double inner = depth < MaxDepth ? innerMs[depth] : 0;
    if (depth > 0 && depth - 1 < MaxDepth) innerMs[depth - 1] += allMs;
    CallTime& stat = statOf[module][function];
    if (stat.calls == 0) stat.firstOwnMs = allMs - inner;
    ++stat.calls;
    stat.allMs += allMs;
    stat.ownMs += allMs - inner;
    SetLastError(error);
  }
};

// The calling convention is chosen per library below, never deduced: the system's are
// WINAPI, the host's and the C runtime's __cdecl.
template <int M, int F, typename R, typename... A>
R WINAPI timedWinapi(A... args) {
  Span span(M, F);
  return ((R(WINAPI*)(A...))realOf[M][F])(args...);
}

template <int M, int F, typename R, typename... A>
R __cdecl timedCdecl(A... args) {
  Span span(M, F);
  return ((R(__cdecl*)(A...))realOf[M][F])(args...);
}

// The result and parameter types of a declared function. (The attributes of the C runtime's
// declarations, such as malloc's, have no part in that.)
#pragma GCC diagnostic ignored "-Wignored-attributes"
template <typename R, typename... A>
struct Wrappers {
  template <int M, int F>
  static void* winapi() { return (void*)&timedWinapi<M, F, R, A...>; }
  template <int M, int F>
  static void* cdecl_() { return (void*)&timedCdecl<M, F, R, A...>; }
};
template <typename Fn>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> : Wrappers<R, A...> {};
#ifndef _WIN64
// On i686 the convention is part of the type: the system's functions are of this one.
template <typename R, typename... A>
struct Signature<R(WINAPI*)(A...)> : Wrappers<R, A...> {};
#endif

struct TimedFunction {
  const char* dll;  // lower case
  const char* function;
  void* wrapper;
};

enum { CounterBase = __COUNTER__ + 1 };
#define TIMED(dll, name) \
  {dll, #name, Signature<decltype(&name)>::template winapi<M, __COUNTER__ - CounterBase>()}
#define TIMED_CDECL(dll, name) \
  {dll, #name, Signature<decltype(&name)>::template cdecl_<M, __COUNTER__ - CounterBase>()}

// Every function the module imports whose time tells something (not the runtime's internals
// nor the string functions, whose timing would cost more than they do).
template <int M>
std::vector<TimedFunction> timedFunctions() {
  const TimedFunction table[] = {
      TIMED("user32.dll", RegisterClassA), TIMED("user32.dll", UnregisterClassA),
      TIMED("user32.dll", CreateWindowExA), TIMED("user32.dll", DestroyWindow),
      TIMED("user32.dll", ShowWindow), TIMED("user32.dll", SetWindowPos),
      TIMED("user32.dll", SetWindowLongA),
#ifdef _WIN64
      TIMED("user32.dll", SetWindowLongPtrA),
#endif
      TIMED("user32.dll", DefWindowProcA), TIMED("user32.dll", LoadCursorA),
      TIMED("user32.dll", SendMessageA), TIMED("user32.dll", PostMessageA),
      TIMED("user32.dll", SetTimer), TIMED("user32.dll", KillTimer),
      TIMED("user32.dll", GetSystemMetrics), TIMED("user32.dll", GetDoubleClickTime),
      TIMED("user32.dll", GetMessageTime), TIMED("user32.dll", SystemParametersInfoA),
      TIMED("user32.dll", SetRect),
      TIMED("user32.dll", SetRectEmpty), TIMED("user32.dll", CopyRect),
      TIMED("user32.dll", EqualRect), TIMED("user32.dll", IsRectEmpty),
      TIMED("user32.dll", PaintDesktop), TIMED("user32.dll", EnumDisplayMonitors),
      TIMED("user32.dll", GetMonitorInfoA), TIMED("user32.dll", MessageBoxA),
      TIMED("kernel32.dll", DisableThreadLibraryCalls), TIMED("kernel32.dll", GetFileAttributesA),
      TIMED("kernel32.dll", GetFileAttributesW), TIMED("kernel32.dll", CopyFileW),
      TIMED("kernel32.dll", MultiByteToWideChar), TIMED("shell32.dll", DragAcceptFiles),
      TIMED("shell32.dll", DragQueryFileW), TIMED("shell32.dll", DragFinish),
      TIMED("shell32.dll", SHGetFileInfoW), TIMED("kernel32.dll", OutputDebugStringA),
      TIMED_CDECL("lsapi.dll", GetRCBool), TIMED_CDECL("lsapi.dll", GetRCInt),
      TIMED_CDECL("lsapi.dll", GetRCString), TIMED_CDECL("lsapi.dll", GetRCLine),
      TIMED_CDECL("lsapi.dll", LCOpen), TIMED_CDECL("lsapi.dll", LCReadNextConfig),
      TIMED_CDECL("lsapi.dll", LCClose), TIMED_CDECL("lsapi.dll", AddBangCommand),
      TIMED_CDECL("lsapi.dll", RemoveBangCommand), TIMED_CDECL("lsapi.dll", LSExecute),
      TIMED_CDECL("msvcrt.dll", malloc), TIMED_CDECL("msvcrt.dll", calloc),
      TIMED_CDECL("msvcrt.dll", realloc), TIMED_CDECL("msvcrt.dll", free),
  };
  static_assert(sizeof table / sizeof table[0] <= MaxTimedFunctions - 2, "too many timed calls");
  return std::vector<TimedFunction>(table, table + sizeof table / sizeof table[0]);
}

#undef TIMED
#undef TIMED_CDECL

// The module finds SetThreadDpiAwarenessContext at run time: the timed GetProcAddress hands out
// a timed wrapper of it, so that its time counts as a platform call's. Both take the two last
// places, which the table above leaves free.
enum { GetProcIndex = MaxTimedFunctions - 2, SetContextIndex = MaxTimedFunctions - 1 };
const char SetContextName[] = "SetThreadDpiAwarenessContext";
typedef HANDLE(WINAPI* SetContextFn)(HANDLE);

template <int M>
HANDLE WINAPI timedSetContext(HANDLE context) {
  Span span(M, SetContextIndex);
  return ((SetContextFn)realOf[M][SetContextIndex])(context);
}

template <int M>
FARPROC WINAPI timedGetProcAddress(HMODULE library, LPCSTR name) {
  FARPROC found;
  {
    Span span(M, GetProcIndex);
    found = ((decltype(&GetProcAddress))realOf[M][GetProcIndex])(library, name);
  }
  if (found == nullptr || name == nullptr || IS_INTRESOURCE(name) ||
      strcmp(name, SetContextName) != 0) {
    return found;
  }
  realOf[M][SetContextIndex] = (void*)found;
  return (FARPROC)(void*)timedSetContext<M>;
}

void* getProcWrapperOf(int module) {
  switch (module) {
    case 0: return (void*)timedGetProcAddress<0>;
    case 1: return (void*)timedGetProcAddress<1>;
    case 2: return (void*)timedGetProcAddress<2>;
    default: return (void*)timedGetProcAddress<3>;
  }
}

std::vector<TimedFunction> timedFunctionsOf(int module) {
  switch (module) {
    case 0: return timedFunctions<0>();
    case 1: return timedFunctions<1>();
    case 2: return timedFunctions<2>();
    default: return timedFunctions<3>();
  }
}

int moduleIndex(HMODULE module) {
  for (int i = 0; i < timedModuleCount; ++i) {
    if (timedModules[i] == module) return i;
  }
  return -1;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

}  // namespace

int installCallTimer(HMODULE module) {
  // A module timed before gets its timers again once they were removed.
  int index = moduleIndex(module);
  if (index >= 0 && timersIn[index]) return 0;
  if (index < 0) {
    if (timedModuleCount >= MaxTimedModules) return 0;
    index = timedModuleCount++;
    timedModules[index] = module;
  }
  timersIn[index] = true;
  std::vector<TimedFunction> functions = timedFunctionsOf(index);
  int patched = 0;
  for (const ImportSlot& slot : importSlots(module)) {
    std::string dll = lowerCase(slot.dll);
    if (dll == "kernel32.dll" && slot.function == "GetProcAddress") {
      realOf[index][GetProcIndex] = patchImportSlot(slot.slot, getProcWrapperOf(index));
      patchedSlots.push_back(PatchedSlot{slot.slot, realOf[index][GetProcIndex]});
      statOf[index][GetProcIndex] = CallTime{"kernel32.dll", "GetProcAddress", 0, 0, 0, 0};
      statOf[index][SetContextIndex] = CallTime{"user32.dll", SetContextName, 0, 0, 0, 0};
      ++patched;
      continue;
    }
    for (size_t f = 0; f < functions.size(); ++f) {
      if (dll != functions[f].dll || slot.function != functions[f].function) continue;
      // What the slot holds now: the real function, or a hook put in before (the heap counter).
      realOf[index][f] = patchImportSlot(slot.slot, functions[f].wrapper);
      patchedSlots.push_back(PatchedSlot{slot.slot, realOf[index][f]});
      statOf[index][f] = CallTime{functions[f].dll, functions[f].function, 0, 0, 0, 0};
      ++patched;
    }
  }
  return patched;
}

void removeCallTimers() {
  for (const PatchedSlot& patched : patchedSlots) patchImportSlot(patched.slot, patched.before);
  patchedSlots.clear();
  for (int i = 0; i < timedModuleCount; ++i) timersIn[i] = false;
}

void clearCallTimes() {
  for (int m = 0; m < timedModuleCount; ++m) {
    for (int f = 0; f < MaxTimedFunctions; ++f) {
      statOf[m][f].calls = 0;
      statOf[m][f].allMs = 0;
      statOf[m][f].ownMs = 0;
      statOf[m][f].firstOwnMs = 0;
    }
  }
}

std::vector<CallTime> callTimes(HMODULE module) {
  std::vector<CallTime> times;
  int index = moduleIndex(module);
  if (index < 0) return times;
  for (int f = 0; f < MaxTimedFunctions; ++f) {
    if (realOf[index][f] != nullptr) times.push_back(statOf[index][f]);
  }
  return times;
}

}  // namespace hooks
