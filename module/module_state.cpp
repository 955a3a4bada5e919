#include "module/module_state.h"

HWND HostWindow;
HINSTANCE ModuleInstance;
HWND DesktopWindow;
RECT ScreenRect;
ModuleSettings TheSettings;

void readScreenSize(int* width, int* height) {
  // Two statements: the order of argument evaluation is not fixed.
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}
