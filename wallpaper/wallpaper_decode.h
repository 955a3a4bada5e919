// Making one monitor's picture from an image file, on the wallpaper's thread: decoded by the
// platform's imaging component, righted by the file's EXIF orientation, converted to premultiplied
// 32-bit BGRA and scaled once to the monitor's size, into a DIB section of exactly that size.
#ifndef KVALE_WALLPAPER_WALLPAPER_DECODE_H
#define KVALE_WALLPAPER_WALLPAPER_DECODE_H

#include <windows.h>

#include "module/setting_keys.h"
#include "wallpaper/wallpaper_limits.h"
#include "wallpaper/wallpaper_place.h"


enum WallpaperWork {
  WallpaperMakePicture,  // the picture of the image at `path`
  WallpaperReadSource    // whether `path` is a folder, and then its images
};

struct WallpaperRequest {
  WallpaperWork work;
  WCHAR path[WallpaperPathSize];
  WallpaperStyle style;
  int width, height;     // the monitor, in the window's pixels
  int spanWidth, spanHeight, spanX, spanY;  // span: the bounding rectangle, the monitor in it
  COLORREF colour;       // around a fit or center
};

// Asked between pieces of the work: nonzero ends it (the result is then a failure).
typedef int (*WallpaperCancelled)(void* context);

// The picture as a top-down DIB section of width x height, or null with *reason saying why
// (a text of at most ReasonSize bytes).
enum { WallpaperReasonSize = 160 };
HBITMAP makeWallpaperPicture(void* imagingFactory, const WallpaperRequest* request,
                             WallpaperCancelled cancelled, void* context, char* reason);

#endif
