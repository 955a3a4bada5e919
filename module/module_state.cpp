/*
 * Holds the module's shared state and fills its rectangles from the system metrics. desktopRect
 * only picks one of the stored rectangles and measures nothing, so changed metrics show there only
 * after a new read.
 */
#include "module/module_state.h"

#include "module/dpi_context.h"

HWND HostWindow;
HINSTANCE ModuleInstance;
HWND DesktopWindow;
RECT ScreenRect;
ModuleSettings TheSettings;
BOOL AllMonitorsOn;
RECT VirtualRect;

void readScreenSize(int* width, int* height) {
  // Two statements: the order of argument evaluation is not fixed.
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}

void readVirtualScreen() { readVirtualScreenInto(&VirtualRect); }

void readVirtualScreenInto(RECT* rect) {
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // SetRect takes edges, not sizes: left -1920 with width 3840 gives right 1920.
  SetRect(rect, left, top, left + width, top + height);
}

const RECT* desktopRect() {
  if (AwareWindowOn) return &AwareCoverRect;  // kValeDpiAware: in the window's own pixels
  return AllMonitorsOn ? &VirtualRect : &ScreenRect;
}
