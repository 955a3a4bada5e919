#include "drop/progress_place.h"

#include "module/module_state.h"

BOOL isFullScreenWindow(HWND window) {
  if (window == NULL || !IsWindowVisible(window) || IsIconic(window)) return FALSE;
  if (window == DesktopWindow || window == GetShellWindow() || window == GetDesktopWindow()) {
    return FALSE;
  }
  // A maximised window with a caption covers the monitor too when no bar takes room from it,
  // yet the user still sees other windows come above it.
  if ((GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) return FALSE;
  RECT rect;
  MONITORINFO monitor;
  monitor.cbSize = sizeof monitor;
  if (!GetWindowRect(window, &rect) ||
      !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return FALSE;
  }
  return rect.left <= monitor.rcMonitor.left && rect.top <= monitor.rcMonitor.top &&
         rect.right >= monitor.rcMonitor.right && rect.bottom >= monitor.rcMonitor.bottom;
}

// The foreground window when `window` is to stay below it; else null. Placed after a topmost
// window, ours would become topmost itself, and a window that is not topmost never comes above
// one anyway.
static HWND fullScreenFront(HWND window) {
  HWND front = GetForegroundWindow();
  if (front == NULL || front == window) return NULL;
  if (GetWindowLongW(front, GWL_EXSTYLE) & WS_EX_TOPMOST) return NULL;
  return isFullScreenWindow(front) ? front : NULL;
}

static BOOL standsAbove(HWND window, HWND other) {
  for (HWND up = GetWindow(other, GW_HWNDPREV); up != NULL; up = GetWindow(up, GW_HWNDPREV)) {
    if (up == window) return TRUE;
  }
  return FALSE;
}

static void putBelow(HWND window, HWND front) {
  SetWindowPos(window, front, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void showWithoutFocus(HWND window) {
  HWND front = fullScreenFront(window);
  if (front != NULL) putBelow(window, front);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  keepBelowFullScreen(window);
}

void keepBelowFullScreen(HWND window) {
  HWND front = fullScreenFront(window);
  if (front != NULL && standsAbove(window, front)) putBelow(window, front);
}
