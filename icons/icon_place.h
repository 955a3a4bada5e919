// Where each item's icon goes: kept positions of the current monitor layout win; an item kept on a
// monitor that is gone goes to a free cell of the remaining ones (its old position stays in the
// store under the old layout, so it goes back when that layout returns); after a resolution change
// an icon keeps its monitor's cell when that cell still exists; a new item takes the first free
// cell of the primary monitor, a dropped file the cell under the drop point. Free placement keeps
// the pixel offsets within cells; otherwise every icon snaps. Free of platform headers.
#ifndef KVALE_ICONS_ICON_PLACE_H
#define KVALE_ICONS_ICON_PLACE_H

#include "icons/icon_grid.h"
#include "icons/icon_layout_store.h"

enum { IconPlaceMaxItems = 16384 };  // items placed at once; more are left unplaced

// A monitor as the placement sees it: its rectangle in virtual-screen coordinates (the layout
// key) and its icon grid in the window's pixels. Index 0 is the primary.
struct IconPlaceMonitor {
  WorkRect rect;
  IconGrid grid;
};

enum IconPlaceHow {
  IconPlaceNone,       // not placed: no free cell anywhere (or too many items)
  IconPlaceKept,       // its position in the current layout
  IconPlaceCarried,    // its position in another layout, on a monitor that is still there
  IconPlaceMoved,      // it was kept on a monitor that is gone or on a cell that no longer fits
  IconPlaceDropped,    // the cell under its drop point (or the first free one after it)
  IconPlaceNew,        // the first free cell, primary monitor first
  IconPlaceArranged    // auto arrange: by name in columns
};

struct IconPlaceItem {
  // In:
  const IconChar* name;
  int nameLength;
  int dropped;         // 1: a file just dropped at (dropX, dropY), the window's pixels
  int dropX, dropY;
  // Out:
  IconPlaceHow how;
  IconPosition position;
  int x, y;            // the icon's box top-left in the window's pixels (its cell's, plus dx, dy)
};

struct IconPlaceOptions {
  int freePlacement;   // kValeIconsFreePlacement
  int autoArrange;     // kValeIconsAutoArrange
};

// The placement of one desktop: its monitors and which cells hold an icon. About 200 KB; the
// caller allocates it once.
struct IconPlacement {
  int monitorCount;
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  IconMonitorLayout layout;  // the monitors' rectangles: the key in the store
  IconPlaceOptions options;
  IconOccupancy taken[IconLayoutMaxMonitors];
  int order[IconPlaceMaxItems];     // auto arrange's order
  int scratch[IconPlaceMaxItems];   // its merge sort's scratch
};

// Sets up the placement for these monitors (at most IconLayoutMaxMonitors; index 0 the primary)
// with every cell free, and makes their layout the store's current one (index 0), where every
// placement records from then on: call it again after anything else made another layout
// current (a file read anew). 0 when there is no monitor.
int beginIconPlacement(IconPlacement* placement, IconLayoutStore* store,
                       const IconPlaceMonitor* monitors, int monitorCount,
                       const IconPlaceOptions* options);

// Places every item afresh (the start, a folder read again, a change of monitors or of the
// cell size): frees every cell, places the items and records where each went in the current
// layout. Gives how many were placed.
int placeIcons(IconPlacement* placement, IconLayoutStore* store, IconPlaceItem* items, int count);

// Places one more item (a file that appeared or was dropped) without moving the others, and
// records it. Gives 1 when placed.
int placeOneIcon(IconPlacement* placement, IconLayoutStore* store, IconPlaceItem* item);

// The cells of a drop's files, chosen when the drop comes, before its files appear: the first
// (after null) is the free cell under the window's point (x, y), or the free one nearest to it
// on the monitor under the point (or nearest to it); each next one (after the cell chosen last)
// the next free cell after that one in column order on its monitor. 0 when there is none (that
// monitor is full from there on, or no monitor has cells).
int iconDropCell(const IconPlacement* placement, int x, int y, const IconPosition* after,
                 IconPosition* cell);
// A cell held for a file that has not appeared yet counts as taken: no other item is placed
// there. holdIconCell gives 0 when the cell is not free; letGoIconCell frees it again.
int holdIconCell(IconPlacement* placement, const IconPosition* cell);
void letGoIconCell(IconPlacement* placement, const IconPosition* cell);
// The centre of a cell, the window's pixels (a drop point that gives that cell); 0 when the
// cell does not exist.
int iconCellCentre(const IconPlacement* placement, const IconPosition* cell, int* x, int* y);

// The user let an icon go with its box's top-left at (x, y), the window's pixels: it goes to the
// monitor whose work area holds the box's centre (or the nearest one), to the free cell whose
// top-left is nearest to (x, y) (the first in column order among equally near ones), or, with
// free placement, at that very point kept inside the work area, its cell the nearest free one. Its old
// cell is freed first; the new position is recorded and the item counts as kept. For a drag of
// several icons, call it for each with its own point (the offsets stay). Gives 1 when placed, 0
// when no cell is free (the icon then keeps its old place).
int moveIcon(IconPlacement* placement, IconLayoutStore* store, IconPlaceItem* item, int x, int y);

// An item went away: frees its cell (its kept positions are the store's: forgetIconName).
void releaseIcon(IconPlacement* placement, const IconPlaceItem* item);

// The window's pixels of a position's top-left; 0 when its monitor or cell does not exist.
int iconPositionPoint(const IconPlacement* placement, const IconPosition* position, int* x, int* y);

// The monitor of `to` that monitor `monitor` of `from` became: the one with the same rectangle,
// else the one with the same top-left corner (a resolution change), else, when both layouts have
// as many monitors, the one with the same number if no other monitor of `from` claims it; -1 when
// it is gone.
int mapIconMonitor(const IconMonitorLayout* from, int monitor, const IconMonitorLayout* to);

// The word for traces and the checker ("kept", "carried", ...).
const char* iconPlaceHowName(IconPlaceHow how);

#endif
