// A JPEG's EXIF orientation, read from the file's own APP1 segment: the platform's metadata
// readers differ (some give none for a JPEG), so the module reads the one tag itself. Pure and
// bounded: every offset is checked against the bytes given.
#ifndef KVALE_WALLPAPER_EXIF_ORIENTATION_H
#define KVALE_WALLPAPER_EXIF_ORIENTATION_H

#include <stddef.h>

// How many bytes from the file's start the module reads for it: the markers before the image
// data plus one whole APP1 segment (at most 65535 bytes) fit with room to spare.
enum { ExifHeadBytes = 256 * 1024 };

// The orientation tag (0x0112) of IFD0 in the first Exif APP1 segment of the JPEG in
// data[0..size): 1..8, or 0 when the data is not a JPEG, has no Exif segment or no tag, or the
// segment is truncated or malformed. Both byte orders. Only IFD0 is read (no offset chain is
// followed, so a looping IFD cannot loop); markers are looked at up to the start of the scan.
int exifOrientation(const unsigned char* data, size_t size);

// Orientations 5..8 turn the image by a quarter: its width and height swap.
int orientationSwapsSides(int orientation);

#endif
