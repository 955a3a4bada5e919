#include "wallpaper/wallpaper_decode.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wincodec.h>

#include "wallpaper/exif_orientation.h"
#include "wallpaper/wallpaper_orient.h"
#include "wallpaper/wallpaper_rows.h"

// The steps, in this order for every source format: open the file, read its size, place it,
// make the picture, decode and convert to premultiplied 32-bit BGRA, crop the part that shows,
// scale it to its place, turn it upright, lay it over the colour, repeat a tile. A failure names
// its step in the reason ("... (the scale step, 0x80004005)").

namespace {

void append(char* reason, size_t* n, const char* text) {
  while (*text && *n + 1 < WallpaperReasonSize) reason[(*n)++] = *text++;
  reason[*n] = 0;
}

void setReason(char* reason, const char* text, const char* step, HRESULT code) {
  size_t n = 0;
  reason[0] = 0;
  append(reason, &n, text);
  append(reason, &n, " (the ");
  append(reason, &n, step);
  append(reason, &n, " step");
  if (code != S_OK) {
    static const char digits[] = "0123456789ABCDEF";
    char hex[] = ", 0x00000000";
    for (int i = 0; i < 8; ++i) hex[4 + i] = digits[((DWORD)code >> (28 - 4 * i)) & 15];
    append(reason, &n, hex);
  }
  append(reason, &n, ")");
}

// The file could not be opened as an image: which of the common reasons.
void openFailed(char* reason, HRESULT code) {
  if (code == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
      code == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) {
    setReason(reason, "the file is not there", "open", code);
  } else if (code == WINCODEC_ERR_COMPONENTNOTFOUND || code == WINCODEC_ERR_UNKNOWNIMAGEFORMAT) {
    setReason(reason, "not an image the system decodes", "open", code);
  } else {
    setReason(reason, "the image cannot be decoded", "open", code);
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

// Where the image lands on the request's monitor: *source in the image as shown (upright),
// *dest in the monitor. False when it cannot be placed.
BOOL placeOnMonitor(const WallpaperRequest* request, int shownW, int shownH,
                    WallpaperPlacement* placement, PlaceRect* source, PlaceRect* dest) {
  if (request->style == WallpaperSpan) {
    if (!placeWallpaper(shownW, shownH, request->spanWidth, request->spanHeight, WallpaperSpan,
                        placement))
      return FALSE;
    PlaceRect part = {request->spanX, request->spanY, request->spanX + request->width,
                      request->spanY + request->height};
    return placementPart(placement, shownW, shownH, part, source, dest);
  }
  if (!placeWallpaper(shownW, shownH, request->width, request->height, request->style, placement))
    return FALSE;
  *source = placement->source;
  *dest = placement->dest;
  return TRUE;
}

// The steps a read of the piece goes through, for naming the one that failed.
struct Chain {
  IWICBitmapFrameDecode* frame;
  UINT frameBits;
  IWICFormatConverter* converter;
  IWICBitmapSource* cropped;  // a clipper over the converter, or a crop made in memory
  IWICBitmapScaler* scaler;   // null when the crop is already the piece's size
  WICRect clip;
  int pieceW, pieceH;
};

// A failed read of the piece's rows [top, bottom): the step whose own rows fail first, among
// those made so far (a null step is not there yet); `doing` when each of them reads alone.
const char* failedStep(const Chain* chain, int top, int bottom, const char* doing) {
  // The crop's rows for those of the piece, then the frame's.
  long long cropTop = (long long)top * chain->clip.Height / chain->pieceH;
  long long cropBottom = ((long long)bottom * chain->clip.Height + chain->pieceH - 1) / chain->pieceH;
  IWICBitmapSource* all[4] = {chain->frame, chain->converter, chain->cropped, chain->scaler};
  const char* names[4] = {"decode", "convert", "crop", "scale"};
  UINT allBits[4] = {chain->frameBits, 32, 32, 32};
  int allTops[4] = {(int)(chain->clip.Y + cropTop), (int)(chain->clip.Y + cropTop), (int)cropTop, top};
  int allBottoms[4] = {(int)(chain->clip.Y + cropBottom), (int)(chain->clip.Y + cropBottom),
                       (int)cropBottom, bottom};
  IWICBitmapSource* sources[4];
  const char* steps[4];
  UINT bits[4];
  int tops[4], bottoms[4], count = 0;
  for (int i = 0; i < 4; ++i) {
    // A frame whose pixel size is unknown is not read alone.
    if (all[i] == NULL || allBits[i] == 0) continue;
    sources[count] = all[i];
    steps[count] = names[i];
    bits[count] = allBits[i];
    tops[count] = allTops[i];
    bottoms[count] = allBottoms[i];
    ++count;
  }
  int first = firstSourceFailing(sources, bits, tops, bottoms, count);
  return first < count ? steps[first] : doing;
}

}  // namespace

HBITMAP makeWallpaperPicture(void* imagingFactory, const WallpaperRequest* request,
                             WallpaperCancelled cancelled, void* context, char* reason) {
  IWICImagingFactory* factory = (IWICImagingFactory*)imagingFactory;
  reason[0] = 0;
  IWICBitmapDecoder* decoder = NULL;
  Chain chain;
  ZeroMemory(&chain, sizeof chain);
  IWICBitmapClipper* clipper = NULL;
  IWICBitmap* crop = NULL;
  HBITMAP bitmap = NULL;
  uint32_t* turned = NULL;
  const char* step = "open";
  HRESULT hr = factory->CreateDecoderFromFilename(request->path, NULL, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &chain.frame);  // an animation's first frame
  UINT rawW = 0, rawH = 0;
  if (SUCCEEDED(hr)) hr = chain.frame->GetSize(&rawW, &rawH);
  if (FAILED(hr)) {
    openFailed(reason, hr);
  } else if (rawW == 0 || rawH == 0) {
    setReason(reason, "the image has no pixels", "size", S_OK);
    hr = E_FAIL;
  } else if (rawW > WallpaperMaxSide || rawH > WallpaperMaxSide ||
             (unsigned long long)rawW * rawH > WallpaperMaxPixels) {
    setReason(reason, "the image is larger than the 134217728 pixels (65535 a side) accepted",
              "size", S_OK);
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
    if (!placeOnMonitor(request, shownW, shownH, &placement, &source, &dest)) {
      setReason(reason, "the image cannot be placed on the monitor", "place", S_OK);
      hr = E_FAIL;
    }
  }
  uint32_t* bits = NULL;
  if (SUCCEEDED(hr)) {
    bitmap = makeDib(request->width, request->height, &bits);
    if (bitmap == NULL) {
      setReason(reason, "no memory for the picture", "picture", S_OK);
      hr = E_OUTOFMEMORY;
    }
  }
  int destW = dest.right - dest.left, destH = dest.bottom - dest.top;
  if (SUCCEEDED(hr)) {
    fillPixels(bits, (long long)request->width * request->height, request->colour);
    // Every pixel converted first, so the crop and the scale see one format whatever the file's.
    step = "convert";
    hr = factory->CreateFormatConverter(&chain.converter);
    if (SUCCEEDED(hr))
      hr = chain.converter->Initialize(chain.frame, GUID_WICPixelFormat32bppPBGRA,
                                       WICBitmapDitherTypeNone, NULL, 0.0,
                                       WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(hr)) {
    step = "crop";
    PlaceRect stored = orientedToStored(source, orientation, (int)rawW, (int)rawH);
    WICRect clip = {stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top};
    chain.clip = clip;
    chain.frameBits = frameBitsPerPixel(factory, chain.frame);
    if (chain.frameBits >= 8 && chain.frameBits % 8 == 0) {
      hr = factory->CreateBitmapClipper(&clipper);
      if (SUCCEEDED(hr)) hr = clipper->Initialize(chain.converter, &clip);
      chain.cropped = clipper;
    } else {
      // Pixels packed in bytes (or of an unknown size): whole rows, from the left edge.
      hr = cropFromWholeRows(factory, chain.converter, &clip, cancelled, context, &crop);
      chain.cropped = crop;
      if (hr == E_ABORT) {
        step = "stop";
      } else if (FAILED(hr) && hr != E_OUTOFMEMORY) {
        chain.pieceH = clip.Height;  // the crop's own rows, all of them
        step = failedStep(&chain, 0, clip.Height, "crop");
      }
    }
  }
  // The piece in the image's stored orientation: dest's size, turned back.
  chain.pieceW = orientationSwapsSides(orientation) ? destH : destW;
  chain.pieceH = orientationSwapsSides(orientation) ? destW : destH;
  IWICBitmapSource* last = chain.cropped;
  if (SUCCEEDED(hr) && (chain.pieceW != chain.clip.Width || chain.pieceH != chain.clip.Height)) {
    step = "scale";
    hr = factory->CreateBitmapScaler(&chain.scaler);
    if (SUCCEEDED(hr))
      hr = chain.scaler->Initialize(chain.cropped, (UINT)chain.pieceW, (UINT)chain.pieceH,
                                    WICBitmapInterpolationModeFant);
    last = chain.scaler;
  }
  if (SUCCEEDED(hr)) {
    int failedTop = 0, failedBottom = 0;
    uint32_t* at = bits + (long long)dest.top * request->width + dest.left;
    if (orientation <= 1) {
      hr = copyInBands(last, chain.pieceW, chain.pieceH, at, request->width, cancelled, context,
                       &failedTop, &failedBottom);
    } else {
      turned = (uint32_t*)malloc((size_t)chain.pieceW * chain.pieceH * 4);
      if (turned == NULL) {
        step = "orient";
        hr = E_OUTOFMEMORY;
      } else {
        hr = copyInBands(last, chain.pieceW, chain.pieceH, turned, chain.pieceW, cancelled,
                         context, &failedTop, &failedBottom);
      }
      if (SUCCEEDED(hr)) orientPixels(turned, chain.pieceW, chain.pieceH, orientation, at, request->width);
    }
    if (hr == E_ABORT) {
      step = "stop";
    } else if (FAILED(hr) && strcmp(step, "orient") != 0) {
      step = failedStep(&chain, failedTop, failedBottom, chain.scaler != NULL ? "scale" : "crop");
    }
  }
  if (SUCCEEDED(hr)) {
    overColour(bits + (long long)dest.top * request->width + dest.left, destW, destH,
               request->width, request->colour);
    if (placement.tiled) {
      repeatTile(bits, request->width, request->height, placement.image.right,
                 placement.image.bottom);
    }
  } else if (reason[0] == 0) {
    if (strcmp(step, "stop") == 0) {
      strcpy(reason, "stopped");
    } else if (hr == E_OUTOFMEMORY) {
      setReason(reason, "not enough memory", step, hr);
    } else if (strcmp(step, "decode") == 0) {
      setReason(reason, "the image's pixels cannot be decoded", step, hr);
    } else if (strcmp(step, "convert") == 0) {
      setReason(reason, "the image cannot be converted to 32-bit colour", step, hr);
    } else if (strcmp(step, "crop") == 0) {
      setReason(reason, "the part of the image that shows cannot be cut out", step, hr);
    } else {
      setReason(reason, "the image cannot be scaled to the monitor", step, hr);
    }
  }
  free(turned);
  release(chain.scaler);
  release(crop);
  release(clipper);
  release(chain.converter);
  release(chain.frame);
  release(decoder);
  if (FAILED(hr) && bitmap != NULL) {
    DeleteObject(bitmap);
    bitmap = NULL;
  }
  return bitmap;
}
