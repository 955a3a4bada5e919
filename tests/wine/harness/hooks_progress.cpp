// Hooks for what the progress window of the drop worker calls: where the foreground window is
// and whether it covers its monitor, the watch of the foreground's changes, and the bar it
// draws. The foreground window asked for and the watch are written out; the rest runs at every
// update or paint of the window and is not.
#include <windows.h>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::join;
using fmt::ptr;

namespace hooks {

namespace {

// The hooks for the foreground window and the event watch are written by hand because they format
// their arguments or result, while QUIET_HOOK generates the others from a signature. Both kinds
// take a scripted result in place of the real call, and both reach the original through a real
// pointer that is null until it is filled by way of the table. addProgressHooks supplies those
// rows, and all of them name user32.dll.
decltype(&GetForegroundWindow) realGetForegroundWindow;
HWND WINAPI hookGetForegroundWindow() {
  Call call("GetForegroundWindow");
  HWND result = call.scripted ? (HWND)call.result() : realGetForegroundWindow();
  call.done("", ptr(result));
  return result;
}

decltype(&SetWinEventHook) realSetWinEventHook;
HWINEVENTHOOK WINAPI hookSetWinEventHook(DWORD first, DWORD last, HMODULE module,
                                         WINEVENTPROC proc, DWORD process, DWORD thread,
                                         DWORD flags) {
  Call call("SetWinEventHook");
  // A scripted handle sets no watch, so Windows will not call proc on its account; a test that
  // needs a change of foreground must bring it about itself. A null result means that the watch
  // could not be set.
  HWINEVENTHOOK result =
      call.scripted ? (HWINEVENTHOOK)call.result()
                    : realSetWinEventHook(first, last, module, proc, process, thread, flags);
  call.done(join({fmt::hex(first), fmt::hex(last), ptr(module), ptr((const void*)proc),
                  fmt::num(process), fmt::num(thread), fmt::hex(flags)}),
            ptr(result));
  return result;
}

decltype(&UnhookWinEvent) realUnhookWinEvent;
BOOL WINAPI hookUnhookWinEvent(HWINEVENTHOOK hook) {
  Call call("UnhookWinEvent");
  // A scripted result leaves a real watch running, and its callback can still be called.
  BOOL result = call.scripted ? (BOOL)call.result() : realUnhookWinEvent(hook);
  call.done(ptr(hook), fmt::num(result));
  return result;
}

// A quiet pass-through hook of a function of `Args` giving `Result`.
#define QUIET_HOOK(Result, name, params, args)                   \
  decltype(&name) real##name;                                    \
  Result WINAPI hook##name params {                              \
    Call call(#name, false);                                     \
    Result result = call.scripted ? (Result)call.result() : real##name args; \
    call.done("", "");                                           \
    return result;                                               \
  }

// The parameter and argument lists carry their own parentheses, so the commas inside them do not
// split the macro's arguments: GetWindow's (window, relation) lands unchanged behind
// realGetWindow. When scripted, functions that fill a structure, such as GetWindowRect and
// GetMonitorInfoW, return the result but leave the structure as the caller had it.
QUIET_HOOK(HWND, GetShellWindow, (), ())
QUIET_HOOK(HWND, GetDesktopWindow, (), ())
QUIET_HOOK(BOOL, IsWindowVisible, (HWND window), (window))
QUIET_HOOK(BOOL, IsIconic, (HWND window), (window))
QUIET_HOOK(BOOL, GetWindowRect, (HWND window, LPRECT rect), (window, rect))
QUIET_HOOK(HWND, GetWindow, (HWND window, UINT relation), (window, relation))
QUIET_HOOK(LONG, GetWindowLongW, (HWND window, int index), (window, index))
QUIET_HOOK(LONG, SetWindowLongW, (HWND window, int index, LONG value), (window, index, value))
QUIET_HOOK(HMONITOR, MonitorFromWindow, (HWND window, DWORD flags), (window, flags))
QUIET_HOOK(BOOL, GetMonitorInfoW, (HMONITOR monitor, LPMONITORINFO info), (monitor, info))
QUIET_HOOK(int, FrameRect, (HDC dc, const RECT* rect, HBRUSH brush), (dc, rect, brush))
QUIET_HOOK(HBRUSH, GetSysColorBrush, (int index), (index))
QUIET_HOOK(BOOL, InflateRect, (LPRECT rect, int dx, int dy), (rect, dx, dy))
#ifdef _WIN64
QUIET_HOOK(LONG_PTR, GetWindowLongPtrW, (HWND window, int index), (window, index))
QUIET_HOOK(LONG_PTR, SetWindowLongPtrW, (HWND window, int index, LONG_PTR value),
           (window, index, value))
#endif

#undef QUIET_HOOK

}  // namespace

#define HOOK(name) {"user32.dll", #name, (void*)hook##name, (void**)&real##name}

// The two LongPtr functions have rows on 64-bit only: in a 32-bit build their names are header
// macros for GetWindowLongW and SetWindowLongW, which are hooked already.
void addProgressHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK(GetForegroundWindow), HOOK(GetShellWindow),    HOOK(GetDesktopWindow),
      HOOK(IsWindowVisible),     HOOK(IsIconic),          HOOK(GetWindowRect),
      HOOK(GetWindow),           HOOK(GetWindowLongW),    HOOK(SetWindowLongW),
      HOOK(MonitorFromWindow),   HOOK(GetMonitorInfoW),   HOOK(FrameRect),
      HOOK(GetSysColorBrush),    HOOK(InflateRect),       HOOK(SetWinEventHook),
      HOOK(UnhookWinEvent),
#ifdef _WIN64
      HOOK(GetWindowLongPtrW),   HOOK(SetWindowLongPtrW),
#endif
  };
  // The count follows the array, 16 rows or 18 with _WIN64.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
