// The icon grid over a monitor's work area, which cells are taken, and the auto-arrange order.
#include "icons/icon_grid.h"

#include <string.h>

namespace {

enum { CellMargin = 2 };

int clampInt(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

// Floor division, so points left of or above the origin fall in negative cells.
int floorDiv(int64_t a, int b) {
  // C++ division rounds toward zero, so -1 / 75 gives 0; the correction makes it -1. Without it,
  // points just left of the area would count as column 0.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

}  // namespace

// A cell is as large as its contents or the spacing, whichever is more. Icon 48, label 30 and
// spacing 75 by 75, if within the limits, need 52 by 84 and give a cell of 75 by 84.
void iconCellSize(int iconSize, int labelHeight, int spacingX, int spacingY, int* cellWidth,
                  int* cellHeight) {
  iconSize = clampInt(iconSize, IconSizeMin, IconSizeMax);
  labelHeight = clampInt(labelHeight, 0, 4 * IconSizeMax);
  spacingX = clampInt(spacingX, IconSpacingMin, IconSpacingMax);
  spacingY = clampInt(spacingY, IconSpacingMin, IconSpacingMax);
  int width = iconSize + 2 * CellMargin;
  int height = iconSize + labelHeight + 3 * CellMargin;  // above, between icon and label, below
  *cellWidth = width > spacingX ? width : spacingX;
  *cellHeight = height > spacingY ? height : spacingY;
}

// Returns the number of cells, 0 when not even one fits. An area of 1920 by 1040 with cells of 75
// by 84 gives 25 columns and 12 rows, if the cell limit allows; the strip left over at the right
// and bottom belongs to no cell.
int makeIconGrid(const WorkRect* workArea, int cellWidth, int cellHeight, IconGrid* grid) {
  grid->area = *workArea;
  grid->cellWidth = cellWidth;
  grid->cellHeight = cellHeight;
  grid->columns = 0;
  grid->rows = 0;
  // The differences are taken in 64 bits because two int coordinates far apart can overflow an
  // int.
  int64_t width = static_cast<int64_t>(workArea->right) - workArea->left;
  int64_t height = static_cast<int64_t>(workArea->bottom) - workArea->top;
  if (cellWidth <= 0 || cellHeight <= 0 || width < cellWidth || height < cellHeight) return 0;
  int64_t columns = width / cellWidth, rows = height / cellHeight;
  // Columns are kept first and rows cut to what the limit leaves, so the product never exceeds
  // IconGridMaxCells.
  if (columns > IconGridMaxCells) columns = IconGridMaxCells;
  if (columns * rows > IconGridMaxCells) rows = IconGridMaxCells / columns;
  grid->columns = static_cast<int>(columns);
  grid->rows = static_cast<int>(rows);
  return grid->columns * grid->rows;
}

// The right and bottom edges are exclusive: they equal the left and top of the next cell.
int iconCellRect(const IconGrid* grid, int column, int row, WorkRect* rect) {
  if (column < 0 || row < 0 || column >= grid->columns || row >= grid->rows) return 0;
  rect->left = grid->area.left + column * grid->cellWidth;
  rect->top = grid->area.top + row * grid->cellHeight;
  rect->right = rect->left + grid->cellWidth;
  rect->bottom = rect->top + grid->cellHeight;
  return 1;
}

// Answers 0 for a point outside the cells, including the leftover strip, where snapToIconCell
// picks the closest cell instead.
int iconCellAt(const IconGrid* grid, int x, int y, int* column, int* row) {
  if (grid->columns <= 0 || grid->rows <= 0) return 0;
  int c = floorDiv(static_cast<int64_t>(x) - grid->area.left, grid->cellWidth);
  int r = floorDiv(static_cast<int64_t>(y) - grid->area.top, grid->cellHeight);
  if (c < 0 || r < 0 || c >= grid->columns || r >= grid->rows) return 0;
  *column = c;
  *row = r;
  return 1;
}

int snapToIconCell(const IconGrid* grid, int x, int y, int* column, int* row) {
  if (grid->columns <= 0 || grid->rows <= 0) return 0;
  // Adding half a cell rounds to the nearest cell corner. With a width of 75 the half is 37, so an
  // offset of 37 stays in column 0 and 38 goes to column 1.
  int64_t dx = static_cast<int64_t>(x) - grid->area.left + grid->cellWidth / 2;
  int64_t dy = static_cast<int64_t>(y) - grid->area.top + grid->cellHeight / 2;
  *column = clampInt(floorDiv(dx, grid->cellWidth), 0, grid->columns - 1);
  *row = clampInt(floorDiv(dy, grid->cellHeight), 0, grid->rows - 1);
  return 1;
}

// The grid's size is copied because it decides which bit stands for which cell; after the grid
// changes, old bits would mean other cells.
void clearIconOccupancy(IconOccupancy* occupancy, const IconGrid* grid) {
  occupancy->columns = grid->columns;
  occupancy->rows = grid->rows;
  memset(occupancy->bits, 0, sizeof occupancy->bits);
}

namespace {

// Cells are numbered down each column, then on to the next: with 12 rows, column 2 row 3 is 2 * 12
// + 3 = 27.
int cellIndex(const IconOccupancy* occupancy, int column, int row) {
  if (column < 0 || row < 0 || column >= occupancy->columns || row >= occupancy->rows) return -1;
  return column * occupancy->rows + row;
}

}  // namespace

int markIconCell(IconOccupancy* occupancy, int column, int row) {
  int i = cellIndex(occupancy, column, row);
  if (i < 0) return 0;
  // Eight cells share a byte: cell 27 is bit 3 of byte 3.
  occupancy->bits[i >> 3] = static_cast<uint8_t>(occupancy->bits[i >> 3] | (1u << (i & 7)));
  return 1;
}

// A cell outside the grid reads as not taken, so 0 alone does not prove that the cell exists.
int isIconCellTaken(const IconOccupancy* occupancy, int column, int row) {
  int i = cellIndex(occupancy, column, row);
  return i >= 0 && (occupancy->bits[i >> 3] >> (i & 7) & 1) != 0;
}

int freeIconCell(IconOccupancy* occupancy, int column, int row) {
  int i = cellIndex(occupancy, column, row);
  if (i < 0) return 0;
  occupancy->bits[i >> 3] = static_cast<uint8_t>(occupancy->bits[i >> 3] & ~(1u << (i & 7)));
  return 1;
}

// Searches by cell number from `from`, so free cells are found top to bottom, then left to right.
// Nothing before `from` is looked at, and there is no wrap to the start.
int firstFreeIconCell(const IconOccupancy* occupancy, int from, int* column, int* row) {
  int cells = occupancy->columns * occupancy->rows;
  if (from < 0) from = 0;
  for (int i = from; i < cells; ++i) {
    uint8_t byte = occupancy->bits[i >> 3];
    // The skip is only right at a byte's first bit; the 7 added here and the loop's own step make
    // 8.
    if (byte == 0xFF && (i & 7) == 0) {  // a whole byte taken: skip it
      i += 7;
      continue;
    }
    if ((byte >> (i & 7) & 1) == 0) {
      *column = i / occupancy->rows;
      *row = i % occupancy->rows;
      return 1;
    }
  }
  return 0;
}

// `scratch` needs room for `count` indexes and must not overlap `order`. `before` has to be a
// strict order.
void sortIconIndexes(int* order, int count, int* scratch, int (*before)(void*, int, int),
                     void* context) {
  // Bottom-up merge sort: stable, count * log(count) comparisons, no allocation.
  int* from = order;
  int* to = scratch;
  for (int width = 1; width < count; width *= 2) {
    for (int start = 0; start < count; start += 2 * width) {
      // Both ends are held to `count` for the short run at the tail: with 5 items and width 2, the
      // run at 4 has middle and end 5 and is just copied.
      int middle = start + width < count ? start + width : count;
      int end = start + 2 * width < count ? start + 2 * width : count;
      int a = start, b = middle, out = start;
      while (a < middle && b < end) {
        // The right one goes first only when strictly before: equal ones keep their order.
        if (before(context, from[b], from[a])) {
          to[out++] = from[b++];
        } else {
          to[out++] = from[a++];
        }
      }
      while (a < middle) to[out++] = from[a++];
      while (b < end) to[out++] = from[b++];
    }
    int* swap = from;
    from = to;
    to = swap;
  }
  // The arrays swap roles after each pass, so an odd number of passes leaves the result in
  // `scratch`: 5 items take widths 1, 2 and 4, and are copied back.
  if (from != order && count > 0) memcpy(order, from, sizeof(int) * count);
}

namespace {

struct NameList {
  const IconChar* const* names;
  const int* lengths;
};

// A null name is compared with length 0, whatever its entry in `lengths` says.
int nameBefore(void* context, int a, int b) {
  const NameList* list = static_cast<const NameList*>(context);
  int la = list->names[a] != 0 ? list->lengths[a] : 0;
  int lb = list->names[b] != 0 ? list->lengths[b] : 0;
  return compareIconNames(list->names[a], la, list->names[b], lb) < 0;
}

}  // namespace

// The names stay where they are and `order` gets their indexes. It starts as 0, 1, 2 and so on,
// which with a stable sort leaves names that compare equal in the order they were given.
void iconArrangeOrder(const IconChar* const* names, const int* lengths, int count, int* order,
                      int* scratch) {
  for (int i = 0; i < count; ++i) order[i] = i;
  NameList list = {names, lengths};
  sortIconIndexes(order, count, scratch, nameBefore, &list);
}
