// Module-wide state, owned by the module from initModuleEx to quitModule. Everything runs on the
// host's thread that called initModuleEx, so nothing here is locked.
#ifndef KVALE_MODULE_MODULE_STATE_H
#define KVALE_MODULE_MODULE_STATE_H

#include <windows.h>

#include "module/settings.h"

extern HWND HostWindow;
extern HINSTANCE ModuleInstance;
extern HWND DesktopWindow;  // null until created
extern RECT ScreenRect;     // (0, 0, width, height)
extern ModuleSettings TheSettings;

// The screen's size as the system reports it now, width read before height.
void readScreenSize(int* width, int* height);

#endif
