// Several monitors on the shipped DLL, with monitor layouts given through the hooked
// GetSystemMetrics, EnumDisplayMonitors and GetMonitorInfoA: the window over the virtual screen
// with kValeAllMonitors, each monitor's work area from kValeWorkArea2..9 with its own
// SystemParametersInfoA call, the bangs with "@N", display changes that move, remove and bring
// back monitors, and the stop's clearing. Without the new keys nothing of this is asked: the
// start and stop traces of test_start_stop.cpp hold that.
#include <windows.h>

#include <ctype.h>

#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/window_facts.h"

namespace {

using hooks::FakeMonitor;

const RECT Primary = {0, 0, 1024, 768};

FakeMonitor monitor(const RECT& r, bool primary = false) { return FakeMonitor{r, r, primary}; }
FakeMonitor monitor(const RECT& r, const RECT& work) { return FakeMonitor{r, work, false}; }

std::string setLine(int uiParam, const std::string& rect) {
  return "SystemParametersInfoA(0x2f, " + std::to_string(uiParam) + ", " + rect + ", 2) = <*>";
}
std::string setLine(int uiParam, const RECT& r) { return setLine(uiParam, rectText(r)); }

trace::View workAreaSets() {
  return trace::read().topLevel().matching("SystemParametersInfoA(0x2f, <*>");
}

class MonitorTest : public ModuleTest {
 protected:
  void TearDown() override {
    ModuleTest::TearDown();  // stops the module while the layout is still given
    hooks::fakeMonitors({});
  }

  void displayChange(const std::vector<FakeMonitor>& layout, const RECT& primary) {
    hooks::fakeMonitors(layout);
    trace::clear();
    SendMessageA(desktop(), WM_DISPLAYCHANGE, 32,
                 MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top));
  }
};

// Monitor 2 takes the work area "0 0 0 -40" (40 pixels off its bottom), monitor 3 "50 -50 .none
// .none" (50 off each side, top and bottom as its work area at start).
const char LayoutConfig[] =
    "kValeAllMonitors on\n"
    "kValeWorkArea2 0 0 0 -40\n"
    "kValeWorkArea3 50 -50 .none .none\n"
    "kValeClearWorkAreaOnExit on\n";

struct LayoutCase {
  const char* name;
  std::vector<FakeMonitor> monitors;  // as the system lists them
  RECT virtualScreen;
  std::vector<std::string> startAreas;  // monitor 2, then 3 when there is one
  std::string afterBang;                // "!KVALESETWORKAREA @2 .none .none 100"
  std::vector<std::string> cleared;     // the stop's rectangles before the primary's
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

const LayoutCase LayoutCases[] = {
    {"side by side",
     {monitor(Primary, true), monitor({1024, 0, 1824, 600})},
     {0, 0, 1824, 768},
     {"{1024, 0, 1824, 560}"},
     "{1024, 100, 1824, 560}",
     {"{1024, 0, 1824, 600}"}},
    {"one left of the primary",
     {monitor(Primary, true), monitor({-800, 0, 0, 600})},
     {-800, 0, 1024, 768},
     {"{-800, 0, 0, 560}"},
     "{-800, 100, 0, 560}",
     {"{-800, 0, 0, 600}"}},
    {"one above the primary",
     {monitor({0, -600, 800, 0}), monitor(Primary, true)},
     {0, -600, 1024, 768},
     {"{0, -600, 800, -40}"},
     "{0, -500, 800, -40}",
     {"{0, -600, 800, 0}"}},
    // Listed right, left, primary: 2 is the left one, 3 the right one, whose work area at start
    // leaves a 20-pixel bar at its top.
    {"three monitors, the primary listed last",
     {monitor({1024, 0, 1824, 600}, {1024, 20, 1824, 600}), monitor({-1280, 0, 0, 1024}),
      monitor(Primary, true)},
     {-1280, 0, 1824, 1024},
     {"{-1280, 0, 0, 984}", "{1074, 20, 1774, 600}"},
     "{-1280, 100, 0, 984}",
     {"{-1280, 0, 0, 1024}", "{1024, 0, 1824, 600}"}},
};

class LayoutTest : public MonitorTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, WindowWorkAreasBangsAndStop) {
  const LayoutCase& c = GetParam();
  hooks::fakeMonitors(c.monitors);
  configure(LayoutConfig);
  ASSERT_EQ(0, start());
  EXPECT_EQ(rectText(c.virtualScreen), rectText(windowRect(desktop())));
  // The primary's start as without the keys, then each monitor's, all with uiParam 0.
  std::vector<std::string> expected = {setLine(0, Primary)};
  for (const std::string& area : c.startAreas) expected.push_back(setLine(0, area));
  EXPECT_TRACE(workAreaSets(), expected);

  // Monitor 2's sides, then back to its start; "@1" is the primary; an "@" naming no monitor
  // changes nothing.
  trace::clear();
  execute("!KVALESETWORKAREA @2 .none .none 100");
  execute("!KVALERESETWORKAREA @2");
  execute("!KVALESETWORKAREA @1 0 0 0 -30");
  execute("!KVALESETWORKAREA @0 10 10 10 10");
  execute("!KVALESETWORKAREA @10 10");
  execute("!KVALESETWORKAREA @x");
  execute("!KVALERESETWORKAREA @");
  EXPECT_TRACE(workAreaSets(), {setLine(1, c.afterBang), setLine(1, c.startAreas[0]),
                                setLine(1, "{0, 0, 1024, 738}")});

  // A display change that keeps the layout applies every area again, the primary's first.
  displayChange(c.monitors, Primary);
  expected = {setLine(1, "{0, 0, 1024, 738}")};
  for (const std::string& area : c.startAreas) expected.push_back(setLine(1, area));
  EXPECT_TRACE(workAreaSets(), expected);
  EXPECT_EQ(rectText(c.virtualScreen), rectText(windowRect(desktop())));

  trace::clear();
  stop();
  std::vector<std::string> cleared = trace::read().topLevel()
                                         .matching("SystemParametersInfoA(0x2f, <*>")
                                         .texts();
  // Each monitor first, then the primary's, last: the null rectangle and, where the system
  // refuses it (Wine does), the primary's whole rectangle.
  ASSERT_GE(cleared.size(), 1u + c.cleared.size());
  for (size_t i = 0; i < c.cleared.size(); ++i) {
    EXPECT_TRUE(trace::lineMatches(setLine(0, c.cleared[i]), cleared[i])) << cleared[i];
  }
  EXPECT_TRUE(trace::lineMatches(setLine(0, "NULL"), cleared[c.cleared.size()]));
  if (cleared.size() > c.cleared.size() + 1) {
    EXPECT_EQ(c.cleared.size() + 2, cleared.size());
    EXPECT_TRUE(trace::lineMatches(setLine(0, Primary), cleared.back())) << cleared.back();
  }
  // Wine keeps one work area per process: what it is left with is the primary's.
  EXPECT_EQ(rectText(Primary), rectText(systemWorkArea()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(LayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (isalnum((unsigned char)*p)) name += *p;
                           }
                           return name;
                         });

// Without kValeAllMonitors the window is the primary's and no virtual-screen metric is read; a
// monitor's work area works all the same.
TEST_F(MonitorTest, WorkAreaOfAMonitorWithoutTheWindowOverAll) {
  hooks::fakeMonitors({monitor(Primary, true), monitor({-800, 0, 0, 600})});
  configure("kValeWorkArea2 0 0 30 0\n");
  ASSERT_EQ(0, start());
  EXPECT_EQ(rectText(Primary), rectText(windowRect(desktop())));
  EXPECT_EQ(0u, trace::read().matching("GetSystemMetrics(7<*>").size());
  EXPECT_EQ(0u, trace::read().matching("GetSystemMetrics(8<*>").size());
  EXPECT_TRACE(workAreaSets(), {setLine(0, Primary), setLine(0, "{-800, 30, 0, 600}")});
}

// With no new key the monitors are not looked at until a bang names one; then it acts on it.
TEST_F(MonitorTest, BangForAMonitorWithoutItsKey) {
  hooks::fakeMonitors({monitor(Primary, true), monitor({1024, 0, 1824, 600}, {1024, 0, 1824, 570})});
  configure("");
  ASSERT_EQ(0, start());
  EXPECT_EQ(0u, trace::read().matching("EnumDisplayMonitors<*>").size());
  trace::clear();
  execute("!KVALESETWORKAREA @2 100");
  execute("!KVALESETWORKAREA @3 100");  // no monitor 3: nothing
  EXPECT_EQ(2u, trace::read().topLevel().matching("EnumDisplayMonitors<*>").size());
  // The sides not given keep the monitor's work area when first looked at.
  EXPECT_TRACE(workAreaSets(), {setLine(1, "{1124, 0, 1824, 570}")});
  // A right side beyond the monitor is cut to its edge: the rectangle stays on monitor 2.
  trace::clear();
  execute("!KVALESETWORKAREA @2 .none 5000");
  EXPECT_TRACE(workAreaSets(), {setLine(1, "{1124, 0, 1824, 570}")});
  trace::clear();
  execute("!KVALERESETWORKAREA @2");
  EXPECT_TRACE(workAreaSets(), {setLine(1, "{1024, 0, 1824, 570}")});
}

// Display changes: a monitor removed keeps its stored area and gets it again when it comes back;
// when the primary changes, the monitors are numbered anew and the window follows.
TEST_F(MonitorTest, DisplayChangesRemoveBringBackAndRenumber) {
  const RECT Right = {1024, 0, 1824, 600};
  hooks::fakeMonitors({monitor(Primary, true), monitor(Right)});
  configure("kValeAllMonitors on\nkValeWorkArea2 0 0 0 -40\n");
  ASSERT_EQ(0, start());
  execute("!KVALESETWORKAREA @2 100");

  displayChange({monitor(Primary, true)}, Primary);
  EXPECT_TRACE(workAreaSets(), {setLine(1, Primary)});
  EXPECT_EQ(rectText(Primary), rectText(windowRect(desktop())));

  displayChange({monitor(Primary, true), monitor(Right)}, Primary);
  EXPECT_TRACE(workAreaSets(), {setLine(1, Primary), setLine(1, "{1124, 0, 1824, 560}")});
  EXPECT_EQ("{0, 0, 1824, 768}", rectText(windowRect(desktop())));

  // The right one becomes the primary at the origin; the old primary, now left of it, is 2 and
  // takes monitor 2's stored sides, pixel positions from its left and top edge by now.
  const RECT NewPrimary = {0, 0, 800, 600};
  displayChange({monitor({-1024, 0, 0, 768}), monitor(NewPrimary, true)}, NewPrimary);
  EXPECT_TRACE(workAreaSets(), {setLine(1, NewPrimary), setLine(1, "{-924, 0, -224, 560}")});
  EXPECT_EQ("{-1024, 0, 800, 768}", rectText(windowRect(desktop())));
}

// A configured monitor that is not there at the start gets its start-up when it comes.
TEST_F(MonitorTest, MonitorConfiguredButAbsentAtStart) {
  hooks::fakeMonitors({monitor(Primary, true)});
  configure("kValeWorkArea2 0 0 0 -40\n");
  ASSERT_EQ(0, start());
  EXPECT_TRACE(workAreaSets(), {setLine(0, Primary)});
  displayChange({monitor(Primary, true), monitor({0, 768, 1024, 1536})}, Primary);
  EXPECT_TRACE(workAreaSets(), {setLine(1, Primary), setLine(1, "{0, 768, 1024, 1496}")});
}

// A start without the keys after one with them is the start of one screen again: no monitor
// looked at, no virtual-screen metric read, the window the primary's from its creation on.
TEST_F(MonitorTest, AStartWithoutTheKeysAfterOneWithThem) {
  hooks::fakeMonitors({monitor(Primary, true), monitor({-800, 0, 0, 600})});
  configure(LayoutConfig);
  ASSERT_EQ(0, start());
  execute("!KVALESETWORKAREA @2 100");
  stop();
  configure("kValeWorkArea 0 0 0 -30\n");
  hooks::recordWindowProc(true);
  ASSERT_EQ(0, start());
  hooks::recordWindowProc(false);
  EXPECT_EQ(rectText(Primary), rectText(windowRect(desktop())));
  trace::View all = trace::read();
  EXPECT_EQ(0u, all.matching("EnumDisplayMonitors<*>").size());
  EXPECT_EQ(0u, all.matching("GetMonitorInfoA<*>").size());
  for (const char* metric : {"76", "77", "78", "79"}) {
    EXPECT_EQ(0u, all.matching(("GetSystemMetrics(" + std::string(metric) + ")<*>").c_str()).size());
  }
  // No position or rectangle of the start names the monitor left of the primary. (Wine keeps one
  // work area per process, so the area read at start is the last one the stop before set.)
  trace::View own = all.without({"SystemParametersInfoA(0x30"});
  EXPECT_EQ(0u, own.matching("<*>-800<*>").size()) << own.matching("<*>-800<*>").dump();
  EXPECT_TRACE(workAreaSets(), {setLine(0, "{0, 0, 1024, 738}")});
  execute("!KVALERESETWORKAREA @3");  // no monitor 3 in the layout: nothing
  trace::clear();
  stop();
  // Monitor 2's area was set in the previous run only: this stop gives back the primary's alone.
  EXPECT_EQ(0u, trace::read().matching("EnumDisplayMonitors<*>").size());
}

// Start/stop cycles and recycles on two monitors, as the soak runs them on one: each round
// applies and clears monitor 2's area, and nothing grows from round to round.
TEST_F(MonitorTest, StartStopAndRecycleRoundsWithTwoMonitorsLeaveNothingBehind) {
  const RECT Left = {-800, 0, 0, 600};
  hooks::fakeMonitors({monitor(Primary, true), monitor(Left)});
  const std::string config =
      "kValeAllMonitors on\nkValeWorkArea2 0 0 0 -40\nkValeClearWorkAreaOnExit on\n"
      "kValeRecycleOnRezChange on\n*kValeMButton1 [.none; a; b; c]\n";
  DWORD handles = 0, userObjects = 0;
  int blocks = 0;
  for (int round = 1; round <= 60 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    configure(config);
    ASSERT_EQ(0, start());
    EXPECT_EQ("{-800, 0, 1024, 768}", rectText(windowRect(desktop())));
    if (round % 2 == 0) {
      // The recycle path: the display change only asks the host.
      const size_t asked = shellRequests().size();
      SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
      ASSERT_TRUE(waitFor("a recycle request after the display change",
                         [&] { return shellRequests().size() > asked; }, 10000));
    }
    trace::clear();
    stop();
    std::vector<std::string> sets = workAreaSets().texts();
    ASSERT_FALSE(sets.empty());
    EXPECT_TRUE(trace::lineMatches(setLine(0, Left), sets.front())) << sets.front();
    EXPECT_EQ(rectText(Primary), rectText(systemWorkArea()));
    pumpFor(0);
    EXPECT_EQ(nullptr, desktop());
    DWORD handlesNow = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesNow);
    DWORD userNow = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (round == 2) {
      handles = handlesNow;
      userObjects = userNow;
      blocks = hooks::liveBlocks();
    } else if (round > 2) {
      EXPECT_LE(handlesNow, handles);
      EXPECT_LE(userNow, userObjects);
      EXPECT_EQ(blocks, hooks::liveBlocks());
    }
  }
}

}  // namespace
