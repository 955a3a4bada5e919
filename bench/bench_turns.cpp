/*
 * Pumps the calling thread's messages for a given time and keeps the breakdown of its longest
 * turn. The desktop window's procedure is replaced meanwhile by one that adds its time to a
 * running total, and each turn takes the difference of that total and of the scheduler's counts
 * between its start and its end. The result can then be put into one line of text.
 */
#include "bench/bench_turns.h"

#include <stdio.h>

#include "bench/bench_figures.h"
#include "bench/bench_host.h"

namespace {

// Shared by the pump and the replaced procedure, so only one window can be timed at once.
WNDPROC TimedProc;
double InWindowProc;

LRESULT CALLBACK timedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  double began = nowMs();
  LRESULT result = CallWindowProcW(TimedProc, hwnd, msg, wParam, lParam);
  InWindowProc += nowMs() - began;
  return result;
}

// The wineserver's time on a processor and waiting for one, in ms: Linux's schedstat of
// /proc/thread-self, which names the server's thread since under Wine the server opens files for
// its clients (a client's own thread cannot be named from Windows code). False elsewhere.
struct Scheduler {
  HANDLE file;
};

bool readScheduler(Scheduler* s, double* onProcessor, double* runQueue) {
  if (s->file == INVALID_HANDLE_VALUE) return false;
  char text[128];
  DWORD got = 0;
  // The zero offset makes each read begin at the start of the file; without it a second read would
  // go on where the first ended.
  OVERLAPPED at = {};
  if (!ReadFile(s->file, text, sizeof text - 1, &got, &at) || got == 0) return false;
  text[got] = 0;
  unsigned long long run = 0, wait = 0;
  // Both counts are in nanoseconds: 2500000 becomes 2.5 ms.
  if (sscanf(text, "%llu %llu", &run, &wait) != 2) return false;
  *onProcessor = run / 1e6;
  *runQueue = wait / 1e6;
  return true;
}

const char* messageName(UINT msg) {
  switch (msg) {
    case WM_PAINT: return "WM_PAINT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_TIMER: return "WM_TIMER";
    case WM_NULL: return "WM_NULL";
    case WM_DISPLAYCHANGE: return "WM_DISPLAYCHANGE";
    case WM_WINDOWPOSCHANGED: return "WM_WINDOWPOSCHANGED";
    default: break;
  }
  // The next unnamed message overwrites this buffer, so the caller must copy the text before
  // calling again.
  static char name[16];
  snprintf(name, sizeof name, "0x%04X", msg);
  return name;
}

}  // namespace

TurnParts pumpAccounted(HWND desktop, double ms) {
  TurnParts best = {};
  // Stays -1 if no turn is measured, so that describeTurn leaves the server's part out.
  best.onProcessor = -1;
  Scheduler scheduler = {CreateFileA("Z:\\proc\\thread-self\\schedstat", GENERIC_READ,
                                     FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL)};
  if (desktop != NULL) {
    InWindowProc = 0;
    TimedProc = (WNDPROC)SetWindowLongPtrW(desktop, GWLP_WNDPROC, (LONG_PTR)timedWindowProc);
  }
  double began = nowMs(), until = began + ms;
  while (nowMs() < until) {
    TurnParts turn = {};
    double run0 = 0, queue0 = 0;
    bool counted = readScheduler(&scheduler, &run0, &queue0);
    double t0 = nowMs();
    turn.at = t0 - began;
    double inProc0 = InWindowProc;
    // The short timeout ends a turn even when no message comes.
    MsgWaitForMultipleObjects(0, NULL, FALSE, 2, QS_ALLINPUT);
    double t1 = nowMs();
    turn.waiting = t1 - t0;
    MSG msg;
    for (;;) {
      double p0 = nowMs();
      BOOL got = PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE);
      double p1 = nowMs();
      turn.peeking += p1 - p0;
      if (!got) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Measured from the end of the peek, so TranslateMessage is included.
      double d = nowMs() - p1;
      turn.dispatching += d;
      if (d > turn.longestDispatch) {
        turn.longestDispatch = d;
        turn.longestMessage = msg.message;
      }
    }
    turn.turn = nowMs() - t0;
    // This time overlaps peeking and dispatching, so it must not be added to them.
    turn.windowProc = InWindowProc - inProc0;
    double run1 = 0, queue1 = 0;
    turn.onProcessor = -1;
    if (counted && readScheduler(&scheduler, &run1, &queue1)) {
      turn.onProcessor = run1 - run0;
      turn.runQueue = queue1 - queue0;
    }
    if (turn.turn > best.turn) best = turn;
  }
  // The original procedure goes back before returning, so later messages are no longer timed.
  if (desktop != NULL) SetWindowLongPtrW(desktop, GWLP_WNDPROC, (LONG_PTR)TimedProc);
  if (scheduler.file != INVALID_HANDLE_VALUE) CloseHandle(scheduler.file);
  return best;
}

std::string describeTurn(const TurnParts& p) {
  std::string text = formatNumber(p.turn, 1) + " ms at " + formatNumber(p.at, 0) + " ms: wait " +
                     formatNumber(p.waiting, 1) + ", peek " + formatNumber(p.peeking, 1) +
                     ", dispatch " + formatNumber(p.dispatching, 1);
  if (p.longestDispatch > 0) {
    text += std::string(" (") + messageName(p.longestMessage) + " " +
            formatNumber(p.longestDispatch, 1) + ")";
  }
  text += ", desktop window " + formatNumber(p.windowProc, 1);
  if (p.onProcessor >= 0) {
    text += "; the wineserver on a processor " + formatNumber(p.onProcessor, 1) +
            ", waiting for one " + formatNumber(p.runQueue, 1);
  }
  return text;
}
