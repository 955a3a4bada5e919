#include "icons/icon_view.h"

#include <stdlib.h>
#include <string.h>

#include "icons/icon_grid.h"
#include "icons/icon_note.h"
#include "icons/icon_settings.h"
#include "icons/icon_view_state.h"
#include "icons/icon_worker.h"
#include "module/module_state.h"

IconView TheIconView;

namespace {

enum { BoxMargin = 2 };

HFONT makeLabelFont() {
  LOGFONTW font;
  ZeroMemory(&font, sizeof font);
  if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0)) {
    font.lfHeight = -12;
    lstrcpyW(font.lfFaceName, L"Tahoma");
  }
  const IconSettings& s = TheIconSettings;
  if (s.fontFace[0] != 0) {
    MultiByteToWideChar(CP_ACP, 0, s.fontFace, -1, font.lfFaceName, LF_FACESIZE);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  if (s.fontPoints > 0) font.lfHeight = -MulDiv(s.fontPoints, 96, 72);
  return CreateFontIndirectW(&font);
}

// Two lines of the label's font.
int labelHeightOf(HFONT font) {
  HDC dc = CreateCompatibleDC(NULL);
  if (dc == NULL) return 32;
  HGDIOBJ before = SelectObject(dc, font);
  TEXTMETRICW metrics;
  ZeroMemory(&metrics, sizeof metrics);
  int height = GetTextMetricsW(dc, &metrics) ? 2 * metrics.tmHeight : 32;
  SelectObject(dc, before);
  DeleteDC(dc);
  return height;
}

BOOL makePictureSurface(IconView* view) {
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = view->iconSize;
  info.bmiHeader.biHeight = -view->iconSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  view->pictureBitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  view->pictureBits = (DWORD*)bits;
  view->pictureDc = CreateCompatibleDC(NULL);
  if (view->pictureBitmap == NULL || bits == NULL || view->pictureDc == NULL) return FALSE;
  view->pictureBefore = SelectObject(view->pictureDc, view->pictureBitmap);
  return TRUE;
}

void toWork(const RECT* r, WorkRect* w) {
  w->left = r->left;
  w->top = r->top;
  w->right = r->right;
  w->bottom = r->bottom;
}

// The monitors the icons stand on: the primary's work area, in the window's pixels.
int readPlaceMonitors(IconPlaceMonitor* monitors) {
  const RECT* cover = desktopRect();
  RECT screen = ScreenRect;
  RECT work = screen;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  IconPlaceMonitor* m = &monitors[0];
  ZeroMemory(m, sizeof *m);
  toWork(&screen, &m->rect);
  WorkRect area;
  toWork(&work, &area);
  area.left -= cover->left;
  area.right -= cover->left;
  area.top -= cover->top;
  area.bottom -= cover->top;
  makeIconGrid(&area, TheIconView.cellWidth, TheIconView.cellHeight, &m->grid);
  return 1;
}

void invalidateBox(const IconItem* item) {
  RECT box;
  iconBox(item, &box);
  InvalidateRect(DesktopWindow, &box, TRUE);
}

IconPlaceItem placeItemOf(const IconItem* item) {
  IconPlaceItem place;
  ZeroMemory(&place, sizeof place);
  place.name = (const IconChar*)item->displayName;
  place.nameLength = item->displayLength;
  place.position = item->position;
  place.how = item->placed ? (IconPlaceHow)item->how : IconPlaceNone;
  return place;
}

// The host's thread's turn after the icons' thread posted: new items placed, gone ones taken away,
// changed pictures repainted. Only the cells that changed are invalidated.
void takeChanges() {
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  iconChangesTaken();
  EnterCriticalSection(&store->lock);
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0) continue;
    if (item->gone) {
      if (item->placed) {
        invalidateBox(item);
        IconPlaceItem place = placeItemOf(item);
        releaseIcon(view->placement, &place);
      }
      removeIconItem(store, item);
      continue;
    }
    if (!item->changed) continue;
    item->changed = FALSE;
    if (!item->placed) {
      IconPlaceItem place = placeItemOf(item);
      if (placeOneIcon(view->placement, view->layouts, &place)) {
        item->placed = TRUE;
        item->position = place.position;
        item->how = place.how;
        item->x = place.x;
        item->y = place.y;
      }
    }
    if (item->placed) invalidateBox(item);
  }
  LeaveCriticalSection(&store->lock);
}

void freeView(IconView* view) {
  if (view->pictureDc != NULL) {
    if (view->pictureBefore != NULL) SelectObject(view->pictureDc, view->pictureBefore);
    DeleteDC(view->pictureDc);
  }
  if (view->pictureBitmap != NULL) DeleteObject(view->pictureBitmap);
  if (view->font != NULL) DeleteObject(view->font);
  free(view->placement);
  free(view->layouts);
  letGoIconStore(view->store);
  ZeroMemory(view, sizeof *view);
}

}  // namespace

void iconBox(const IconItem* item, RECT* box) {
  SetRect(box, item->x, item->y, item->x + TheIconView.cellWidth, item->y + TheIconView.cellHeight);
}

void startIcons() {
  IconView* view = &TheIconView;
  ZeroMemory(view, sizeof *view);
  if (!TheIconSettings.on) return;
  const IconSettings& s = TheIconSettings;
  view->iconSize = s.iconSize;
  view->font = makeLabelFont();
  view->labelHeight = labelHeightOf(view->font);
  int spacingX = s.spacingX > 0 ? s.spacingX : GetSystemMetrics(SM_CXICONSPACING);
  int spacingY = s.spacingY > 0 ? s.spacingY : GetSystemMetrics(SM_CYICONSPACING);
  iconCellSize(view->iconSize, view->labelHeight, spacingX, spacingY, &view->cellWidth,
               &view->cellHeight);
  view->store = makeIconStore(view->iconSize);
  view->layouts = (IconLayoutStore*)malloc(sizeof(IconLayoutStore));
  view->placement = (IconPlacement*)malloc(sizeof(IconPlacement));
  if (view->font == NULL || view->store == NULL || view->layouts == NULL ||
      view->placement == NULL || !makePictureSurface(view)) {
    noteIcons("not enough memory or GDI objects: no icons");
    freeView(view);
    return;
  }
  resetIconLayoutStore(view->layouts);
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  int count = readPlaceMonitors(monitors);
  IconPlaceOptions options = {s.freePlacement, s.autoArrange};
  beginIconPlacement(view->placement, view->layouts, monitors, count, &options);
  if (!startIconWorker(view->store, DesktopWindow, TheSettings.desktopFolder)) {
    noteIcons("the icons' thread did not start: no icons");
    freeView(view);
    return;
  }
  view->running = TRUE;
}

void stopIcons() {
  IconView* view = &TheIconView;
  if (!view->running) return;
  stopIconWorker();
  freeView(view);
}

BOOL iconsRunning() { return TheIconView.running; }

BOOL iconsWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (!TheIconView.running) return FALSE;
  if (msg == IconsChangedMessage) {
    takeChanges();
    *result = 0;
    return TRUE;
  }
  return FALSE;
}
