// The desktop's own wallpaper, on the host's thread: each monitor's picture made on the
// wallpaper's thread and kept in a cache (a DIB section per monitor, at the monitor's size in the
// window's pixels), painted by the erase step, made again at a display change or a new scale,
// stepped by the slideshow's timers and the bang. Nothing here runs unless a wallpaper key names
// a path (WallpaperConfigured).
#ifndef KVALE_WALLPAPER_WALLPAPER_H
#define KVALE_WALLPAPER_WALLPAPER_H

#include <windows.h>

#include "host/lsapi.h"

// After the settings: lists the monitors, asks for every picture and starts the slideshows;
// registers the bang.
void startWallpaper();
// At the stop, before the window goes: the timers, the thread (2 s at most), the cache, the bang.
void stopWallpaper();

// The erase step: false when the wallpaper is not in use (PaintDesktop as ever). Otherwise paints
// the DC's clip box: each monitor's ready picture copied, the rest PaintDesktop (or the colour).
BOOL paintWallpaper(HDC dc);

// The window's messages for it; true when the message was the wallpaper's.
BOOL wallpaperMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// A display change or a new scale: the monitors looked at anew, every picture made again from
// its file at the new size.
void followWallpaperChange();

void LSAPI_CALL wallpaperBang(HWND caller, LPCSTR args);

#endif
