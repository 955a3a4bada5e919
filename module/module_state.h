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
// kValeAllMonitors: the window covers VirtualRect, the whole virtual screen, instead of
// ScreenRect. Off unless the key asks for it; VirtualRect is read only then.
extern BOOL AllMonitorsOn;
extern RECT VirtualRect;

// The screen's size as the system reports it now, width read before height.
void readScreenSize(int* width, int* height);
// VirtualRect from the system's virtual-screen metrics of now.
void readVirtualScreen();
void readVirtualScreenInto(RECT* rect);  // the same metrics, into any rectangle
// The rectangle the window covers: AwareCoverRect with kValeDpiAware's window, else VirtualRect
// with kValeAllMonitors, else ScreenRect.
const RECT* desktopRect();

#endif
