// The mouse over the icons: click and Ctrl/Shift click select, a drag from the empty desktop
// draws a selection rectangle, a drag of icons moves them, a double click opens, a right click
// shows the shell's menu. The empty desktop keeps its bindings: a message not on an icon (and
// not part of the icons' own drag) is left to them, and nothing here calls the system for it.
#include <stdlib.h>

#include "icons/icon_actions.h"
#include "icons/icon_drag.h"
#include "icons/icon_drop.h"
#include "icons/icon_tip.h"
#include "icons/icon_view.h"
#include "icons/icon_view_state.h"
#include "icons/icon_worker.h"
#include "module/module_state.h"

namespace {

enum { Margin = 2 };

// What a message leaves to be done once the store's lock is let go (it may wait on boxes or on
// a whole drag).
enum { AfterNothing, AfterDragOut, AfterFolderDrop };
int After;
IconDropAim AfterAim;  // the folder's icon of AfterFolderDrop

POINT pointOf(LPARAM lParam) {
  POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  return p;
}

// Where a click counts: the icon's square and the label band under it.
BOOL hits(const IconItem* item, POINT p) {
  const IconLook* look = iconLookOf(item);
  int left = item->x + (look->cellWidth - look->iconSize) / 2;
  int top = item->y + Margin;
  RECT icon = {left, top, left + look->iconSize, top + look->iconSize};
  RECT label = {item->x + Margin, top + look->iconSize, item->x + look->cellWidth - Margin,
                item->y + look->cellHeight - Margin};
  return PtInRect(&icon, p) || PtInRect(&label, p);
}

// Under the lock: the slot of the icon at p, -1 for none. A cheap box test first, so the empty
// desktop costs no call at all.
int slotAt(POINT p) {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    const IconItem* item = &store->items[slot];
    if (item->id == 0 || item->gone || !item->placed) continue;
    const IconLook* look = iconLookOf(item);
    if (p.x < item->x || p.y < item->y || p.x >= item->x + look->cellWidth ||
        p.y >= item->y + look->cellHeight) {
      continue;
    }
    if (hits(item, p)) return slot;
  }
  return -1;
}

BOOL anySelected() {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    if (store->items[slot].id != 0 && store->items[slot].selected) return TRUE;
  }
  return FALSE;
}

void setSelected(IconItem* item, BOOL selected) {
  if (item->selected == selected) return;
  item->selected = selected;
  if (item->placed) invalidateItem(item);
}

void selectOnly(int keep) {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id != 0) setSelected(item, slot == keep);
  }
}

// The order of the cells: down each column, then the next, monitor by monitor.
long cellOrder(const IconItem* item) {
  return ((long)item->position.monitor << 24) | ((long)item->position.column << 12) |
         (long)item->position.row;
}

void selectRange(int from, int to) {
  IconStore* store = TheIconView.store;
  if (from < 0 || from >= store->used || store->items[from].id == 0) from = to;
  long a = cellOrder(&store->items[from]), b = cellOrder(&store->items[to]);
  if (a > b) {
    long t = a;
    a = b;
    b = t;
  }
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || !item->placed) continue;
    long at = cellOrder(item);
    setSelected(item, at >= a && at <= b);
  }
}

void setFocus(int slot) {
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  IconItem* old = iconItemById(store, view->focusSlot, view->focusId);
  if (old != NULL) invalidateItem(old);
  view->focusSlot = slot;
  view->focusId = slot >= 0 ? store->items[slot].id : 0;
  if (slot >= 0) invalidateItem(&store->items[slot]);
}

void invalidateBand() {
  RECT r = TheIconView.band;
  InflateRect(&r, 1, 1);
  InvalidateRect(DesktopWindow, &r, TRUE);
}

void updateBand(POINT p) {
  IconView* view = &TheIconView;
  invalidateBand();
  LONG left = view->pressAt.x < p.x ? view->pressAt.x : p.x;
  LONG top = view->pressAt.y < p.y ? view->pressAt.y : p.y;
  LONG right = view->pressAt.x > p.x ? view->pressAt.x : p.x;
  LONG bottom = view->pressAt.y > p.y ? view->pressAt.y : p.y;
  SetRect(&view->band, left, top, right + 1, bottom + 1);
  invalidateBand();
  IconStore* store = view->store;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || !item->placed) continue;
    RECT box, part;
    iconBox(item, &box);
    setSelected(item, IntersectRect(&part, &box, &view->band));
  }
}

BOOL beyondDrag(POINT p) {
  const IconView* view = &TheIconView;
  return abs(p.x - view->pressAt.x) > view->dragWidth / 2 ||
         abs(p.y - view->pressAt.y) > view->dragHeight / 2;
}

void invalidateSelected() {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id != 0 && item->selected && item->placed) invalidateItem(item);
  }
}

// The icons let go: each selected one to its own new point, the offsets between them kept.
void dropMoved() {
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  invalidateSelected();
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || !item->selected || !item->placed) continue;
    IconPlaceItem place;
    ZeroMemory(&place, sizeof place);
    place.name = (const IconChar*)item->displayName;
    place.nameLength = item->displayLength;
    place.position = item->position;
    place.how = (IconPlaceHow)item->how;
    if (moveIcon(view->placement, view->layouts, &place, item->x + view->dragOffset.x,
                 item->y + view->dragOffset.y)) {
      item->position = place.position;
      item->how = place.how;
      item->x = place.x;
      item->y = place.y;
    }
  }
  view->dragOffset.x = view->dragOffset.y = 0;
  invalidateSelected();
  layoutChanged();
}

void request(IconActionKind kind, POINT at) {
  ClientToScreen(DesktopWindow, &at);
  IconAction* action = makeIconAction(TheIconView.store, kind, at);
  if (action != NULL) requestIconAction(action);
}

BOOL leftDown(POINT p, WPARAM keys) {
  IconView* view = &TheIconView;
  int slot = slotAt(p);
  view->pressAt = p;
  view->dragging = FALSE;
  view->selecting = FALSE;
  if (slot < 0) {
    // The empty desktop: its press binding runs as ever; a plain press clears the selection.
    view->pressed = PressEmpty;
    if (!(keys & (MK_CONTROL | MK_SHIFT)) && anySelected()) selectOnly(-1);
    return FALSE;
  }
  IconItem* item = &view->store->items[slot];
  view->pressed = PressIcon;
  view->pressSlot = slot;
  if (keys & MK_SHIFT) {
    selectRange(view->anchorSlot, slot);
  } else if (keys & MK_CONTROL) {
    setSelected(item, !item->selected);
    view->anchorSlot = slot;
  } else {
    if (!item->selected) selectOnly(slot);
    view->anchorSlot = slot;
  }
  setFocus(slot);
  if (GetFocus() != DesktopWindow) SetFocus(DesktopWindow);  // the keyboard comes to the icons
  return TRUE;
}

BOOL mouseMove(POINT p, WPARAM keys) {
  IconView* view = &TheIconView;
  if (!(keys & MK_LBUTTON) || view->pressed == PressNone) return FALSE;
  if (view->pressed == PressIcon) {
    if (!view->dragging && !beyondDrag(p)) return FALSE;
    if (!view->dragging) SetCapture(DesktopWindow);  // the moves keep coming over other windows
    view->dragging = TRUE;
    view->iconsDragged = TRUE;
    invalidateSelected();
    view->dragOffset.x = p.x - view->pressAt.x;
    view->dragOffset.y = p.y - view->pressAt.y;
    invalidateSelected();
    // Over another program's window with the button really held: the drag goes on through OLE,
    // so that program can take the files.
    POINT screen = p;
    ClientToScreen(DesktopWindow, &screen);
    HWND under = WindowFromPoint(screen);
    if (under != NULL && under != DesktopWindow && GetAncestor(under, GA_ROOT) != DesktopWindow &&
        GetAsyncKeyState(VK_LBUTTON) < 0) {
      After = AfterDragOut;
    }
    return TRUE;
  }
  if (!view->selecting && !beyondDrag(p)) return FALSE;
  view->selecting = TRUE;
  updateBand(p);
  return TRUE;
}

BOOL leftUp(POINT p, WPARAM keys) {
  IconView* view = &TheIconView;
  int pressed = view->pressed;
  view->pressed = PressNone;
  if (pressed == PressEmpty) {
    if (!view->selecting) return FALSE;  // a click: its binding runs as ever
    view->selecting = FALSE;
    invalidateBand();
    return TRUE;  // the rectangle took the click
  }
  if (pressed == PressIcon) {
    if (view->dragging) {
      view->dragging = FALSE;
      if (GetCapture() == DesktopWindow) ReleaseCapture();
      POINT screen = p;
      ClientToScreen(DesktopWindow, &screen);
      iconDropAimAt(screen, &AfterAim);  // the dragged icons themselves are left out
      if (AfterAim.slot >= 0 && AfterAim.folder) {
        // Onto a folder's icon: the files go into it; the icons stay where they were.
        invalidateSelected();
        view->dragOffset.x = view->dragOffset.y = 0;
        invalidateSelected();
        After = AfterFolderDrop;
      } else {
        dropMoved();
      }
      view->iconsDragged = FALSE;
    } else if (!(keys & (MK_CONTROL | MK_SHIFT))) {
      selectOnly(view->pressSlot);
    }
    return TRUE;
  }
  return slotAt(p) >= 0;
}

BOOL leftDouble(POINT p) {
  int slot = slotAt(p);
  if (slot < 0) return FALSE;
  IconView* view = &TheIconView;
  view->pressed = PressIcon;  // the second press of the double click
  view->pressSlot = slot;
  view->pressAt = p;
  view->dragging = FALSE;
  if (!view->store->items[slot].selected) selectOnly(slot);
  request(IconActionOpen, p);
  return TRUE;
}

BOOL rightDown(POINT p) {
  int slot = slotAt(p);
  if (slot < 0) return FALSE;
  if (!TheIconView.store->items[slot].selected) selectOnly(slot);
  setFocus(slot);
  return TRUE;
}

BOOL rightUp(POINT p) {
  if (slotAt(p) < 0) return FALSE;
  request(IconActionMenu, p);
  return TRUE;
}

}  // namespace

int iconSlotAt(POINT p) { return slotAt(p); }

void placeDraggedIcons(POINT client) {
  IconView* view = &TheIconView;
  if (!view->running) return;
  EnterCriticalSection(&view->store->lock);
  invalidateSelected();
  view->dragOffset.x = client.x - view->pressAt.x;
  view->dragOffset.y = client.y - view->pressAt.y;
  dropMoved();
  LeaveCriticalSection(&view->store->lock);
}

// After a drag out: the icons back where they were (unless the desktop's own drop target
// placed them), nothing pressed any more.
static void endDragOut() {
  IconView* view = &TheIconView;
  EnterCriticalSection(&view->store->lock);
  invalidateSelected();
  view->dragOffset.x = view->dragOffset.y = 0;
  view->dragging = FALSE;
  view->iconsDragged = FALSE;
  view->pressed = PressNone;
  invalidateSelected();
  LeaveCriticalSection(&view->store->lock);
}

BOOL iconsMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  IconStore* store = TheIconView.store;
  POINT p = pointOf(lParam);
  BOOL taken = FALSE;
  // A move without a button: which icon the hover's wait is for (none on the empty desktop).
  int hoverSlot = -1;
  DWORD hoverId = 0;
  BOOL hovering = msg == WM_MOUSEMOVE && TheIconView.pressed == PressNone &&
                  !(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
  EnterCriticalSection(&store->lock);
  if (hovering) {
    hoverSlot = slotAt(p);
    if (hoverSlot >= 0) hoverId = store->items[hoverSlot].id;
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
      taken = leftDown(p, wParam);
      break;
    case WM_MOUSEMOVE:
      taken = mouseMove(p, wParam);
      break;
    case WM_LBUTTONUP:
      taken = leftUp(p, wParam);
      break;
    case WM_LBUTTONDBLCLK:
      taken = leftDouble(p);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      taken = rightDown(p);
      break;
    case WM_RBUTTONUP:
      taken = rightUp(p);
      break;
    default:
      break;
  }
  LeaveCriticalSection(&store->lock);
  if (hovering) iconTipMoved(hoverSlot, hoverId);
  int after = After;
  After = AfterNothing;
  if (after == AfterFolderDrop) {
    IconDropAim aim = AfterAim;
    dropIconsOnFolder(&aim, iconsDragKeys());
  } else if (after == AfterDragOut) {
    if (GetCapture() == DesktopWindow) ReleaseCapture();  // DoDragDrop takes its own
    dragIconsOut();
    if (TheIconView.running) endDragOut();  // a stop inside the drag freed the view
  }
  return taken;
}
