// The desktop's own wallpaper, on the host's thread: each monitor's picture made on the
// wallpaper's thread and kept in a cache (a DIB section per monitor, at the monitor's size in the
// window's pixels), painted by the erase step, made again at a display change or a new scale,
// stepped by the slideshow's timers and the bang; the erase step (desktop/desktop_erase.h) only
// asks it for each monitor's picture. Nothing here runs unless a wallpaper key names
// a path (WallpaperConfigured).
#ifndef KVALE_WALLPAPER_WALLPAPER_H
#define KVALE_WALLPAPER_WALLPAPER_H

#include <windows.h>

#include "host/lsapi.h"

// After the settings: lists the monitors, asks for every picture and starts the slideshows;
// registers the bang.
void startWallpaper();
// At the stop, before the window goes, in two halves (module/module_thread.h): the first takes
// the bang and the timers and asks the thread to end, the second waits for the thread until the
// stop's deadline and drops the cache.
void askWallpaperToStop();
void finishWallpaperStop(DWORD deadline);

// What the erase step asks. In use: a wallpaper key names a path (else PaintDesktop as ever).
BOOL wallpaperInUse();
// Monitor `number`'s (1..9) ready picture, a DIB section at its size, and its rectangle in the
// window; false while it has none. The picture stays the module's.
BOOL wallpaperPicture(int number, RECT* rect, HBITMAP* picture);
// The colour for what no picture covers (kValeWallpaperColor, read also when no image is named);
// false: PaintDesktop there.
BOOL wallpaperFillColour(COLORREF* colour);

// The window's messages for it; true when the message was the wallpaper's.
BOOL wallpaperMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// A display change or a new scale: the monitors looked at anew, every picture made again from
// its file at the new size.
void followWallpaperChange();

void LSAPI_CALL wallpaperBang(HWND caller, LPCSTR args);

#endif
