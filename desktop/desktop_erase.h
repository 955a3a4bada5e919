// The window's background.
#ifndef KVALE_DESKTOP_DESKTOP_ERASE_H
#define KVALE_DESKTOP_DESKTOP_ERASE_H

#include <windows.h>

// PaintDesktop, unless the wallpaper is in use: then each monitor's ready picture is copied where
// the DC's clip box needs it, and the rest is PaintDesktop (or the wallpaper's colour). With the
// wallpaper's colour and no image, the colour alone. Nothing is decoded or scaled here. The icons
// come over it (desktop_picture.h).
void eraseDesktopBackground(HDC dc);

#endif
