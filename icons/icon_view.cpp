#include "icons/icon_view.h"

#include <stdlib.h>
#include <string.h>

#include "icons/icon_grid.h"
#include "icons/icon_layout_file.h"
#include "icons/icon_note.h"
#include "icons/icon_paste.h"
#include "icons/icon_settings.h"
#include "icons/icon_tip.h"
#include "icons/icon_view_state.h"
#include "icons/icon_worker.h"
#include "module/dpi_context.h"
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
  font.lfHeight = MulDiv(font.lfHeight, TheIconView.scalePercent, 100);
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

void invalidateBox(const IconItem* item) { invalidateItem(item); }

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
  BOOL placedOne = FALSE;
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
      iconTipItemGone(slot);
      removeIconItem(store, item);
      continue;
    }
    if (!item->changed) continue;
    item->changed = FALSE;
    if (!item->placed) {
      IconPlaceItem place = placeItemOf(item);
      if (placeOneIcon(view->placement, view->layouts, &place)) {
        placedOne = TRUE;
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
  if (placedOne) layoutChanged();
}

void saveLayout() {
  IconView* view = &TheIconView;
  KillTimer(DesktopWindow, IconSaveTimer);
  if (!view->layoutDirty) return;
  view->layoutDirty = FALSE;
  if (view->layoutPath[0] != 0) writeIconLayoutFile(view->layoutPath, view->layouts);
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
  const IconView* view = &TheIconView;
  int x = item->x, y = item->y;
  if (view->dragging && item->selected) {
    x += view->dragOffset.x;
    y += view->dragOffset.y;
  }
  SetRect(box, x, y, x + view->cellWidth, y + view->cellHeight);
}

void invalidateItem(const IconItem* item) {
  RECT box;
  iconBox(item, &box);
  InvalidateRect(DesktopWindow, &box, TRUE);
}

void layoutChanged() {
  IconView* view = &TheIconView;
  if (view->layoutPath[0] == 0 || view->layoutDirty) return;
  view->layoutDirty = TRUE;
  SetTimer(DesktopWindow, IconSaveTimer, IconSaveDelayMs, NULL);
}

void startIcons() {
  IconView* view = &TheIconView;
  ZeroMemory(view, sizeof *view);
  if (!TheIconSettings.on) return;
  const IconSettings& s = TheIconSettings;
  view->scalePercent = 100;
  if (AwareWindowOn && ScreenRect.right > ScreenRect.left) {
    // The window's pixels per the host's unit: the primary's scale.
    view->scalePercent = (int)((AwareCoverRect.right - AwareCoverRect.left) * 100 /
                               (ScreenRect.right - ScreenRect.left));
    if (view->scalePercent < 100) view->scalePercent = 100;
  }
  view->iconSize = s.iconSize * view->scalePercent / 100;
  if (view->iconSize > IconSizeMax) view->iconSize = IconSizeMax;
  view->font = makeLabelFont();
  view->labelHeight = labelHeightOf(view->font);
  int spacingX = s.spacingX > 0 ? s.spacingX : GetSystemMetrics(SM_CXICONSPACING);
  int spacingY = s.spacingY > 0 ? s.spacingY : GetSystemMetrics(SM_CYICONSPACING);
  spacingX = spacingX * view->scalePercent / 100;
  spacingY = spacingY * view->scalePercent / 100;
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
  view->focusSlot = -1;
  view->anchorSlot = -1;
  view->dragWidth = GetSystemMetrics(SM_CXDRAG);
  view->dragHeight = GetSystemMetrics(SM_CYDRAG);
  resetIconLayoutStore(view->layouts);
  BOOL rewrite = FALSE;
  if (iconLayoutPath(s.layoutFile, view->layoutPath)) {
    rewrite = readIconLayoutFile(view->layoutPath, view->layouts);
  } else {
    noteIcons("no folder for the layout file: positions are not kept");
  }
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  int count = readIconMonitors(monitors);
  IconPlaceOptions options = {s.freePlacement, s.autoArrange};
  beginIconPlacement(view->placement, view->layouts, monitors, count, &options);
  if (!startIconWorker(view->store, DesktopWindow, TheSettings.desktopFolder)) {
    noteIcons("the icons' thread did not start: no icons");
    freeView(view);
    return;
  }
  startIconTip();
  view->running = TRUE;
  if (rewrite) layoutChanged();
}

void stopIcons() {
  IconView* view = &TheIconView;
  if (!view->running) return;
  stopIconKeys();
  stopIconPaste();
  stopIconTip();
  stopIconWorker();
  saveLayout();  // the last change, within its second or not
  freeView(view);
}

BOOL iconsRunning() { return TheIconView.running; }

void followIconsDisplayChange() {
  IconView* view = &TheIconView;
  if (!view->running) return;
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  int count = readIconMonitors(monitors);
  IconPlaceOptions options = {TheIconSettings.freePlacement, TheIconSettings.autoArrange};
  beginIconPlacement(view->placement, view->layouts, monitors, count, &options);
  IconStore* store = view->store;
  EnterCriticalSection(&store->lock);
  // Every icon placed afresh for the monitors of now: kept positions of this layout win, those
  // of a monitor that is gone go to free cells and come back with it.
  IconPlaceItem* places = (IconPlaceItem*)calloc(store->used > 0 ? store->used : 1,
                                                 sizeof(IconPlaceItem));
  int* slots = (int*)calloc(store->used > 0 ? store->used : 1, sizeof(int));
  int n = 0;
  for (int slot = 0; places != NULL && slots != NULL && slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || item->gone) continue;
    places[n].name = (const IconChar*)item->displayName;
    places[n].nameLength = item->displayLength;
    slots[n++] = slot;
  }
  if (places != NULL && slots != NULL) {
    placeIcons(view->placement, view->layouts, places, n);
    for (int i = 0; i < n; ++i) {
      IconItem* item = &store->items[slots[i]];
      item->placed = places[i].how != IconPlaceNone;
      item->position = places[i].position;
      item->how = places[i].how;
      item->x = places[i].x;
      item->y = places[i].y;
    }
  }
  free(places);
  free(slots);
  LeaveCriticalSection(&store->lock);
  InvalidateRect(DesktopWindow, NULL, TRUE);
  layoutChanged();
}

BOOL iconsWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!TheIconView.running) return FALSE;
  *result = 0;
  if (msg == IconsChangedMessage) {
    takeChanges();
    return TRUE;
  }
  if (msg == WM_TIMER && wParam == IconSaveTimer) {
    saveLayout();
    return TRUE;
  }
  if (iconTipMessage(msg, lParam)) return TRUE;
  if (iconsClipboardMessage(msg, wParam)) return TRUE;
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
      msg == WM_XBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK) {
    hideIconTip();  // a press of any button takes the tip away
  }
  if ((msg >= WM_LBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) || msg == WM_MOUSEMOVE) {
    return iconsMouseMessage(msg, wParam, lParam);
  }
  if (msg == WM_KEYDOWN || msg == WM_CHAR) return iconsKeyMessage(msg, wParam);
  return FALSE;
}
