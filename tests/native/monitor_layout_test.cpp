// Several monitors: their numbering, each one's work area counted from its own edges, and the
// "@N" that names the monitor of a work-area bang.
#include "workarea/monitor_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workarea/monitor_target.h"

namespace {

MonitorFacts facts(int32_t left, int32_t top, int32_t right, int32_t bottom, int primary = 0) {
  MonitorFacts m = {{left, top, right, bottom}, {left, top, right, bottom}, primary};
  return m;
}

struct NumberingCase {
  const char* name;
  std::vector<MonitorFacts> monitors;
  std::vector<int> order;  // listing index of monitor 1, 2, ...
};

const NumberingCase NumberingCases[] = {
    {"one", {facts(0, 0, 1024, 768, 1)}, {0}},
    {"primary listed second", {facts(1024, 0, 1824, 600), facts(0, 0, 1024, 768, 1)}, {1, 0}},
    {"left edge first, negative too",
     {facts(0, 0, 1024, 768, 1), facts(1024, 0, 1824, 600), facts(-800, 0, 0, 600)},
     {0, 2, 1}},
    // Same left edge: the top edge decides, above first.
    {"top edge when the left edges are equal",
     {facts(0, 0, 1024, 768, 1), facts(1024, 600, 1824, 1200), facts(1024, -600, 1824, 0)},
     {0, 2, 1}},
    // Equal edges keep the listing order.
    {"equal rectangles", {facts(0, 0, 10, 10, 1), facts(5, 5, 9, 9), facts(5, 5, 9, 9)}, {0, 1, 2}},
    // No monitor flagged: the first listed serves as the primary.
    {"none flagged", {facts(100, 0, 200, 100), facts(0, 0, 100, 100)}, {0, 1}},
    // Two flagged: the first.
    {"two flagged", {facts(100, 0, 200, 100, 1), facts(0, 0, 100, 100, 1)}, {0, 1}},
};

TEST(MonitorNumbering, PrimaryFirstThenLeftEdgeThenTopEdge) {
  for (const NumberingCase& c : NumberingCases) {
    SCOPED_TRACE(c.name);
    int order[MaxNumberedMonitors] = {0};
    int numbered = numberMonitors(c.monitors.data(), (int)c.monitors.size(), order);
    ASSERT_EQ((int)c.order.size(), numbered);
    EXPECT_EQ(c.order, std::vector<int>(order, order + numbered));
  }
}

// Twelve monitors in a row, listed right to left: nine get numbers, in left-to-right order;
// more than MaxListedMonitors are not read at all.
TEST(MonitorNumbering, NineNumbersAtMostAndABoundOnTheList) {
  std::vector<MonitorFacts> row;
  for (int i = 11; i >= 0; --i) row.push_back(facts(i * 100, 0, i * 100 + 100, 100, i == 5));
  int order[MaxNumberedMonitors];
  ASSERT_EQ(9, numberMonitors(row.data(), (int)row.size(), order));
  EXPECT_EQ(6, order[0]);  // x = 500, listed seventh
  for (int n = 1; n < 9; ++n) {
    int expectedLeft = (n <= 5 ? n - 1 : n) * 100;
    EXPECT_EQ(expectedLeft, row[order[n]].rect.left) << "monitor " << n + 1;
  }
  EXPECT_EQ(0, numberMonitors(row.data(), 0, order));
  std::vector<MonitorFacts> many(MaxListedMonitors + 5, facts(0, 0, 1, 1));
  many.back().primary = 1;  // beyond the bound: not seen
  ASSERT_EQ(9, numberMonitors(many.data(), (int)many.size(), order));
  EXPECT_EQ(0, order[0]);
}

struct PlaceCase {
  const char* name;
  WorkRect monitor;
  WorkRect relative;  // before normalisation
  int custom;         // the flag on entry
  WorkRect target;
  int customAfter;
  WorkRect relativeAfter;
};

const PlaceCase PlaceCases[] = {
    // 40 off the bottom of a monitor right of the primary.
    {"right of the primary", {1024, 0, 1824, 600}, {0, 0, 0, -40}, 1, {1024, 0, 1824, 560}, 1,
     {0, 0, 800, 560}},
    // Left of the primary: negative coordinates, and a negative left counts from its right edge.
    {"left of the primary", {-800, 0, 0, 600}, {-300, 0, 0, 0}, 1, {-300, 0, 0, 600}, 1,
     {500, 0, 800, 600}},
    {"above the primary", {0, -600, 800, 0}, {0, 0, 0, -40}, 1, {0, -600, 800, -40}, 1,
     {0, 0, 800, 560}},
    // The 200-pixel rules against the monitor's own size: 600 is 800 - 200, so left falls to 0.
    {"thresholds of the monitor's width", {1024, 0, 1824, 600}, {600, 0, 0, 0}, 1,
     {1024, 0, 1824, 600}, 0, {0, 0, 800, 600}},
    {"one inside the threshold", {1024, 0, 1824, 600}, {599, 0, 0, 0}, 1, {1623, 0, 1824, 600}, 1,
     {599, 0, 800, 600}},
    // The flag off: the whole monitor, the sides untouched.
    {"flag off", {-800, 0, 0, 600}, {10, 10, -10, -10}, 0, {-800, 0, 0, 600}, 0,
     {10, 10, -10, -10}},
    // Sides beyond the monitor are cut to its edges; the stored sides stay as they are.
    {"beyond the right edge", {1024, 0, 1824, 600}, {0, 0, 5000, 0}, 1, {1024, 0, 1824, 600}, 1,
     {0, 0, 5000, 600}},
    {"beyond the left edge", {-800, 0, 0, 600}, {-5000, 0, 400, -40}, 1, {-800, 0, -400, 560}, 1,
     {-4200, 0, 400, 560}},
    // Nothing of the area on the monitor: the whole monitor, though the flag stays on.
    {"wholly off the monitor", {-800, 0, 0, 600}, {-5000, 0, -4500, 0}, 1, {-800, 0, 0, 600}, 1,
     {-4200, 0, -3700, 600}},
    // Coming out as the whole monitor (below the primary) turns the flag off.
    {"the whole monitor", {0, 768, 1024, 1536}, {0, 0, 0, 0}, 1, {0, 768, 1024, 1536}, 0,
     {0, 0, 1024, 768}},
};

bool same(const WorkRect& a, const WorkRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const WorkRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

TEST(MonitorWorkArea, NormalisedAgainstTheMonitorAndPlacedOnIt) {
  for (const PlaceCase& c : PlaceCases) {
    SCOPED_TRACE(c.name);
    WorkRect relative = c.relative;
    WorkRect target = {-1, -1, -1, -1};
    EXPECT_EQ(c.customAfter, placeMonitorWorkArea(&relative, c.custom, &c.monitor, &target));
    EXPECT_TRUE(same(c.target, target)) << text(target);
    EXPECT_TRUE(same(c.relativeAfter, relative)) << text(relative);
  }
}

TEST(MonitorWorkArea, RelativeToTheMonitorsEdges) {
  const WorkRect monitor = {-800, -20, 0, 580};
  const WorkRect work = {-780, 10, -5, 580};
  EXPECT_EQ("(20,30,795,600)", text(relativeToMonitor(&work, &monitor)));
}

struct TargetCase {
  const char* text;
  int target;
  const char* rest;  // null: the text itself
};

const TargetCase TargetCases[] = {
    {"10 0 0 0", MonitorTargetPrimaryAsBefore, 0},
    {"", MonitorTargetPrimaryAsBefore, 0},
    {".none @2", MonitorTargetPrimaryAsBefore, 0},  // only the first value can name a monitor
    {"@2 10 0 0 0", 2, " 10 0 0 0"},
    {"  '@9',1", 9, "',1"},
    {"@1 0 0 0 -30", 1, " 0 0 0 -30"},
    {"@3", 3, ""},
    {"@2,5", 2, ",5"},
    {"@0 1", MonitorTargetNone, 0},
    {"@10 1", MonitorTargetNone, 0},
    {"@x", MonitorTargetNone, 0},
    {"@", MonitorTargetNone, 0},
    {"@ 2", MonitorTargetNone, 0},
    {"@-2", MonitorTargetNone, 0},
};

TEST(MonitorTarget, FirstValueNamesTheMonitor) {
  for (const TargetCase& c : TargetCases) {
    SCOPED_TRACE(c.text);
    const char* rest = "unset";
    EXPECT_EQ(c.target, readMonitorTarget(c.text, &rest));
    if (c.target >= 1) {
      EXPECT_STREQ(c.rest, rest);
    } else {
      EXPECT_EQ(c.text, rest);
    }
  }
  const char* rest = "unset";
  EXPECT_EQ(MonitorTargetPrimaryAsBefore, readMonitorTarget(nullptr, &rest));
  EXPECT_EQ(nullptr, rest);
}

}  // namespace
