// Where each item's icon goes, from the kept positions, the monitors there are now and the cells
// still free.
#include "icons/icon_place.h"

#include <string.h>

namespace {

int sameRect(const WorkRect& a, const WorkRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const IconGrid& gridOf(const IconPlacement* p, int monitor) { return p->monitors[monitor].grid; }

int cellFits(const IconPlacement* p, const IconPosition& position) {
  if (position.monitor < 0 || position.monitor >= p->monitorCount) return 0;
  const IconGrid& grid = gridOf(p, position.monitor);
  return position.column >= 0 && position.row >= 0 && position.column < grid.columns &&
         position.row < grid.rows;
}

int cellFree(const IconPlacement* p, const IconPosition& position) {
  return cellFits(p, position) &&
         !isIconCellTaken(&p->taken[position.monitor], position.column, position.row);
}

// Takes the position's cell, fills in the item and records it in the current layout.
void take(IconPlacement* p, IconLayoutStore* store, IconPlaceItem* item, IconPosition position,
          IconPlaceHow how) {
  if (!p->options.freePlacement) position.dx = position.dy = 0;
  markIconCell(&p->taken[position.monitor], position.column, position.row);
  item->how = how;
  item->position = position;
  iconPositionPoint(p, &position, &item->x, &item->y);
  setIconPosition(store, 0, item->name, item->nameLength, &position);
}

// The first free cell of `monitor` in columns from the top left; 0 when it is full.
int firstFreeOn(const IconPlacement* p, int monitor, IconPosition* position) {
  int column, row;
  if (monitor < 0 || monitor >= p->monitorCount ||
      !firstFreeIconCell(&p->taken[monitor], 0, &column, &row)) {
    return 0;
  }
  IconPosition found = {monitor, column, row, 0, 0};
  *position = found;
  return 1;
}

// The first free cell of `preferred` (when >= 0), else of the primary, else of the others in
// order.
int firstFreeAnywhere(const IconPlacement* p, int preferred, IconPosition* position) {
  if (preferred >= 0 && firstFreeOn(p, preferred, position)) return 1;
  for (int m = 0; m < p->monitorCount; ++m) {
    if (m != preferred && firstFreeOn(p, m, position)) return 1;
  }
  return 0;
}

// The free cell of `monitor` whose top-left is nearest to (x, y), the first in column order among
// equally near ones; 0 when it is full. Searched in rings of cells around the nearest cell, so a
// drop or a drag next to free cells costs a few cells, not the whole grid.
int nearestFreeOn(const IconPlacement* p, int monitor, int x, int y, IconPosition* position) {
  const IconGrid& grid = gridOf(p, monitor);
  int c0, r0;
  if (!snapToIconCell(&grid, x, y, &c0, &r0)) return 0;
  const IconOccupancy* taken = &p->taken[monitor];
  int64_t ox = static_cast<int64_t>(x) - (static_cast<int64_t>(grid.area.left) + static_cast<int64_t>(c0) * grid.cellWidth);
  int64_t oy = static_cast<int64_t>(y) - (static_cast<int64_t>(grid.area.top) + static_cast<int64_t>(r0) * grid.cellHeight);
  if (ox < 0) ox = -ox;
  if (oy < 0) oy = -oy;
  int64_t best = -1;
  int bestIndex = 0;
  int rings = grid.columns > grid.rows ? grid.columns : grid.rows;
  for (int k = 0; k <= rings; ++k) {
    // Every cell of ring k is at least this far: k cells across or down, less the point's offset.
    int64_t ax = static_cast<int64_t>(k) * grid.cellWidth - ox;
    int64_t ay = static_cast<int64_t>(k) * grid.cellHeight - oy;
    int64_t low = ax < ay ? ax : ay;
    if (low < 0) low = 0;
    if (best >= 0 && low * low > best) break;
    for (int dc = -k; dc <= k; ++dc) {
      int edge = dc == -k || dc == k;
      for (int dr = -k; dr <= k; dr += edge ? 1 : 2 * k) {
        int c = c0 + dc, r = r0 + dr;
        if (c < 0 || r < 0 || c >= grid.columns || r >= grid.rows) continue;
        if (isIconCellTaken(taken, c, r)) continue;
        int64_t ddx = static_cast<int64_t>(grid.area.left) + static_cast<int64_t>(c) * grid.cellWidth - x;
        int64_t ddy = static_cast<int64_t>(grid.area.top) + static_cast<int64_t>(r) * grid.cellHeight - y;
        int64_t d = ddx * ddx + ddy * ddy;
        int index = c * grid.rows + r;
        if (best < 0 || d < best || (d == best && index < bestIndex)) {
          best = d;
          bestIndex = index;
        }
        if (k == 0) break;
      }
    }
  }
  if (best < 0) return 0;
  IconPosition found = {monitor, bestIndex / grid.rows, bestIndex % grid.rows, 0, 0};
  *position = found;
  return 1;
}

// The monitor whose work area holds (x, y), else the nearest to it; -1 when none has a cell.
int monitorAt(const IconPlacement* p, int x, int y) {
  int best = -1;
  int64_t bestDistance = 0;
  for (int m = 0; m < p->monitorCount; ++m) {
    const IconGrid& grid = gridOf(p, m);
    if (grid.columns <= 0 || grid.rows <= 0) continue;
    int64_t dx = x < grid.area.left ? grid.area.left - x : (x >= grid.area.right ? x - grid.area.right + 1 : 0);
    int64_t dy = y < grid.area.top ? grid.area.top - y : (y >= grid.area.bottom ? y - grid.area.bottom + 1 : 0);
    int64_t d = dx * dx + dy * dy;
    if (best < 0 || d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

// A kept position of the current layout, or one carried over from the most recently used other
// layout that has the item on a monitor still there. *preferred gets the monitor the item was on
// when that cell cannot be had (-1 when none); *known whether any layout had the item.
int keptPosition(const IconPlacement* p, const IconLayoutStore* store, const IconPlaceItem* item,
                 IconPosition* position, IconPlaceHow* how, int* preferred, int* known) {
  *preferred = -1;
  *known = 0;
  const IconPosition* kept = findIconPosition(store, 0, item->name, item->nameLength);
  if (kept != 0) {
    *known = 1;
    if (cellFree(p, *kept)) {
      *position = *kept;
      *how = IconPlaceKept;
      return 1;
    }
    if (kept->monitor < p->monitorCount) *preferred = kept->monitor;
    return 0;
  }
  for (int l = 1; l < store->layoutCount; ++l) {
    const IconPosition* old = findIconPosition(store, l, item->name, item->nameLength);
    if (old == 0) continue;
    *known = 1;
    int m = mapIconMonitor(&store->layouts[l], old->monitor, &p->layout);
    if (m < 0) continue;
    IconPosition carried = *old;
    carried.monitor = m;
    if (cellFree(p, carried)) {
      *position = carried;
      *how = IconPlaceCarried;
      return 1;
    }
    if (*preferred < 0) *preferred = m;
  }
  return 0;
}

// The cell under a drop point, or the nearest free one on that monitor.
int dropPosition(const IconPlacement* p, int x, int y, IconPosition* position) {
  int m = monitorAt(p, x, y);
  if (m < 0) return 0;
  int column, row;
  const IconGrid& grid = gridOf(p, m);
  if (iconCellAt(&grid, x, y, &column, &row) && !isIconCellTaken(&p->taken[m], column, row)) {
    IconPosition found = {m, column, row, 0, 0};
    *position = found;
    return 1;
  }
  return nearestFreeOn(p, m, x - grid.cellWidth / 2, y - grid.cellHeight / 2, position);
}

int placeRest(IconPlacement* p, IconLayoutStore* store, IconPlaceItem* item, int preferred,
              int known) {
  IconPosition position;
  if (item->dropped && dropPosition(p, item->dropX, item->dropY, &position)) {
    take(p, store, item, position, IconPlaceDropped);
    return 1;
  }
  if (firstFreeAnywhere(p, preferred, &position)) {
    take(p, store, item, position, known ? IconPlaceMoved : IconPlaceNew);
    return 1;
  }
  item->how = IconPlaceNone;
  return 0;
}

int itemNameBefore(void* context, int a, int b) {
  const IconPlaceItem* items = static_cast<const IconPlaceItem*>(context);
  return compareIconNames(items[a].name, items[a].nameLength, items[b].name, items[b].nameLength) < 0;
}

}  // namespace

int mapIconMonitor(const IconMonitorLayout* from, int monitor, const IconMonitorLayout* to) {
  if (monitor < 0 || monitor >= from->count) return -1;
  const WorkRect& r = from->monitors[monitor];
  for (int i = 0; i < to->count; ++i) {
    if (sameRect(to->monitors[i], r)) return i;
  }
  for (int i = 0; i < to->count; ++i) {
    if (to->monitors[i].left == r.left && to->monitors[i].top == r.top) return i;
  }
  if (from->count != to->count) return -1;
  // Same number, unless that monitor of `to` is another one of `from` (same rectangle or corner).
  const WorkRect& candidate = to->monitors[monitor];
  for (int j = 0; j < from->count; ++j) {
    if (j == monitor) continue;
    const WorkRect& other = from->monitors[j];
    if (other.left == candidate.left && other.top == candidate.top) return -1;
  }
  return monitor;
}

int beginIconPlacement(IconPlacement* p, IconLayoutStore* store, const IconPlaceMonitor* monitors,
                       int monitorCount, const IconPlaceOptions* options) {
  if (monitorCount < 1) {
    p->monitorCount = 0;
    return 0;
  }
  if (monitorCount > IconLayoutMaxMonitors) monitorCount = IconLayoutMaxMonitors;
  p->monitorCount = monitorCount;
  p->layout.count = monitorCount;
  for (int m = 0; m < monitorCount; ++m) {
    p->monitors[m] = monitors[m];
    p->layout.monitors[m] = monitors[m].rect;
    clearIconOccupancy(&p->taken[m], &p->monitors[m].grid);
  }
  p->options = *options;
  useIconMonitorLayout(store, &p->layout);
  return 1;
}

int placeIcons(IconPlacement* p, IconLayoutStore* store, IconPlaceItem* items, int count) {
  for (int m = 0; m < p->monitorCount; ++m) clearIconOccupancy(&p->taken[m], &p->monitors[m].grid);
  for (int i = 0; i < count; ++i) items[i].how = IconPlaceNone;
  if (p->monitorCount == 0) return 0;
  if (count > IconPlaceMaxItems) count = IconPlaceMaxItems;
  int placed = 0;
  IconPosition position;
  if (p->options.autoArrange) {
    for (int i = 0; i < count; ++i) p->order[i] = i;
    sortIconIndexes(p->order, count, p->scratch, itemNameBefore, items);
    for (int k = 0; k < count; ++k) {
      IconPlaceItem* item = &items[p->order[k]];
      if (!firstFreeAnywhere(p, -1, &position)) break;
      take(p, store, item, position, IconPlaceArranged);
      ++placed;
    }
    return placed;
  }
  // Kept and carried positions first, so that no new or dropped item takes their cells; then
  // drops (the user's latest act) and the rest.
  for (int i = 0; i < count; ++i) {
    IconPlaceItem* item = &items[i];
    IconPlaceHow how;
    int preferred, known;
    p->scratch[i] = -1;  // the monitor the item was on, when it had a position
    p->order[i] = 0;     // whether any layout had a position for it
    if (item->dropped) continue;
    if (keptPosition(p, store, item, &position, &how, &preferred, &known)) {
      take(p, store, item, position, how);
      ++placed;
    } else {
      p->scratch[i] = preferred;
      p->order[i] = known;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      IconPlaceItem* item = &items[i];
      if (item->how != IconPlaceNone || (item->dropped != 0) != (pass == 0)) continue;
      placed += placeRest(p, store, item, p->scratch[i], p->order[i]);
    }
  }
  return placed;
}

int placeOneIcon(IconPlacement* p, IconLayoutStore* store, IconPlaceItem* item) {
  item->how = IconPlaceNone;
  if (p->monitorCount == 0) return 0;
  IconPosition position;
  IconPlaceHow how;
  int preferred = -1, known = 0;
  if (!item->dropped && keptPosition(p, store, item, &position, &how, &preferred, &known)) {
    take(p, store, item, position, how);
    return 1;
  }
  return placeRest(p, store, item, preferred, known);
}

int iconDropCell(const IconPlacement* p, int x, int y, const IconPosition* after,
                 IconPosition* cell) {
  if (p->monitorCount == 0) return 0;
  if (after == 0) return dropPosition(p, x, y, cell);
  if (!cellFits(p, *after)) return 0;
  int m = after->monitor, column, row;
  const IconGrid& grid = gridOf(p, m);
  if (!firstFreeIconCell(&p->taken[m], after->column * grid.rows + after->row + 1, &column, &row)) {
    return 0;
  }
  IconPosition found = {m, column, row, 0, 0};
  *cell = found;
  return 1;
}

int holdIconCell(IconPlacement* p, const IconPosition* cell) {
  if (!cellFree(p, *cell)) return 0;
  return markIconCell(&p->taken[cell->monitor], cell->column, cell->row);
}

void letGoIconCell(IconPlacement* p, const IconPosition* cell) {
  if (cellFits(p, *cell)) freeIconCell(&p->taken[cell->monitor], cell->column, cell->row);
}

int iconCellCentre(const IconPlacement* p, const IconPosition* cell, int* x, int* y) {
  if (!cellFits(p, *cell)) return 0;
  WorkRect rect;
  iconCellRect(&gridOf(p, cell->monitor), cell->column, cell->row, &rect);
  *x = rect.left + (rect.right - rect.left) / 2;
  *y = rect.top + (rect.bottom - rect.top) / 2;
  return 1;
}

int moveIcon(IconPlacement* p, IconLayoutStore* store, IconPlaceItem* item, int x, int y) {
  if (p->monitorCount == 0) return 0;
  int wasPlaced = item->how != IconPlaceNone && cellFits(p, item->position);
  if (wasPlaced) freeIconCell(&p->taken[item->position.monitor], item->position.column, item->position.row);
  int m = -1;
  if (p->monitorCount > 0) {
    const IconGrid& primary = gridOf(p, 0);
    m = monitorAt(p, x + primary.cellWidth / 2, y + primary.cellHeight / 2);
  }
  IconPosition position;
  if (m >= 0) {
    const IconGrid& grid = gridOf(p, m);
    if (p->options.freePlacement) {
      // Kept whole inside the work area.
      int maxX = grid.area.right - grid.cellWidth, maxY = grid.area.bottom - grid.cellHeight;
      if (x > maxX) x = maxX;
      if (y > maxY) y = maxY;
      if (x < grid.area.left) x = grid.area.left;
      if (y < grid.area.top) y = grid.area.top;
    }
    if (!nearestFreeOn(p, m, x, y, &position)) m = -1;
  }
  if (m < 0) {
    if (wasPlaced) markIconCell(&p->taken[item->position.monitor], item->position.column, item->position.row);
    return 0;
  }
  if (p->options.freePlacement) {
    WorkRect cell;
    iconCellRect(&gridOf(p, m), position.column, position.row, &cell);
    // An offset beyond what the layout file keeps (a free cell far away) snaps instead.
    int64_t dx = static_cast<int64_t>(x) - cell.left, dy = static_cast<int64_t>(y) - cell.top;
    if (dx >= -IconLayoutMaxOffset && dx <= IconLayoutMaxOffset && dy >= -IconLayoutMaxOffset &&
        dy <= IconLayoutMaxOffset) {
      position.dx = static_cast<int>(dx);
      position.dy = static_cast<int>(dy);
    }
  }
  take(p, store, item, position, IconPlaceKept);  // placed by the user: kept from now on
  return 1;
}

void releaseIcon(IconPlacement* p, const IconPlaceItem* item) {
  if (item->how == IconPlaceNone || !cellFits(p, item->position)) return;
  freeIconCell(&p->taken[item->position.monitor], item->position.column, item->position.row);
}

int iconPositionPoint(const IconPlacement* p, const IconPosition* position, int* x, int* y) {
  if (!cellFits(p, *position)) return 0;
  WorkRect cell;
  iconCellRect(&gridOf(p, position->monitor), position->column, position->row, &cell);
  *x = cell.left + position->dx;
  *y = cell.top + position->dy;
  return 1;
}

const char* iconPlaceHowName(IconPlaceHow how) {
  switch (how) {
    case IconPlaceNone: return "no room";
    case IconPlaceKept: return "kept";
    case IconPlaceCarried: return "carried";
    case IconPlaceMoved: return "moved";
    case IconPlaceDropped: return "dropped";
    case IconPlaceNew: return "new";
    case IconPlaceArranged: return "arranged";
  }
  return "?";
}
