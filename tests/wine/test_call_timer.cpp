// The benchmark's call timer (hooks::installCallTimer) on the shipped DLL: its wrappers pass every
// call and result on in either calling convention (the system's WINAPI, the host's and the C
// runtime's __cdecl), count each call the trace records, keep a call's own time within its
// whole time, and come out again leaving the trace's hooks in place.
#include <windows.h>

#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/window_facts.h"

namespace {

const UINT HostQueryVersion = 9265;

// Takes the timers out however the test ends: later tests see the trace's hooks alone.
struct TimersOut {
  ~TimersOut() { hooks::removeCallTimers(); }
};

size_t tracedCalls(const char* function) {
  return trace::read().matching((std::string(function) + "(<*>").c_str()).size();
}

const hooks::CallTime* timeOf(const std::vector<hooks::CallTime>& times, const char* function) {
  for (const hooks::CallTime& time : times) {
    if (std::string(time.function) == function) return &time;
  }
  return nullptr;
}

class CallTimerTest : public ModuleTest {};

TEST_F(CallTimerTest, CountsWhatTheTraceRecordsPassesResultsOnAndComesOut) {
  configure("kValeWorkArea 0 0 0 -30\n*kValeMButton1 [.none; !Press; !Click; !Double]\n"
            "*kValeMButton2 [CTRL; !Press2; !Click2]\n");
  TimersOut out;
  ASSERT_GT(hooks::installCallTimer(module()), 20);
  hooks::clearCallTimes();
  LARGE_INTEGER frequency, before, after;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  ASSERT_EQ(0, start());
  QueryPerformanceCounter(&after);
  double startMs = (double)(after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart;
  std::vector<hooks::CallTime> times = hooks::callTimes(module());

  // The results came back through the wrappers: the window, the host's lines, the work area.
  HWND desk = desktop();
  ASSERT_NE(nullptr, desk);
  EXPECT_EQ(std::vector<HWND>{desk}, registeredFor(HostQueryVersion));
  EXPECT_EQ(screenText(30), rectText(systemWorkArea()));

  // Each platform and host call as often as the trace has it (heap calls are not traced here).
  double ownSum = 0;
  for (const hooks::CallTime& time : times) {
    SCOPED_TRACE(time.function);
    if (std::string(time.dll) != "msvcrt.dll") {
      EXPECT_EQ(tracedCalls(time.function), (size_t)time.calls);
    }
    EXPECT_GE(time.ownMs, 0.0);
    EXPECT_LE(time.ownMs, time.allMs);
    ownSum += time.ownMs;
  }
  const hooks::CallTime* show = timeOf(times, "ShowWindow");
  const hooks::CallTime* rcBool = timeOf(times, "GetRCBool");
  const hooks::CallTime* lines = timeOf(times, "LCReadNextConfig");
  ASSERT_NE(nullptr, show);
  ASSERT_NE(nullptr, rcBool);
  ASSERT_NE(nullptr, lines);
  EXPECT_EQ(1, show->calls);
  EXPECT_GT(rcBool->calls, 6);
  EXPECT_GT(lines->calls, 2);
  EXPECT_LE(ownSum, startMs);
  execute("!KVALESETWORKAREA .none .none .none -40");  // the bang the host's call registered
  EXPECT_EQ(screenText(40), rectText(systemWorkArea()));

  // Out again: nothing more is counted, and the trace still records.
  stop();
  hooks::removeCallTimers();
  hooks::clearCallTimes();
  ASSERT_EQ(0, start());
  EXPECT_EQ(1u, tracedCalls("ShowWindow"));
  for (const hooks::CallTime& time : hooks::callTimes(module())) {
    EXPECT_EQ(0, time.calls) << time.function;
  }
}

}  // namespace
