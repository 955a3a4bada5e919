// Counting wheel steps: sequences of messages, each with the number of commands it makes due.
#include "mouse/wheel_steps.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace {

// A message: its delta, its key state and its time. `due` is how many commands it must run.
struct Step {
  int32_t delta;
  uint32_t keys;
  uint32_t time;
  int due;
};

// The steps of one case share a single sum and clock, so what one message leaves over counts for
// the next.
struct StepCase {
  const char* name;
  std::vector<Step> steps;
  int clockReads;  // how often the clock is asked over the whole sequence
};

const uint32_t Shift = 0x4, Control = 0x8, LeftButton = 0x1;

// Messages 8 ms apart, with the commands due only at the last one. So the turn must first reach a
// notch there: nine times 12 is 108, and the tenth makes 120.
std::vector<Step> repeat(int times, int32_t delta, uint32_t keys, uint32_t start, int dueAtEnd) {
  std::vector<Step> steps;
  for (int i = 0; i < times; ++i) {
    steps.push_back({delta, keys, start + 8 * (uint32_t)i, i + 1 == times ? dueAtEnd : 0});
  }
  return steps;
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's.
std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The turn back shows how to read a case: the 100 is dropped, -100 starts a new rest, and -20
// completes -120. Had the 100 been kept, the rest would be only -20 and nothing would be due.
std::vector<StepCase> cases() {
  return {
      {"a notch each way", {{120, 0, 10, 1}, {-120, 0, 20, 1}, {120, Control, 30, 1}}, 0},
      {"a notch never asks the time", {{120, 0, 0, 1}, {120, 0, 0, 1}, {-120, 0, 0, 1}}, 0},
      {"12 x 10", repeat(10, 12, 0, 100, 1), 10},
      {"12 x 20 makes two", join(repeat(10, 12, 0, 100, 1), repeat(10, 12, 0, 180, 1)), 20},
      {"8 x 15 then -8 x 15", join(repeat(15, 8, 0, 100, 1), repeat(15, -8, 0, 300, 1)), 30},
      {"30 x 3, other keys, 90",
       {{30, 0, 10, 0}, {30, 0, 20, 0}, {30, 0, 30, 0}, {90, Shift, 40, 0}}, 4},
      {"360 at once", {{360, 0, 10, 3}}, 0},
      {"-360 at once", {{-360, Control, 10, 3}}, 0},
      {"a spin beyond the cap", {{32767, 0, 10, WheelMostNotches}, {120, 0, 20, 1}}, 2},
      {"the lowest delta", {{-32768, 0, 10, WheelMostNotches}}, 1},
      {"a notch and a half, then a half", {{180, 0, 10, 1}, {60, 0, 20, 1}}, 2},
      {"zero runs once and keeps the rest", {{60, 0, 10, 0}, {0, 0, 20, 1}, {60, 0, 30, 1}}, 2},
      {"60, a pause, 60", {{60, 0, 1000, 0}, {60, 0, 1000 + WheelPauseMs + 1, 0}}, 2},
      {"60, just no pause, 60", {{60, 0, 1000, 0}, {60, 0, 1000 + WheelPauseMs, 1}}, 2},
      {"the pause across the clock's wrap",
       {{60, 0, 0xFFFFFF00u, 0}, {60, 0, 0xFFFFFF00u + 100, 1}}, 2},
      {"a message older than the rest restarts",
       {{60, 0, 5000, 0}, {60, 0, 4000, 0}, {60, 0, 4100, 1}}, 3},
      {"a turn back drops the rest", {{100, 0, 10, 0}, {-100, 0, 20, 0}, {-20, 0, 30, 1}}, 3},
      {"mouse buttons are no modifier", {{60, 0, 10, 0}, {60, LeftButton, 20, 1}}, 2},
      {"Ctrl then Shift", {{60, Control, 10, 0}, {60, Shift, 20, 0}, {60, Shift, 30, 1}}, 3},
  };
}

struct FakeClock {
  uint32_t now;
  int reads;
};

// The counter takes a plain function and a context pointer, so the fake clock travels as the
// context. Time stands still until a test sets `now`; only the reads are counted here.
uint32_t readFake(void* context) {
  FakeClock* clock = (FakeClock*)context;
  ++clock->reads;
  return clock->now;
}

TEST(WheelSteps, OneCommandPerWholeNotch) {
  for (const StepCase& c : cases()) {
    SCOPED_TRACE(c.name);
    WheelSum sum = {0, 0, 0};
    FakeClock clock = {0, 0};
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      clock.now = step.time;
      EXPECT_EQ(step.due, countWheelNotches(&sum, step.delta, step.keys, readFake, &clock))
          << "message " << i << " delta " << step.delta;
      // Whole notches must not stay in the rest, even when the cap has cut off a long spin;
      // otherwise later messages would run them.
      EXPECT_LT(sum.rest < 0 ? -sum.rest : sum.rest, WheelNotch);
    }
    EXPECT_EQ(c.clockReads, clock.reads);
  }
}

// Whatever the messages, no notch is lost or invented within one direction: the commands plus
// the rest make up what was turned, up to the cap.
TEST(WheelSteps, NothingLostInOneDirection) {
  const int32_t deltas[] = {1, 7, 15, 40, 119, 120, 121, 239, 240, 599};
  for (int32_t delta : deltas) {
    for (int sign : {1, -1}) {
      WheelSum sum = {0, 0, 0};
      FakeClock clock = {0, 0};
      int64_t turned = 0;
      int64_t run = 0;
      for (int i = 0; i < 50; ++i) {
        // The gap is far below the 100 ms that a case above still counts as no pause, so no rest
        // is dropped on the way.
        clock.now += 5;
        turned += sign * delta;
        run += countWheelNotches(&sum, sign * delta, 0, readFake, &clock);
      }
      // For a delta of 7, 50 messages turn 350: two commands and a rest of 110. For -7 the rest is
      // -110, so the sign goes on the commands only. A delta added to the list must stay under the
      // cap for one message.
      EXPECT_EQ(turned, sign * run * WheelNotch + sum.rest) << sign * delta;
    }
  }
}

}  // namespace
