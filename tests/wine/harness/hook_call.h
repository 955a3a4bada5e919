// What every hook does around the real call: take a trace slot when the call starts, look up a
// scripted result, fill the line when the call returns. Internal to the hooks.
#ifndef KVALE_TESTS_HARNESS_HOOK_CALL_H
#define KVALE_TESTS_HARNESS_HOOK_CALL_H

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "harness/format.h"

struct IShellFolder;

namespace hooks {

struct HookEntry {
  const char* dll;       // lower case
  const char* function;
  void* hook;
  void** real;  // receives the address found in the slot
};

void addUser32Hooks(std::vector<HookEntry>* table);
void addMonitorHooks(std::vector<HookEntry>* table);  // EnumDisplayMonitors, GetMonitorInfoA
// The metric a fake monitor layout gives (fakeMonitors), when one is set and knows the index.
bool fakeMetric(int index, int* value);
// Fake screen scaling (hooks_dpi.cpp); everything is as without it while dpiFaked() is false.
void addDpiHooks(std::vector<HookEntry>* table);  // GetProcAddress
bool dpiFaked();
std::string dpiSuffix();  // " in CONTEXT" while faked, else empty
// A monitor's rectangle of real pixels as the thread's fake context sees it, and back.
RECT seenRect(const RECT& physical, int dpi);
RECT physicalRect(const RECT& seen, int dpi);
void dpiWindowCreated(HWND hwnd);
intptr_t dpiEnterWindow(HWND hwnd);  // switches to the window's context; gives what to restore
void dpiLeaveWindow(HWND hwnd, intptr_t before);
BOOL dpiWorkArea(UINT action, PVOID value);  // SPI_GETWORKAREA / SPI_SETWORKAREA while faked
// From the fake layout (hooks_monitors.cpp): the primary's dpi and work area, and the dpi of the
// monitor holding the rectangle's centre (compared with what the thread sees, or in pixels).
int primaryDpi();
int fakeMonitorDpi(HMONITOR monitor);  // -1 for a monitor that is not of the fake layout
RECT primaryWork();
int monitorDpiAt(const RECT& r, bool seen);
void addSystemHooks(std::vector<HookEntry>* table);  // kernel32, shell32
void addWorkerHooks(std::vector<HookEntry>* table);  // the drop worker's thread and window
void addProgressHooks(std::vector<HookEntry>* table);  // the progress window's place and bar
void addHeapHooks(std::vector<HookEntry>* table);
// The wallpaper's notes, paint and invalidation; its GDI objects and COM start-ups counted.
void addWallpaperHooks(std::vector<HookEntry>* table);
// What the thread watch (thread_watch.cpp) learns from the worker hooks, for
// moduleThreadsIdle: a thread the module made, a wait's start and end on the calling thread, an
// event set (told before the real SetEvent), a handle closed, the calling thread ending.
void watchThreadMade(HANDLE thread, DWORD id);
void watchWaitBegins(HANDLE object, DWORD ms);
void watchWaitEnds(HANDLE object);
void watchEventSet(HANDLE event);
void watchHandleClosed(HANDLE handle);
void watchThreadEnds();
// OLE drops: OLE's start and stop, the registration, a move's checks, the drag's menu.
void addOleHooks(std::vector<HookEntry>* table);
// The icons' shell, file watch, pictures and labels; icon handles counted.
void addIconHooks(std::vector<HookEntry>* table);
void addTipHooks(std::vector<HookEntry>* table);
// The icons' shell calls by thread (hooks_icons.cpp), and the info tips' stand-in folder
// (hooks_tips.cpp): `folder` itself, or a wrapper of it that takes over its reference.
void noteShellCall(const char* name);
::IShellFolder* withInfoTips(::IShellFolder* folder);
// A GDI object the module made, counted with the wallpaper's (liveGdiObjects).
void countGdiObject(HGDIOBJ object);
// Whether the heap hooks keep the set of the module's blocks (on unless only counting).
void keepHeapBlocks(bool keep);

// True when the next call of `function` is scripted; sets *result and the last error.
bool takeScript(const char* function, intptr_t* result, DWORD* lastError);

struct Call {
  const char* function;
  bool recorded;
  size_t slot;
  bool scripted;
  intptr_t scriptedValue;
  DWORD scriptedError;

  explicit Call(const char* name, bool record = true);
  // The scripted result, with its last error set.
  intptr_t result();
  // Fills the trace line; keeps the last error the call left.
  void done(const std::string& args, const std::string& result);
  void doneNoResult(const std::string& args);
};

}  // namespace hooks

#endif
