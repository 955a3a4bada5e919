// Counting wheel steps: the deltas of one wheel (up and down, or left and right) are summed, and
// a command is due each time the sum makes a whole notch. A mouse wheel reports a notch (120) a
// message; finer wheels and touchpads report a notch in many small messages. Free of platform
// headers, so that it builds natively for tests.
#ifndef KVALE_MOUSE_WHEEL_STEPS_H
#define KVALE_MOUSE_WHEEL_STEPS_H

#include <stdint.h>

enum {
  WheelNotch = 120,     // the platform's delta for one notch
  // The most commands one message runs. One message can claim up to 273 notches (a delta of
  // 32767): a free-spinning wheel or a driver that merges a long spin. A hand on a notched wheel
  // gives a few notches between two messages at most, so five keep a fast spin whole while a
  // flood of desktop switches or volume steps from a single message cannot happen.
  WheelMostNotches = 5,
  // A pause longer than this between two messages of one wheel drops the part of a notch left
  // over. Inside one movement a wheel or touchpad reports every few milliseconds (at worst a
  // slow finger every 100 ms or so); half a second is well above that, and short enough that a
  // remainder of an earlier gesture does not complete a notch of a later one.
  WheelPauseMs = 500,
  WheelKeyMask = 0x000C  // MK_SHIFT | MK_CONTROL: the keys that name the modifier
};

// The part of a notch carried over from the messages so far, with the modifier keys and the
// time of the last message that left it. All zero: nothing carried.
struct WheelSum {
  int32_t rest;      // below one notch either way; its sign is the direction
  uint32_t keys;     // MK_SHIFT and MK_CONTROL of the message that left the rest
  uint32_t restTime; // that message's time, in the platform's milliseconds (they wrap)
};

// The time of the message being counted; asked only when a rest is carried in or left behind,
// so that a wheel reporting whole notches never asks.
typedef uint32_t (*WheelClock)(void* context);

// Adds one message (its signed delta and the low word of its wParam) to `sum` and gives how many
// times its command is due now, at most WheelMostNotches. A delta of 0 is due once and leaves the
// sum alone. A turn in the other direction, other modifier keys or a pause of more than
// WheelPauseMs since the rest was left start the sum afresh.
int countWheelNotches(WheelSum* sum, int32_t delta, uint32_t keyState, WheelClock clock,
                      void* clockContext);

#endif
