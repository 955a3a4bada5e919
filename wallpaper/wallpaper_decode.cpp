#include "wallpaper/wallpaper_decode.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wincodec.h>

#include "wallpaper/exif_orientation.h"
#include "wallpaper/wallpaper_orient.h"

namespace {

// Rows are copied in pieces of about this many bytes, so a stop is seen between them.
enum { BandBytes = 4 << 20 };

void setReason(char* reason, const char* text, HRESULT code) {
  size_t n = 0;
  while (*text && n + 1 < WallpaperReasonSize) reason[n++] = *text++;
  if (code != S_OK && n + 14 < WallpaperReasonSize) {
    static const char digits[] = "0123456789ABCDEF";
    reason[n++] = ' ';
    reason[n++] = '(';
    reason[n++] = '0';
    reason[n++] = 'x';
    for (int shift = 28; shift >= 0; shift -= 4) reason[n++] = digits[((DWORD)code >> shift) & 15];
    reason[n++] = ')';
  }
  reason[n] = 0;
}

void failed(char* reason, HRESULT code) {
  if (code == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
      code == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) {
    setReason(reason, "the file is not there", code);
  } else if (code == WINCODEC_ERR_COMPONENTNOTFOUND || code == WINCODEC_ERR_UNKNOWNIMAGEFORMAT) {
    setReason(reason, "not an image the system decodes", code);
  } else {
    setReason(reason, "the image cannot be decoded", code);
  }
}

// The EXIF orientation of a JPEG file, read from its head; 0 when none.
int readOrientation(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 0;
  unsigned char* head = (unsigned char*)malloc(ExifHeadBytes);
  int orientation = 0;
  DWORD got = 0;
  if (head != NULL && ReadFile(file, head, ExifHeadBytes, &got, NULL)) {
    orientation = exifOrientation(head, got);
  }
  free(head);
  CloseHandle(file);
  return orientation;
}

HBITMAP makeDib(int width, int height, uint32_t** bits) {
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = NULL;
  HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
  *bits = (uint32_t*)pixels;
  return bitmap;
}

void fillPixels(uint32_t* bits, long long count, COLORREF colour) {
  uint32_t bgra = 0xFF000000u | (uint32_t)GetRValue(colour) << 16 |
                  (uint32_t)GetGValue(colour) << 8 | GetBValue(colour);
  for (long long i = 0; i < count; ++i) bits[i] = bgra;
}

// Copies `source` (width x height) in bands into rows `stride` pixels apart.
HRESULT copyInBands(IWICBitmapSource* source, int width, int height, uint32_t* to, int stride,
                    WallpaperCancelled cancelled, void* context) {
  int rows = BandBytes / (width * 4);
  if (rows < 1) rows = 1;
  for (int y = 0; y < height; y += rows) {
    if (cancelled(context)) return E_ABORT;
    WICRect band = {0, y, width, height - y < rows ? height - y : rows};
    HRESULT hr = source->CopyPixels(&band, (UINT)stride * 4, (UINT)band.Height * stride * 4,
                                    (BYTE*)(to + (long long)y * stride));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// A transparent image shows the colour behind it: the premultiplied pixels over the colour.
void overColour(uint32_t* at, int width, int height, int stride, COLORREF colour) {
  uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = at + (long long)y * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t p = row[x], a = p >> 24;
      if (a == 255) continue;
      uint32_t k = 255 - a;
      uint32_t pr = ((p >> 16) & 255) + (r * k + 127) / 255;
      uint32_t pg = ((p >> 8) & 255) + (g * k + 127) / 255;
      uint32_t pb = (p & 255) + (b * k + 127) / 255;
      row[x] = 0xFF000000u | (pr > 255 ? 255 : pr) << 16 | (pg > 255 ? 255 : pg) << 8 |
               (pb > 255 ? 255 : pb);
    }
  }
}

void release(IUnknown* object) {
  if (object != NULL) object->Release();
}

// Repeats the first tile (tileW x tileH at the top-left, already drawn) over the whole picture.
void repeatTile(uint32_t* bits, int width, int height, int tileW, int tileH) {
  for (int y = 0; y < tileH && y < height; ++y) {
    uint32_t* row = bits + (long long)y * width;
    for (int x = tileW; x < width; x += tileW) {
      memcpy(row + x, row, (size_t)(width - x < tileW ? width - x : tileW) * 4);
    }
  }
  for (int y = tileH; y < height; ++y) {
    memcpy(bits + (long long)y * width, bits + (long long)(y % tileH) * width, (size_t)width * 4);
  }
}

}  // namespace

HBITMAP makeWallpaperPicture(void* imagingFactory, const WallpaperRequest* request,
                             WallpaperCancelled cancelled, void* context, char* reason) {
  IWICImagingFactory* factory = (IWICImagingFactory*)imagingFactory;
  reason[0] = 0;
  IWICBitmapDecoder* decoder = NULL;
  IWICBitmapFrameDecode* frame = NULL;
  IWICBitmapClipper* clipper = NULL;
  IWICFormatConverter* converter = NULL;
  IWICBitmapScaler* scaler = NULL;
  HBITMAP bitmap = NULL;
  uint32_t* turned = NULL;
  HRESULT hr = factory->CreateDecoderFromFilename(request->path, NULL, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  UINT rawW = 0, rawH = 0;
  if (SUCCEEDED(hr)) hr = frame->GetSize(&rawW, &rawH);
  if (FAILED(hr)) {
    failed(reason, hr);
  } else if (rawW == 0 || rawH == 0) {
    setReason(reason, "the image has no pixels", S_OK);
    hr = E_FAIL;
  } else if (rawW > WallpaperMaxSide || rawH > WallpaperMaxSide ||
             (unsigned long long)rawW * rawH > WallpaperMaxPixels) {
    setReason(reason, "the image is larger than the 134217728 pixels (65535 a side) accepted",
              S_OK);
    hr = E_FAIL;
  }
  int orientation = 0, shownW = (int)rawW, shownH = (int)rawH;
  WallpaperPlacement placement;
  PlaceRect source = {0, 0, 0, 0}, dest = {0, 0, 0, 0};
  if (SUCCEEDED(hr)) {
    orientation = readOrientation(request->path);
    if (orientationSwapsSides(orientation)) {
      shownW = (int)rawH;
      shownH = (int)rawW;
    }
    int placed;
    if (request->style == WallpaperSpan) {
      placed = placeWallpaper(shownW, shownH, request->spanWidth, request->spanHeight,
                              WallpaperSpan, &placement);
      PlaceRect part = {request->spanX, request->spanY, request->spanX + request->width,
                        request->spanY + request->height};
      placed = placed && placementPart(&placement, shownW, shownH, part, &source, &dest);
    } else {
      placed = placeWallpaper(shownW, shownH, request->width, request->height, request->style,
                              &placement);
      source = placement.source;
      dest = placement.dest;
    }
    if (!placed) {
      setReason(reason, "the image cannot be placed on the monitor", S_OK);
      hr = E_FAIL;
    }
  }
  uint32_t* bits = NULL;
  if (SUCCEEDED(hr)) {
    bitmap = makeDib(request->width, request->height, &bits);
    if (bitmap == NULL) {
      setReason(reason, "no memory for the picture", S_OK);
      hr = E_OUTOFMEMORY;
    }
  }
  int destW = dest.right - dest.left, destH = dest.bottom - dest.top;
  if (SUCCEEDED(hr)) {
    fillPixels(bits, (long long)request->width * request->height, request->colour);
    PlaceRect stored = orientedToStored(source, orientation, (int)rawW, (int)rawH);
    WICRect clip = {stored.left, stored.top, stored.right - stored.left,
                    stored.bottom - stored.top};
    hr = factory->CreateBitmapClipper(&clipper);
    if (SUCCEEDED(hr)) hr = clipper->Initialize(frame, &clip);
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr))
      hr = converter->Initialize(clipper, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                 NULL, 0.0, WICBitmapPaletteTypeCustom);
    // The piece in the image's stored orientation: dest's size, turned back.
    int pieceW = orientationSwapsSides(orientation) ? destH : destW;
    int pieceH = orientationSwapsSides(orientation) ? destW : destH;
    IWICBitmapSource* last = converter;
    if (SUCCEEDED(hr) && (pieceW != clip.Width || pieceH != clip.Height)) {
      hr = factory->CreateBitmapScaler(&scaler);
      if (SUCCEEDED(hr))
        hr = scaler->Initialize(converter, (UINT)pieceW, (UINT)pieceH,
                                WICBitmapInterpolationModeFant);
      last = scaler;
    }
    if (SUCCEEDED(hr)) {
      uint32_t* at = bits + (long long)dest.top * request->width + dest.left;
      if (orientation <= 1) {
        hr = copyInBands(last, pieceW, pieceH, at, request->width, cancelled, context);
      } else {
        turned = (uint32_t*)malloc((size_t)pieceW * pieceH * 4);
        hr = turned == NULL ? E_OUTOFMEMORY
                            : copyInBands(last, pieceW, pieceH, turned, pieceW, cancelled, context);
        if (SUCCEEDED(hr)) orientPixels(turned, pieceW, pieceH, orientation, at, request->width);
      }
    }
    if (SUCCEEDED(hr)) {
      overColour(bits + (long long)dest.top * request->width + dest.left, destW, destH,
                 request->width, request->colour);
    }
    if (SUCCEEDED(hr) && placement.tiled) {
      repeatTile(bits, request->width, request->height, placement.image.right,
                 placement.image.bottom);
    }
    if (FAILED(hr)) {
      if (hr == E_ABORT) {
        setReason(reason, "stopped", S_OK);
      } else {
        failed(reason, hr);
      }
    }
  }
  free(turned);
  release(scaler);
  release(converter);
  release(clipper);
  release(frame);
  release(decoder);
  if (FAILED(hr) && bitmap != NULL) {
    DeleteObject(bitmap);
    bitmap = NULL;
  }
  return bitmap;
}
