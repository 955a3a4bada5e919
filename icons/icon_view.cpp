/*
 * Keeps the icons' state on the host's thread, from start to stop. The icons' thread fills the
 * store under its lock and posts IconsChangedMessage; iconsWindowMessage hands that to
 * takeChanges, which gives new items a cell, removes gone ones and invalidates their boxes. Looks,
 * made from the settings and the host's metrics, give each monitor its font, cells and picture
 * size, and are remade at a display change. Changed positions are written later by a timer.
 * TheIconView holds all of it: startIcons fills it, and askIconsToStop must come before
 * finishIconsStop, which frees it.
 */
#include "icons/icon_view.h"

#include <stdlib.h>
#include <string.h>

#include "desktop/desktop_picture.h"
#include "icons/icon_drop_place.h"
#include "icons/icon_grid.h"
#include "icons/icon_layout_file.h"
#include "icons/icon_note.h"
#include "icons/icon_scale.h"
#include "icons/icon_paste.h"
#include "icons/icon_settings.h"
#include "icons/icon_tip.h"
#include "icons/icon_view_state.h"
#include "icons/icon_worker.h"
#include "module/dpi_context.h"
#include "module/module_state.h"

// Zeroed when startIcons begins and when freeView ends, so a FALSE `running` goes with no icons to
// serve, and the public functions test it first.
IconView TheIconView;

namespace {

enum { BoxMargin = 2 };

// The system's icon title font and icon spacing, in the host's units.
void readHostMetrics(IconView* view) {
  // The font and the spacing are read under the same units, because fromHost later converts both
  // in the same way. The thread's earlier context has to be put back before returning.
  DpiContext previous = enterHostUnits();
  LOGFONTW* font = &view->hostFont;
  ZeroMemory(font, sizeof *font);
  if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof *font, font, 0)) {
    // Stands in when the system gives no font: a negative height asks for a character height, here
    // 12 pixels, and the other fields stay zero, which means their defaults.
    font->lfHeight = -12;
    lstrcpyW(font->lfFaceName, L"Tahoma");
  }
  view->hostSpacingX = GetSystemMetrics(SM_CXICONSPACING);
  view->hostSpacingY = GetSystemMetrics(SM_CYICONSPACING);
  leaveDpiContext(previous);
}

// A number of the host's units on a monitor of `dpi`: the host counts in the primary's units.
int fromHost(int value, int dpi, int primaryDpi, int coverWidth) {
  return iconFromHostUnits(value, coverWidth, ScreenRect.right - ScreenRect.left, primaryDpi, dpi);
}

// Face and size are overridden separately, so a setting for one leaves the other as the system has
// it. The caller owns the font; null when GDI cannot make it.
HFONT makeLabelFont(const IconView* view, int dpi, int primaryDpi, int coverWidth) {
  LOGFONTW font = view->hostFont;
  const IconSettings& s = TheIconSettings;
  if (s.fontFace[0] != 0) {
    MultiByteToWideChar(CP_ACP, 0, s.fontFace, -1, font.lfFaceName, LF_FACESIZE);
    // A name that does not fit fails the conversion and may leave the buffer without an end, so
    // the last unit is always made zero.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  if (s.fontPoints > 0) {
    // Points become pixels at 96 dpi first and are then scaled to the monitor: 9 points give
    // MulDiv(9, 96, 72) = 12, so the height is -12 before the scale. The minus asks for the
    // character height, not the cell height.
    font.lfHeight = -iconScaledValue(MulDiv(s.fontPoints, 96, 72), dpi);
  } else {
    font.lfHeight = fromHost(font.lfHeight, dpi, primaryDpi, coverWidth);
  }
  return CreateFontIndirectW(&font);
}

// Two lines of the label's font.
int labelHeightOf(HFONT font) {
  HDC dc = CreateCompatibleDC(NULL);
  if (dc == NULL) return 32;
  HGDIOBJ before = SelectObject(dc, font);
  TEXTMETRICW metrics;
  ZeroMemory(&metrics, sizeof metrics);
  // A font whose tmHeight is 14 gives a label of 28 pixels; 32 stands in when the metrics or the
  // DC cannot be had.
  int height = GetTextMetricsW(dc, &metrics) ? 2 * metrics.tmHeight : 32;
  SelectObject(dc, before);
  DeleteDC(dc);
  return height;
}

// On failure some of the handles may exist already. They stay in the view, and the caller has to
// run freeView, which tests each one.
BOOL makePictureSurface(IconView* view) {
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = IconSizeMax;
  // The negative height puts the top row first, so the pixel at x, y is pictureBits[y *
  // IconSizeMax + x].
  info.bmiHeader.biHeight = -IconSizeMax;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  view->pictureBitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  view->pictureBits = (DWORD*)bits;
  view->pictureDc = CreateCompatibleDC(NULL);
  if (view->pictureBitmap == NULL || bits == NULL || view->pictureDc == NULL) return FALSE;
  // The DC's first bitmap is kept because freeView must select it back before the picture bitmap
  // can be deleted.
  view->pictureBefore = SelectObject(view->pictureDc, view->pictureBitmap);
  return TRUE;
}

void invalidateBox(const IconItem* item) { invalidateItem(item); }

// The name is a pointer into the item, not a copy, so the result is good only while the lock is
// held and the item exists. An item not placed yet goes in as IconPlaceNone, whatever its `how`
// says.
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
  // Clears the posted flag before the scan. Were it cleared afterwards, a change made to a slot
  // already passed would find the flag still set, post nothing, and wait unseen until some later
  // change.
  iconChangesTaken();
  BOOL placedOne = FALSE;
  holdDesktopInvalidations();  // one invalidation for all the cells
  EnterCriticalSection(&store->lock);
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0) continue;
    if (item->gone) {
      if (item->placed) {
        // The box is worked out from the item's position, so it is invalidated while the item
        // still has one. Giving the cell back comes before the removal too, as the placement is
        // told by the item's name and position.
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
    // A placed item that changed keeps its cell and is only repainted. One that gets no cell stays
    // unplaced and is tried again when it is next marked changed.
    if (!item->placed) {
      IconPlaceItem place = placeItemOf(item);
      aimAtIconDropPlace(item, &place);  // a dropped file: the cell held for it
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
  releaseDesktopInvalidations();
  if (placedOne) layoutChanged();
}

// Runs from the timer and from the stop. A window timer repeats until killed, so it is killed
// first, and the dirty flag keeps an unchanged layout from being written.
void saveLayout() {
  IconView* view = &TheIconView;
  KillTimer(DesktopWindow, IconSaveTimer);
  if (!view->layoutDirty) return;
  view->layoutDirty = FALSE;
  if (view->layoutPath[0] != 0) writeIconLayoutFile(view->layoutPath, view->layouts);
}

// Also takes a view that startIcons made only in part, so the handles are tested for null first.
void freeView(IconView* view) {
  if (view->pictureDc != NULL) {
    if (view->pictureBefore != NULL) SelectObject(view->pictureDc, view->pictureBefore);
    DeleteDC(view->pictureDc);
  }
  if (view->pictureBitmap != NULL) DeleteObject(view->pictureBitmap);
  for (int l = 0; l < view->lookCount; ++l) {
    if (view->looks[l].font != NULL) DeleteObject(view->looks[l].font);
  }
  closeIconScales();
  free(view->placement);
  free(view->layouts);
  // Let go, not freed: the icons' thread has a hold of its own, counted in startIconWorker, and
  // may still be running when the stop's deadline has passed.
  letGoIconStore(view->store);
  ZeroMemory(view, sizeof *view);
}

// The looks of the monitors of now (one per scale, each with its font, label height and cells)
// and each monitor's grid with its look's cells. A look whose dpi stays keeps its font. False
// when a font cannot be had. sizes / sizeCount get the picture sizes the looks need. Gives how
// many monitors.
int layoutIconMonitors(IconView* view, IconPlaceMonitor* monitors, int* sizes, int* sizeCount,
                       BOOL* fonts) {
  const IconSettings& s = TheIconSettings;
  int dpis[IconLayoutMaxMonitors];
  for (int m = 0; m < IconLayoutMaxMonitors; ++m) dpis[m] = IconScaleDefaultDpi;
  int count = readIconMonitors(monitors, dpis);
  int lookDpis[IconScaleMaxLooks];
  int lookCount = groupIconLooks(dpis, count > 0 ? count : 0, lookDpis, view->lookOfMonitor);
  // With no monitor to go by, one look at the default dpi is made, so that there is still a look
  // for the primary.
  if (lookCount == 0) {
    lookDpis[0] = dpis[0] = IconScaleDefaultDpi;
    lookCount = 1;
  }
  int primaryDpi = lookDpis[view->lookOfMonitor[0]];
  int coverWidth = count > 0 ? monitors[0].rect.right - monitors[0].rect.left
                             : ScreenRect.right - ScreenRect.left;
  // Without the aware window the cover is taken as wide as ScreenRect, so fromHost passes the same
  // width twice.
  if (!AwareWindowOn) coverWidth = ScreenRect.right - ScreenRect.left;
  IconLook looks[IconScaleMaxLooks];
  ZeroMemory(looks, sizeof looks);
  *fonts = TRUE;
  for (int l = 0; l < lookCount; ++l) {
    IconLook* look = &looks[l];
    look->dpi = lookDpis[l];
    // The font moves to the new look, and the old entry is set to null so that the loop further
    // down does not delete it. Going from looks of 96 and 144 dpi to 96 and 192 keeps the first
    // font, deletes the second and makes one new.
    for (int old = 0; old < view->lookCount && look->font == NULL; ++old) {
      if (view->looks[old].dpi != look->dpi || view->looks[old].font == NULL) continue;
      look->font = view->looks[old].font;  // kept
      view->looks[old].font = NULL;
    }
    if (look->font == NULL) look->font = makeLabelFont(view, look->dpi, primaryDpi, coverWidth);
    if (look->font == NULL) *fonts = FALSE;
    look->iconSize = iconSizeAtDpi(s.iconSize, look->dpi);
    look->labelHeight = labelHeightOf(look->font);
    int spacingX = s.spacingX > 0 ? iconScaledValue(s.spacingX, look->dpi)
                                  : fromHost(view->hostSpacingX, look->dpi, primaryDpi, coverWidth);
    int spacingY = s.spacingY > 0 ? iconScaledValue(s.spacingY, look->dpi)
                                  : fromHost(view->hostSpacingY, look->dpi, primaryDpi, coverWidth);
    iconCellSize(look->iconSize, look->labelHeight, spacingX, spacingY, &look->cellWidth,
                 &look->cellHeight);
  }
  for (int old = 0; old < view->lookCount; ++old) {
    if (view->looks[old].font != NULL) DeleteObject(view->looks[old].font);
  }
  int lookSizes[IconScaleMaxLooks], slots[IconScaleMaxLooks];
  for (int l = 0; l < lookCount; ++l) lookSizes[l] = looks[l].iconSize;
  *sizeCount = iconPictureSizes(lookSizes, lookCount, sizes, slots);
  for (int l = 0; l < lookCount; ++l) looks[l].pictureSlot = slots[l];
  memcpy(view->looks, looks, sizeof looks);
  view->lookCount = lookCount;
  for (int m = 0; m < count; ++m) {
    const IconLook* look = &view->looks[view->lookOfMonitor[m]];
    // A copy, because makeIconGrid writes into the same grid that holds the area it reads.
    WorkRect area = monitors[m].grid.area;
    makeIconGrid(&area, look->cellWidth, look->cellHeight, &monitors[m].grid);
  }
  const IconLook* primary = &view->looks[view->lookOfMonitor[0]];
  view->iconSize = primary->iconSize;
  view->cellWidth = primary->cellWidth;
  view->cellHeight = primary->cellHeight;
  view->labelHeight = primary->labelHeight;
  // Borrowed from the look. Only the looks' fonts are deleted, so this one must not be deleted as
  // well.
  view->font = primary->font;
  return count;
}

}  // namespace

// An item not placed, or on a monitor number the placement does not have, gets the look of monitor
// 0. The placement must exist.
const IconLook* iconLookOf(const IconItem* item) {
  const IconView* view = &TheIconView;
  int monitor = item->placed ? item->position.monitor : 0;
  if (monitor < 0 || monitor >= view->placement->monitorCount) monitor = 0;
  return &view->looks[view->lookOfMonitor[monitor]];
}

// During a drag the item's own x and y stay as they were and the offset is added here alone. An
// icon at x 100 in a cell 75 wide, dragged by 30, has a box from 130 to 205.
void iconBox(const IconItem* item, RECT* box) {
  const IconView* view = &TheIconView;
  int x = item->x, y = item->y;
  if (view->dragging && item->selected) {
    x += view->dragOffset.x;
    y += view->dragOffset.y;
  }
  const IconLook* look = iconLookOf(item);
  SetRect(box, x, y, x + look->cellWidth, y + look->cellHeight);
}

// Covers the box of this moment only, so code that moves an item has to call it before and after
// the move.
void invalidateItem(const IconItem* item) {
  RECT box;
  iconBox(item, &box);
  invalidateDesktop(&box);
}

// The first change starts the timer and later ones leave it alone, so a steady run of changes
// cannot put the write off. Changes at 0, 200 and 400 ms all go into the one write at about 500
// ms.
void layoutChanged() {
  IconView* view = &TheIconView;
  if (view->layoutPath[0] == 0 || view->layoutDirty) return;
  view->layoutDirty = TRUE;
  SetTimer(DesktopWindow, IconSaveTimer, IconSaveDelayMs, NULL);
}

// The order matters: the looks need the scales and the host's metrics, the store needs the looks'
// picture sizes, and the thread needs the store. A failure on the way frees everything and leaves
// `running` FALSE, so the host goes on without icons.
void startIcons() {
  IconView* view = &TheIconView;
  ZeroMemory(view, sizeof *view);
  clearIconDropPlaces();
  if (!TheIconSettings.on) return;
  const IconSettings& s = TheIconSettings;
  openIconScales();
  readHostMetrics(view);
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  int sizes[IconMaxSizes], sizeCount = 0;
  BOOL fonts = FALSE;
  int count = layoutIconMonitors(view, monitors, sizes, &sizeCount, &fonts);
  view->store = makeIconStore(sizes, sizeCount);
  view->layouts = (IconLayoutStore*)malloc(sizeof(IconLayoutStore));
  view->placement = (IconPlacement*)malloc(sizeof(IconPlacement));
  if (!fonts || view->store == NULL || view->layouts == NULL ||
      view->placement == NULL || !makePictureSurface(view)) {
    noteIcons("not enough memory or GDI objects: no icons");
    freeView(view);
    return;
  }
  // Zero is a real slot, so the zeroed view would point at the first icon.
  view->focusSlot = -1;
  view->anchorSlot = -1;
  view->dropSlot = -1;
  view->dragWidth = GetSystemMetrics(SM_CXDRAG);
  view->dragHeight = GetSystemMetrics(SM_CYDRAG);
  // The block comes from malloc with no defined contents, so it is reset even when no file is
  // read.
  resetIconLayoutStore(view->layouts);
  BOOL rewrite = FALSE;
  if (iconLayoutPath(s.layoutFile, view->layoutPath)) {
    rewrite = readIconLayoutFile(view->layoutPath, view->layouts);
  } else {
    noteIcons("no folder for the layout file: positions are not kept");
  }
  IconPlaceOptions options = {s.freePlacement, s.autoArrange};
  beginIconPlacement(view->placement, view->layouts, monitors, count, &options);
  if (!startIconWorker(view->store, DesktopWindow, TheSettings.desktopFolder)) {
    noteIcons("the icons' thread did not start: no icons");
    freeView(view);
    return;
  }
  startIconTip();
  // The icons' thread may have posted already, but its message waits in this thread's queue and is
  // looked at after the flag is set.
  view->running = TRUE;
  if (rewrite) layoutChanged();
}

// The view stays whole and `running` stays TRUE, so messages that arrive between the two halves
// still find their data, and finishIconsStop knows that there is something to finish.
void askIconsToStop() {
  if (!TheIconView.running) return;
  stopIconKeys();
  stopIconPaste();
  stopIconTip();
  askIconWorkerToStop();
}

void finishIconsStop(DWORD deadline) {
  IconView* view = &TheIconView;
  if (!view->running) return;
  waitForIconWorker(deadline);
  clearIconDropPlaces();
  saveLayout();  // the last change, within its second or not
  freeView(view);
}

BOOL iconsRunning() { return TheIconView.running; }

void followIconsDisplayChange() {
  IconView* view = &TheIconView;
  if (!view->running) return;
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  int sizes[IconMaxSizes], sizeCount = 0;
  BOOL fonts = FALSE;
  int count = layoutIconMonitors(view, monitors, sizes, &sizeCount, &fonts);
  IconPlaceOptions options = {TheIconSettings.freePlacement, TheIconSettings.autoArrange};
  beginIconPlacement(view->placement, view->layouts, monitors, count, &options);
  clearIconDropPlaces();  // the cells held for drops are free again
  IconStore* store = view->store;
  // Held until the last item has its new position. The slot numbers gathered below would mean
  // nothing if the icons' thread could add items in between.
  EnterCriticalSection(&store->lock);
  BOOL newSizes = setIconPictureSizes(store, sizes, sizeCount);
  // Every icon placed afresh for the monitors of now: kept positions of this layout win, those
  // of a monitor that is gone go to free cells and come back with it.
  IconPlaceItem* places = (IconPlaceItem*)calloc(store->used > 0 ? store->used : 1,
                                                 sizeof(IconPlaceItem));
  // At least one element is asked for, so that a null result means memory ran out and not that the
  // store is empty.
  int* slots = (int*)calloc(store->used > 0 ? store->used : 1, sizeof(int));
  int n = 0;
  for (int slot = 0; places != NULL && slots != NULL && slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    // Live items are packed together, and `slots` remembers where each came from: with slot 2 gone
    // and 0, 1 and 3 live, places[2] belongs to slot 3.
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
  // Wakes the icons' thread, which otherwise could sit in its wait and not notice the new sizes.
  // Done after the lock is left, since that thread needs the lock to read them.
  if (newSizes) iconSizesChanged();
  invalidateDesktop(NULL);
  layoutChanged();
}

// Each handler in turn may take the message, and FALSE leaves it to the window. While the icons
// run, *result is set to 0 even when FALSE follows.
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
  if (msg == WM_TIMER && iconDropPlaceTimer(wParam)) return TRUE;
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
      msg == WM_XBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK) {
    // Does not use up the press, which goes on to the tests below.
    hideIconTip();  // a press of any button takes the tip away
  }
  // The range 0x201 to 0x206 is down, up and double click of the left and right buttons.
  // WM_MOUSEMOVE is 0x200, just below it, and needs its own test; the middle and extra buttons lie
  // above and are not passed on.
  if ((msg >= WM_LBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) || msg == WM_MOUSEMOVE) {
    return iconsMouseMessage(msg, wParam, lParam);
  }
  if (msg == WM_KEYDOWN || msg == WM_CHAR) return iconsKeyMessage(msg, wParam);
  return FALSE;
}
