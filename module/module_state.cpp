#include "module/module_state.h"

HWND HostWindow;
HINSTANCE ModuleInstance;
HWND DesktopWindow;
RECT ScreenRect;
ModuleSettings TheSettings;
