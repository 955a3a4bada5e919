// The limits of the wallpaper that the module and kvale-check share, so the checker names the
// same images too large as the module refuses.
#ifndef KVALE_WALLPAPER_WALLPAPER_LIMITS_H
#define KVALE_WALLPAPER_WALLPAPER_LIMITS_H

// The largest image the module decodes: 2^27 pixels (128 MP; e.g. 16384 x 8192) and 65535 on a
// side. The platform's decoder holds the whole frame while it decodes (about 3 to 4 bytes a
// pixel, so some 500 MB at the limit), on top of the pictures: a larger image is refused from its
// header's size before any decoding.
enum { WallpaperMaxPixels = 1 << 27, WallpaperMaxSide = 65535 };

#endif
