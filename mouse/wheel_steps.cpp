/*
 * Sums one wheel's deltas in the caller's WheelSum and gives the whole notches reached, keeping
 * the remainder for the next message.
 */
#include "mouse/wheel_steps.h"

int countWheelNotches(WheelSum* sum, int32_t delta, uint32_t keyState, WheelClock clock,
                      void* clockContext) {
  if (delta == 0) return 1;
  uint32_t keys = keyState & WheelKeyMask;
  int haveTime = 0;
  uint32_t now = 0;
  if (sum->rest != 0) {
    int sameWay = (sum->rest < 0) == (delta < 0);
    if (!sameWay || sum->keys != keys) {
      sum->rest = 0;
    } else {
      now = clock(clockContext);
      haveTime = 1;
      // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps.
      if ((uint32_t)(now - sum->restTime) > (uint32_t)WheelPauseMs) sum->rest = 0;
    }
  }
  // |rest| < 120 and |delta| <= 32768: no overflow.
  int32_t total = sum->rest + delta;
  int32_t size = total < 0 ? -total : total;
  int32_t notches = size / WheelNotch;
  int32_t rest = size % WheelNotch;
  // With a rest of 100, a delta of 50 gives one notch and leaves 30.
  sum->rest = total < 0 ? -rest : rest;
  sum->keys = keys;
  if (sum->rest != 0) {
    if (!haveTime) now = clock(clockContext);
    sum->restTime = now;
  }
  // Notches above the cap are dropped, not carried over.
  return notches > WheelMostNotches ? WheelMostNotches : (int)notches;
}
