// Long runs of the shipped DLL in one process: many start/stop cycles, many recycles the way the
// host program does them, and a storm of random messages and bang commands at the running
// window. What the process holds (handles, USER and GDI objects, its top-level windows, the
// window class, the module's heap blocks, the host's registrations and bang commands) must come
// back to where it was after the first round, and the module must still do its work afterwards.
// The start/stop cycles and the recycles run a second time on two monitors (a layout given
// through the hooked monitor calls, with kValeAllMonitors and a work area for monitor 2), where
// each round must also ask for and give back monitor 2's area.
//
// The counts come from the environment so that the test command runs short rounds and
// scripts/soak.sh the long ones: KVALE_SOAK_CYCLES, KVALE_SOAK_RECYCLES, KVALE_STORM_MESSAGES.
// The rounds on two monitors take the same counts; without them they run fewer rounds than on
// one, as the test command runs them.
#include <windows.h>

#include <shellapi.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/platform.h"
#include "harness/test_files.h"
#include "harness/window_facts.h"
#include "standin/lsapi/standin_api.h"

namespace {

const UINT HostShellRequest = 9260;
const UINT HostQueryVersion = 9265;
const WPARAM RequestRecycle = 0;
const char DesktopClass[] = "DesktopBackgroundClass";
const int CheckEvery = 100;
const int DoubleClickMs = 40;
const int TwoMonitorRoundsByDefault = 50;

int countFromEnvironment(const char* name, int fallback) {
  const char* text = getenv(name);
  if (text == NULL || *text == 0) return fallback;
  char* end = NULL;
  long value = strtol(text, &end, 10);
  if (*end != 0 || value <= 0 || value > 100000000L) return fallback;
  return (int)value;
}

// --- the display the rounds run on

// The display's own screen, or a layout given through the hooked monitor calls, with what the
// module must ask of each: the window's rectangle, the work areas set at every start (in order,
// all with uiParam 0) and the monitors' rectangles the stop gives back after the primary's.
struct SoakLayout {
  const char* name;
  std::vector<hooks::FakeMonitor> monitors;  // empty: the display's
  std::string keys;                          // configuration beside the realistic one
  RECT window;
  std::vector<std::string> startAreas;
  std::vector<std::string> stopClears;
};

SoakLayout oneScreen() {
  RECT screen = {0, 0, screenWidth(), screenHeight()};
  return SoakLayout{"one screen", {}, "", screen, {screenText(30)}, {}};
}

// An 800 x 600 monitor left of the primary: the virtual screen starts at x = -800.
SoakLayout twoMonitors() {
  RECT primary = {0, 0, screenWidth(), screenHeight()};
  RECT left = {-800, 0, 0, 600};
  RECT all = {-800, 0, screenWidth(), screenHeight()};
  return SoakLayout{"two monitors",
                    {{primary, primary, true}, {left, left, false}},
                    "kValeAllMonitors on\nkValeWorkArea2 0 0 0 -40\n",
                    all,
                    {screenText(30), "{-800, 0, 0, 560}"},
                    {"{-800, 0, 0, 600}"}};
}

std::string workAreaSet(const std::string& rect) {
  return "SystemParametersInfoA(0x2f, 0, " + rect + ", 2) = <*>";
}

trace::View workAreaSets() {
  return trace::read().topLevel().matching("SystemParametersInfoA(0x2f, <*>");
}

// The sets of a start, in order.
std::vector<std::string> expectedStartSets(const SoakLayout& layout) {
  std::vector<std::string> expected;
  for (const std::string& rect : layout.startAreas) expected.push_back(workAreaSet(rect));
  return expected;
}

// The sets of a stop: each monitor's whole rectangle, then the null rectangle and the whole
// primary where the system refused it (Wine does): the primary's comes last.
std::vector<std::string> expectedStopSets(const SoakLayout& layout) {
  std::vector<std::string> expected;
  for (const std::string& rect : layout.stopClears) expected.push_back(workAreaSet(rect));
  expected.push_back(workAreaSet("NULL"));
  std::vector<std::string> sets = workAreaSets().texts();
  size_t null = layout.stopClears.size();
  if (sets.size() > null &&
      trace::lineMatches("SystemParametersInfoA(0x2f, 0, NULL, 2) = 0", sets[null])) {
    expected.push_back(workAreaSet(screenText()));
  }
  return expected;
}

// --- windows

// The input method's user-interface windows belong to the system, not to the module: the IME
// makes them when it first needs them (Wine 10's built-in one on the first focus), owned by the
// thread's default IME window (class "IME"), which itself is counted.
bool inputMethodWindow(HWND hwnd) {
  HWND owner = GetWindow(hwnd, GW_OWNER);
  char className[8];
  return owner != NULL && GetClassNameA(owner, className, sizeof className) > 0 &&
         strcmp(className, "IME") == 0;
}

BOOL CALLBACK countOwnWindow(HWND hwnd, LPARAM count) {
  if (ownWindow(hwnd) && !inputMethodWindow(hwnd)) ++*(int*)count;
  return TRUE;
}

int ownTopLevelWindows() {
  int count = 0;
  EnumWindows(countOwnWindow, (LPARAM)&count);
  return count;
}

bool atBottom(HWND hwnd) {
  for (HWND below = GetWindow(hwnd, GW_HWNDNEXT); below != NULL;
       below = GetWindow(below, GW_HWNDNEXT)) {
    if (ownWindow(below)) return false;
  }
  return true;
}

// The area the configuration asks for ("0 0 0 -30").
std::string configuredArea() { return screenText(30); }

// --- what the process holds

// The process's kernel handles. Where the system does not count them (Wine's count is always
// 0), every handle value is probed: handles are multiples of 4 handed out lowest first, so the
// probe stops after a long run of free values.
DWORD processHandles() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
  count = 0;
  int freeRun = 0;
  for (uintptr_t value = 4; freeRun < 4096; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation((HANDLE)value, &flags)) {
      ++count;
      freeRun = 0;
    } else {
      ++freeRun;
    }
  }
  return count;
}

struct Holdings {
  DWORD handles;
  DWORD userObjects;  // 0 where the system does not count them (Wine)
  DWORD gdiObjects;
  int windows;        // this process's top-level windows, the input method's own left out
  int liveBlocks;     // the module's heap blocks
  bool classKnown;    // "DesktopBackgroundClass" registered for the module's instance
  int registrations;  // windows registered with the host for the version query
  int bangs;          // bang commands registered with the host
};

std::string describe(const Holdings& h) {
  char text[256];
  snprintf(text, sizeof text,
           "handles %lu, USER %lu, GDI %lu, windows %d, live blocks %d, class %s, "
           "registrations %d, bangs %d",
           (unsigned long)h.handles, (unsigned long)h.userObjects, (unsigned long)h.gdiObjects,
           h.windows, h.liveBlocks, h.classKnown ? "registered" : "gone", h.registrations,
           h.bangs);
  return text;
}

// Nothing grew since `base`; the class is where it was.
void expectNoGrowth(const Holdings& base, const Holdings& now, const std::string& where) {
  SCOPED_TRACE(where + ": " + describe(now) + "; first round: " + describe(base));
  EXPECT_LE(now.handles, base.handles);
  EXPECT_LE(now.userObjects, base.userObjects);
  EXPECT_LE(now.gdiObjects, base.gdiObjects);
  EXPECT_LE(now.windows, base.windows);
  EXPECT_LE(now.liveBlocks, base.liveBlocks);
  EXPECT_EQ(base.classKnown, now.classKnown);
  EXPECT_LE(now.registrations, base.registrations);
  EXPECT_LE(now.bangs, base.bangs);
}

void report(const char* what, int round, const Holdings& h) {
  printf("[ soak     ] %s %d: %s\n", what, round, describe(h).c_str());
  fflush(stdout);
}

// --- configuration

const char* const Sources[] = {"*kValeMButton1",  "*kValeMButton2",     "*kValeMButton3",
                               "*kValeMButtonX1", "*kValeMButtonX2",    "*kValeMWheelScroll",
                               "*kValeMWheelTilt"};
const char* const Modifiers[] = {".none", "SHIFT", "CTRL", "CTRL+SHIFT"};

// The command bound to one field: plain text the host records as a run.
std::string boundCommand(int source, const char* modifier, const char* field) {
  return "src" + std::to_string(source + 1) + " " + modifier + " " + field;
}

// Every source bound for every modifier, a work area, the desktop folder, a short double-click
// time so that click timers fire while the storm pumps. One wheel binding runs the module's own
// bang, as a user's configuration may.
std::string realisticConfig(const std::string& folder, bool recycle) {
  std::string text = "kValeDisableDoubleClick false\n";
  text += "kValeDoubleClickTime " + std::to_string(DoubleClickMs) + "\n";
  for (int s = 0; s < 7; ++s) {
    for (const char* modifier : Modifiers) {
      std::string press = boundCommand(s, modifier, "press");
      if (s == 5 && strcmp(modifier, "CTRL") == 0) press = "!KVALESETWORKAREA .none .none .none -40";
      text += std::string(Sources[s]) + " [" + modifier + "; " + press + "; " +
              boundCommand(s, modifier, "click") + "; " + boundCommand(s, modifier, "double") +
              "]\n";
    }
  }
  text += "kValeDesktopFolder \"" + folder + "\"\n";
  text += "kValeWorkArea 0 0 0 -30\n";
  text += "kValeClearWorkAreaOnExit true\n";
  text += std::string("kValeRecycleOnRezChange ") + (recycle ? "true" : "false") + "\n";
  return text;
}

class SoakTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &savedWorkArea, 0);
    ASSERT_TRUE(makeTempFolder("kvsoak", &root)) << root;
    folder = root + "\\desk";
    sources = root + "\\src";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryA(sources.c_str(), NULL));
    ASSERT_TRUE(writeFile(sources + "\\note.txt", "dropped"));
    ASSERT_TRUE(writeFile(sources + "\\other.bin", std::string(100, 'x')));
    ASSERT_TRUE(writeFile(sources + u8"\\😀 Grüße 日本語.txt", "any script"));
  }

  void TearDown() override {
    ModuleTest::TearDown();  // stops the module while the layout is still given
    hooks::fakeMonitors({});
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &savedWorkArea, 0);
    removeTree(root);
  }

  bool classRegistered() {
    WNDCLASSA info;
    return GetClassInfoA((HINSTANCE)module(), DesktopClass, &info) != 0;
  }

  Holdings holdings() {
    Holdings h;
    h.handles = processHandles();
    h.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    h.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    h.windows = ownTopLevelWindows();
    h.liveBlocks = hooks::liveBlocks();
    h.classKnown = classRegistered();
    h.registrations = (int)registeredFor(HostQueryVersion).size();
    h.bangs = standinBangCount();
    return h;
  }

  // Started with a window over the layout that is registered with the host and takes drops,
  // each configured work area asked for once, and the primary's in force. (Wine keeps one work
  // area per process: with a second monitor's set last, the system answers with that one.)
  void expectRunning(HWND desk, const SoakLayout& layout) {
    ASSERT_NE(nullptr, desk);
    EXPECT_TRACE(workAreaSets(), expectedStartSets(layout));
    EXPECT_EQ(rectText(layout.window), rectText(windowRect(desk)));
    if (layout.monitors.empty()) EXPECT_EQ(configuredArea(), rectText(systemWorkArea()));
    EXPECT_EQ(std::vector<HWND>{desk}, registeredFor(HostQueryVersion));
    EXPECT_EQ(2, standinBangCount());
    EXPECT_NE(0, GetWindowLongA(desk, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(IsWindowVisible(desk));
  }

  // Stopped: no window, no class, nothing left with the host, no heap block kept, the work area
  // given back to the whole screen, on every monitor whose area was set, the primary's last (the
  // system answers with it: Wine keeps one work area per process). The monitors given to the
  // module are not the machine's: on Windows the answer for them is the machine's matter.
  void expectGone(const SoakLayout& layout) {
    if (layout.stopClears.empty() || runningOnWine()) {
      EXPECT_EQ(screenText(), rectText(systemWorkArea()));
    } else {
      leftOutOnWindows("the work area read back after the stop of a given monitor layout");
    }
    EXPECT_EQ(nullptr, desktop());
    EXPECT_FALSE(classRegistered());
    EXPECT_TRUE(registeredFor(HostQueryVersion).empty());
    EXPECT_EQ(0, standinBangCount());
    EXPECT_EQ(0, hooks::liveBlocks());
    EXPECT_EQ(0, hooks::doubleFrees());
  }

  // quitModule with the trace cleared before it, and its work-area sets checked.
  void stopAndExpectClears(const SoakLayout& layout) {
    trace::clear();
    stop();
    EXPECT_TRACE(workAreaSets(), expectedStopSets(layout));
  }

  void startStopCycles(const SoakLayout& layout, int cycles);
  void recycles(const SoakLayout& layout, int rounds);

  std::string root, folder, sources;
  RECT savedWorkArea = {0, 0, 0, 0};
};

// ---------------------------------------------------------------------------------------------
// Start and stop

void SoakTest::startStopCycles(const SoakLayout& layout, int cycles) {
  hooks::fakeMonitors(layout.monitors);
  configure(realisticConfig(folder, false) + layout.keys);
  Holdings first = {};
  int runningBlocks = -1;
  for (int cycle = 1; cycle <= cycles && !HasFailure(); ++cycle) {
    SCOPED_TRACE(std::string(layout.name) + ", cycle " + std::to_string(cycle));
    ASSERT_EQ(0, start(folder.c_str()));
    HWND desk = desktop();
    expectRunning(desk, layout);
    // Every start holds the same tables: the same number of blocks each time.
    if (runningBlocks < 0) runningBlocks = hooks::liveBlocks();
    EXPECT_EQ(runningBlocks, hooks::liveBlocks());
    pumpFor(0);
    stopAndExpectClears(layout);
    pumpFor(0);
    expectGone(layout);
    if (cycle == 1) {
      first = holdings();
      report("after cycle", cycle, first);
    } else if (cycle % CheckEvery == 0 || cycle == cycles) {
      Holdings now = holdings();
      report("after cycle", cycle, now);
      expectNoGrowth(first, now, "after cycle " + std::to_string(cycle));
    }
  }
  EXPECT_GT(runningBlocks, 24);  // every source's four entries were loaded
}

TEST_F(SoakTest, StartStopCyclesLeaveNothingBehind) {
  startStopCycles(oneScreen(), countFromEnvironment("KVALE_SOAK_CYCLES", 200));
}

TEST_F(SoakTest, StartStopCyclesOnTwoMonitorsLeaveNothingBehind) {
  startStopCycles(twoMonitors(),
                  countFromEnvironment("KVALE_SOAK_CYCLES", TwoMonitorRoundsByDefault));
}

// ---------------------------------------------------------------------------------------------
// Recycles: the module asks for one on a display change; the host stops it, reads the
// configuration again and starts it, once the module's window procedure has returned.

void SoakTest::recycles(const SoakLayout& layout, int rounds) {
  hooks::fakeMonitors(layout.monitors);
  const std::string config = realisticConfig(folder, true) + layout.keys;
  configure(config);
  ASSERT_EQ(0, start(folder.c_str()));
  Holdings first = {};
  for (int round = 1; round <= rounds && !HasFailure(); ++round) {
    SCOPED_TRACE(std::string(layout.name) + ", recycle " + std::to_string(round));
    HWND desk = desktop();
    expectRunning(desk, layout);
    const size_t asked = shellRequests().size();
    SendMessageA(desk, WM_DISPLAYCHANGE, 32, MAKELPARAM(screenWidth(), screenHeight()));
    ASSERT_TRUE(waitFor("a recycle request after the display change",
                       [&] { return shellRequests().size() > asked; }, 10000));
    ASSERT_EQ(asked + 1, shellRequests().size());
    ASSERT_EQ(RequestRecycle, shellRequests().back());
    // The recycle request is all a display change does here: no work area is set again.
    EXPECT_TRACE(workAreaSets(), expectedStartSets(layout));
    stopAndExpectClears(layout);
    expectGone(layout);
    configure(config);
    ASSERT_EQ(0, start(folder.c_str()));
    pumpFor(0);
    if (round == 1) {
      first = holdings();
      report("after recycle", round, first);
    } else if (round % CheckEvery == 0 || round == rounds) {
      Holdings now = holdings();
      report("after recycle", round, now);
      expectNoGrowth(first, now, "after recycle " + std::to_string(round));
    }
  }
  stopAndExpectClears(layout);
  expectGone(layout);
}

TEST_F(SoakTest, RecyclesOnDisplayChangeLeaveNothingBehind) {
  recycles(oneScreen(), countFromEnvironment("KVALE_SOAK_RECYCLES", 200));
}

TEST_F(SoakTest, RecyclesOnDisplayChangeOnTwoMonitorsLeaveNothingBehind) {
  recycles(twoMonitors(), countFromEnvironment("KVALE_SOAK_RECYCLES", TwoMonitorRoundsByDefault));
}

// ---------------------------------------------------------------------------------------------
// The storm

// Messages never sent: they end the window or the test, start a modal loop in the default
// handling, or carry a pointer or handle the storm cannot make valid.
bool neverSent(UINT msg) {
  static const UINT Single[] = {
      WM_DESTROY, WM_QUIT, WM_NCDESTROY,
      WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM,  // item structures
      WM_SETHOTKEY, WM_NOTIFY, WM_INPUTLANGCHANGEREQUEST, WM_HELP, WM_CONTEXTMENU, WM_INPUT,
      0x0118 /* system timer */, 0x0119 /* gesture */, 0x011A, WM_MENUGETOBJECT, WM_NEXTMENU,
      WM_POWERBROADCAST, WM_DEVICECHANGE, WM_MDIREFRESHMENU, 0x0313 /* system menu */,
      0x033F /* title bar info */};
  for (UINT s : Single) {
    if (msg == s) return true;
  }
  struct Range { UINT first, last; };
  static const Range Ranges[] = {
      {WM_SYSKEYDOWN, WM_SYSDEADCHAR},      // system keys open menus
      {0x010D, 0x010F},                     // IME composition
      {WM_MDICREATE, WM_MDISETMENU},        // MDI structures
      {0x0238, 0x024F},                     // pointer and touch input handles
      {0x0280, 0x029F},                     // IME
      {0x02C0, 0x02E4},                     // tablet, DPI
      {WM_RENDERFORMAT, WM_HSCROLLCLIPBOARD},  // clipboard owner handles and buffers
      {WM_DDE_FIRST, WM_DDE_FIRST + 0x0F},  // DDE packed handles
  };
  for (const Range& r : Ranges) {
    if (msg >= r.first && msg <= r.last) return true;
  }
  return false;
}

class Storm {
 public:
  Storm(HWND desk, uint32_t seed, const std::string& sources)
      : desk_(desk), rng_(seed), sources_(sources) {}

  uint32_t next() { return rng_(); }
  uint32_t below(uint32_t n) { return n == 0 ? 0 : rng_() % n; }

  // A parameter in the shapes that matter: zero, small, signed extremes, 16-bit pairs, any bits.
  uintptr_t param() {
    switch (below(6)) {
      case 0: return 0;
      case 1: return below(16);
      case 2: return (uintptr_t)(intptr_t)-1 - below(4);
      case 3: return (uintptr_t)MAKELPARAM(below(0x10000), below(0x10000));
      case 4: return (uintptr_t)(intptr_t)(int32_t)next();
      default: {
        uint64_t wide = ((uint64_t)next() << 32) | next();
        return (uintptr_t)wide;
      }
    }
  }

  UINT code() {
    for (;;) {
      UINT msg;
      switch (below(10)) {
        case 0: case 1: case 2: case 3: msg = below(0x400); break;   // system messages
        case 4: case 5: msg = WM_MOUSEFIRST + below(0x0F); break;      // mouse, both wheels
        case 6: msg = WM_TIMER; break;
        case 7: msg = WM_USER + below(0x10000 - WM_USER); break;        // user, app, registered
        case 8: msg = HostShellRequest + below(6); break;              // the host's own numbers
        default: {
          static const UINT Own[] = {WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATEAPP,
                                     WM_CHILDACTIVATE, WM_NCACTIVATE, WM_PARENTNOTIFY, WM_CLOSE,
                                     WM_SYSCOMMAND, WM_ERASEBKGND, WM_WINDOWPOSCHANGING,
                                     WM_DISPLAYCHANGE, WM_DROPFILES, HostQueryVersion};
          msg = Own[below(sizeof Own / sizeof Own[0])];
        }
      }
      if (!neverSent(msg)) return msg;
    }
  }

  // Sends one random message with parameters that are valid where they must be.
  // False when the module broke a promise (wrote past the version buffer).
  bool sendOne() {
    UINT msg = code();
    WPARAM wParam = param();
    LPARAM lParam = (LPARAM)param();
    switch (msg) {
      case WM_CREATE:
      case WM_NCCREATE: {
        CREATESTRUCTA create;
        ZeroMemory(&create, sizeof create);
        create.hInstance = GetModuleHandleA(NULL);
        create.x = (int)(int16_t)next();
        create.y = (int)(int16_t)next();
        create.cx = (int)below(2000);
        create.cy = (int)below(2000);
        create.style = (LONG)(WS_POPUP | (below(2) ? WS_VISIBLE : 0));
        create.lpszName = below(2) ? "storm" : NULL;
        create.lpszClass = DesktopClass;
        return send(msg, wParam, (LPARAM)&create);
      }
      case WM_WINDOWPOSCHANGING:
      case WM_WINDOWPOSCHANGED: {
        WINDOWPOS pos = randomPos();
        return send(msg, wParam, (LPARAM)&pos);
      }
      case WM_NCCALCSIZE: {
        if (below(2)) {
          WINDOWPOS pos = randomPos();
          NCCALCSIZE_PARAMS calc;
          for (RECT& r : calc.rgrc) r = randomRect();
          calc.lppos = &pos;
          return send(msg, TRUE, (LPARAM)&calc);
        }
        RECT r = randomRect();
        return send(msg, FALSE, (LPARAM)&r);
      }
      case WM_GETMINMAXINFO: {
        MINMAXINFO info;
        info.ptReserved = randomPoint();
        info.ptMaxSize = randomPoint();
        info.ptMaxPosition = randomPoint();
        info.ptMinTrackSize = randomPoint();
        info.ptMaxTrackSize = randomPoint();
        return send(msg, wParam, (LPARAM)&info);
      }
      case WM_STYLECHANGING:
      case WM_STYLECHANGED: {
        STYLESTRUCT style = {(DWORD)next(), (DWORD)next()};
        return send(msg, below(2) ? (WPARAM)(INT_PTR)GWL_STYLE : (WPARAM)(INT_PTR)GWL_EXSTYLE,
                    (LPARAM)&style);
      }
      case WM_SETTEXT:
      case WM_SETTINGCHANGE:
      case WM_DEVMODECHANGE: {
        std::string text = randomText();
        return send(msg, msg == WM_SETTEXT ? 0 : wParam, below(4) ? (LPARAM)text.c_str() : 0);
      }
      case WM_GETTEXT: {
        char buffer[64];
        return send(msg, below(sizeof buffer + 1), (LPARAM)buffer);
      }
      case WM_COPYDATA: {
        char bytes[16] = {0};
        COPYDATASTRUCT data = {(ULONG_PTR)next(), sizeof bytes, bytes};
        return send(msg, wParam, (LPARAM)&data);
      }
      case WM_MOUSEWHEEL:
      case 0x020E: {  // WM_MOUSEHWHEEL
        // Half of the turns in a touchpad's small steps, either way, with any keys.
        if (below(2)) wParam = MAKEWPARAM(below(0x10000), (WORD)(int16_t)((int)below(61) - 30));
        return send(msg, wParam, lParam);
      }
      case WM_SIZING:
      case WM_MOVING: {
        RECT r = randomRect();
        return send(msg, 1 + below(8), (LPARAM)&r);
      }
      case WM_GETDLGCODE: return send(msg, wParam, 0);
      case WM_DROPFILES: {
        HDROP drop = randomDrop();
        if (drop == NULL) return true;
        return send(msg, (WPARAM)drop, lParam);
      }
      case WM_ERASEBKGND:
      case WM_ICONERASEBKGND:
      case WM_PRINT:
      case WM_PRINTCLIENT:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC: {
        HDC dc = GetDC(desk_);
        bool kept = send(msg, (WPARAM)dc, msg == WM_PRINT || msg == WM_PRINTCLIENT ? below(0x40)
                                                                                  : lParam);
        ReleaseDC(desk_, dc);
        return kept;
      }
      case WM_NCPAINT: return send(msg, 1, 0);
      case WM_NCACTIVATE: return send(msg, below(2), below(2) ? 0 : -1);
      case WM_SETREDRAW: return send(msg, TRUE, 0);  // off would hide the window for good
      case WM_SETICON: return send(msg, below(3), 0);
      case WM_TIMER: return send(msg, below(7), 0);  // ids 1 to 4 are the click timers
      case WM_SYSCOMMAND: {
        // The close commands; anything else below the system commands is ignored by default.
        // The others (move, size, menus, screen saver) run modal loops or leave the session.
        WPARAM command = below(2) ? (WPARAM)(SC_CLOSE + below(16)) : (WPARAM)below(0xF000);
        return send(msg, command, lParam);
      }
      case WM_DISPLAYCHANGE:
        return send(msg, below(33), MAKELPARAM(below(2049), below(2049)));
      case HostQueryVersion: {
        char buffer[64];
        memset(buffer, '#', sizeof buffer);
        LRESULT length = SendMessageA(desk_, msg, below(3) == 0 ? wParam : below(2),
                                      (LPARAM)buffer);
        // The answer fits 36 bytes with its terminator; nothing past it is touched.
        if (length < 0 || length > 35) return false;
        for (size_t i = 36; i < sizeof buffer; ++i) {
          if (buffer[i] != '#') return false;
        }
        return true;
      }
      default:
        break;
    }
    if (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK) {
      // Only hit-test codes whose default handling does nothing: the caption, borders and
      // buttons start move, size and tracking loops.
      return send(msg, below(2), lParam);
    }
    return send(msg, wParam, lParam);
  }

  // A bang command as a user or another module would run it.
  std::string bang() {
    if (below(4) == 0) return "!KVALERESETWORKAREA";
    std::string command = "!KVALESETWORKAREA";
    int values = (int)below(6);
    static const char* const Separators[] = {" ", ",", "\t", "'", "\"", ", "};
    for (int i = 0; i < values; ++i) {
      command += Separators[below(6)];
      switch (below(6)) {
        case 0: command += ".none"; break;
        case 1: command += std::to_string(-(int)below(1200)); break;
        case 2: command += std::to_string(below(1200)); break;
        case 3: command += std::to_string((int32_t)next()); break;
        default: command += "x" + std::to_string(below(10)); break;
      }
    }
    return command;
  }

 private:
  bool send(UINT msg, WPARAM wParam, LPARAM lParam) {
    SendMessageA(desk_, msg, wParam, lParam);
    return true;
  }

  POINT randomPoint() {
    POINT p = {(LONG)below(4000), (LONG)below(4000)};
    return p;
  }

  RECT randomRect() {
    RECT r = {(LONG)(int16_t)next(), (LONG)(int16_t)next(), (LONG)(int16_t)next(),
              (LONG)(int16_t)next()};
    return r;
  }

  WINDOWPOS randomPos() {
    static const HWND After[] = {HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST, NULL};
    WINDOWPOS pos;
    pos.hwnd = desk_;
    pos.hwndInsertAfter = After[below(5)];
    pos.x = (int)(int16_t)next();
    pos.y = (int)(int16_t)next();
    pos.cx = (int)below(4000);
    pos.cy = (int)below(4000);
    pos.flags = (UINT)below(0x8000);
    return pos;
  }

  std::string randomText() {
    std::string text;
    size_t length = below(40);
    for (size_t i = 0; i < length; ++i) text += (char)(1 + below(255));
    return text;
  }

  // Up to three items: a file that exists (one named in several scripts), one that does not, a
  // name of dots, a path longer than the module's buffer.
  HDROP randomDrop() {
    std::vector<std::string> paths;
    int items = (int)below(4);
    for (int i = 0; i < items; ++i) {
      switch (below(6)) {
        case 0: paths.push_back(sources_ + "\\note.txt"); break;
        case 1: paths.push_back(sources_ + "\\other.bin"); break;
        case 2: paths.push_back(sources_ + "\\gone-" + std::to_string(below(100))); break;
        case 3: paths.push_back(sources_ + "\\.."); break;
        case 4: paths.push_back(sources_ + u8"\\😀 Grüße 日本語.txt"); break;
        default: paths.push_back(sources_ + "\\" + std::string(240 + below(200), 'n')); break;
      }
    }
    return makeDrop(paths);
  }

  HWND desk_;
  std::mt19937 rng_;
  std::string sources_;
};

bool ranCommand(const std::vector<RunRecord>& runs, const std::string& command) {
  for (const RunRecord& run : runs) {
    if (run.command == command) return true;
  }
  return false;
}

TEST_F(SoakTest, StormOfRandomMessagesAndBangsLeavesTheModuleWorking) {
  const int messages = countFromEnvironment("KVALE_STORM_MESSAGES", 20000);
  const uint32_t seed = 0x6b56616cu;
  configure(realisticConfig(folder, false));
  ASSERT_EQ(0, start(folder.c_str()));
  HWND desk = desktop();
  expectRunning(desk, oneScreen());
  const int tableBlocks = hooks::liveBlocks();
  char versions[2][64];
  LRESULT versionLengths[2];
  for (int form = 0; form < 2; ++form) {
    memset(versions[form], 0, sizeof versions[form]);
    versionLengths[form] = SendMessageA(desk, HostQueryVersion, form, (LPARAM)versions[form]);
    ASSERT_GT(versionLengths[form], 0);
  }
  const Holdings before = holdings();
  report("before storm of", messages, before);

  Storm storm(desk, seed, sources);
  const size_t requestsBefore = shellRequests().size();
  size_t commandsRun = 0;
  int bangs = 0;
  for (int i = 0; i < messages; ++i) {
    if (storm.below(50) == 0) {
      execute(storm.bang().c_str());
      ++bangs;
    } else if (!storm.sendOne()) {
      ADD_FAILURE() << "the version answer overran its 36 bytes at message " << i;
      break;
    }
    if (i % 32 == 0) pumpFor(0);  // click timers fire, posted requests reach the host
    if (i % 1024 == 0) {
      trace::clear();
      commandsRun += runs().size();
      clearRuns();
      ASSERT_TRUE(IsWindow(desk)) << "the window is gone at message " << i;
    }
  }
  commandsRun += runs().size();
  printf("[ soak     ] storm: %d messages (seed 0x%08x), %d bang commands; the module ran %lu "
         "bound commands and sent %lu requests to the host\n",
         messages, (unsigned)seed, bangs, (unsigned long)commandsRun,
         (unsigned long)(shellRequests().size() - requestsBefore));
  // The storm reached the mouse dispatch: bound commands ran.
  EXPECT_GT(commandsRun, 0u);

  // Give the window back the real screen, and let every armed click timer run out.
  SendMessageA(desk, WM_DISPLAYCHANGE, 32, MAKELPARAM(screenWidth(), screenHeight()));
  pumpFor(DoubleClickMs * 5 + 200);
  trace::clear();
  ASSERT_TRUE(IsWindow(desk));
  EXPECT_EQ(desk, desktop());
  EXPECT_EQ(tableBlocks, hooks::liveBlocks());
  EXPECT_EQ(0, hooks::doubleFrees());
  Holdings after = holdings();
  report("after storm of", messages, after);
  EXPECT_EQ(before.windows, after.windows);
  EXPECT_TRUE(after.classKnown);
  EXPECT_EQ(before.registrations, after.registrations);
  EXPECT_EQ(before.bangs, after.bangs);

  // It still answers the version query, as before.
  for (int form = 0; form < 2; ++form) {
    char buffer[64];
    memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(versionLengths[form], SendMessageA(desk, HostQueryVersion, form, (LPARAM)buffer));
    EXPECT_STREQ(versions[form], buffer);
  }

  // The work-area bangs still work: the reset brings back the area the start set, and a set
  // that keeps two sides keeps them from that area (not from whatever the storm left).
  execute("!KVALERESETWORKAREA");
  EXPECT_EQ(configuredArea(), rectText(systemWorkArea()));
  execute("!KVALESETWORKAREA 100 .none 50");
  EXPECT_EQ("{100, 50, " + std::to_string(screenWidth()) + ", " +
                std::to_string(screenHeight() - 30) + "}",
            rectText(systemWorkArea()));
  execute("!KVALERESETWORKAREA");
  EXPECT_EQ(configuredArea(), rectText(systemWorkArea()));

  // It goes back to the bottom, screen-sized, when raised over another window.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                               NULL, NULL, GetModuleHandleA(NULL), NULL);
  ASSERT_NE(nullptr, other);
  SetForegroundWindow(other);
  EXPECT_TRUE(waitFor("the other window in the foreground",
                      [&] { return GetForegroundWindow() == other; }, 5000));
  SetWindowPos(desk, HWND_TOP, 10, 10, 300, 200, 0);
  EXPECT_TRUE(waitFor("the desktop window back at the bottom, screen-sized",
                      [&] { return atBottom(desk) && fullScreen(desk); }, 5000,
                      [&] { return trace::read().dump(); }));
  EXPECT_TRUE(IsWindowVisible(desk));
  DestroyWindow(other);

  // A left click runs its press command at once and its click command after the wait.
  clearRuns();
  const std::string press = boundCommand(0, ".none", "press");
  const std::string click = boundCommand(0, ".none", "click");
  SendMessageA(desk, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 40));
  SendMessageA(desk, WM_LBUTTONUP, 0, MAKELPARAM(40, 40));
  EXPECT_TRUE(pumpUntil([&] { return ranCommand(runs(), click); }, 10000));
  ASSERT_EQ(2u, runs().size());
  EXPECT_EQ(press, runs()[0].command);
  EXPECT_EQ(click, runs()[1].command);
  EXPECT_EQ(desk, runs()[1].owner);

  stop();
  expectGone(oneScreen());
}

}  // namespace
