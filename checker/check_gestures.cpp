#include "checker/check_gestures.h"

#include "mouse/dispatch_select.h"

enum {
  MessageFirstButton = 0x0201,  // WM_LBUTTONDOWN; three codes per button
  MessageWheel = 0x020A,        // WM_MOUSEWHEEL
  MessageFirstXButton = 0x020B, // WM_XBUTTONDOWN
  MessageTilt = 0x020E,         // WM_MOUSEHWHEEL
  WheelTowardUser = 0xFF88,     // a delta of -120 in the high word
  WheelAwayFromUser = 120
};

static uint32_t keyState(int modifier) { return (uint32_t)modifier << 2; }  // MK_SHIFT, MK_CONTROL

const char* checkModifierName(int modifier) { return modifierNameFromKeyState(keyState(modifier)); }

int checkGestureCountFor(int source) { return isWheelSource(source) ? 2 : CheckGestureCount; }

// The message and parameter that the click classification hands on for the gesture.
static void gestureMessage(int source, int modifier, int gesture, uint32_t* message,
                           uint32_t* wParam) {
  *wParam = keyState(modifier);
  if (isWheelSource(source)) {
    // A notch each way: toward the user or to the left is the press field.
    *message = source == SourceWheel ? MessageWheel : MessageTilt;
    *wParam |= (uint32_t)(gesture == GesturePress ? WheelTowardUser : WheelAwayFromUser) << 16;
  } else if (source == SourceX1 || source == SourceX2) {
    *message = MessageFirstXButton + (uint32_t)gesture;
    *wParam |= (uint32_t)(source == SourceX1 ? 1 : 2) << 16;
  } else {
    *message = MessageFirstButton + 3 * (uint32_t)source + (uint32_t)gesture;
  }
}

// Whether the entry whose double-click text is `command` took it from its click field.
static int doubleClickFromClick(const CheckReport* report, int source, const char* command) {
  const BindingTable* table = &report->tables[source];
  const CheckSource* facts = &report->sources[source];
  for (int32_t entry = 0; entry < table->count; ++entry) {
    if (table->entries[entry].doubleClickAction != command) continue;
    for (int i = 0; i < facts->lineCount; ++i) {
      if (facts->lines[i].skip == BindingNotSkipped && facts->lines[i].entry == entry) {
        return facts->lines[i].clickIsDoubleClick;
      }
    }
  }
  return 0;
}

void checkGesture(const CheckReport* report, int source, int modifier, int gesture,
                  CheckGesture* out) {
  out->command = 0;
  out->fromClick = 0;
  out->pressAndClick = 0;
  if (gesture == GestureDoubleClick && report->settings[CheckDisableDoubleClick].truth) {
    out->pressAndClick = 1;  // the double-click message counts as a press
    return;
  }
  uint32_t message, wParam;
  gestureMessage(source, modifier, gesture, &message, &wParam);
  out->command = selectBoundCommand(report->tables, message, wParam);
  if (gesture == GestureDoubleClick && out->command != 0) {
    out->fromClick = doubleClickFromClick(report, source, out->command);
  }
}
