// Running the wheel's commands one notch at a time, for the wheel (WM_MOUSEWHEEL) and the
// sideways scroll (WM_MOUSEHWHEEL).
#ifndef KVALE_MOUSE_WHEEL_DISPATCH_H
#define KVALE_MOUSE_WHEEL_DISPATCH_H

#include <windows.h>

#include "mouse/wheel_steps.h"

enum { MessageTilt = 0x020E };  // WM_MOUSEHWHEEL, which older headers lack

// Module-wide: the part of a notch each wheel carries, [0] up and down, [1] sideways.
extern WheelSum WheelSums[2];

// Adds the message's delta to its wheel's sum and hands the message to dispatchMouseAction once
// for every whole notch it completes (wheel_steps.h).
void dispatchWheelTurn(UINT message, WPARAM wParam);

// Forgets what both wheels carry; at start and at stop.
void resetWheelSums();

#endif
