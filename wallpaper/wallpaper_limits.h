// The limits of the wallpaper that the module and kvale-check share, so the checker names the
// same images too large as the module refuses.
#ifndef KVALE_WALLPAPER_WALLPAPER_LIMITS_H
#define KVALE_WALLPAPER_WALLPAPER_LIMITS_H

// The most pixels an image may have. A decoder holds the whole frame at 4 bytes a pixel (and
// Wine's JPEG decoder more at its peak), so 100 million pixels is already 400 MB: beyond it the
// image is refused by its header, before any decoding.
// A side longer than 65535 pixels is refused as well.
enum { WallpaperMaxPixels = 100000000, WallpaperMaxSide = 65535 };

#endif
