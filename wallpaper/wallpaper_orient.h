// Righting a picture by its EXIF orientation after it was scaled, so that only the monitor-sized
// result is turned, never the decoded frame. Free of platform headers.
#ifndef KVALE_WALLPAPER_WALLPAPER_ORIENT_H
#define KVALE_WALLPAPER_WALLPAPER_ORIENT_H

#include <stdint.h>

#include "wallpaper/wallpaper_place.h"

// The rectangle `shown` of the righted image (as it is displayed) in the pixels of the image as
// stored, whose size is rawWidth x rawHeight. Orientation 0 or 1 leaves it as it is.
PlaceRect orientedToStored(PlaceRect shown, int orientation, int rawWidth, int rawHeight);

// Writes the stored-orientation pixels `from` (width x height, rows of `width` pixels) righted
// into `to` (rows `toStride` pixels apart): width x height for orientations 1 to 4, height x
// width for 5 to 8.
void orientPixels(const uint32_t* from, int width, int height, int orientation, uint32_t* to,
                  int toStride);

#endif
