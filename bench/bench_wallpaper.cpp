// The wallpaper: the erase step from the module's cache against PaintDesktop on the same window;
// the host thread's longest wait while a 24 MP JPEG becomes the wallpaper at the start and at a
// display change: the longest turn of the host thread's message loop (which dispatches every
// message, the module's included), and beside it the longest answer to a second thread that
// sends the desktop window WM_NULL every 5 ms, counting the pings sent once each measure began
// (one sent while the bench itself held the thread, measuring the erase step, is not the
// display change's); the time from the start
// to the picture shown; the process's private memory after the picture is made and its peak
// during the decode (sampled every 2 ms), against the start without the key.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/bench_ping.h"
#include "bench/bench_turns.h"
#include "harness/test_files.h"
#include "tests/wine/wallpaper_images.h"

namespace {

const double FrameGoalMs = 16.0;
const int ChangeRounds = 5;  // display changes measured, with and without the wallpaper

double longest(const std::vector<double>& values) {
  double most = 0;
  for (double v : values) most = std::max(most, v);
  return most;
}
const int ImageWidth = 6000, ImageHeight = 4000;  // 24 MP
const uint32_t Red = 0xE01010, Green = 0x10C020;

// The ping of the window, and the memory sampler's peak (which ends with the ping's stop).
struct Probe : WindowPing {
  double peakPrivate;
};

// The process's working set: Wine fills it from the system's own count of resident pages (its
// private-usage figure stays 0 there).
double privateBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return (double)counters.WorkingSetSize;
}

DWORD WINAPI sampleMemory(LPVOID param) {
  Probe* probe = (Probe*)param;
  while (!probe->stop) {
    double now = privateBytes();
    if (now > probe->peakPrivate) probe->peakPrivate = now;
    Sleep(2);
  }
  return 0;
}

bool closeTo(COLORREF seen, uint32_t rgb) {
  int d[3] = {(int)GetRValue(seen) - (int)(rgb >> 16 & 255), (int)GetGValue(seen) - (int)(rgb >> 8 & 255),
              (int)GetBValue(seen) - (int)(rgb & 255)};
  for (int v : d)
    if (v < -40 || v > 40) return false;
  return true;
}

// The window shows the picture: its top-left quarter red, its top-right green.
bool pictureShown(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  bool shown = closeTo(GetPixel(dc, client.right / 4, client.bottom / 4), Red) &&
               closeTo(GetPixel(dc, 3 * client.right / 4, client.bottom / 4), Green);
  ReleaseDC(window, dc);
  return shown;
}

// Dispatches until the picture shows or timeoutMs passed; the time it took, or -1. *longestTurn:
// the longest turn of this message loop, that is the longest the host's thread was held.
double untilShown(HWND window, double timeoutMs, double* longestTurn) {
  double began = nowMs(), last = began;
  *longestTurn = 0;
  while (nowMs() - began < timeoutMs) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 2, QS_ALLINPUT);
    drainMessages();
    double now = nowMs();
    *longestTurn = std::max(*longestTurn, now - last);
    last = now;
    if (pictureShown(window)) return nowMs() - began;
  }
  return -1;
}

std::string megabytes(double bytes) { return formatNumber(bytes / (1024.0 * 1024.0), 1) + " MB"; }

void addFigure(std::vector<Figure>* figures, bool ok, const Figure& figure, const std::string& key,
               const std::string& label, const std::string& why) {
  figures->push_back(ok ? figure : figureFailed(key, label, why));
}

}  // namespace

void measureWallpaper(const BenchContext& context, std::vector<Figure>* figures) {
  std::string image = context.desktopFolder + "-wallpaper.jpg";
  std::string why;
  const char* shownLabel = "start to picture shown, 24 MP JPEG (6000x4000) filling the screen";
  const char* startWaitLabel = "longest the host's thread was held (longest turn of its message loop) while it becomes the wallpaper, after initModuleEx returned";
  const char* changeWaitLabel = "the same at a display change, once WM_DISPLAYCHANGE was handled (the picture made again), median of the changes";
  const char* eraseLabel = "erase step from the cache, whole window";
  const char* paintLabel = "PaintDesktop on the same window (today's erase step)";
  const char* memoryLabel = "working set after the picture is made, over a start without the key";
  const char* peakLabel = "peak working set during the decode, over a start without the key";
  if (!writeImage(image, ImageFormat::Jpeg, ImageWidth, ImageHeight,
                  [](int x, int y) { return y < ImageHeight / 2 ? (x < ImageWidth / 2 ? Red : Green) : 0x1020E0u; },
                  &why)) {
    figures->push_back(figureFailed("wallpaper_shown", shownLabel, "cannot make the image: " + why));
    return;
  }
  const BenchModule& module = context.kvale;

  // The start without the key: the memory the figures count from, and what a display change
  // costs the host's thread without a wallpaper.
  context.standin.configSetText("kValeRecycleOnRezChange false\n");
  double bareBegan = nowMs();
  module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "");
  double bareStart = nowMs() - bareBegan;
  drainMessages();
  double baseline = privateBytes();
  std::vector<double> bareChanges;
  Probe bare = {{registeredDesktopWindow(), 0, 0, 0.0, 0}, 0.0};
  HANDLE barePinger = CreateThread(NULL, 0, pingWindow, (WindowPing*)&bare, 0, NULL);
  std::vector<double> bareAfter, bareTurns;
  TurnParts bareLongest = {};
  for (int round = 0; round < ChangeRounds; ++round) {
    double t = nowMs();
    SendMessageW(registeredDesktopWindow(), WM_DISPLAYCHANGE, 32,
                 MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    bareChanges.push_back(nowMs() - t);
    restartPing(&bare);
    TurnParts turn = pumpAccounted(registeredDesktopWindow(), 1000);
    if (turn.turn > bareLongest.turn) bareLongest = turn;
    bareTurns.push_back(turn.turn);
    bareAfter.push_back(bare.longestMs);
  }
  bare.stop = 1;
  while (WaitForSingleObject(barePinger, 5) == WAIT_TIMEOUT) drainMessages();
  CloseHandle(barePinger);
  module.quitModule((HINSTANCE)module.library);
  drainMessages();

  std::string config = "kValeRecycleOnRezChange false\nkValeWallpaper \"" + image + "\"\n";
  context.standin.configSetText(config.c_str());
  Probe probe = {{NULL, 0, 0, 0.0, 0}, 0.0};
  HANDLE sampler = CreateThread(NULL, 0, sampleMemory, &probe, 0, NULL);
  double began = nowMs();
  if (module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "") != 0) {
    probe.stop = 1;
    WaitForSingleObject(sampler, INFINITE);
    CloseHandle(sampler);
    figures->push_back(figureFailed("wallpaper_shown", shownLabel, "kvale.dll did not start"));
    return;
  }
  double startReturned = nowMs() - began;
  probe.window = registeredDesktopWindow();
  restartPing(&probe);
  HANDLE pinger = CreateThread(NULL, 0, pingWindow, (WindowPing*)&probe, 0, NULL);
  double startTurn = 0;
  double shownAfter = untilShown(probe.window, 60000, &startTurn);
  double total = shownAfter < 0 ? -1 : startReturned + shownAfter;
  double startWait = probe.longestMs;
  double peak = probe.peakPrivate;
  double after = privateBytes();
  addFigure(figures, total >= 0,
            figureContext("wallpaper_shown", shownLabel, formatNumber(total, 0) + " ms"),
            "wallpaper_shown", shownLabel, "the picture never showed");
  addFigure(figures, total >= 0,
            figureAtMost("wallpaper_wait_start", startWaitLabel, startTurn, 1, " ms", FrameGoalMs),
            "wallpaper_wait_start", startWaitLabel, "the picture never showed");
  figures->push_back(figureContext("wallpaper_ping_start",
                                   "meanwhile, the longest answer to another thread's message (WM_NULL every 5 ms)",
                                   formatNumber(startWait, 1) + " ms"));
  figures->push_back(figureContext("wallpaper_start_call",
                                   "initModuleEx itself with the wallpaper key / without (the window, "
                                   "the settings; no imaging)",
                                   formatNumber(startReturned, 1) + " / " + formatNumber(bareStart, 1) + " ms"));
  figures->push_back(figureContext("wallpaper_memory", memoryLabel, megabytes(after - baseline)));
  figures->push_back(figureContext("wallpaper_memory_peak", peakLabel, megabytes(peak - baseline)));
  RECT client;
  GetClientRect(probe.window, &client);
  figures->push_back(figureContext("wallpaper_cache", "the cache itself (4 bytes a pixel)",
                                   megabytes(4.0 * client.right * client.bottom)));

  // The erase step: the whole window from the cache against PaintDesktop, median of many.
  HDC dc = GetDC(probe.window);
  std::vector<double> erase, paint;
  for (int round = 0; round < 200; ++round) {
    double t0 = nowMs();
    SendMessageW(probe.window, WM_ERASEBKGND, (WPARAM)dc, 0);
    GdiFlush();
    double t1 = nowMs();
    PaintDesktop(dc);
    GdiFlush();
    double t2 = nowMs();
    erase.push_back(t1 - t0);
    paint.push_back(t2 - t1);
  }
  ReleaseDC(probe.window, dc);
  // The loop above held the host's thread (200 erase steps and PaintDesktops, no message
  // dispatched): the ping sent meanwhile is answered now, before the display change is measured.
  LONG answered = probe.pings;
  double pumpEnd = nowMs() + 2000;
  while (probe.pings < answered + 2 && nowMs() < pumpEnd) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 2, QS_ALLINPUT);
    drainMessages();
  }
  figures->push_back(figureAtMost("wallpaper_erase", eraseLabel, median(erase), 3, " ms", median(paint)));
  figures->push_back(figureContext("wallpaper_paintdesktop", paintLabel, formatNumber(median(paint), 3) + " ms"));

  // Display changes: every picture is made again from the file each time, the host's thread
  // pinged meanwhile for as long as the first picture took. Each change's longest wait; the
  // median of them, which a machine's passing load moves less than the longest of all.
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  std::vector<double> changeCalls, changeTurns, changeDispatches, changePings;
  TurnParts changeLongest = {};
  for (int round = 0; round < ChangeRounds; ++round) {
    restartPing(&probe);
    double t0 = nowMs();
    SendMessageW(probe.window, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
    changeCalls.push_back(nowMs() - t0);
    restartPing(&probe);  // from here on the picture is made again in the background
    TurnParts turn = pumpAccounted(probe.window, std::max(2000.0, 2 * (shownAfter < 0 ? 0 : shownAfter)));
    if (turn.turn > changeLongest.turn) changeLongest = turn;
    changeTurns.push_back(turn.turn);
    changeDispatches.push_back(turn.longestDispatch);
    changePings.push_back(probe.longestMs);
  }
  figures->push_back(figureAtMost("wallpaper_wait_change", changeWaitLabel, median(changeTurns), 1,
                                  " ms", FrameGoalMs));
  figures->push_back(figureAtMost("wallpaper_ping_change",
                                  "meanwhile, the longest answer to another thread's message (WM_NULL "
                                  "every 5 ms) sent after the change was handled, median of the changes",
                                  median(changePings), 1, " ms", FrameGoalMs));
  figures->push_back(figureContext("wallpaper_dispatch_change",
                                   "of the turn, the longest single message's handling (the module's "
                                   "window procedure), median / longest of the changes",
                                   formatNumber(median(changeDispatches), 1) + " / " +
                                       formatNumber(longest(changeDispatches), 1) + " ms"));
  figures->push_back(figureContext("wallpaper_change_longest",
                                   "the longest of all the changes: turn of the loop / answer to the "
                                   "other thread",
                                   formatNumber(longest(changeTurns), 1) + " / " +
                                       formatNumber(longest(changePings), 1) + " ms"));
  figures->push_back(figureContext("wallpaper_change_parts",
                                   "the longest turn of all the changes, taken apart (ms)",
                                   describeTurn(changeLongest)));
  figures->push_back(figureContext("wallpaper_change_bare_parts",
                                   "the same without a wallpaper key", describeTurn(bareLongest)));
  figures->push_back(figureContext("wallpaper_change_bare",
                                   "the same after a change without a wallpaper key: turn of the loop, "
                                   "answer to the other thread, median / longest of the changes",
                                   formatNumber(median(bareTurns), 1) + " / " +
                                       formatNumber(longest(bareTurns), 1) + " ms, " +
                                       formatNumber(median(bareAfter), 1) + " / " +
                                       formatNumber(longest(bareAfter), 1) + " ms"));
  figures->push_back(figureContext("wallpaper_change_call",
                                   "the display change's own handling (WM_DISPLAYCHANGE), with the "
                                   "wallpaper / without a wallpaper key (medians)",
                                   formatNumber(median(changeCalls), 1) + " / " +
                                       formatNumber(median(bareChanges), 1) + " ms"));
  probe.stop = 1;
  while (WaitForSingleObject(pinger, 5) == WAIT_TIMEOUT) drainMessages();
  WaitForSingleObject(sampler, INFINITE);
  CloseHandle(pinger);
  CloseHandle(sampler);
  module.quitModule((HINSTANCE)module.library);
  drainMessages();
  DeleteFileA(image.c_str());
}
