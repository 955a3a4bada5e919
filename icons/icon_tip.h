// The info tip over an icon, on the host's thread: after the system's hover time over an icon
// whose label is cut, or which the shell has an info tip for, a small window of the module shows
// the full name and the shell's tip (asked on the icons' thread). Gone when the mouse leaves the
// icon or the window, at a press of any button, when the item goes, and at the stop.
#ifndef KVALE_ICONS_ICON_TIP_H
#define KVALE_ICONS_ICON_TIP_H

#include <windows.h>

// At the start: the system's hover time.
void startIconTip();
// At the stop: the window taken down and its class given back.
void stopIconTip();

// A move without a button over the slot (-1: no icon): a new icon starts the hover's wait. Not
// under the store's lock.
void iconTipMoved(int slot, DWORD id);
// WM_MOUSEHOVER, WM_MOUSELEAVE and IconsTipMessage: true when the message was the tip's.
BOOL iconTipMessage(UINT msg, LPARAM lParam);
// Hides the tip (a press, a drag, the item gone); the same icon shows it again only once the
// mouse has left it.
void hideIconTip();
// Under the store's lock: the slot's item went.
void iconTipItemGone(int slot);

#endif
