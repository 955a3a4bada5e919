// The desktop's icons over folders of 100, 1000 and 10 000 files the benchmark makes: the time from the
// start to every picture made and the desktop painted; the host thread's longest wait (the
// longest turn of its message loop) meanwhile, while a file appears and while 1000 files are
// made at once; a paint of the whole desktop with the icons against the same desktop without
// them; the memory per icon against its picture and its name. When every picture is made is
// told by the module's own note of it in the debug output ("every picture made"), one after
// each round of pictures, counted by the call timer; the wallpaper is a picture that shows,
// so nothing else is noted. The threads a stop leaves are counted against those before its
// start, after a start and stop with OLE drops on and no icons (see warmUp).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/bench_ping.h"
#include "harness/hooks.h"
#include "harness/process_threads.h"
#include "tests/wine/wallpaper_images.h"

namespace {

const double FrameGoalMs = 16.0;
const int IconPixels = 48;


double workingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return (double)counters.WorkingSetSize;
}

long rounds(const BenchModule& module) {
  for (const hooks::CallTime& t : hooks::callTimes(module.library)) {
    if (std::string(t.function) == "OutputDebugStringA") return t.calls;
  }
  return 0;
}

std::string fileName(int i) {
  char name[32];
  snprintf(name, sizeof name, "item-%05d.txt", i);
  return name;
}

bool makeFiles(const std::string& folder, int from, int count) {
  for (int i = from; i < from + count; ++i) {
    std::string path = folder + "\\" + fileName(i);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    WriteFile(file, "icon", 4, &put, NULL);
    CloseHandle(file);
  }
  return true;
}

void removeFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] != '.') DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

// Dispatches until the module noted `wanted` rounds of pictures, then paints what is due; the
// time it took or -1, and the longest turn of this message loop meanwhile.
double untilRounds(const BenchContext& context, HWND window, long wanted, double timeoutMs,
                    double* longestTurn) {
  double began = nowMs(), last = began;
  *longestTurn = 0;
  while (nowMs() - began < timeoutMs) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 2, QS_ALLINPUT);
    drainMessages();
    double now = nowMs();
    *longestTurn = std::max(*longestTurn, now - last);
    last = now;
    if (rounds(context.kvale) >= wanted) {
      Sleep(20);  // the last change message on its way
      drainMessages();
      UpdateWindow(window);
      return nowMs() - began;
    }
  }
  return -1;
}

// A start and stop with OLE drops on (kValeDragDrop, and a desktop folder for them) but no
// icons, before the measured start's threads are counted. The platform starts some threads at
// their first use in the process and keeps them for its life: the process's first OLE drop
// target registered (the icons turn OLE drops on) starts the RPC server's listening thread of
// rpcrt4.dll, which no stop of OLE ends; it is not the module's. Without the icons the measured
// start stays the process's first of them (their thread's first shell calls are in its
// figures). What this stop leaves is told in a figure of its own, and a thread of the module's
// own code among it counts against the measured stop all the same. The threads it left, by id.
std::vector<DWORD> warmUp(const BenchContext& context, const std::string& plain, const std::string& folder) {
  const BenchModule& module = context.kvale;
  std::vector<DWORD> before = processThreadIds();
  std::string drops = plain + "kValeDragDrop\nkValeDesktopFolder \"" + folder + "\\\"\n";
  context.standin.configSetText(drops.c_str());
  if (module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "") == 0) {
    drainMessages();
    module.quitModule((HINSTANCE)module.library);
  }
  drainMessages();
  return threadsSince(before);
}

double eraseMedian(HWND window) {
  HDC dc = GetDC(window);
  std::vector<double> times;
  for (int round = 0; round < 50; ++round) {
    double t0 = nowMs();
    SendMessageW(window, WM_ERASEBKGND, (WPARAM)dc, 0);
    GdiFlush();
    times.push_back(nowMs() - t0);
  }
  ReleaseDC(window, dc);
  return median(times);
}

void measureCount(const BenchContext& context, int count, std::vector<Figure>* figures) {
  const BenchModule& module = context.kvale;
  std::string n = std::to_string(count);
  std::string folder = context.desktopFolder + "-icons-" + n;
  removeFolder(folder);
  CreateDirectoryA(folder.c_str(), NULL);
  std::string shownKey = "icons_shown_" + n, shownLabel = "start to every picture made and the desktop painted, " + n + " files";
  if (!makeFiles(folder, 0, count)) {
    figures->push_back(figureFailed(shownKey, shownLabel, "cannot make the files"));
    return;
  }
  std::string layout = folder + "-layout.txt";
  DeleteFileA(layout.c_str());
  std::string wallpaper = folder + "-wallpaper.png";
  std::string why;
  if (!writeImage(wallpaper, ImageFormat::Png, 1024, 768,
                  [](int x, int y) { return (uint32_t)((x * 255 / 1024) << 16 | (y * 255 / 768)); }, &why)) {
    figures->push_back(figureFailed(shownKey, shownLabel, "cannot make the wallpaper: " + why));
    return;
  }
  std::string plain = "kValeRecycleOnRezChange false\nkValeWallpaper \"" + wallpaper + "\"\n";
  std::string icons = plain + "kValeIcons\nkValeDesktopFolder \"" + folder + "\\\"\nkValeIconsLayoutFile \"" +
                      layout + "\"\n";

  // The same desktop without the icons: the paint and the memory they are measured against.
  context.standin.configSetText(plain.c_str());
  module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "");
  HWND window = registeredDesktopWindow();
  double until = nowMs() + 3000;  // the wallpaper's picture made
  while (nowMs() < until) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    drainMessages();
  }
  double plainErase = eraseMedian(window);
  double baseline = workingSet();
  module.quitModule((HINSTANCE)module.library);
  drainMessages();

  std::vector<DWORD> warmLeft = warmUp(context, plain, folder);
  std::string warmLeftText = warmLeft.empty() ? std::string("none")
                                              : std::to_string(warmLeft.size()) + ": " + threadStarts(warmLeft);
  std::vector<DWORD> threadsBefore = processThreadIds();
  hooks::installCallTimer(module.library);
  hooks::clearCallTimes();
  context.standin.configSetText(icons.c_str());
  WindowPing ping = {NULL, 0, 0, 0.0, 0};
  double began = nowMs();
  if (module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "") != 0) {
    hooks::removeCallTimers();
    figures->push_back(figureFailed(shownKey, shownLabel, "kvale.dll did not start"));
    return;
  }
  double startReturned = nowMs() - began;
  ping.window = registeredDesktopWindow();
  HANDLE pinger = CreateThread(NULL, 0, pingWindow, &ping, 0, NULL);
  double startTurn = 0;
  double shown = untilRounds(context, ping.window, 1, 120000, &startTurn);
  double total = shown < 0 ? -1 : startReturned + shown;
  if (total < 0) {
    figures->push_back(figureFailed(shownKey, shownLabel, "not every picture was made in 2 minutes"));
  } else if (count == 1000) {
    figures->push_back(figureAtMost(shownKey, shownLabel, total, 0, " ms", 1000.0));
  } else {
    figures->push_back(figureContext(shownKey, shownLabel, formatNumber(total, 0) + " ms"));
  }
  figures->push_back(figureAtMost("icons_wait_start_" + n,
                                  "longest the host's thread was held meanwhile (after initModuleEx "
                                  "returned, in " + formatNumber(startReturned, 1) + " ms), " + n + " files",
                                  startTurn, 1, " ms", FrameGoalMs));
  figures->push_back(figureContext("icons_ping_start_" + n,
                                   "meanwhile, the longest answer to another thread's WM_NULL",
                                   formatNumber(ping.longestMs, 1) + " ms"));
  double withIcons = eraseMedian(ping.window);
  figures->push_back(figureAtMost("icons_paint_" + n,
                                  "a paint of the whole desktop with " + n + " files' icons (median of 50) / "
                                  "the wallpaper alone (" + formatNumber(plainErase, 2) + " ms), ratio",
                                  withIcons / std::max(plainErase, 0.001), 2, "x", 1.5));
  double memory = workingSet() - baseline;
  double picture = 4.0 * IconPixels * IconPixels;
  double name = 2.0 * (fileName(0).size() + 1);
  figures->push_back(figureAtMost("icons_memory_" + n,
                                  "working set per icon over the desktop without icons, " + n +
                                      " files (its picture " + formatNumber(picture, 0) + " bytes, its name " +
                                      formatNumber(name, 0) + ")",
                                  memory / count, 0, " bytes", picture + name));

  // One file made, then 1000 at once: the host's thread meanwhile.
  drainMessages();
  Sleep(200);
  drainMessages();
  long before = rounds(module);
  makeFiles(folder, count, 1);
  double turn = 0;
  double appeared = untilRounds(context, ping.window, before + 1, 10000, &turn);
  figures->push_back(figureAtMost("icons_wait_new_" + n,
                                  "a new file shown " + formatNumber(appeared, 0) + " ms after it was made; "
                                  "the host's thread's longest wait meanwhile, " + n + " files",
                                  appeared < 0 ? 1e9 : turn, 1, " ms", FrameGoalMs));
  if (count == 1000) {
    Sleep(200);
    drainMessages();
    before = rounds(module);
    double madeAt = nowMs();
    makeFiles(folder, count + 1, 1000);
    double making = nowMs() - madeAt;
    // Rounds follow the files as they come: until a round after the last one was made.
    long afterMade = rounds(module);
    double all = untilRounds(context, ping.window, afterMade + 1, 60000, &turn);
    all += making;
    (void)before;
    figures->push_back(figureAtMost("icons_wait_thousand",
                                    "1000 files made at once (in " + formatNumber(making, 0) + " ms): all shown " +
                                        formatNumber(all, 0) + " ms after the first was made; the host's thread's longest wait meanwhile",
                                    all < 0 ? 1e9 : turn, 1, " ms", FrameGoalMs));
  }
  ping.stop = 1;
  while (WaitForSingleObject(pinger, 5) == WAIT_TIMEOUT) drainMessages();
  CloseHandle(pinger);
  double stopBegan = nowMs();
  module.quitModule((HINSTANCE)module.library);
  double stopMs = nowMs() - stopBegan;
  // A stop that gave up waiting for a thread is quick but leaves the thread running: every
  // thread since the start counts, and those of the module's own code the warm-up's stop left.
  std::vector<DWORD> left = threadsSince(threadsBefore);
  for (DWORD id : threadsStartedIn(warmLeft, module.library)) {
    if (std::find(left.begin(), left.end(), id) == left.end()) left.push_back(id);
  }
  hooks::removeCallTimers();
  drainMessages();
  Figure stopFigure = figureAtMost("icons_stop_" + n, "the stop with " + n + " icons shown", stopMs, 1,
                                   " ms", 2000.0);
  if (!left.empty()) {
    stopFigure.label += ", " + std::to_string(left.size()) + " thread(s) of it left running (started in " +
                        threadStarts(left) + ")";
    stopFigure.verdict = GoalMissed;
  }
  figures->push_back(stopFigure);
  figures->push_back(figureContext("icons_warm_up_" + n,
                                   "before it, threads left by a start and stop with OLE drops on and "
                                   "no icons (started in)",
                                   warmLeftText));
  removeFolder(folder);
  DeleteFileA(layout.c_str());
  DeleteFileA(wallpaper.c_str());
}

}  // namespace

void measureIcons(const BenchContext& context, std::vector<Figure>* figures) {
  measureCount(context, 100, figures);
  measureCount(context, 1000, figures);
  measureCount(context, 10000, figures);  // more than the screen's cells: the rest left out
}
