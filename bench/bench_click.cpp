// How late a click is handed on after the double-click time: a button press and release are
// posted to the desktop window (discrimination on); the delay runs from posting the release to
// the moment the stand-in's run sink sees the click command, less kValeDoubleClickTime.
#include "bench/bench_configs.h"
#include "bench/bench_measure.h"
#include "harness/hooks.h"

#include <string.h>

// The click counts as handed on in time when the median is at most this, in ms after the
// double-click time.
static const double MedianGoalMs = 16;
static const double GiveUpAfterMs = 5000;  // beyond the double-click time: the click is lost

static bool clickSeen;
static double clickSeenAt;

// Keeps the time of the first matching click only. clickConfig binds two other commands to the
// same button, and those pass through here without ending the wait.
static void __cdecl noteClick(HWND, const char* command, int, void*) {
  if (!clickSeen && strcmp(command, ClickCommand) == 0) {
    clickSeenAt = nowMs();
    clickSeen = true;
  }
}

static bool clickWasSeen(void*) { return clickSeen; }

// The time written into the configuration is also the one subtracted from each delay, so the two
// must stay equal.
void measureClickDelay(const BenchContext& context, std::vector<Figure>* figures) {
  const int clickTime = context.options.clickTimeMs;
  context.standin.configSetText(clickConfig(clickTime).c_str());
  const BenchModule& kvale = context.kvale;
  if (kvale.initModuleEx(benchHostWindow(), (HINSTANCE)kvale.library, "") != 0) {
    figures->push_back(figureFailed("click_late", "click delay", "kvale.dll did not start"));
    return;
  }
  drainMessages();
  HWND desktop = registeredDesktopWindow();
  context.standin.setRunSink(noteClick, NULL);

  std::vector<double> lateMs;
  int lost = 0;
  hooks::HeapCalls before = hooks::heapCalls();
  // Without a desktop window no click is posted, but the module is still stopped below before the
  // failure is reported.
  for (int i = 0; desktop != NULL && i < context.options.clicks; ++i) {
    drainMessages();
    // Cleared after the drain, so that a command still arriving from the click before is not taken
    // for this one.
    clickSeen = false;
    PostMessageA(desktop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageA(desktop, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    double releasedAt = nowMs();
    if (pumpUntil(clickWasSeen, NULL, clickTime + GiveUpAfterMs)) {
      // With a double-click time of 250 ms, a release at 1000 ms and the command at 1262 ms, the
      // click is 12 ms late. A lost click adds no sample and so cannot distort the median; it is
      // counted apart.
      lateMs.push_back(clickSeenAt - releasedAt - clickTime);
    } else {
      ++lost;
    }
  }
  // Read before the stop, so that what quitModule allocates is not charged to the clicks.
  hooks::HeapCalls after = hooks::heapCalls();
  context.standin.setRunSink(NULL, NULL);
  kvale.quitModule((HINSTANCE)kvale.library);
  drainMessages();

  if (desktop == NULL || lateMs.empty()) {
    figures->push_back(figureFailed("click_late", "click delay",
                                    desktop == NULL ? "no desktop window registered"
                                                    : "no click command was run"));
    return;
  }
  std::string over = std::to_string(lateMs.size()) + " clicks, doubleClickTime " +
                     std::to_string(clickTime) + " ms";
  figures->push_back(figureAtMost("click_late_median",
                                  "click handed on after doubleClickTime, median (" + over + ")",
                                  median(lateMs), 2, " ms", MedianGoalMs));
  figures->push_back(figureContext("click_late_max", "click handed on after doubleClickTime, max",
                                   formatNumber(maximum(lateMs), 2) + " ms"));
  // The limit is 0, so a single lost click misses the goal.
  Figure lostFigure = figureAtMost("click_lost", "clicks never handed on", lost, 0, "", 0);
  figures->push_back(lostFigure);
  // Divides by the clicks posted, lost ones included. The return above has already ruled out a
  // count of zero.
  figures->push_back(figureContext(
      "click_allocations", "heap allocations per click (press and click)",
      formatNumber((double)(after.allocations - before.allocations) / context.options.clicks, 3)));
}
