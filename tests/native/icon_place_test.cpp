// Where each icon goes: kept positions, monitors that go and come back, resolution changes, new
// and dropped items, drags, free placement and auto arrange.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "icons/icon_place.h"

namespace {

const WorkRect Primary = {0, 0, 1024, 768};    // 10 x 7 cells of 100 x 100
const WorkRect Right = {1024, 0, 1824, 600};   // 8 x 6

IconPlaceMonitor monitor(WorkRect rect, WorkRect work) {
  IconPlaceMonitor m;
  m.rect = rect;
  makeIconGrid(&work, 100, 100, &m.grid);
  return m;
}

IconPlaceMonitor monitor(WorkRect rect) { return monitor(rect, rect); }

// A desktop: the store lives across placements as the file does across starts.
struct Desk {
  std::unique_ptr<IconLayoutStore> store{new IconLayoutStore};
  std::unique_ptr<IconPlacement> placement{new IconPlacement};
  std::vector<std::u16string> names;
  std::vector<IconPlaceItem> items;
  IconPlaceOptions options = {0, 0};

  Desk() { resetIconLayoutStore(store.get()); }

  void begin(std::vector<IconPlaceMonitor> monitors) {
    ASSERT_TRUE(beginIconPlacement(placement.get(), store.get(), monitors.data(),
                                   static_cast<int>(monitors.size()), &options));
  }

  int place(std::vector<std::u16string> list) {
    names = std::move(list);
    items.assign(names.size(), IconPlaceItem{});
    for (size_t i = 0; i < names.size(); ++i) {
      items[i].name = names[i].data();
      items[i].nameLength = static_cast<int>(names[i].size());
    }
    return placeIcons(placement.get(), store.get(), items.data(), static_cast<int>(items.size()));
  }

  IconPlaceItem& item(const std::u16string& name) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return items[i];
    }
    ADD_FAILURE() << "no item";
    return items[0];
  }

  void keep(const std::u16string& name, IconPosition p) {
    setIconPosition(store.get(), 0, name.data(), static_cast<int>(name.size()), &p);
  }
};

struct Where {
  IconPlaceHow how;
  int monitor, column, row, x, y;
};

void expectAt(const IconPlaceItem& item, Where w, const char* what) {
  EXPECT_EQ(w.how, item.how) << what << ": " << iconPlaceHowName(item.how);
  EXPECT_EQ(w.monitor, item.position.monitor) << what;
  EXPECT_EQ(w.column, item.position.column) << what;
  EXPECT_EQ(w.row, item.position.row) << what;
  EXPECT_EQ(w.x, item.x) << what;
  EXPECT_EQ(w.y, item.y) << what;
}

std::vector<std::u16string> numbered(int count) {
  std::vector<std::u16string> names;
  for (int i = 0; i < count; ++i) {
    std::string n = "file" + std::to_string(1000 + i);
    names.push_back(std::u16string(n.begin(), n.end()));
  }
  return names;
}

TEST(PlaceIcons, NewItemsFillThePrimaryInColumnsThenTheOthers) {
  Desk desk;
  desk.begin({monitor(Primary), monitor(Right)});
  EXPECT_EQ(118, desk.place(numbered(119)));  // 70 + 48 cells
  for (int i = 0; i < 70; ++i) {
    const IconPlaceItem& it = desk.items[i];
    ASSERT_EQ(IconPlaceNew, it.how) << i;
    EXPECT_EQ(0, it.position.monitor) << i;
    EXPECT_EQ(i / 7, it.position.column) << i;
    EXPECT_EQ(i % 7, it.position.row) << i;
  }
  expectAt(desk.items[70], {IconPlaceNew, 1, 0, 0, 1024, 0}, "first on the second monitor");
  expectAt(desk.items[117], {IconPlaceNew, 1, 7, 5, 1724, 500}, "last cell");
  EXPECT_EQ(IconPlaceNone, desk.items[118].how);
  EXPECT_EQ(118, countIconPositions(desk.store.get(), 0));  // each placed one is kept
}

TEST(PlaceIcons, IconsStayInsideTheWorkAreaNotUnderTheBars) {
  Desk desk;
  WorkRect work = {60, 40, 1024, 738};  // a bar on the left, one on top and one below
  desk.begin({monitor(Primary, work)});
  desk.place(numbered(70));
  int placed = 0;
  for (const IconPlaceItem& it : desk.items) {
    if (it.how == IconPlaceNone) continue;
    ++placed;
    EXPECT_GE(it.x, 60);
    EXPECT_GE(it.y, 40);
    EXPECT_LE(it.x + 100, 1024);
    EXPECT_LE(it.y + 100, 738);
  }
  EXPECT_EQ(9 * 6, placed);
  expectAt(desk.items[0], {IconPlaceNew, 0, 0, 0, 60, 40}, "first");
}

TEST(PlaceIcons, KeptPositionsWinAndNewItemsTakeTheCellsLeft) {
  Desk desk;
  desk.begin({monitor(Primary), monitor(Right)});
  desk.keep(u"Report.txt", {0, 0, 0, 0, 0});
  desk.keep(u"Notes", {1, 3, 2, 0, 0});
  desk.keep(u"Twin", {0, 0, 0, 0, 0});  // the same cell as Report.txt (a file edited by hand)
  desk.keep(u"Far", {0, 12, 0, 0, 0});  // no such column
  desk.keep(u"Gone", {4, 0, 0, 0, 0});  // no such monitor
  desk.place({u"new one", u"report.TXT", u"Notes", u"Twin", u"Far", u"Gone"});
  expectAt(desk.item(u"report.TXT"), {IconPlaceKept, 0, 0, 0, 0, 0}, "kept, any case");
  expectAt(desk.item(u"Notes"), {IconPlaceKept, 1, 3, 2, 1324, 200}, "kept on monitor 2");
  // The rest take the first free cells after every kept one was placed, in list order.
  expectAt(desk.item(u"new one"), {IconPlaceNew, 0, 0, 1, 0, 100}, "new");
  expectAt(desk.item(u"Twin"), {IconPlaceMoved, 0, 0, 2, 0, 200}, "second on one cell");
  expectAt(desk.item(u"Far"), {IconPlaceMoved, 0, 0, 3, 0, 300}, "cell gone");
  expectAt(desk.item(u"Gone"), {IconPlaceMoved, 0, 0, 4, 0, 400}, "monitor gone");
}

TEST(PlaceIcons, TwoItemsKeptOnOneCellDoNotShareIt) {
  Desk desk;
  desk.begin({monitor(Primary)});
  desk.keep(u"a", {0, 2, 2, 0, 0});
  desk.keep(u"b", {0, 2, 2, 0, 0});
  desk.place({u"a", u"b"});
  expectAt(desk.item(u"a"), {IconPlaceKept, 0, 2, 2, 200, 200}, "a");
  expectAt(desk.item(u"b"), {IconPlaceMoved, 0, 0, 0, 0, 0}, "b");
}

TEST(PlaceIcons, AMonitorUnpluggedAndPluggedAgainSendsItsIconsBack) {
  Desk desk;
  std::vector<std::u16string> list = {u"On primary", u"On second", u"Also second"};
  desk.begin({monitor(Primary), monitor(Right)});
  desk.keep(u"On primary", {0, 4, 4, 0, 0});
  desk.keep(u"On second", {1, 3, 2, 0, 0});
  desk.keep(u"Also second", {1, 0, 0, 0, 0});
  desk.place(list);
  expectAt(desk.item(u"On second"), {IconPlaceKept, 1, 3, 2, 1324, 200}, "before");

  desk.begin({monitor(Primary)});  // the second monitor is gone
  desk.place(list);
  expectAt(desk.item(u"On primary"), {IconPlaceCarried, 0, 4, 4, 400, 400}, "stays");
  expectAt(desk.item(u"On second"), {IconPlaceMoved, 0, 0, 0, 0, 0}, "to the primary");
  expectAt(desk.item(u"Also second"), {IconPlaceMoved, 0, 0, 1, 0, 100}, "to the primary");
  // The user moves one while the monitor is away; the two-monitor layout does not change.
  ASSERT_TRUE(moveIcon(desk.placement.get(), desk.store.get(), &desk.item(u"On second"), 700, 300));
  expectAt(desk.item(u"On second"), {IconPlaceKept, 0, 7, 3, 700, 300}, "moved by the user");

  desk.begin({monitor(Primary), monitor(Right)});  // plugged again
  desk.place(list);
  expectAt(desk.item(u"On second"), {IconPlaceKept, 1, 3, 2, 1324, 200}, "back");
  expectAt(desk.item(u"Also second"), {IconPlaceKept, 1, 0, 0, 1024, 0}, "back");
  expectAt(desk.item(u"On primary"), {IconPlaceKept, 0, 4, 4, 400, 400}, "still");

  desk.begin({monitor(Primary)});  // and away again: the one-monitor layout was kept too
  desk.place(list);
  expectAt(desk.item(u"On second"), {IconPlaceKept, 0, 7, 3, 700, 300}, "its place there");
  EXPECT_EQ(2, desk.store->layoutCount);
}

TEST(PlaceIcons, AResolutionChangeKeepsEachIconsCellWhenItStillFits) {
  Desk desk;
  std::vector<std::u16string> list = {u"fits", u"too far right", u"second", u"too low"};
  desk.begin({monitor(Primary), monitor(Right)});
  desk.keep(u"fits", {0, 5, 4, 0, 0});
  desk.keep(u"too far right", {0, 9, 0, 0, 0});
  desk.keep(u"second", {1, 2, 2, 0, 0});
  desk.keep(u"too low", {1, 0, 5, 0, 0});
  desk.place(list);
  // 800 x 600: the primary has 8 x 6 cells; the second monitor moved to the new edge and now has
  // 8 x 5 at 800 x 500.
  desk.begin({monitor({0, 0, 800, 600}), monitor({800, 0, 1600, 500})});
  desk.place(list);
  expectAt(desk.item(u"fits"), {IconPlaceCarried, 0, 5, 4, 500, 400}, "same cell");
  expectAt(desk.item(u"second"), {IconPlaceCarried, 1, 2, 2, 1000, 200}, "same cell, moved monitor");
  expectAt(desk.item(u"too far right"), {IconPlaceMoved, 0, 0, 0, 0, 0}, "first free, own monitor");
  expectAt(desk.item(u"too low"), {IconPlaceMoved, 1, 0, 0, 800, 0}, "first free, own monitor");
}

TEST(PlaceIcons, ADroppedFileTakesTheCellUnderTheDropPoint) {
  Desk desk;
  desk.begin({monitor(Primary), monitor(Right)});
  desk.keep(u"taken", {0, 2, 3, 0, 0});
  desk.keep(u"dropped", {0, 9, 6, 0, 0});  // an old file of the same name: the drop wins
  desk.names = {u"taken", u"dropped", u"dropped too", u"on two"};
  desk.items.assign(4, IconPlaceItem{});
  for (int i = 0; i < 4; ++i) {
    desk.items[i].name = desk.names[i].data();
    desk.items[i].nameLength = static_cast<int>(desk.names[i].size());
  }
  desk.items[1].dropped = 1, desk.items[1].dropX = 250, desk.items[1].dropY = 450;
  desk.items[2].dropped = 1, desk.items[2].dropX = 260, desk.items[2].dropY = 350;  // on "taken"
  desk.items[3].dropped = 1, desk.items[3].dropX = 1500, desk.items[3].dropY = 590;
  ASSERT_EQ(4, placeIcons(desk.placement.get(), desk.store.get(), desk.items.data(), 4));
  expectAt(desk.items[1], {IconPlaceDropped, 0, 2, 4, 200, 400}, "under the point");
  // The free cell nearest to a cell centred on the point (210,300): (3,3), nearer than (2,2).
  expectAt(desk.items[2], {IconPlaceDropped, 0, 3, 3, 300, 300}, "nearest free");
  expectAt(desk.items[3], {IconPlaceDropped, 1, 4, 5, 1424, 500}, "on the second monitor");

  // One more after the start: a file that appears goes to the first free cell, one dropped to
  // its point.
  std::u16string later = u"later", droppedLater = u"dropped later";
  IconPlaceItem one = {};
  one.name = later.data();
  one.nameLength = static_cast<int>(later.size());
  ASSERT_TRUE(placeOneIcon(desk.placement.get(), desk.store.get(), &one));
  expectAt(one, {IconPlaceNew, 0, 0, 0, 0, 0}, "later");
  IconPlaceItem two = {};
  two.name = droppedLater.data();
  two.nameLength = static_cast<int>(droppedLater.size());
  two.dropped = 1, two.dropX = 999, two.dropY = 767;
  ASSERT_TRUE(placeOneIcon(desk.placement.get(), desk.store.get(), &two));
  expectAt(two, {IconPlaceDropped, 0, 9, 6, 900, 600}, "dropped later");
  // Both are kept for the next start.
  desk.begin({monitor(Primary), monitor(Right)});
  const IconPosition* kept = findIconPosition(desk.store.get(), 0, two.name, two.nameLength);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(9, kept->column);
}

TEST(MoveIcon, SnapsToTheNearestFreeCellOnTheMonitorUnderTheIcon) {
  Desk desk;
  desk.begin({monitor(Primary), monitor(Right)});
  desk.place({u"a", u"b", u"c"});  // (0,0), (0,1), (0,2)
  IconPlacement* p = desk.placement.get();
  IconLayoutStore* s = desk.store.get();
  const struct {
    int x, y;
    Where where;
  } moves[] = {
      {430, 120, {IconPlaceKept, 0, 4, 1, 400, 100}},     // nearest cell
      {451, 151, {IconPlaceKept, 0, 5, 2, 500, 200}},     // rounds to the next
      {-300, -300, {IconPlaceKept, 0, 0, 0, 0, 0}},       // off the screen: nearest monitor, clamped
      {5, 110, {IconPlaceKept, 0, 1, 1, 100, 100}},       // (0,1) is b's: the nearest free one
      {1400, 210, {IconPlaceKept, 1, 4, 2, 1424, 200}},   // onto the second monitor
      {1000, 300, {IconPlaceKept, 1, 0, 3, 1024, 300}},   // its centre is on the second monitor
  };
  for (const auto& m : moves) {
    ASSERT_TRUE(moveIcon(p, s, &desk.item(u"a"), m.x, m.y)) << m.x << "," << m.y;
    expectAt(desk.item(u"a"), m.where, (std::to_string(m.x) + "," + std::to_string(m.y)).c_str());
    const IconPosition* kept = findIconPosition(s, 0, u"a", 1);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(m.where.column, kept->column);
    EXPECT_EQ(m.where.monitor, kept->monitor);
  }
  // Its old cells were freed: b and c are where they were and (0,0) is free again.
  expectAt(desk.item(u"b"), {IconPlaceNew, 0, 0, 1, 0, 100}, "b");
  std::u16string d = u"d";
  IconPlaceItem one = {};
  one.name = d.data();
  one.nameLength = 1;
  ASSERT_TRUE(placeOneIcon(p, s, &one));
  expectAt(one, {IconPlaceNew, 0, 0, 0, 0, 0}, "d");
  // Gone: its cell is free for the next.
  releaseIcon(p, &one);
  IconPlaceItem e = one;
  ASSERT_TRUE(placeOneIcon(p, s, &e));
  EXPECT_EQ(0, e.position.row);
}

TEST(MoveIcon, KeepsTheIconWhereItWasWhenNoCellIsFree) {
  Desk desk;
  desk.begin({monitor({0, 0, 200, 100})});  // two cells
  desk.place({u"a", u"b"});
  ASSERT_EQ(IconPlaceNew, desk.item(u"b").how);
  // Onto a's cell: the only free one is b's own old cell.
  ASSERT_TRUE(moveIcon(desk.placement.get(), desk.store.get(), &desk.item(u"b"), 0, 0));
  expectAt(desk.item(u"b"), {IconPlaceKept, 0, 1, 0, 100, 0}, "back to its own");
  Desk full;
  full.begin({monitor({0, 0, 100, 100})});
  full.place({u"a", u"b"});
  ASSERT_EQ(IconPlaceNone, full.item(u"b").how);
  EXPECT_FALSE(moveIcon(full.placement.get(), full.store.get(), &full.item(u"b"), 0, 0));
  EXPECT_TRUE(isIconCellTaken(&full.placement->taken[0], 0, 0));
}

TEST(FreePlacement, KeepsPixelOffsetsWithinCellsAndInsideTheWorkArea) {
  Desk desk;
  desk.options.freePlacement = 1;
  desk.begin({monitor(Primary)});
  desk.keep(u"loose", {0, 3, 3, 17, -9});
  desk.place({u"loose", u"new"});
  expectAt(desk.item(u"loose"), {IconPlaceKept, 0, 3, 3, 317, 291}, "offset kept");
  expectAt(desk.item(u"new"), {IconPlaceNew, 0, 0, 0, 0, 0}, "new ones snap");
  ASSERT_TRUE(moveIcon(desk.placement.get(), desk.store.get(), &desk.item(u"new"), 533, 262));
  expectAt(desk.item(u"new"), {IconPlaceKept, 0, 5, 3, 533, 262}, "at the point");
  EXPECT_EQ(33, desk.item(u"new").position.dx);
  EXPECT_EQ(-38, desk.item(u"new").position.dy);
  ASSERT_TRUE(moveIcon(desk.placement.get(), desk.store.get(), &desk.item(u"new"), 2000, -50));
  expectAt(desk.item(u"new"), {IconPlaceKept, 0, 9, 0, 924, 0}, "kept inside");

  // Align to grid again: the same kept positions snap.
  Desk snapped;
  snapped.begin({monitor(Primary)});
  snapped.keep(u"loose", {0, 3, 3, 17, -9});
  snapped.place({u"loose"});
  expectAt(snapped.item(u"loose"), {IconPlaceKept, 0, 3, 3, 300, 300}, "snapped");
}

TEST(AutoArrange, SortsByNameInColumnsWhateverWasKept) {
  Desk desk;
  desk.options.autoArrange = 1;
  desk.begin({monitor({0, 0, 300, 200}), monitor(Right)});  // 3 x 2 cells on the primary
  desk.keep(u"b", {1, 5, 5, 0, 0});
  std::vector<std::u16string> list = {u"delta", u"b", u"Alpha", u"c", u"ECHO", u"f", u"g", u"a"};
  ASSERT_EQ(8, desk.place(list));
  const struct {
    const char16_t* name;
    int monitor, column, row;
  } want[] = {{u"a", 0, 0, 0},     {u"Alpha", 0, 0, 1}, {u"b", 0, 1, 0}, {u"c", 0, 1, 1},
              {u"delta", 0, 2, 0}, {u"ECHO", 0, 2, 1},  {u"f", 1, 0, 0}, {u"g", 1, 0, 1}};
  for (const auto& w : want) {
    const IconPlaceItem& it = desk.item(w.name);
    EXPECT_EQ(IconPlaceArranged, it.how);
    EXPECT_EQ(w.monitor, it.position.monitor);
    EXPECT_EQ(w.column, it.position.column);
    EXPECT_EQ(w.row, it.position.row);
  }
}

TEST(MapIconMonitor, FollowsAMonitorBySizeCornerOrNumber) {
  IconMonitorLayout two = {2, {Primary, Right}};
  const struct {
    IconMonitorLayout to;
    int monitor, expected;
  } cases[] = {
      {{2, {Primary, Right}}, 1, 1},
      {{2, {Right, Primary}}, 1, 0},                          // listed the other way round
      {{1, {Primary}}, 1, -1},                                // unplugged
      {{1, {Primary}}, 0, 0},
      {{2, {{0, 0, 800, 600}, {800, 0, 1600, 600}}}, 0, 0},   // resolution: same corner
      {{2, {{0, 0, 800, 600}, {800, 0, 1600, 600}}}, 1, 1},   // resolution: same number
      {{2, {Primary, {-800, 0, 0, 600}}}, 1, 1},              // moved to the other side
      {{2, {{1024, 0, 1824, 600}, {0, 0, 640, 480}}}, 1, 0},  // its rectangle, another number
      {{3, {Primary, Right, {0, 768, 1024, 1536}}}, 1, 1},
      {{3, {Primary, {0, 768, 1024, 1536}, {5000, 0, 6024, 768}}}, 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, mapIconMonitor(&two, c.monitor, &c.to)) << c.monitor << " " << c.to.count;
  }
  EXPECT_EQ(-1, mapIconMonitor(&two, 2, &two));
  EXPECT_EQ(-1, mapIconMonitor(&two, -1, &two));
}

}  // namespace

namespace {

// A small generator, so that every run meets the same cases.
unsigned nextRandom(unsigned* state) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 8) & 0xFFFFFF;
}

// The free cell nearest to (x, y) by looking at every cell, the first in column order among
// equally near ones: what the placement's ring search must find.
bool bruteNearest(const IconPlacement* p, int monitor, int x, int y, int* column, int* row) {
  const IconGrid& g = p->monitors[monitor].grid;
  long long best = -1;
  for (int c = 0; c < g.columns; ++c) {
    for (int r = 0; r < g.rows; ++r) {
      if (isIconCellTaken(&p->taken[monitor], c, r)) continue;
      long long dx = (long long)g.area.left + (long long)c * g.cellWidth - x;
      long long dy = (long long)g.area.top + (long long)r * g.cellHeight - y;
      long long d = dx * dx + dy * dy;
      if (best < 0 || d < best) {
        best = d;
        *column = c;
        *row = r;
      }
    }
  }
  return best >= 0;
}

TEST(PlaceIcons, RandomDesktopsKeepEveryCellToOneIconAndMovesFindTheNearestFreeCell) {
  unsigned state = 2026;
  for (int round = 0; round < 60; ++round) {
    Desk desk;
    desk.options.freePlacement = round % 3 == 0;
    int cell = 40 + (int)(nextRandom(&state) % 80);
    int width = 200 + (int)(nextRandom(&state) % 700), height = 150 + (int)(nextRandom(&state) % 500);
    WorkRect first = {0, 0, width, height};
    WorkRect second = {width, 0, width + 300 + (int)(nextRandom(&state) % 400), 400};
    std::vector<IconPlaceMonitor> monitors;
    for (WorkRect r : {first, second}) {
      IconPlaceMonitor m;
      m.rect = r;
      makeIconGrid(&r, cell, cell, &m.grid);
      monitors.push_back(m);
    }
    desk.begin(monitors);
    int cells = monitors[0].grid.columns * monitors[0].grid.rows +
                monitors[1].grid.columns * monitors[1].grid.rows;
    int count = 1 + (int)(nextRandom(&state) % (cells + 10));
    std::vector<std::u16string> names = numbered(count);
    for (int i = 0; i < count; ++i) {
      if (nextRandom(&state) % 2 == 0) {
        IconPosition kept = {(int)(nextRandom(&state) % 3), (int)(nextRandom(&state) % 20),
                             (int)(nextRandom(&state) % 12), 0, 0};
        desk.keep(names[i], kept);
      }
    }
    int placed = desk.place(names);
    ASSERT_EQ(count < cells ? count : cells, placed) << round;
    std::vector<std::vector<int>> owner(2);
    for (int m = 0; m < 2; ++m) owner[m].assign(IconGridMaxCells, -1);
    for (int i = 0; i < count; ++i) {
      const IconPlaceItem& it = desk.items[i];
      if (it.how == IconPlaceNone) continue;
      const IconGrid& g = monitors[it.position.monitor].grid;
      ASSERT_LT(it.position.column, g.columns) << round;
      ASSERT_LT(it.position.row, g.rows) << round;
      int index = it.position.column * g.rows + it.position.row;
      ASSERT_EQ(-1, owner[it.position.monitor][index]) << round << ": two icons on one cell";
      owner[it.position.monitor][index] = i;
      ASSERT_TRUE(isIconCellTaken(&desk.placement->taken[it.position.monitor], it.position.column,
                                  it.position.row));
    }
    // Moves to random points: where a free cell is left, to the one the full search finds.
    for (int move = 0; move < 20; ++move) {
      int i = (int)(nextRandom(&state) % count);
      IconPlaceItem& it = desk.items[i];
      if (it.how == IconPlaceNone) continue;
      // A point whose icon's centre lies on monitor m (its box may reach past its edges).
      int m = (int)(nextRandom(&state) % 2);
      const IconGrid& g = monitors[m].grid;
      int spanX = g.area.right - g.area.left - cell / 2, spanY = g.area.bottom - g.area.top - cell / 2;
      int x = g.area.left - cell / 2 + (int)(nextRandom(&state) % (spanX + cell / 2));
      int y = g.area.top - cell / 2 + (int)(nextRandom(&state) % (spanY + cell / 2));
      IconPlaceItem before = it;
      releaseIcon(desk.placement.get(), &it);
      int tx = x, ty = y;
      if (desk.options.freePlacement) {
        tx = std::min(std::max(x, (int)g.area.left), (int)g.area.right - g.cellWidth);
        ty = std::min(std::max(y, (int)g.area.top), (int)g.area.bottom - g.cellHeight);
      }
      int column, row;
      bool any = bruteNearest(desk.placement.get(), m, tx, ty, &column, &row);
      markIconCell(&desk.placement->taken[before.position.monitor], before.position.column,
                   before.position.row);
      ASSERT_EQ(any, moveIcon(desk.placement.get(), desk.store.get(), &it, x, y) != 0) << round;
      if (!any) continue;
      EXPECT_EQ(m, it.position.monitor) << round << " " << x << "," << y;
      EXPECT_EQ(column, it.position.column) << round << " " << x << "," << y;
      EXPECT_EQ(row, it.position.row) << round << " " << x << "," << y;
    }
  }
}

}  // namespace
