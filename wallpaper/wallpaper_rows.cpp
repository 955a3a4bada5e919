/*
 * Reads pixel rows from WIC sources: copies them in bands, builds a crop out of whole converted
 * rows, and finds the broken step of a chain by reading its rows again. The two copying functions
 * ask cancelled before each band and end with E_ABORT when it says so, so a stop waits for one
 * band at most.
 */
#include "wallpaper/wallpaper_rows.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Rows are copied in pieces of about this many bytes, so a stop is seen between them.
enum { BandBytes = 4 << 20 };

int bandRows(int width) {
  // A width of 1920 gives 4194304 / 7680 = 546 rows. The width must be above 0, and the result is
  // at least 1, or the loops stepping by it would not advance.
  int rows = BandBytes / (width * 4);
  return rows < 1 ? 1 : rows;
}

}  // namespace

UINT frameBitsPerPixel(IWICImagingFactory* factory, IWICBitmapSource* frame) {
  WICPixelFormatGUID format;
  if (FAILED(frame->GetPixelFormat(&format))) return 0;
  IWICComponentInfo* info = NULL;
  IWICPixelFormatInfo* pixel = NULL;
  UINT bits = 0;
  if (SUCCEEDED(factory->CreateComponentInfo(format, &info)) &&
      SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo, (void**)&pixel))) {
    if (FAILED(pixel->GetBitsPerPixel(&bits))) bits = 0;
  }
  if (pixel != NULL) pixel->Release();
  if (info != NULL) info->Release();
  return bits;
}

HRESULT copyInBands(IWICBitmapSource* source, int width, int height, uint32_t* to, int stride,
                    WallpaperCancelled cancelled, void* context, int* failedTop,
                    int* failedBottom) {
  int rows = bandRows(width);
  for (int y = 0; y < height; y += rows) {
    // A stop leaves *failedTop and *failedBottom as they were; they are set when CopyPixels fails.
    if (cancelled(context)) return E_ABORT;
    WICRect band = {0, y, width, height - y < rows ? height - y : rows};
    // The size passed counts full strides, so the buffer must hold stride pixels for the last row
    // too.
    HRESULT hr = source->CopyPixels(&band, (UINT)stride * 4, (UINT)band.Height * stride * 4,
                                    (BYTE*)(to + (long long)y * stride));
    if (FAILED(hr)) {
      *failedTop = y;
      *failedBottom = y + band.Height;
      return hr;
    }
  }
  return S_OK;
}

HRESULT cropFromWholeRows(IWICImagingFactory* factory, IWICBitmapSource* converted,
                          const WICRect* clip, WallpaperCancelled cancelled, void* context,
                          IWICBitmap** made) {
  *made = NULL;
  int readWidth = clip->X + clip->Width;  // from the left edge to the crop's right edge
  IWICBitmap* bitmap = NULL;
  HRESULT hr = factory->CreateBitmap((UINT)clip->Width, (UINT)clip->Height,
                                     GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap);
  if (FAILED(hr)) return hr;
  IWICBitmapLock* lock = NULL;
  WICRect whole = {0, 0, clip->Width, clip->Height};
  UINT stride = 0, size = 0;
  BYTE* pixels = NULL;
  hr = bitmap->Lock(&whole, WICBitmapLockWrite, &lock);
  if (SUCCEEDED(hr)) hr = lock->GetStride(&stride);
  if (SUCCEEDED(hr)) hr = lock->GetDataPointer(&size, &pixels);
  int rows = bandRows(readWidth);
  uint32_t* band = SUCCEEDED(hr) ? (uint32_t*)malloc((size_t)readWidth * rows * 4) : NULL;
  if (SUCCEEDED(hr) && band == NULL) hr = E_OUTOFMEMORY;
  for (int y = 0; SUCCEEDED(hr) && y < clip->Height; y += rows) {
    if (cancelled(context)) {
      hr = E_ABORT;
      break;
    }
    int count = clip->Height - y < rows ? clip->Height - y : rows;
    // X stays 0 and the skipped pixels are read as well: a clip at X 100 and 50 wide reads 150
    // pixels a row and keeps those from 100 on.
    WICRect read = {0, clip->Y + y, readWidth, count};
    hr = converted->CopyPixels(&read, (UINT)readWidth * 4, (UINT)readWidth * count * 4,
                               (BYTE*)band);
    for (int r = 0; SUCCEEDED(hr) && r < count; ++r) {
      // The bitmap's stride is in bytes and may include padding, while the band is packed and
      // counted in pixels.
      memcpy(pixels + (size_t)(y + r) * stride, band + (size_t)r * readWidth + clip->X,
             (size_t)clip->Width * 4);
    }
  }
  free(band);
  // The write lock must go before the bitmap is handed out, since it would keep others from
  // reading it.
  if (lock != NULL) lock->Release();
  if (FAILED(hr)) {
    bitmap->Release();
    return hr;
  }
  *made = bitmap;
  return S_OK;
}

int firstSourceFailing(IWICBitmapSource* const* sources, const UINT* bitsPerPixel,
                       const int* tops, const int* bottoms, int count) {
  // Later steps read through the earlier ones, so the first failure in order is where the trouble
  // starts.
  for (int i = 0; i < count; ++i) {
    UINT width = 0, height = 0;
    if (FAILED(sources[i]->GetSize(&width, &height))) return i;
    // Packed rows round up to whole bytes: 13 pixels at 1 bit take (13 + 7) / 8 = 2.
    UINT rowBytes = (UINT)(((unsigned long long)width * bitsPerPixel[i] + 7) / 8);
    BYTE* row = (BYTE*)malloc(rowBytes != 0 ? rowBytes : 1);
    // Lack of memory tells nothing about the sources, so no step is blamed.
    if (row == NULL) return count;
    int from = tops[i] < 0 ? 0 : tops[i];
    int to = bottoms[i] > (int)height ? (int)height : bottoms[i];
    HRESULT hr = S_OK;
    for (int y = from; y < to && SUCCEEDED(hr); ++y) {
      WICRect line = {0, y, (INT)width, 1};
      hr = sources[i]->CopyPixels(&line, rowBytes, rowBytes, row);
    }
    free(row);
    if (FAILED(hr)) return i;
  }
  return count;
}
