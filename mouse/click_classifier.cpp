#include "mouse/click_classifier.h"

#include "module/module_state.h"
#include "mouse/mouse_dispatch.h"
#include "mouse/wheel_dispatch.h"

// The click state of one button (the X tracker serves both extra buttons).
struct ClickTracker {
  WPARAM pendingParam;   // wParam of the release that armed the timer
  BYTE doubleClickSeen;  // set by a double-click message, cleared by a press
  UINT_PTR timerId;
};

enum { TrackerCount = 4 };

static ClickTracker Trackers[TrackerCount] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}};

struct TrackerCodes {
  UINT press;
  UINT release;
  UINT doubleClick;
};

static const TrackerCodes Codes[TrackerCount] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK},
};

enum ButtonEvent { EventPress, EventRelease, EventDoubleClick };

// Tracker index and event of a button message; FALSE for the wheel and anything else.
static BOOL decodeButtonMessage(UINT msg, int* tracker, int* event) {
  if (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) {
    *tracker = (int)(msg - WM_LBUTTONDOWN) / 3;
    *event = (int)(msg - WM_LBUTTONDOWN) % 3;
    return TRUE;
  }
  if (msg >= WM_XBUTTONDOWN && msg <= WM_XBUTTONDBLCLK) {
    *tracker = 3;
    *event = (int)(msg - WM_XBUTTONDOWN);
    return TRUE;
  }
  return FALSE;
}

static BOOL isWheelMessage(UINT msg) { return msg == WM_MOUSEWHEEL || msg == MessageTilt; }

static BOOL classifyWithoutTimers(UINT msg, WPARAM wParam) {
  if (msg == WM_TIMER) return FALSE;
  if (isWheelMessage(msg)) {
    dispatchWheelTurn(msg, wParam);
    return TRUE;
  }
  int tracker;
  int event;
  if (decodeButtonMessage(msg, &tracker, &event) && event == EventDoubleClick) {
    dispatchMouseAction(Codes[tracker].press, wParam);  // a double click counts as a press
  } else {
    dispatchMouseAction(msg, wParam);
  }
  return TRUE;
}

static void handleTimer(WPARAM identifier) {
  KillTimer(DesktopWindow, identifier);  // every arming fires once
  if (identifier >= 1 && identifier <= TrackerCount) {
    const ClickTracker* tracker = &Trackers[identifier - 1];
    dispatchMouseAction(Codes[identifier - 1].release, tracker->pendingParam);
  }
}

BOOL classifyMouseMessage(UINT msg, WPARAM wParam) {
  if (TheSettings.disableDoubleClick) return classifyWithoutTimers(msg, wParam);
  if (msg == WM_TIMER) {
    handleTimer(wParam);
    return TRUE;
  }
  if (isWheelMessage(msg)) {
    dispatchWheelTurn(msg, wParam);  // never delayed, and no tracker is touched
    return TRUE;
  }
  int index;
  int event;
  if (!decodeButtonMessage(msg, &index, &event)) {
    dispatchMouseAction(msg, wParam);
    return TRUE;
  }
  ClickTracker* tracker = &Trackers[index];
  switch (event) {
    case EventPress:
      KillTimer(DesktopWindow, tracker->timerId);
      tracker->doubleClickSeen = FALSE;
      tracker->pendingParam = 0;
      dispatchMouseAction(msg, wParam);
      break;
    case EventRelease:
      if (tracker->doubleClickSeen) {
        dispatchMouseAction(Codes[index].doubleClick, wParam);
      } else {
        SetTimer(DesktopWindow, tracker->timerId, (UINT)TheSettings.doubleClickTime, NULL);
        tracker->pendingParam = wParam;
      }
      break;
    default:
      KillTimer(DesktopWindow, tracker->timerId);
      tracker->doubleClickSeen = TRUE;
      break;
  }
  return TRUE;
}
