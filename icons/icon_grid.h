// The desktop's icon grid on one monitor: cells of a fixed size laid over the monitor's work area
// (never under the strips left for bars), counted in columns from the top left, as the platform's
// own desktop does. All coordinates are the window's pixels. Free of platform headers.
#ifndef KVALE_ICONS_ICON_GRID_H
#define KVALE_ICONS_ICON_GRID_H

#include <stdint.h>

#include "icons/icon_name.h"
#include "workarea/workarea_values.h"

// At most this many cells per monitor (columns * rows): a grid that would have more keeps its
// columns and loses rows. 65536 cells cover an 8K screen at the smallest icon size.
enum { IconGridMaxCells = 65536 };

// Bounds of the keys that shape a cell.
enum { IconSizeMin = 16, IconSizeMax = 256, IconSpacingMin = 16, IconSpacingMax = 512 };

struct IconGrid {
  WorkRect area;       // the work area the grid was made for
  int cellWidth;       // pixels, > 0 for a usable grid
  int cellHeight;
  int columns;         // 0 when not even one cell fits
  int rows;
};

// The cell of an icon of iconSize pixels (clamped to IconSizeMin..IconSizeMax) with a label of
// labelHeight pixels below it (two lines of the label's font) and the spacing spacingX, spacingY
// (the system's icon spacing, or kValeIconSpacing): at least the spacing, and wide and tall enough
// for the icon, its label and a margin of 2 pixels on each side. Spacings outside
// IconSpacingMin..IconSpacingMax are clamped first.
void iconCellSize(int iconSize, int labelHeight, int spacingX, int spacingY, int* cellWidth,
                  int* cellHeight);

// The grid of cells over `workArea`: as many whole cells as fit across and down (within
// IconGridMaxCells), the first at the area's top-left corner. An empty area or a cell size <= 0
// gives 0 columns and rows. Gives columns * rows.
int makeIconGrid(const WorkRect* workArea, int cellWidth, int cellHeight, IconGrid* grid);

// The rectangle of cell (column, row); 0 when it is not a cell of the grid (rect untouched).
int iconCellRect(const IconGrid* grid, int column, int row, WorkRect* rect);

// The cell holding the point (x, y); 0 when the point lies on no cell (outside the work area or
// in the strip past the last whole cell).
int iconCellAt(const IconGrid* grid, int x, int y, int* column, int* row);

// The cell whose top-left corner is nearest to (x, y) (an icon's top-left let go there), clamped
// into the grid; 0 only for a grid without cells.
int snapToIconCell(const IconGrid* grid, int x, int y, int* column, int* row);

// Which cells of a grid hold an icon: one bit per cell, index column * rows + row (the order of
// the columns from the top left).
struct IconOccupancy {
  int columns;
  int rows;
  uint8_t bits[IconGridMaxCells / 8];
};

void clearIconOccupancy(IconOccupancy* occupancy, const IconGrid* grid);
// Both give 0 for a cell outside the grid (and then change nothing).
int markIconCell(IconOccupancy* occupancy, int column, int row);
int isIconCellTaken(const IconOccupancy* occupancy, int column, int row);
int freeIconCell(IconOccupancy* occupancy, int column, int row);

// The first free cell in columns from the top left (down the first column, then the next),
// starting at cell index `from` (0 for the start); 0 when every cell from there on is taken.
int firstFreeIconCell(const IconOccupancy* occupancy, int from, int* column, int* row);

// Sorts order[0..count) (indexes, as the caller filled it) so that before(context, a, b) holds
// for no later a before an earlier b: a stable merge sort, scratch holding count ints.
void sortIconIndexes(int* order, int count, int* scratch, int (*before)(void*, int, int),
                     void* context);

// Auto arrange: order[0..count) becomes the indexes 0..count-1 sorted by name with
// compareIconNames, equal names kept in index order (a stable merge sort). scratch holds count
// ints. names[i] / lengths[i] is item i's name (a null name sorts as empty).
void iconArrangeOrder(const IconChar* const* names, const int* lengths, int count, int* order,
                      int* scratch);

#endif
