#include "mouse/wheel_dispatch.h"

#include "mouse/mouse_dispatch.h"

WheelSum WheelSums[2];

// The wheel messages are posted input: their own time tells a pause, however late the queue
// hands them over.
static uint32_t messageTime(void*) { return (uint32_t)GetMessageTime(); }

void dispatchWheelTurn(UINT message, WPARAM wParam) {
  WheelSum* sum = &WheelSums[message == MessageTilt ? 1 : 0];
  int32_t delta = (int16_t)HIWORD(wParam);
  int notches = countWheelNotches(sum, delta, LOWORD(wParam), messageTime, 0);
  for (int i = 0; i < notches; ++i) dispatchMouseAction(message, wParam);
}

void resetWheelSums() { ZeroMemory(WheelSums, sizeof WheelSums); }
