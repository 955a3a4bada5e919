// The icons on the desktop window, the host's thread's side: started and stopped with the module
// when kValeIcons is on, placed on the grid, painted from the ready pictures only (never a call
// of the shell in a paint), and the window's messages that concern them.
#ifndef KVALE_ICONS_ICON_VIEW_H
#define KVALE_ICONS_ICON_VIEW_H

#include <windows.h>

// After the settings: nothing at all unless kValeIcons is on.
void startIcons();
// The stop, in two halves (module/module_thread.h): the first ends the rename's edit box and
// asks the icons' thread to end, the second waits for it until the stop's deadline, saves the
// layout and frees the view.
void askIconsToStop();
void finishIconsStop(DWORD deadline);
BOOL iconsRunning();

// After a display change or a new scale: the grids made anew, every icon placed again.
void followIconsDisplayChange();

// The desktop window's messages: true when the icons took it (*result is the answer).
BOOL iconsWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Draws the icons within the DC's clip, over what the background painted (the desktop's picture
// is composed so, desktop/desktop_picture.h).
void paintIcons(HDC dc);
// The selection rectangle while one is drawn, over the icons.
void paintIconBand(HDC dc);

#endif
