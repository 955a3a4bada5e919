// The desktop window's procedure and its bottom pinning.
#ifndef KVALE_DESKTOP_DESKTOP_WINDOW_H
#define KVALE_DESKTOP_DESKTOP_WINDOW_H

#include <windows.h>

LRESULT CALLBACK desktopWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends the window to the bottom of the stack; the WM_WINDOWPOSCHANGING rewrite gives it the
// position and size of the screen.
void pinToBottom();

#endif
