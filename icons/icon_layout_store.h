// Kept icon positions, keyed by the monitor layout (each monitor's rectangle) and by the item's
// name: the layout file's contents in memory. One fixed-size block (about 2.8 MB, most of it the
// name pool, touched only as far as it is used, so memory reserved and committed on demand costs
// only what the names take); nothing in it allocates. Free of platform headers.
#ifndef KVALE_ICONS_ICON_LAYOUT_STORE_H
#define KVALE_ICONS_ICON_LAYOUT_STORE_H

#include <stdint.h>

#include "icons/icon_name.h"
#include "workarea/workarea_values.h"

enum {
  IconLayoutMaxLayouts = 8,      // monitor layouts remembered; the least recently used goes first
  IconLayoutMaxMonitors = 9,     // monitors of one layout (the numbered ones)
  IconLayoutMaxEntries = 16384,  // positions over all layouts
  IconLayoutPoolUnits = 1 << 20, // UTF-16 units of every entry's name together
  IconLayoutIndexSlots = 32768   // hash slots over the names (a power of two, > 2 * entries)
};

// One monitor layout: the monitors' rectangles in virtual-screen coordinates, monitor 0 the
// primary, the others in the order the module numbers them.
struct IconMonitorLayout {
  int count;
  WorkRect monitors[IconLayoutMaxMonitors];
};

// The largest |dx| and |dy| a position holds, and the cells a grid can have (IconGridMaxCells).
enum { IconLayoutMaxOffset = 65536, IconLayoutMaxCell = 65536 };

// Where an item stands in one layout: cell (column, row) of a monitor's grid, and, with free
// placement, the icon's offset in pixels from that cell's top-left (0, 0 when snapped), within
// IconLayoutMaxOffset.
struct IconPosition {
  int monitor;
  int column;
  int row;
  int dx;
  int dy;
};

struct IconLayoutEntry {
  uint64_t hash;       // hashIconName of the name
  int32_t nameStart;   // into the pool
  int16_t nameLength;  // units
  int16_t layout;      // index into layouts; -1 for an entry forgotten
  int32_t nextSameName;  // the next entry of the same name (another layout), -1 for none
  IconPosition position;
};

struct IconLayoutStore {
  int layoutCount;
  IconMonitorLayout layouts[IconLayoutMaxLayouts];  // 0 the most recently used
  int entryCount;                                   // entries used, forgotten ones included
  IconLayoutEntry entries[IconLayoutMaxEntries];
  int poolUsed;
  IconChar pool[IconLayoutPoolUnits];
  int32_t index[IconLayoutIndexSlots];  // first entry of each name, -1 for an empty slot
};

// Empties the store.
void resetIconLayoutStore(IconLayoutStore* store);

// Whether two layouts are the same: the same monitors' rectangles in the same order.
int sameIconMonitorLayout(const IconMonitorLayout* a, const IconMonitorLayout* b);

// The index of `layout` in the store, -1 when it has none.
int findIconMonitorLayout(const IconLayoutStore* store, const IconMonitorLayout* layout);

// Makes `layout` the most recently used (index 0), adding it when new; when the store already
// holds IconLayoutMaxLayouts, the least recently used one and its positions are dropped. A layout
// with no monitor or more than IconLayoutMaxMonitors is refused (-1). Gives 0.
int useIconMonitorLayout(IconLayoutStore* store, const IconMonitorLayout* layout);

// The item's position in layout `layout`; null when it has none there.
const IconPosition* findIconPosition(const IconLayoutStore* store, int layout,
                                     const IconChar* name, int length);

// Sets (adds or changes) the item's position in layout `layout`. A name that is empty or longer
// than IconNameMaxUnits, or a layout that does not exist, is refused (0). When the entries or the
// pool are full, the store is compacted first; 0 when it still has no room.
int setIconPosition(IconLayoutStore* store, int layout, const IconChar* name, int length,
                    const IconPosition* position);

// Forgets the item in every layout (it was deleted). Gives how many positions went.
int forgetIconName(IconLayoutStore* store, const IconChar* name, int length);

// Moves the positions of `from` to the name `to` in every layout (a rename keeps the icon where it
// was); positions `to` already had are replaced. 0 when there was nothing to move or no room.
int renameIconName(IconLayoutStore* store, const IconChar* from, int fromLength,
                   const IconChar* to, int toLength);

// Drops forgotten entries and their names from the pool, keeping the order of the rest.
void compactIconLayoutStore(IconLayoutStore* store);

// Positions held (forgotten ones left out), in all layouts or in one (layout >= 0).
int countIconPositions(const IconLayoutStore* store, int layout);

#endif
