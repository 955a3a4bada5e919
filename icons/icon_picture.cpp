#include "icons/icon_picture.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>

#include "icons/icon_scale.h"

namespace {

// IID_IImageList, spelled out so that no GUID library has to carry it.
const GUID ImageListId = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};

const int ListKinds[] = {SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO};

// A white and a black surface: an icon drawn on both gives its colour and its coverage, whatever
// kind of mask or alpha it carries.
struct Surface {
  HBITMAP bitmap;
  DWORD* bits;
};

}  // namespace

struct IconPainter {
  int size;
  int drawn;         // the size the list's icons are drawn at (size, or less: never scaled up)
  IImageList* list;  // the one the pictures come from
  HDC dc;
  Surface black;
  Surface white;
};

namespace {

BOOL makeSurface(int size, Surface* surface) {
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  surface->bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  surface->bits = (DWORD*)bits;
  return surface->bitmap != NULL && bits != NULL;
}

enum { ListCount = sizeof ListKinds / sizeof ListKinds[0] };

// The list the pictures of `size` come from (chooseIconImage over the lists' sizes); *drawn gets
// the size its icons are drawn at.
IImageList* chooseList(int size, int* drawn) {
  IImageList* lists[ListCount];
  int sizes[ListCount];
  for (int i = 0; i < ListCount; ++i) {
    lists[i] = NULL;
    sizes[i] = 0;
    if (FAILED(SHGetImageList(ListKinds[i], ImageListId, (void**)&lists[i])) || lists[i] == NULL) {
      lists[i] = NULL;
      continue;
    }
    int cx = 0, cy = 0;
    lists[i]->GetIconSize(&cx, &cy);
    sizes[i] = cx;
  }
  int chosen = chooseIconImage(sizes, ListCount, size, drawn);
  for (int i = 0; i < ListCount; ++i) {
    if (lists[i] != NULL && i != chosen) lists[i]->Release();
  }
  return chosen >= 0 ? lists[chosen] : NULL;
}

void drawOn(IconPainter* painter, Surface* surface, DWORD fill, HICON icon, int drawn) {
  int count = painter->size * painter->size;
  for (int i = 0; i < count; ++i) surface->bits[i] = fill;
  HGDIOBJ before = SelectObject(painter->dc, surface->bitmap);
  int at = (painter->size - drawn) / 2;
  DrawIconEx(painter->dc, at, at, icon, drawn, drawn, 0, NULL, DI_NORMAL);
  GdiFlush();
  SelectObject(painter->dc, before);
}

int channel(DWORD pixel, int shift) { return (int)((pixel >> shift) & 255); }

}  // namespace

IconPainter* openIconPainter(int size) {
  IconPainter* painter = (IconPainter*)calloc(1, sizeof(IconPainter));
  if (painter == NULL) return NULL;
  painter->size = size;
  painter->drawn = size;
  painter->list = chooseList(size, &painter->drawn);
  painter->dc = CreateCompatibleDC(NULL);
  if (painter->list == NULL || painter->dc == NULL || !makeSurface(size, &painter->black) ||
      !makeSurface(size, &painter->white)) {
    closeIconPainter(painter);
    return NULL;
  }
  return painter;
}

void closeIconPainter(IconPainter* painter) {
  if (painter == NULL) return;
  if (painter->black.bitmap != NULL) DeleteObject(painter->black.bitmap);
  if (painter->white.bitmap != NULL) DeleteObject(painter->white.bitmap);
  if (painter->dc != NULL) DeleteDC(painter->dc);
  if (painter->list != NULL) painter->list->Release();
  free(painter);
}

int iconPainterSize(const IconPainter* painter) { return painter->size; }

namespace {

// The icon drawn at `drawn` pixels in the middle of a picture of the painter's size.
IconPicture* pictureOfIcon(IconPainter* painter, HICON icon, int drawn) {
  drawOn(painter, &painter->black, 0x000000, icon, drawn);
  drawOn(painter, &painter->white, 0xFFFFFF, icon, drawn);
  DestroyIcon(icon);
  IconPicture* picture = makeIconPicture(painter->size);
  if (picture == NULL) return NULL;
  int count = painter->size * painter->size;
  for (int i = 0; i < count; ++i) {
    DWORD b = painter->black.bits[i], w = painter->white.bits[i];
    // On white minus on black is what the icon lets through; the black one is the colour already
    // multiplied by the coverage.
    int through = channel(w, 8) - channel(b, 8);
    int alpha = 255 - (through < 0 ? 0 : through > 255 ? 255 : through);
    int r = channel(b, 16), g = channel(b, 8), bl = channel(b, 0);
    if (r > alpha) r = alpha;
    if (g > alpha) g = alpha;
    if (bl > alpha) bl = alpha;
    picture->pixels[i] = ((DWORD)alpha << 24) | ((DWORD)r << 16) | ((DWORD)g << 8) | (DWORD)bl;
  }
  return picture;
}

}  // namespace

IconPicture* pictureOfSystemIcon(IconPainter* painter, int index) {
  HICON icon = NULL;
  if (index < 0 || FAILED(painter->list->GetIcon(index, ILD_TRANSPARENT, &icon)) || icon == NULL) {
    return NULL;
  }
  return pictureOfIcon(painter, icon, painter->drawn);
}

IconPicture* pictureOfIconFile(IconPainter* painter, const unsigned char* bytes, unsigned length) {
  unsigned offset = 0, size = 0;
  int imageSize = 0, drawn = 0;
  if (!iconFileImage(bytes, length, painter->size, &offset, &size, &imageSize, &drawn)) return NULL;
  // The image at its own size; drawn down (or, when smaller, as it is) into the picture.
  HICON icon = CreateIconFromResourceEx((PBYTE)(bytes + offset), size, TRUE, 0x00030000, imageSize,
                                        imageSize, LR_DEFAULTCOLOR);
  return icon == NULL ? NULL : pictureOfIcon(painter, icon, drawn);
}
