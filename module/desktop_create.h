// The desktop window's class name and its creation, hidden, over a given rectangle: at the start,
// and again when kValeDpiAware replaces the window by a per-monitor aware one.
#ifndef KVALE_MODULE_DESKTOP_CREATE_H
#define KVALE_MODULE_DESKTOP_CREATE_H

#include <windows.h>

extern const char DesktopClassName[];

// Null when the platform refuses the window.
HWND createDesktopWindow(const RECT* cover);

#endif
