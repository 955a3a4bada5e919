// Cost of one bound wheel message sent to the desktop window, against the same message sent to
// a window of the benchmark whose procedure returns 0 for it at once (every other message goes
// to DefWindowProcA). The binding is live, so every notch runs LSExecute in the stand-in host,
// with its trace sink and run sink off: a mouse wheel's notch (120) runs it at every message, a
// touchpad's small step (12) at every tenth, the others only add to the sum and ask the
// message's time. Blocks of messages to the two windows alternate; the
// figure is the median of the per-round ratios. The module's heap calls are counted meanwhile.
#include "bench/bench_configs.h"
#include "bench/bench_measure.h"
#include "harness/hooks.h"

#include <string.h>

static const double WheelGoal = 1.5;
static const char EmptyClassName[] = "BenchEmptyWheelWindow";

static LRESULT CALLBACK emptyWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

static HWND createEmptyWindow() {
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.lpfnWndProc = emptyWndProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = EmptyClassName;
  RegisterClassA(&windowClass);
  return CreateWindowExA(WS_EX_TOOLWINDOW, EmptyClassName, "", WS_POPUP, 0, 0, 100, 100, NULL,
                         NULL, windowClass.hInstance, NULL);
}

static int wheelRuns;

static void __cdecl countWheelRun(HWND, const char* command, int, void*) {
  if (strcmp(command, WheelAwayCommand) == 0) ++wheelRuns;
}

// The wheel turned away from the user, no modifier key: the ".none" entry's click command.
static const WPARAM WheelAway = MAKEWPARAM(0, WHEEL_DELTA);
// A touchpad's step the same way: a tenth of a notch.
static const WPARAM TouchpadAway = MAKEWPARAM(0, WHEEL_DELTA / 10);

static double timeBlock(HWND window, int messages, WPARAM wParam) {
  double t0 = nowMs();
  for (int i = 0; i < messages; ++i) SendMessageA(window, WM_MOUSEWHEEL, wParam, 0);
  return nowMs() - t0;
}

// The figures of one kind of message: `name`_ratio, _us, _allocations, _frees.
static void runRounds(const BenchContext& context, HWND desktop, HWND empty, WPARAM wParam,
                      const std::string& name, const std::string& what,
                      std::vector<Figure>* figures) {
  int block = context.options.wheelBlock;
  std::vector<double> ratios;
  std::vector<double> desktopUs;
  std::vector<double> emptyUs;
  hooks::HeapCalls before = hooks::heapCalls();
  for (int round = 0; round < context.options.wheelRounds; ++round) {
    double desktopMs;
    double emptyMs;
    if (round % 2 == 0) {
      desktopMs = timeBlock(desktop, block, wParam);
      emptyMs = timeBlock(empty, block, wParam);
    } else {
      emptyMs = timeBlock(empty, block, wParam);
      desktopMs = timeBlock(desktop, block, wParam);
    }
    ratios.push_back(desktopMs / emptyMs);
    desktopUs.push_back(desktopMs * 1000.0 / block);
    emptyUs.push_back(emptyMs * 1000.0 / block);
  }
  hooks::HeapCalls after = hooks::heapCalls();
  double events = (double)context.options.wheelRounds * block;

  figures->push_back(figureAtMost(
      name + "_ratio",
      what + " (SendMessageA), desktop window / empty window procedure (median, " +
          std::to_string(context.options.wheelRounds) + " x " + std::to_string(block) + ")",
      median(ratios), 2, "x", WheelGoal));
  figures->push_back(figureContext(name + "_us", "per message, median: desktop / empty",
                                   formatNumber(median(desktopUs), 3) + " / " +
                                       formatNumber(median(emptyUs), 3) + " us"));
  figures->push_back(figureAtMost(name + "_allocations", "heap allocations per " + what,
                                  (after.allocations - before.allocations) / events, 3, "", 0));
  figures->push_back(figureContext(name + "_frees", "heap frees per " + what,
                                   formatNumber((after.frees - before.frees) / events, 3)));
}

void measureWheel(const BenchContext& context, std::vector<Figure>* figures) {
  HWND empty = createEmptyWindow();
  if (empty == NULL) {
    figures->push_back(figureFailed("wheel_ratio", "wheel message", "no empty window"));
    return;
  }
  context.standin.configSetText(realisticConfig(context.desktopFolder).c_str());
  const BenchModule& kvale = context.kvale;
  if (kvale.initModuleEx(benchHostWindow(), (HINSTANCE)kvale.library, "") != 0) {
    figures->push_back(figureFailed("wheel_ratio", "wheel message", "kvale.dll did not start"));
    DestroyWindow(empty);
    return;
  }
  drainMessages();
  HWND desktop = registeredDesktopWindow();

  // One message first, to see that the binding really runs a command.
  wheelRuns = 0;
  context.standin.setRunSink(countWheelRun, NULL);
  if (desktop != NULL) SendMessageA(desktop, WM_MOUSEWHEEL, WheelAway, 0);
  context.standin.setRunSink(NULL, NULL);
  if (desktop == NULL || wheelRuns != 1) {
    figures->push_back(figureFailed("wheel_ratio", "wheel message",
                                    desktop == NULL ? "no desktop window registered"
                                                    : "the wheel binding ran no command"));
  } else {
    runRounds(context, desktop, empty, WheelAway, "wheel", "bound wheel message", figures);
    runRounds(context, desktop, empty, TouchpadAway, "wheel_step",
              "touchpad wheel message of 12 units", figures);
  }
  kvale.quitModule((HINSTANCE)kvale.library);
  DestroyWindow(empty);
  drainMessages();
}
