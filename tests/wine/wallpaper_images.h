// Images the wallpaper tests make themselves: pixels from a function, written as PNG, JPEG, BMP
// or GIF through the platform's imaging encoders (the test program's own calls, not traced), a
// JPEG given an EXIF orientation, a BMP header that claims a huge size.
#ifndef KVALE_TESTS_WINE_WALLPAPER_IMAGES_H
#define KVALE_TESTS_WINE_WALLPAPER_IMAGES_H

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>

enum class ImageFormat { Png, Jpeg, Bmp, Gif };

// Writes width x height pixels (0x00RRGGBB from `colourAt`) to `path`; for GIF the colours must
// be among the few of kQuadrantColours and the background. False with *error set on failure.
bool writeImage(const std::string& path, ImageFormat format, int width, int height,
                const std::function<uint32_t(int x, int y)>& colourAt, std::string* error);

// A JPEG file's bytes with an Exif APP1 segment holding `orientation` put right after its SOI.
bool addExifOrientation(const std::string& path, int orientation);

// A BMP file that is only a header announcing width x height 24-bit pixels.
bool writeHugeBmpHeader(const std::string& path, int width, int height);

#endif
