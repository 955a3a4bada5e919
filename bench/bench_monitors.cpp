// The figures of a display with two monitors or more (the benchmark's --two-monitors run, on the
// Xorg display with two screens that scripts/bench.sh starts): the start with kValeAllMonitors
// against the painting floor whose window covers the same virtual screen, the same start with
// a work area for monitor 2 too, where their time goes call by call, and the module's heap
// calls per event on the window over both monitors. The display is the system's own: nothing is
// faked, and the figures say what it was.
#include "bench/bench_configs.h"
#include "bench/bench_measure.h"
#include "harness/hooks.h"

// These values index the configurations, modules, names and timings alike, so a new variant needs
// an entry in each of those arrays, at the same position.
enum { VariantFloorAll, VariantAll, VariantAllArea2, VariantCount };
// Rounds run first and left out of the results, so one-time costs of the first starts do not weigh
// on the medians.
enum { WarmUpRounds = 2 };

// The start may take at most a tenth longer than the floor's: 1.08x meets the goal, 1.15x misses
// it.
static const double AllMonitorsGoal = 1.10;
static const char* const VariantNames[VariantCount] = {
    "floor-paint-all.dll", "kvale.dll (kValeAllMonitors)",
    "kvale.dll (kValeAllMonitors, kValeWorkArea2)"};

static std::string allMonitorsConfig(const BenchContext& context) {
  return realisticConfig(context.desktopFolder) + "kValeAllMonitors true\n";
}

static std::string withArea2(const BenchContext& context) {
  return allMonitorsConfig(context) + "kValeWorkArea2 0 0 0 -40\n";
}

// The origin is negative when a monitor lies left of or above the primary, so the far edges are
// origin plus size: x = -1920 with a width of 3840 gives right = 1920.
static RECT virtualScreen() {
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  RECT r = {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return r;
}

static std::string rectText(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Appends one monitor to the string passed through `data`, with a comma before every entry but the
// first. TRUE keeps the enumeration going, so a monitor whose details cannot be read is skipped
// and the later ones are still listed.
static BOOL CALLBACK describeMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info;
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  std::string* text = (std::string*)data;
  *text += (text->empty() ? "" : ", ") + rectText(info.rcMonitor) +
           ((info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
  return TRUE;
}

// kvale.dll started with `config` covers the virtual screen.
static bool coversVirtualScreen(const BenchContext& context, const std::string& config) {
  context.standin.configSetText(config.c_str());
  const BenchModule& kvale = context.kvale;
  if (kvale.initModuleEx(benchHostWindow(), (HINSTANCE)kvale.library, "") != 0) return false;
  // Messages the start left waiting are handled before the window's rectangle is read.
  drainMessages();
  RECT window = {0, 0, 0, 0};
  HWND desktop = registeredDesktopWindow();
  // The null test comes first, so GetWindowRect is asked only about a registered window. If either
  // fails, the comparison below is skipped and the answer is false.
  bool covers = desktop != NULL && GetWindowRect(desktop, &window);
  RECT all = virtualScreen();
  covers = covers && EqualRect(&window, &all);
  // The module is stopped whatever the outcome, so the timed starts that follow begin with it not
  // running.
  kvale.quitModule((HINSTANCE)kvale.library);
  drainMessages();
  return covers;
}

// Each round starts every variant once and divides kvale.dll's times by the floor's time of that
// same round, so slow drift of the machine affects both sides of a ratio. With a floor of 10 ms
// and a start of 10.8 ms the round gives 1.08. The goal is set on the median of these ratios.
static void measureAllMonitorsStart(const BenchContext& context, std::vector<Figure>* figures) {
  const std::string configs[VariantCount] = {std::string(), allMonitorsConfig(context),
                                             withArea2(context)};
  const BenchModule* modules[VariantCount] = {&context.floorPaintAll, &context.kvale,
                                              &context.kvale};
  std::vector<double> startMs[VariantCount];
  std::vector<double> allRatios, area2Ratios;
  int rounds = context.options.startRounds;
  // With the default of 31 rounds this runs 33 and keeps the last 31. The round number also turns
  // the order of the variants, warm-up rounds included.
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    StartStop timing[VariantCount];
    int failed = 0;
    // One failed start drops the rounds gathered so far and leaves a single failed figure that
    // names the variant.
    if (!timeVariantsInTurn(context, configs, modules, VariantCount, round, timing, &failed)) {
      figures->push_back(figureFailed("two_monitor_start_ratio", "start on two monitors",
                                      std::string(VariantNames[failed]) + " did not start"));
      return;
    }
    if (round < WarmUpRounds) continue;
    for (int variant = 0; variant < VariantCount; ++variant) {
      startMs[variant].push_back(timing[variant].startMs);
    }
    // Ratios are taken per round, so their median need not equal the quotient of the median times
    // reported further down.
    double floorMs = timing[VariantFloorAll].startMs;
    allRatios.push_back(timing[VariantAll].startMs / floorMs);
    area2Ratios.push_back(timing[VariantAllArea2].startMs / floorMs);
  }
  std::string count = "median, " + std::to_string(rounds) + " rounds";
  figures->push_back(figureAtMost(
      "two_monitor_start_ratio",
      "start on two monitors, realistic configuration with kValeAllMonitors / floor that paints "
      "a window over the virtual screen (" + count + ")",
      median(allRatios), 2, "x", AllMonitorsGoal));
  figures->push_back(figureContext(
      "two_monitor_start_ratio_area2",
      "start on two monitors, the same with kValeWorkArea2 / floor that paints the virtual screen",
      formatNumber(median(area2Ratios), 2) + "x"));
  figures->push_back(figureContext(
      "two_monitor_start_ms",
      "start time on two monitors, median: floor-paint-all / kValeAllMonitors / with "
      "kValeWorkArea2",
      formatNumber(median(startMs[VariantFloorAll]), 3) + " / " +
          formatNumber(median(startMs[VariantAll]), 3) + " / " +
          formatNumber(median(startMs[VariantAllArea2]), 3) + " ms"));
}

// --- events on the window over both monitors

static const WPARAM WheelAway = MAKEWPARAM(0, WHEEL_DELTA);

struct EventKind {
  const char* key;
  const char* label;
  int messages;  // messages sent per event
};

// `kind` is the index into Kinds and counts in measureEvents, so the cases here must keep the
// order of those arrays. SendMessageA to a window of this thread runs its procedure before
// returning, so the work done directly in it falls within the heap counts taken around the loop.
static void sendEvent(HWND desktop, int kind, int i) {
  const RECT all = virtualScreen();
  // A point on the second monitor's side of the window: right of the primary's width, or
  // anywhere left of the origin when the second monitor lies there.
  int x = all.left < 0 ? 20 : GetSystemMetrics(SM_CXSCREEN) + 20 - all.left;
  // The point moves right one pixel per event and starts again after 50. With a 1920 pixel primary
  // at the left edge, x runs from 1940 to 1989.
  LPARAM at = MAKELPARAM(x + i % 50, 40);
  switch (kind) {
    case 0: SendMessageA(desktop, WM_MOUSEWHEEL, WheelAway, at); break;
    case 1:
      SendMessageA(desktop, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(desktop, WM_LBUTTONUP, 0, at);
      break;
    default:
      // The message carries the present size of the primary monitor, so the window handles a
      // display change while the display itself stays as it is.
      SendMessageA(desktop, WM_DISPLAYCHANGE, 32,
                   MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
      break;
  }
}

static void measureEvents(const BenchContext& context, std::vector<Figure>* figures) {
  static const EventKind Kinds[] = {
      {"two_monitor_wheel_allocations", "heap allocations per bound wheel message, two monitors",
       1},
      {"two_monitor_press_allocations",
       "heap allocations per left press and release on monitor 2 (press command, click timer)",
       2},
      {"two_monitor_display_change_allocations",
       "heap allocations per display change, two monitors (window over both, both work areas)",
       1}};
  // Events per kind, in the order of Kinds. The default block of 2000 gives 10 000 wheel messages.
  const int counts[] = {context.options.wheelBlock * 5, 500, 200};
  context.standin.configSetText(withArea2(context).c_str());
  const BenchModule& kvale = context.kvale;
  if (kvale.initModuleEx(benchHostWindow(), (HINSTANCE)kvale.library, "") != 0) {
    figures->push_back(figureFailed(Kinds[0].key, Kinds[0].label, "kvale.dll did not start"));
    return;
  }
  drainMessages();
  HWND desktop = registeredDesktopWindow();
  // One start serves all three kinds, so each kind after the first meets the module in the state
  // the earlier ones left.
  for (int kind = 0; kind < 3; ++kind) {
    // Going on instead of returning gives every kind its failed figure and still reaches
    // quitModule below.
    if (desktop == NULL) {
      figures->push_back(figureFailed(Kinds[kind].key, Kinds[kind].label, "no desktop window"));
      continue;
    }
    hooks::HeapCalls before = hooks::heapCalls();
    for (int i = 0; i < counts[kind]; ++i) {
      sendEvent(desktop, kind, i);
      // Sent messages bypass the queue, but timer messages come only through it. Draining at every
      // 16th event, the first included, makes 32 drains over 500 presses.
      if (i % 16 == 0) drainMessages();  // click timers fire meanwhile
    }
    Sleep(300);  // past the double-click time: the last click is handed on too
    drainMessages();
    // Read after the pause and the drain, so allocations made by late timers count too.
    hooks::HeapCalls after = hooks::heapCalls();
    // The divisor is events, not messages: a press with its release counts once. One allocation in
    // 500 presses gives 0.002, which is over the goal of zero.
    figures->push_back(figureAtMost(
        Kinds[kind].key, std::string(Kinds[kind].label) + " (" + std::to_string(counts[kind]) + ")",
        (double)(after.allocations - before.allocations) / counts[kind], 3, "", 0));
  }
  kvale.quitModule((HINSTANCE)kvale.library);
  drainMessages();
}

void measureTwoMonitors(const BenchContext& context, std::vector<Figure>* figures) {
  int monitors = GetSystemMetrics(SM_CMONITORS);
  std::string layout;
  // The callback runs for each monitor before this call returns, so `layout` is complete when the
  // figure is built. That figure goes in first and therefore describes the display even when the
  // checks below end the run.
  EnumDisplayMonitors(NULL, NULL, describeMonitor, (LPARAM)&layout);
  figures->push_back(figureContext(
      "two_monitor_display",
      "display (the system's own, not faked): monitors; virtual screen",
      std::to_string(monitors) + ": " + layout + "; " + rectText(virtualScreen())));
  if (monitors < 2) {
    figures->push_back(figureFailed("two_monitor_start_ratio", "start on two monitors",
                                    "the display has one monitor"));
    return;
  }
  // The floor paints the whole virtual screen, so the ratios compare like with like only if
  // kvale.dll's window covers the same area. This is checked once, before anything is timed.
  if (!coversVirtualScreen(context, allMonitorsConfig(context))) {
    figures->push_back(figureFailed("two_monitor_start_ratio", "start on two monitors",
                                    "the desktop window does not cover the virtual screen"));
    return;
  }
  measureAllMonitorsStart(context, figures);
  CallComparison calls = {"two_monitor_", "start on two monitors, kValeAllMonitors",
                          "kvale.dll / painting floor over the virtual screen",
                          allMonitorsConfig(context), &context.floorPaintAll};
  measureStartCalls(context, calls, figures);
  measureEvents(context, figures);
}
