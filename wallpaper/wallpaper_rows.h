// Reading an image's rows through the imaging component's steps, for the wallpaper's thread.
// Every step of the component hands the rectangle it is asked for down to the decoder, and a
// decoder of a format that packs several pixels in a byte (1, 2 or 4 bits a pixel) may refuse a
// rectangle that starts inside a byte (Wine's do, with E_FAIL). So a crop of such a source is
// made here from whole converted rows read from the left edge, never asked of the decoder.
#ifndef KVALE_WALLPAPER_WALLPAPER_ROWS_H
#define KVALE_WALLPAPER_WALLPAPER_ROWS_H

#include <windows.h>
#include <wincodec.h>

#include <stdint.h>

#include "wallpaper/wallpaper_decode.h"

// The bits a pixel of the frame takes (0 when it cannot be told).
UINT frameBitsPerPixel(IWICImagingFactory* factory, IWICBitmapSource* frame);

// Copies `source` (width x height) in bands of rows into `to`, rows `stride` pixels apart. On a
// failure *failedTop / *failedBottom give the band's rows.
HRESULT copyInBands(IWICBitmapSource* source, int width, int height, uint32_t* to, int stride,
                    WallpaperCancelled cancelled, void* context, int* failedTop,
                    int* failedBottom);

// The part `clip` of the converted source (32bppPBGRA) as a bitmap of its own in memory, made
// from whole rows read from the left edge; *made null with the failure otherwise (E_OUTOFMEMORY
// when it does not fit in memory).
HRESULT cropFromWholeRows(IWICImagingFactory* factory, IWICBitmapSource* converted,
                          const WICRect* clip, WallpaperCancelled cancelled, void* context,
                          IWICBitmap** made);

// After a failed read, which step failed: the first of `sources` (the steps in their order,
// each with its bits a pixel) whose rows [tops[i], bottoms[i]) cannot be read (each row whole,
// from the left edge); `count` when every one reads.
int firstSourceFailing(IWICBitmapSource* const* sources, const UINT* bitsPerPixel,
                       const int* tops, const int* bottoms, int count);

#endif
