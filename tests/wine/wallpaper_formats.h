// Image files of every pixel layout the wallpaper tests show, written byte by byte (PNG with
// stored deflate blocks, BMP) so each file has exactly the layout named, whatever encoders the
// platform has; JPEG in grey and CMYK and an animated GIF through the platform's encoders.
// Pixels are 0xAARRGGBB (straight alpha) from a function.
#ifndef KVALE_TESTS_WINE_WALLPAPER_FORMATS_H
#define KVALE_TESTS_WINE_WALLPAPER_FORMATS_H

#include <stdint.h>

#include <functional>
#include <string>

typedef std::function<uint32_t(int x, int y)> PixelAt;

enum PngColourType { PngGrey = 0, PngRgb = 2, PngPalette = 3, PngRgba = 6 };

// A PNG of that colour type and bit depth (palette: 1, 2, 4, 8; grey: 8 or 16 from the red
// channel; RGB and RGBA: 8 or 16), Adam7-interlaced when asked. A palette holds the colours met
// in order, with a tRNS chunk when one of them is not opaque. False with *error on failure.
bool writePng(const std::string& path, int width, int height, PngColourType type, int bitDepth,
              bool interlaced, const PixelAt& pixel, std::string* error);

// A bottom-up BMP of 1, 4 or 8 bits (a palette of the colours met), 16 (5-5-5), 24 or 32 bits
// (BI_RGB, the fourth byte 0 as most writers leave it).
bool writeBmp(const std::string& path, int width, int height, int bitsPerPixel,
              const PixelAt& pixel, std::string* error);

// A JPEG through the platform's encoder: 8-bit grey (from the red channel) or CMYK (the
// colour's inks over half black, so that the four colours stay apart whether a decoder takes
// the inks as stored or inverted, as files with an Adobe marker are).
bool writeJpegGrey(const std::string& path, int width, int height, const PixelAt& pixel,
                   std::string* error);
bool writeJpegCmyk(const std::string& path, int width, int height, const PixelAt& pixel,
                   std::string* error);

// A GIF of two frames through the platform's encoder: `first`, then `second`.
bool writeAnimatedGif(const std::string& path, int width, int height, const PixelAt& first,
                      const PixelAt& second, std::string* error);

// The platform's own reading of a file: the colours (0xAARRGGBB) at `count` points {x, y},
// decoded and converted by the imaging component.
bool decodedColours(const std::string& path, const int (*points)[2], int count, uint32_t* colours,
                    std::string* error);

#endif
