// kValeDpiAware on the shipped DLL, with screen scaling given through the hooks (hooks.h,
// fakeScaling): the module finds SetThreadDpiAwarenessContext at run time, replaces its hidden
// window by one created per-monitor aware, covers the screen in real pixels, and measures and
// sets every work area in the host thread's own context, also from inside its window procedure
// (after a display change), and gives the thread its context back after each switch. With the
// key off the same scaling gets no DPI call at all and the very same work areas.
#include <windows.h>

#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/window_facts.h"

namespace {

using hooks::Awareness;
using hooks::FakeMonitor;
using hooks::FakeScaling;

FakeMonitor screen(const RECT& r, int dpi, bool primary = false) {
  FakeMonitor m{r, r, primary};
  m.dpi = dpi;
  return m;
}

const char* contextName(Awareness a) {
  switch (a) {
    case Awareness::Unaware: return "UNAWARE";
    case Awareness::System: return "SYSTEM_AWARE";
    case Awareness::PerMonitor: return "PER_MONITOR_AWARE";
    default: return "PER_MONITOR_AWARE_V2";
  }
}

struct DpiCase {
  const char* name;
  FakeScaling scaling;
  std::vector<FakeMonitor> before;  // at the start
  std::vector<FakeMonitor> after;   // after the display change
  POINT changeSize;                 // WM_DISPLAYCHANGE's size, in the window's units
  bool allMonitors;                 // kValeAllMonitors and kValeWorkArea2 0 0 0 -40
  const char* windowContext;        // the desktop window's at its creation
  RECT window;                      // its rectangle at the start, as created
  std::vector<std::string> startAreas;  // SPI_SETWORKAREA at the start, host units
  RECT windowAfter;
  std::vector<std::string> changeAreas;  // applied again after the display change
  std::string bangArea;                  // "!KVALESETWORKAREA 0 -100 0 -30" after it
  std::vector<std::string> stopAreas;    // monitors first, the primary's last
};

void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.name; }

const RECT Big = {0, 0, 1920, 1080};
const RECT Smaller = {0, 0, 1600, 900};

FakeScaling scaling(Awareness host, bool functions = true, bool v2 = true) {
  FakeScaling s;
  s.host = host;
  s.functions = functions;
  s.v2 = v2;
  return s;
}

std::string in(const char* rect, const char* context) {
  return std::string(rect) + " in " + context;
}

const DpiCase DpiCases[] = {
    {"unaware host at 100 %", scaling(Awareness::Unaware), {screen(Big, 96, true)},
     {screen(Smaller, 96, true)}, {1600, 900}, false, "PER_MONITOR_AWARE_V2", Big,
     {in("{0, 0, 1920, 1050}", "UNAWARE")}, Smaller, {in("{0, 0, 1920, 1050}", "UNAWARE")},
     in("{0, 0, 1500, 870}", "UNAWARE"), {in("{0, 0, 1600, 900}", "UNAWARE")}},
    {"unaware host at 150 %", scaling(Awareness::Unaware), {screen(Big, 144, true)},
     {screen(Smaller, 144, true)}, {1600, 900}, false, "PER_MONITOR_AWARE_V2", Big,
     {in("{0, 0, 1280, 690}", "UNAWARE")}, Smaller, {in("{0, 0, 1280, 690}", "UNAWARE")},
     in("{0, 0, 967, 570}", "UNAWARE"), {in("{0, 0, 1067, 600}", "UNAWARE")}},
    {"unaware host at 200 %", scaling(Awareness::Unaware), {screen(Big, 192, true)},
     {screen(Smaller, 192, true)}, {1600, 900}, false, "PER_MONITOR_AWARE_V2", Big,
     {in("{0, 0, 960, 510}", "UNAWARE")}, Smaller, {in("{0, 0, 960, 510}", "UNAWARE")},
     in("{0, 0, 700, 420}", "UNAWARE"), {in("{0, 0, 800, 450}", "UNAWARE")}},
    // The system's scale is the primary's: a system-aware host counts in pixels there.
    {"system-aware host at 150 %", scaling(Awareness::System), {screen(Big, 144, true)},
     {screen(Smaller, 144, true)}, {1600, 900}, false, "PER_MONITOR_AWARE_V2", Big,
     {in("{0, 0, 1920, 1050}", "SYSTEM_AWARE")}, Smaller,
     {in("{0, 0, 1920, 1050}", "SYSTEM_AWARE")}, in("{0, 0, 1500, 870}", "SYSTEM_AWARE"),
     {in("{0, 0, 1600, 900}", "SYSTEM_AWARE")}},
    {"per-monitor aware host at 200 %", scaling(Awareness::PerMonitorV2),
     {screen(Big, 192, true)}, {screen(Smaller, 192, true)}, {1600, 900}, false,
     "PER_MONITOR_AWARE_V2", Big, {in("{0, 0, 1920, 1050}", "PER_MONITOR_AWARE_V2")}, Smaller,
     {in("{0, 0, 1920, 1050}", "PER_MONITOR_AWARE_V2")},
     in("{0, 0, 1500, 870}", "PER_MONITOR_AWARE_V2"),
     {in("{0, 0, 1600, 900}", "PER_MONITOR_AWARE_V2")}},
    // Windows 10 1607 had per-monitor awareness before its v2.
    {"unaware host at 150 %, no v2 context", scaling(Awareness::Unaware, true, false),
     {screen(Big, 144, true)}, {screen(Smaller, 144, true)}, {1600, 900}, false,
     "PER_MONITOR_AWARE", Big, {in("{0, 0, 1280, 690}", "UNAWARE")}, Smaller,
     {in("{0, 0, 1280, 690}", "UNAWARE")}, in("{0, 0, 967, 570}", "UNAWARE"),
     {in("{0, 0, 1067, 600}", "UNAWARE")}},
    // Without the function the window stays the host's, as without the key.
    {"unaware host at 150 %, a platform without the functions",
     scaling(Awareness::Unaware, false), {screen(Big, 144, true)}, {screen(Smaller, 144, true)},
     {1067, 600}, false, "UNAWARE", {0, 0, 1280, 720}, {in("{0, 0, 1280, 690}", "UNAWARE")},
     {0, 0, 1067, 600}, {in("{0, 0, 1280, 690}", "UNAWARE")}, in("{0, 0, 967, 570}", "UNAWARE"),
     {in("{0, 0, 1067, 600}", "UNAWARE")}},
    // Two monitors at different scales: the window spans both in pixels, each work area is
    // counted in what the unaware host sees of its monitor.
    {"two monitors, unaware host, 150 % and 100 % right of it", scaling(Awareness::Unaware),
     {screen(Big, 144, true), screen({1920, 0, 3200, 1024}, 96)},
     {screen(Smaller, 144, true), screen({1600, 0, 2880, 1024}, 96)}, {1600, 900}, true,
     "PER_MONITOR_AWARE_V2", {0, 0, 3200, 1080},
     {in("{0, 0, 1280, 690}", "UNAWARE"), in("{1920, 0, 3200, 984}", "UNAWARE")},
     {0, 0, 2880, 1024},
     {in("{0, 0, 1280, 690}", "UNAWARE"), in("{1600, 0, 2880, 984}", "UNAWARE")},
     in("{0, 0, 967, 570}", "UNAWARE"),
     {in("{1600, 0, 2880, 1024}", "UNAWARE"), in("{0, 0, 1067, 600}", "UNAWARE")}},
    {"two monitors, unaware host, 100 % and 200 % left of it", scaling(Awareness::Unaware),
     {screen(Big, 96, true), screen({-2560, 0, 0, 1440}, 192)},
     {screen(Smaller, 96, true), screen({-2560, 0, 0, 1440}, 192)}, {1600, 900}, true,
     "PER_MONITOR_AWARE_V2", {-2560, 0, 1920, 1440},
     {in("{0, 0, 1920, 1050}", "UNAWARE"), in("{-1280, 0, 0, 680}", "UNAWARE")},
     {-2560, 0, 1600, 1440},
     {in("{0, 0, 1920, 1050}", "UNAWARE"), in("{-1280, 0, 0, 680}", "UNAWARE")},
     in("{0, 0, 1500, 870}", "UNAWARE"),
     {in("{-1280, 0, 0, 720}", "UNAWARE"), in("{0, 0, 1600, 900}", "UNAWARE")}},
};

std::string config(const DpiCase& c, bool keyOn) {
  std::string text = "kValeWorkArea 0,0,0,-30\nkValeClearWorkAreaOnExit on\n";
  if (c.allMonitors) text += "kValeAllMonitors on\nkValeWorkArea2 0 0 0 -40\n";
  if (keyOn) text += "kValeDpiAware on\n";
  return text;
}

std::vector<std::string> workAreaSets() {
  std::vector<std::string> texts =
      trace::read().topLevel().matching("SystemParametersInfoA(0x2f, <*>").texts();
  // "SystemParametersInfoA(0x2f, 0, {..}, 2) = 1 in CONTEXT": the rectangle and the context.
  std::vector<std::string> areas;
  for (const std::string& t : texts) {
    size_t open = t.find('{');
    size_t close = t.find('}');
    size_t context = t.rfind(" in ");
    if (t.find(", NULL, ") != std::string::npos && context != std::string::npos) {
      areas.push_back("NULL" + t.substr(context));
      continue;
    }
    if (open == std::string::npos || close == std::string::npos || context == std::string::npos) {
      areas.push_back(t);
      continue;
    }
    areas.push_back(t.substr(open, close - open + 1) + t.substr(context));
  }
  return areas;
}

// The lookup and the switches around the aware window's creation.
std::vector<std::string> replacementLines(const DpiCase& c) {
  const char* host = contextName(c.scaling.host);
  std::string hidden = "CreateWindowExA(<*>) = DESK in " + std::string(host);
  if (!c.scaling.functions) {
    return {hidden, "GetProcAddress(USER32, \"SetThreadDpiAwarenessContext\") = NULL"};
  }
  std::vector<std::string> lines = {
      hidden, "GetProcAddress(USER32, \"SetThreadDpiAwarenessContext\") = HOOK"};
  if (!c.scaling.v2) {
    lines.push_back("SetThreadDpiAwarenessContext(PER_MONITOR_AWARE_V2) = NULL");
  }
  std::string aware = c.windowContext;
  lines.push_back("SetThreadDpiAwarenessContext(" + aware + ") = " + host);
  lines.push_back("CreateWindowExA(<*>) = DESK in " + aware);
  lines.push_back("SetThreadDpiAwarenessContext(" + std::string(host) + ") = " + aware);
  lines.push_back("DestroyWindow(DESK) = 1");
  return lines;
}

class DpiAwareTest : public ModuleTest, public ::testing::WithParamInterface<DpiCase> {
 protected:
  void TearDown() override {
    ModuleTest::TearDown();  // stops the module while the scaling is still given
    hooks::clearScaling();
    hooks::fakeMonitors({});
  }

  void startWith(const DpiCase& c, bool keyOn) {
    hooks::fakeMonitors(c.before);
    hooks::fakeScaling(c.scaling);
    configure(config(c, keyOn));
    ASSERT_EQ(0, start());
  }
};

TEST_P(DpiAwareTest, WindowInPixelsWorkAreasInHostUnits) {
  const DpiCase& c = GetParam();
  const char* host = contextName(c.scaling.host);
  startWith(c, true);
  EXPECT_EQ(c.windowContext, hooks::windowContext(desktop()));
  EXPECT_EQ(rectText(c.window), rectText(windowRect(desktop())));
  EXPECT_TRACE(trace::read().topLevel().only({"GetProcAddress", "SetThreadDpiAwarenessContext",
                                               "CreateWindowExA", "DestroyWindow"}),
               replacementLines(c));
  EXPECT_EQ(c.startAreas, workAreaSets());
  EXPECT_EQ(host, hooks::threadContext());

  // A new scale for the window's monitor: it keeps covering the screen, whatever the message
  // suggests, and the message is answered.
  trace::clear();
  RECT suggested = {10, 10, 200, 100};
  LRESULT answer = SendMessageA(desktop(), WM_DPICHANGED, MAKEWPARAM(192, 192), (LPARAM)&suggested);
  EXPECT_EQ(rectText(c.window), rectText(windowRect(desktop())));
  if (c.scaling.functions) {
    EXPECT_EQ(0, answer);
  }
  EXPECT_EQ(0u, trace::read().matching("SetWindowPos(DESK, <*>, 10, 10, <*>").size());
  EXPECT_EQ(host, hooks::threadContext());

  // A display change: the work areas are applied again from inside the window procedure, in
  // the host's context; the window follows in pixels.
  hooks::fakeMonitors(c.after);
  trace::clear();
  SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(c.changeSize.x, c.changeSize.y));
  EXPECT_EQ(c.changeAreas, workAreaSets());
  EXPECT_EQ(rectText(c.windowAfter), rectText(windowRect(desktop())));
  EXPECT_EQ(host, hooks::threadContext());
  // The screen size the values count from is the host's of now.
  trace::clear();
  execute("!KVALESETWORKAREA 0 -100 0 -30");
  EXPECT_EQ(std::vector<std::string>{c.bangArea}, workAreaSets());

  trace::clear();
  stop();
  // The null rectangle (refused) comes right before the primary's, the last.
  std::vector<std::string> stopAreas = c.stopAreas;
  stopAreas.insert(stopAreas.end() - 1, std::string("NULL in ") + host);
  EXPECT_EQ(stopAreas, workAreaSets());
  EXPECT_EQ(host, hooks::threadContext());
  EXPECT_EQ(0, hooks::contextLeaks());
}

// The key off under the same scaling: no DPI call, the window is the host's, and the work areas
// are the very ones the key on sets.
TEST_P(DpiAwareTest, KeyOffAsBefore) {
  const DpiCase& c = GetParam();
  startWith(c, false);
  EXPECT_EQ(contextName(c.scaling.host), hooks::windowContext(desktop()));
  EXPECT_EQ(0u, trace::read().matching("GetProcAddress<*>").size());
  EXPECT_EQ(0u, trace::read().matching("SetThreadDpiAwarenessContext<*>").size());
  EXPECT_EQ(c.startAreas, workAreaSets());
  EXPECT_EQ(0, hooks::contextLeaks());
}

INSTANTIATE_TEST_SUITE_P(Scales, DpiAwareTest, ::testing::ValuesIn(DpiCases),
                         [](const ::testing::TestParamInfo<DpiCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != 0; ++p) {
                             if (isalnum((unsigned char)*p)) name += *p;
                           }
                           return name;
                         });

}  // namespace
