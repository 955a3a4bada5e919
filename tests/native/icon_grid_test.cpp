// The icon grid over a work area, taken cells, the auto-arrange order and the names' case fold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "icons/icon_grid.h"
#include "icons/icon_name.h"

namespace {

std::u16string u(const char16_t* text) { return std::u16string(text); }

TEST(IconCellSize, TakesTheSpacingOrWhatTheIconAndLabelNeed) {
  const struct {
    int icon, label, spacingX, spacingY, width, height;
  } cases[] = {
      {48, 30, 75, 75, 75, 84},     // the label makes it taller than the spacing
      {32, 26, 75, 75, 75, 75},     // everything fits in the spacing
      {96, 30, 75, 75, 100, 132},   // a large icon widens the cell
      {4, 0, 1, 1, 20, 22},         // clamped: icon 16, spacing 16
      {1000, 0, 9999, 9999, 512, 512},
      {256, 40, 16, 16, 260, 302},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    iconCellSize(c.icon, c.label, c.spacingX, c.spacingY, &w, &h);
    EXPECT_EQ(c.width, w) << c.icon << " " << c.label;
    EXPECT_EQ(c.height, h) << c.icon << " " << c.label;
  }
}

TEST(MakeIconGrid, CountsWholeCellsInsideTheWorkArea) {
  const struct {
    WorkRect area;
    int cellW, cellH, columns, rows;
  } cases[] = {
      {{0, 0, 1024, 768}, 75, 90, 13, 8},
      {{0, 30, 1024, 738}, 75, 90, 13, 7},        // strips for bars above and below
      {{-800, 0, 0, 600}, 100, 100, 8, 6},        // a monitor left of the primary
      {{0, 0, 74, 768}, 75, 90, 0, 0},            // not one column
      {{0, 0, 1024, 89}, 75, 90, 0, 0},           // not one row
      {{10, 10, 10, 500}, 75, 90, 0, 0},          // empty
      {{0, 0, 100, 100}, 0, 90, 0, 0},            // no cell size
      {{0, 0, 100000, 100000}, 16, 16, 6250, 10}, // bounded by IconGridMaxCells
  };
  for (const auto& c : cases) {
    IconGrid grid;
    int cells = makeIconGrid(&c.area, c.cellW, c.cellH, &grid);
    EXPECT_EQ(c.columns, grid.columns) << c.area.left << "," << c.area.top;
    EXPECT_EQ(c.rows, grid.rows) << c.area.left << "," << c.area.top;
    EXPECT_EQ(c.columns * c.rows, cells);
    EXPECT_LE(cells, static_cast<int>(IconGridMaxCells));
  }
}

TEST(IconGridCells, RectPointAndSnapAgree) {
  WorkRect area = {-800, 20, 0, 620};  // 8 x 6 cells of 100 x 100 from (-800, 20)
  IconGrid grid;
  ASSERT_EQ(48, makeIconGrid(&area, 100, 100, &grid));
  WorkRect r;
  ASSERT_TRUE(iconCellRect(&grid, 2, 3, &r));
  EXPECT_EQ(-600, r.left);
  EXPECT_EQ(320, r.top);
  EXPECT_EQ(-500, r.right);
  EXPECT_EQ(420, r.bottom);
  EXPECT_FALSE(iconCellRect(&grid, 8, 0, &r));
  EXPECT_FALSE(iconCellRect(&grid, 0, -1, &r));

  const struct {
    int x, y, found, column, row;
  } at[] = {
      {-800, 20, 1, 0, 0},  {-701, 119, 1, 0, 0}, {-700, 120, 1, 1, 1}, {-1, 619, 1, 7, 5},
      {-801, 20, 0, 0, 0},  {-800, 19, 0, 0, 0},  {0, 20, 0, 0, 0},     {-1, 620, 0, 0, 0},
  };
  for (const auto& c : at) {
    int column = -9, row = -9;
    EXPECT_EQ(c.found, iconCellAt(&grid, c.x, c.y, &column, &row)) << c.x << "," << c.y;
    if (c.found) {
      EXPECT_EQ(c.column, column) << c.x << "," << c.y;
      EXPECT_EQ(c.row, row) << c.x << "," << c.y;
    }
  }

  const struct {
    int x, y, column, row;
  } snap[] = {
      {-800, 20, 0, 0}, {-751, 69, 0, 0}, {-750, 70, 1, 1},  // half a cell rounds up
      {-5000, -5000, 0, 0}, {5000, 5000, 7, 5},               // clamped into the grid
      {-650, 370, 2, 4},
  };
  for (const auto& c : snap) {
    int column = -9, row = -9;
    ASSERT_TRUE(snapToIconCell(&grid, c.x, c.y, &column, &row));
    EXPECT_EQ(c.column, column) << c.x << "," << c.y;
    EXPECT_EQ(c.row, row) << c.x << "," << c.y;
  }

  IconGrid none;
  WorkRect tiny = {0, 0, 10, 10};
  makeIconGrid(&tiny, 100, 100, &none);
  int column, row;
  EXPECT_FALSE(snapToIconCell(&none, 0, 0, &column, &row));
  EXPECT_FALSE(iconCellAt(&none, 0, 0, &column, &row));
}

TEST(IconOccupancy, FirstFreeCellGoesDownEachColumnFromTheTopLeft) {
  WorkRect area = {0, 0, 300, 400};  // 3 columns of 4 rows
  IconGrid grid;
  makeIconGrid(&area, 100, 100, &grid);
  auto occupancy = std::make_unique<IconOccupancy>();
  clearIconOccupancy(occupancy.get(), &grid);
  int column, row;
  ASSERT_TRUE(firstFreeIconCell(occupancy.get(), 0, &column, &row));
  EXPECT_EQ(0, column);
  EXPECT_EQ(0, row);
  // Filling in that order visits every cell column by column.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(firstFreeIconCell(occupancy.get(), 0, &column, &row)) << i;
    EXPECT_EQ(i / 4, column) << i;
    EXPECT_EQ(i % 4, row) << i;
    ASSERT_TRUE(markIconCell(occupancy.get(), column, row));
    EXPECT_TRUE(isIconCellTaken(occupancy.get(), column, row));
  }
  EXPECT_FALSE(firstFreeIconCell(occupancy.get(), 0, &column, &row));
  ASSERT_TRUE(freeIconCell(occupancy.get(), 2, 1));
  ASSERT_TRUE(firstFreeIconCell(occupancy.get(), 0, &column, &row));
  EXPECT_EQ(2, column);
  EXPECT_EQ(1, row);
  EXPECT_FALSE(firstFreeIconCell(occupancy.get(), 10, &column, &row));  // 2,1 is index 9
  // Cells outside the grid are never taken and cannot be marked.
  EXPECT_FALSE(markIconCell(occupancy.get(), 3, 0));
  EXPECT_FALSE(markIconCell(occupancy.get(), 0, 4));
  EXPECT_FALSE(isIconCellTaken(occupancy.get(), -1, 0));
  EXPECT_FALSE(freeIconCell(occupancy.get(), 0, -1));
}

TEST(IconOccupancy, SkipsWholeTakenBytesOnALargeGrid) {
  WorkRect area = {0, 0, 16 * 256, 16 * 256};  // 256 x 256 cells, the most a grid holds
  IconGrid grid;
  ASSERT_EQ(65536, makeIconGrid(&area, 16, 16, &grid));
  auto occupancy = std::make_unique<IconOccupancy>();
  clearIconOccupancy(occupancy.get(), &grid);
  for (int c = 0; c < 256; ++c) {
    for (int r = 0; r < 256; ++r) {
      if (!(c == 255 && r == 254)) markIconCell(occupancy.get(), c, r);
    }
  }
  int column, row;
  ASSERT_TRUE(firstFreeIconCell(occupancy.get(), 0, &column, &row));
  EXPECT_EQ(255, column);
  EXPECT_EQ(254, row);
  markIconCell(occupancy.get(), 255, 254);
  EXPECT_FALSE(firstFreeIconCell(occupancy.get(), 0, &column, &row));
}

TEST(IconArrangeOrder, SortsByNameWithoutCaseAndKeepsEqualNamesInOrder) {
  const std::vector<std::u16string> names = {
      u(u"zeta.txt"), u(u"Alpha.txt"), u(u"beta"), u(u"ALPHA.TXT"), u(u""), u(u"Ärger"),
      u(u"äpfel"), u(u"Ωmega"), u(u"ωmega"), u(u"alpha"), u(u"Яблоко"), u(u"арбуз")};
  std::vector<const IconChar*> pointers;
  std::vector<int> lengths;
  for (const auto& n : names) {
    pointers.push_back(n.data());
    lengths.push_back(static_cast<int>(n.size()));
  }
  int count = static_cast<int>(names.size());
  std::vector<int> order(count), scratch(count);
  iconArrangeOrder(pointers.data(), lengths.data(), count, order.data(), scratch.data());
  // "" first; "alpha" before "alpha.txt" (a start sorts first); the two "alpha.txt" in index
  // order; folded Latin-1, Greek and Cyrillic letters sort by their small forms; both omegas
  // fold to the same name and stay in index order.
  const int expected[] = {4, 9, 1, 3, 2, 0, 6, 5, 7, 8, 11, 10};
  EXPECT_EQ(std::vector<int>(expected, expected + count), order);

  // A null name sorts as empty; a larger list stays a stable permutation.
  const IconChar* withNull[] = {u"b", nullptr, u"a"};
  int nullLengths[] = {1, 5, 1};
  int small[3], smallScratch[3];
  iconArrangeOrder(withNull, nullLengths, 3, small, smallScratch);
  EXPECT_EQ(1, small[0]);
  EXPECT_EQ(2, small[1]);
  EXPECT_EQ(0, small[2]);

  std::vector<std::u16string> many;
  for (int i = 0; i < 1000; ++i) many.push_back(i % 2 ? u(u"Same") : u(u"same"));
  std::vector<const IconChar*> manyPointers;
  std::vector<int> manyLengths;
  for (const auto& n : many) {
    manyPointers.push_back(n.data());
    manyLengths.push_back(4);
  }
  std::vector<int> manyOrder(1000), manyScratch(1000);
  iconArrangeOrder(manyPointers.data(), manyLengths.data(), 1000, manyOrder.data(),
                   manyScratch.data());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(i, manyOrder[i]);
}

TEST(IconNames, FoldCaseAcrossScriptsAndHashEqualNamesAlike) {
  const struct {
    IconChar unit, folded;
  } folds[] = {
      {u'A', u'a'},   {u'Z', u'z'},   {u'a', u'a'},   {u'@', u'@'},   {u'[', u'['},
      {0xC0, 0xE0},   {0xDE, 0xFE},   {0xD7, 0xD7},   {0xDF, 0xDF},   {0x100, 0x101},
      {0x101, 0x101}, {0x139, 0x13A}, {0x178, 0xFF},  {0x17D, 0x17E}, {0x130, 0x130},
      {0x391, 0x3B1}, {0x3A3, 0x3C3}, {0x386, 0x3AC}, {0x38F, 0x3CE}, {0x401, 0x451},
      {0x410, 0x430}, {0x42F, 0x44F}, {0x462, 0x463}, {0x4C1, 0x4C2}, {0x531, 0x561},
      {0xFF21, 0xFF41}, {0x4E00, 0x4E00}, {0xD83D, 0xD83D},
  };
  for (const auto& f : folds) EXPECT_EQ(f.folded, foldIconChar(f.unit)) << std::hex << f.unit;
  std::u16string a = u(u"Отчёт ÄÖÜ Report.TXT"), b = u(u"отчёт äöü report.txt");
  EXPECT_EQ(0, compareIconNames(a.data(), (int)a.size(), b.data(), (int)b.size()));
  EXPECT_EQ(hashIconName(a.data(), (int)a.size()), hashIconName(b.data(), (int)b.size()));
  std::u16string c = u(u"отчёт äöü report.txu");
  EXPECT_LT(compareIconNames(b.data(), (int)b.size(), c.data(), (int)c.size()), 0);
  EXPECT_NE(hashIconName(b.data(), (int)b.size()), hashIconName(c.data(), (int)c.size()));
  EXPECT_EQ(0, compareIconNames(nullptr, 4, u"", 0));
}

}  // namespace
