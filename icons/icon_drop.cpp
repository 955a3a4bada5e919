/*
 * Finds the icon under a drag's point, gets the shell's drop target for an item, and keeps the
 * highlight on the icon aimed at. iconDropAimAt fills an aim with slot, id and path under the
 * store's lock, so the caller can use it afterwards without the store. showIconDropAim keeps the
 * slot and id in the view as the current highlight.
 */
#include "icons/icon_drop.h"

#include <shlobj.h>
#include <string.h>
#include <wchar.h>

#include "icons/icon_view.h"
#include "icons/icon_view_state.h"
#include "module/module_state.h"

namespace {

BOOL itemPath(const IconStore* store, const IconItem* item, WCHAR* path) {
  size_t a = wcslen(store->folders[item->folder]), b = wcslen(item->fileName);
  // Counts the backslash and the null: a folder of 1000 units takes a name of 22 at most. An item
  // whose path does not fit is treated as no aim.
  if (a + 1 + b + 1 > IconDropPathUnits) return FALSE;
  memcpy(path, store->folders[item->folder], a * sizeof(WCHAR));
  path[a] = L'\\';
  memcpy(path + a + 1, item->fileName, (b + 1) * sizeof(WCHAR));
  return TRUE;
}

void invalidateAim(IconView* view) {
  IconItem* item = iconItemById(view->store, view->dropSlot, view->dropId);
  if (item != NULL && item->placed) invalidateItem(item);
}

}  // namespace

void iconDropAimAt(POINT screen, IconDropAim* aim) {
  aim->slot = -1;
  aim->id = 0;
  aim->folder = FALSE;
  aim->path[0] = 0;
  IconView* view = &TheIconView;
  if (!view->running || DesktopWindow == NULL) return;
  POINT p = screen;
  ScreenToClient(DesktopWindow, &p);
  IconStore* store = view->store;
  EnterCriticalSection(&store->lock);
  int slot = iconSlotAt(p);
  if (slot >= 0) {
    const IconItem* item = &store->items[slot];
    BOOL dragged = view->iconsDragged && item->selected;
    if (!dragged && itemPath(store, item, aim->path)) {
      aim->slot = slot;
      aim->id = item->id;
      aim->folder = (item->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
  }
  LeaveCriticalSection(&store->lock);
}

IDropTarget* itemDropTarget(const WCHAR* path) {
  PIDLIST_ABSOLUTE list = NULL;
  if (FAILED(SHParseDisplayName(path, NULL, &list, 0, NULL)) || list == NULL) return NULL;
  IShellFolder* parent = NULL;
  PCUITEMID_CHILD child = NULL;
  IDropTarget* target = NULL;
  // `child` points into `list` and is not a copy, so the list may be freed only after
  // GetUIObjectOf has used it.
  if (SUCCEEDED(SHBindToParent(list, IID_IShellFolder, (void**)&parent, &child))) {
    if (FAILED(parent->GetUIObjectOf(DesktopWindow, 1, &child, IID_IDropTarget, NULL,
                                     (void**)&target))) {
      target = NULL;
    }
    parent->Release();
  }
  CoTaskMemFree(list);
  return target;
}

void showIconDropAim(const IconDropAim* aim) {
  IconView* view = &TheIconView;
  if (!view->running) return;
  int slot = aim != NULL ? aim->slot : -1;
  DWORD id = aim != NULL ? aim->id : 0;
  // A drag reports the same icon over and over; nothing is repainted until the aim changes.
  if (slot == view->dropSlot && id == view->dropId) return;
  EnterCriticalSection(&view->store->lock);
  // invalidateAim reads the view's fields, so the old icon has to be marked before they change and
  // the new one after.
  invalidateAim(view);
  view->dropSlot = slot;
  view->dropId = id;
  invalidateAim(view);
  LeaveCriticalSection(&view->store->lock);
}
