// An image's size in pixels from its file's header, without decoding it: PNG (IHDR), JPEG (the
// first SOFn frame header, turned by the EXIF orientation that the module's own reader finds in
// the file's first ExifHeadBytes: 5 to 8 turn the image a quarter, so width and height swap), BMP
// (the DIB header) and GIF (the logical screen). Pure: no platform headers. Every read is bounded
// by the file's length and by fixed counts, so any bytes at all give an answer.
#ifndef KVALE_WALLPAPER_IMAGE_HEADER_H
#define KVALE_WALLPAPER_IMAGE_HEADER_H

#include <stddef.h>
#include <stdint.h>

enum ImageFormat { ImageUnknown, ImagePng, ImageJpeg, ImageBmp, ImageGif };

enum ImageHeaderResult {
  ImageHeaderOk,
  ImageHeaderEmpty,      // zero bytes
  ImageHeaderNotImage,   // none of the four signatures
  ImageHeaderTruncated,  // the file ends before its size
  ImageHeaderCorrupt     // the structure is broken, or a side is 0
};

struct ImageHeader {
  int format;       // ImageFormat
  int32_t width;    // as shown: after the EXIF orientation
  int32_t height;
  int orientation;  // JPEG's EXIF orientation 1..8; 1 when there is none (or a value out of range)
};

// Reads up to `size` bytes at `offset` into `buffer`; gives how many it read (fewer at the end of
// the file, 0 past it or on an error).
typedef int (*ImageReadAt)(void* context, uint64_t offset, void* buffer, int size);

struct ImageSource {
  ImageReadAt readAt;
  void* context;
};

// Fills `header` (zeroed first) from the source; gives an ImageHeaderResult.
int readImageHeader(const ImageSource* source, ImageHeader* header);

// The same over bytes in memory.
int readImageHeaderBytes(const unsigned char* bytes, size_t length, ImageHeader* header);

// "PNG", "JPEG", "BMP", "GIF" or "unknown".
const char* imageFormatName(int format);

// 1 when `name` ends in an extension of an image the system's decoders read (case ignored):
// .bmp .dib .gif .jpg .jpeg .jpe .jfif .png .tif .tiff .ico .heic .heif .webp .avif .jxr .wdp
int isImageFileName(const char* name);

#endif
