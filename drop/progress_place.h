// Shows the progress window without taking the focus or the foreground, and never above a
// full-screen program: the user goes on typing where he was, and a game or a film stays whole.
#ifndef KVALE_DROP_PROGRESS_PLACE_H
#define KVALE_DROP_PROGRESS_PLACE_H

#include <windows.h>

// True when `window` is a visible window without a caption that covers its whole monitor (a
// full-screen program), other than the desktop (ours or the system's).
BOOL isFullScreenWindow(HWND window);

// Shows `window` (a hidden, non-topmost window) without activating it: at the top of the
// windows when the foreground window is an ordinary one, below it when it is full-screen.
void showWithoutFocus(HWND window);

// Puts `window` back below the foreground window when that is full-screen and `window` is above
// it: a full-screen program may come to the front after the window was shown.
void keepBelowFullScreen(HWND window);

#endif
