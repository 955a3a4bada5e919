// Files dropped on the desktop: the cells a drop's files get (under the point, then on in
// column order), held so that nothing else takes them until each file appears, and the table of
// names that keeps them (found in any case, renewed while the drop goes on, given back when its
// life is over, bounded).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "icons/icon_drop_table.h"
#include "icons/icon_place.h"

namespace {

const WorkRect Primary = {0, 0, 1024, 768};   // 10 x 7 cells of 100 x 100, a strip right and below
const WorkRect Right = {1024, 0, 1824, 600};  // 8 x 6

IconPlaceMonitor monitor(WorkRect rect) {
  IconPlaceMonitor m;
  m.rect = rect;
  makeIconGrid(&rect, 100, 100, &m.grid);
  return m;
}

struct Desk {
  std::unique_ptr<IconLayoutStore> store{new IconLayoutStore};
  std::unique_ptr<IconPlacement> placement{new IconPlacement};
  std::vector<std::u16string> names;  // kept alive for the items placed

  Desk() {
    resetIconLayoutStore(store.get());
    IconPlaceMonitor monitors[] = {monitor(Primary), monitor(Right)};
    IconPlaceOptions options = {0, 0};
    beginIconPlacement(placement.get(), store.get(), monitors, 2, &options);
  }

  // An icon already standing at a cell, as the placement took it.
  void standAt(int m, int column, int row) {
    IconPosition p = {m, column, row, 0, 0};
    ASSERT_TRUE(holdIconCell(placement.get(), &p));
  }

  // The cells a drop of `count` files at (x, y) gets, each held as the view holds it.
  std::vector<IconPosition> drop(int x, int y, int count) {
    std::vector<IconPosition> cells;
    for (int i = 0; i < count; ++i) {
      IconPosition cell;
      const IconPosition* after = cells.empty() ? nullptr : &cells.back();
      if (!iconDropCell(placement.get(), x, y, after, &cell)) break;
      EXPECT_TRUE(holdIconCell(placement.get(), &cell)) << "a cell chosen was not free";
      cells.push_back(cell);
    }
    return cells;
  }

  IconPlaceItem item(const std::u16string& name) {
    names.push_back(name);
    IconPlaceItem it = {};
    it.name = names.back().data();
    it.nameLength = static_cast<int>(names.back().size());
    return it;
  }
};

std::string text(const std::vector<IconPosition>& cells) {
  std::string t;
  for (const IconPosition& c : cells) {
    t += "(" + std::to_string(c.monitor) + " " + std::to_string(c.column) + "," +
         std::to_string(c.row) + ")";
  }
  return t;
}

TEST(DropCells, UnderThePointThenTheNextFreeOnesInColumnOrder) {
  struct Case {
    const char* what;
    std::vector<IconPosition> standing;  // icons there before the drop
    int x, y, count;
    const char* cells;
  };
  const Case cases[] = {
      {"a free cell, then down its column and on to the next", {{0, 2, 5, 0, 0}}, 250, 450, 4,
       "(0 2,4)(0 2,6)(0 3,0)(0 3,1)"},
      // The cell under the point is taken: the free one nearest to a cell centred on the point
      // (210, 300): (3,3) rather than (2,2); the rest follow it in column order.
      {"a taken cell", {{0, 2, 3, 0, 0}, {0, 2, 4, 0, 0}}, 260, 350, 2, "(0 3,3)(0 3,4)"},
      {"the second monitor", {}, 1500, 590, 3, "(1 4,5)(1 5,0)(1 5,1)"},
      // The strip past the last whole cell: the nearest cell of that monitor.
      {"the strip right of the last column", {}, 1010, 720, 1, "(0 9,6)"},
      // The last cells of a monitor: what does not fit there is left to the placement.
      {"the end of a monitor", {{1, 7, 5, 0, 0}}, 1780, 450, 4, "(1 7,4)"},
      {"beyond every monitor: the nearest one", {}, 5000, 130, 1, "(1 7,1)"},
  };
  for (const Case& c : cases) {
    Desk desk;
    for (const IconPosition& p : c.standing) desk.standAt(p.monitor, p.column, p.row);
    EXPECT_EQ(c.cells, text(desk.drop(c.x, c.y, c.count))) << c.what;
  }
}

TEST(DropCells, HeldCellsAreNoOnesButTheirFiles) {
  Desk desk;
  std::vector<IconPosition> cells = desk.drop(20, 20, 2);  // the very first cells
  ASSERT_EQ("(0 0,0)(0 0,1)", text(cells));
  EXPECT_FALSE(holdIconCell(desk.placement.get(), &cells[0])) << "held twice";
  // Another program's file appears meanwhile (the drop's own temporary file): it goes past them.
  IconPlaceItem other = desk.item(u"kvl1A.tmp");
  ASSERT_TRUE(placeOneIcon(desk.placement.get(), desk.store.get(), &other));
  EXPECT_EQ(IconPlaceNew, other.how);
  EXPECT_EQ(2, other.position.row);
  // A drag let go on a held cell lands on the nearest free one, here where it was.
  ASSERT_TRUE(moveIcon(desk.placement.get(), desk.store.get(), &other, 0, 100));
  EXPECT_EQ(0, other.position.column);
  EXPECT_EQ(2, other.position.row);
  // The second file appears: its cell let go and aimed at, as the view does; kept as the user's.
  IconPlaceItem second = desk.item(u"second.txt");
  letGoIconCell(desk.placement.get(), &cells[1]);
  second.dropped = 1;
  ASSERT_TRUE(iconCellCentre(desk.placement.get(), &cells[1], &second.dropX, &second.dropY));
  EXPECT_EQ(50, second.dropX);
  EXPECT_EQ(150, second.dropY);
  ASSERT_TRUE(placeOneIcon(desk.placement.get(), desk.store.get(), &second));
  EXPECT_EQ(IconPlaceDropped, second.how);
  EXPECT_EQ(0, second.position.column);
  EXPECT_EQ(1, second.position.row);
  const IconPosition* kept = findIconPosition(desk.store.get(), 0, second.name, second.nameLength);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(1, kept->row);
  // A cell given back (its file never came) is free for anyone again.
  letGoIconCell(desk.placement.get(), &cells[0]);
  IconPlaceItem later = desk.item(u"later.txt");
  ASSERT_TRUE(placeOneIcon(desk.placement.get(), desk.store.get(), &later));
  EXPECT_EQ(0, later.position.column);
  EXPECT_EQ(0, later.position.row);
}

TEST(DropCells, NoCellWithoutMonitorsOrForACellThatIsNotThere) {
  Desk desk;
  IconPosition gone = {3, 0, 0, 0, 0}, cell;
  EXPECT_FALSE(iconDropCell(desk.placement.get(), 10, 10, &gone, &cell));
  EXPECT_FALSE(holdIconCell(desk.placement.get(), &gone));
  int x, y;
  EXPECT_FALSE(iconCellCentre(desk.placement.get(), &gone, &x, &y));
  letGoIconCell(desk.placement.get(), &gone);  // nothing to let go: no harm
  std::unique_ptr<IconPlacement> empty(new IconPlacement);
  IconPlaceOptions options = {0, 0};
  EXPECT_FALSE(beginIconPlacement(empty.get(), desk.store.get(), nullptr, 0, &options));
  EXPECT_FALSE(iconDropCell(empty.get(), 10, 10, nullptr, &cell));
}

struct Table {
  std::unique_ptr<IconDropTable> table{new IconDropTable};
  Table() { clearIconDropTable(table.get()); }
  int add(const std::u16string& name, uint32_t drop, int column, uint32_t now) {
    IconPosition cell = {0, column, 0, 0, 0};
    return addIconDrop(table.get(), name.data(), static_cast<int>(name.size()), drop, &cell, now);
  }
  // The column held for the name, taken; -1 when not held.
  int take(const std::u16string& name, uint32_t now) {
    IconPosition cell;
    int length = static_cast<int>(name.size());
    return takeIconDrop(table.get(), name.data(), length, now, &cell) ? cell.column : -1;
  }
  // The columns of the entries whose life is over at `now`, taken.
  std::vector<int> expired(uint32_t now) {
    std::vector<int> columns;
    IconPosition cell;
    while (takeExpiredIconDrop(table.get(), now, &cell)) columns.push_back(cell.column);
    return columns;
  }
};

TEST(DropTable, ANameIsFoundInAnyCaseAndTakenOnce) {
  Table t;
  EXPECT_TRUE(iconDropTableEmpty(t.table.get()));
  ASSERT_TRUE(t.add(u"Report.TXT", 1, 4, 0));
  ASSERT_TRUE(t.add(u"Фото.jpg", 1, 5, 0));
  EXPECT_FALSE(iconDropTableEmpty(t.table.get()));
  EXPECT_EQ(1u, iconDropOf(t.table.get(), u"report.txt", 10));
  EXPECT_EQ(0u, iconDropOf(t.table.get(), u"report.tx", 9));
  EXPECT_EQ(-1, t.take(u"other.txt", 10));
  EXPECT_EQ(4, t.take(u"report.txt", 10));
  EXPECT_EQ(-1, t.take(u"Report.TXT", 10)) << "taken twice";
  EXPECT_EQ(5, t.take(u"фото.JPG", 10));
  EXPECT_TRUE(iconDropTableEmpty(t.table.get()));
  // Forgotten (the same name dropped again elsewhere): its cell given back, not taken.
  ASSERT_TRUE(t.add(u"again", 2, 6, 0));
  IconPosition cell;
  ASSERT_TRUE(forgetIconDrop(t.table.get(), u"AGAIN", 5, &cell));
  EXPECT_EQ(6, cell.column);
  EXPECT_EQ(-1, t.take(u"again", 0));
  // No name, an empty one, one longer than a file name, no drop: nothing held.
  std::u16string longest(IconNameMaxUnits, u'x'), tooLong(IconNameMaxUnits + 1, u'x');
  EXPECT_FALSE(t.add(u"", 3, 0, 0));
  EXPECT_FALSE(t.add(tooLong, 3, 0, 0));
  EXPECT_FALSE(t.add(u"no drop", 0, 0, 0));
  IconPosition any = {0, 0, 0, 0, 0};
  EXPECT_FALSE(addIconDrop(t.table.get(), nullptr, 4, 3, &any, 0));
  EXPECT_TRUE(t.add(longest, 3, 7, 0));
  EXPECT_EQ(7, t.take(longest, 0));
}

TEST(DropTable, EntriesLiveAMinuteRenewedWhileTheirDropGoesOn) {
  Table t;
  const uint32_t start = 0xFFFFF000u;  // the tick count wraps during the drop
  ASSERT_TRUE(t.add(u"a", 1, 1, start));
  ASSERT_TRUE(t.add(u"b", 1, 2, start));
  ASSERT_TRUE(t.add(u"c", 1, 3, start));
  ASSERT_TRUE(t.add(u"other", 2, 9, start));
  EXPECT_EQ(std::vector<int>{}, t.expired(start + IconDropLifeMs - 1));
  // a appears after 50 s: b and c, of its drop, live on; the other drop's entry does not.
  EXPECT_EQ(1, t.take(u"a", start + 50000));
  EXPECT_EQ(std::vector<int>{9}, t.expired(start + IconDropLifeMs));
  EXPECT_EQ(std::vector<int>{}, t.expired(start + 50000 + IconDropLifeMs - 1));
  EXPECT_EQ(2, t.take(u"b", start + 100000));
  // c never comes: a minute after b, its cell is given back.
  EXPECT_EQ(std::vector<int>{3}, t.expired(start + 100000 + IconDropLifeMs));
  EXPECT_TRUE(iconDropTableEmpty(t.table.get()));
}

TEST(DropTable, AFullTableRefusesMoreUntilAnEntryGoes) {
  Table t;
  for (int i = 0; i < IconDropTableSize; ++i) {
    std::string n = "file" + std::to_string(i);
    ASSERT_TRUE(t.add(std::u16string(n.begin(), n.end()), 1, i, 0)) << i;
  }
  EXPECT_FALSE(t.add(u"one more", 1, 500, 0));
  EXPECT_EQ(-1, t.take(u"one more", 0));
  EXPECT_EQ(17, t.take(u"file17", 0));
  EXPECT_TRUE(t.add(u"one more", 1, 500, 0));
  EXPECT_EQ(500, t.take(u"one more", 0));
  clearIconDropTable(t.table.get());
  EXPECT_TRUE(iconDropTableEmpty(t.table.get()));
}

}  // namespace
