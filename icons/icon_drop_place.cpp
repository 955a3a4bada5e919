#include "icons/icon_drop_place.h"

#include <string.h>

#include "icons/icon_drop_table.h"
#include "icons/icon_settings.h"
#include "icons/icon_view_state.h"
#include "module/module_state.h"

namespace {

// A timer of the desktop window, beside the icons' save timer (icon_view_state.h).
enum { SweepTimer = 0x4964, SweepEveryMs = 2000 };

// The drop being told now: its point and the cell its last name got.
struct DropPlaces {
  BOOL open;
  POINT point;
  uint32_t drop;        // its number, never 0
  BOOL haveLast;
  IconPosition last;
  BOOL sweeping;        // the timer runs
};

DropPlaces Places;
uint32_t LastDrop;
IconDropTable Held;  // the host's thread's only

const IconChar* unitsOf(const WCHAR* text) { return (const IconChar*)text; }

// The name is an item the folder shows now: a file dropped over it keeps that icon's place.
BOOL shownNow(const WCHAR* name) {
  IconStore* store = TheIconView.store;
  BOOL shown = FALSE;
  EnterCriticalSection(&store->lock);
  for (int folder = 0; folder < store->folderCount && !shown; ++folder) {
    IconItem* item = findIconItem(store, folder, name);
    shown = item != NULL && !item->gone;
  }
  LeaveCriticalSection(&store->lock);
  return shown;
}

void startSweeping() {
  if (Places.sweeping) return;
  Places.sweeping = SetTimer(DesktopWindow, SweepTimer, SweepEveryMs, NULL) != 0;
}

void stopSweeping() {
  if (!Places.sweeping) return;
  KillTimer(DesktopWindow, SweepTimer);
  Places.sweeping = FALSE;
}

}  // namespace

BOOL iconDropPlacesWanted() { return TheIconView.running && !TheIconSettings.autoArrange; }

BOOL iconDropPlacing() { return Places.open; }

void beginIconDropPlaces(POINT point) {
  Places.open = iconDropPlacesWanted();
  Places.point = point;
  Places.haveLast = FALSE;
  if (++LastDrop == 0) LastDrop = 1;
  Places.drop = LastDrop;
}

void endIconDropPlaces() { Places.open = FALSE; }

void addIconDropName(const WCHAR* name) {
  if (!Places.open || !TheIconView.running || name == NULL) return;
  size_t units = wcslen(name);
  if (units == 0 || units > IconNameMaxUnits || shownNow(name)) return;
  int length = (int)units;
  IconPlacement* placement = TheIconView.placement;
  uint32_t holder = iconDropOf(&Held, unitsOf(name), length);
  if (holder == Places.drop) return;  // met again in this drop (a folder's files)
  IconPosition cell;
  if (holder != 0 && forgetIconDrop(&Held, unitsOf(name), length, &cell)) {
    letGoIconCell(placement, &cell);  // held for an earlier drop: this drop's point wins
  }
  // No free cell there, or the table is full: this name and the rest of the drop are placed as
  // new items, and the drop engine need not tell them.
  const IconPosition* after = Places.haveLast ? &Places.last : NULL;
  if (!iconDropCell(placement, Places.point.x, Places.point.y, after, &cell) ||
      !addIconDrop(&Held, unitsOf(name), length, Places.drop, &cell, GetTickCount())) {
    Places.open = FALSE;
    return;
  }
  holdIconCell(placement, &cell);
  Places.last = cell;
  Places.haveLast = TRUE;
  startSweeping();
}

void clearIconDropPlaces() {
  clearIconDropTable(&Held);
  Places.open = FALSE;
  Places.haveLast = FALSE;
  stopSweeping();
}

void aimAtIconDropPlace(const IconItem* item, IconPlaceItem* place) {
  if (item->fileName == NULL) return;
  IconPosition cell;
  if (!takeIconDrop(&Held, unitsOf(item->fileName), (int)wcslen(item->fileName), GetTickCount(),
                    &cell)) {
    return;
  }
  IconPlacement* placement = TheIconView.placement;
  letGoIconCell(placement, &cell);
  int x, y;
  if (!iconCellCentre(placement, &cell, &x, &y)) return;
  place->dropped = 1;
  place->dropX = x;
  place->dropY = y;
}

BOOL iconDropPlaceTimer(WPARAM timer) {
  if (timer != SweepTimer) return FALSE;
  IconPosition cell;
  while (takeExpiredIconDrop(&Held, GetTickCount(), &cell)) {
    letGoIconCell(TheIconView.placement, &cell);
  }
  if (iconDropTableEmpty(&Held)) stopSweeping();
  return TRUE;
}
