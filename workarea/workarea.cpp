#include "workarea/workarea.h"

#include "module/dpi_context.h"
#include "module/module_state.h"
#include "workarea/monitor_areas.h"
#include "workarea/monitor_target.h"
#include "workarea/workarea_values.h"

WorkAreaState TheWorkArea;

static void clearInHostUnits();

static WorkRect toWorkRect(const RECT* rect) {
  WorkRect result = {(int32_t)rect->left, (int32_t)rect->top, (int32_t)rect->right,
                     (int32_t)rect->bottom};
  return result;
}

static void fromWorkRect(RECT* rect, const WorkRect* source) {
  rect->left = source->left;
  rect->top = source->top;
  rect->right = source->right;
  rect->bottom = source->bottom;
}

void applyWorkArea() {
  if (TheWorkArea.customAreaFlag) {
    WorkRect custom = toWorkRect(&TheWorkArea.customRect);
    TheWorkArea.customAreaFlag = normaliseWorkArea(&custom, ScreenRect.right, ScreenRect.bottom);
    fromWorkRect(&TheWorkArea.customRect, &custom);
  }
  RECT* target = TheWorkArea.customAreaFlag ? &TheWorkArea.customRect : &ScreenRect;
  SystemParametersInfoA(SPI_SETWORKAREA, TheWorkArea.startingFlag ? 0 : 1, target,
                        SPIF_SENDCHANGE);
}

void clearWorkArea() {
  DpiContext previous = enterHostUnits();
  clearInHostUnits();
  leaveDpiContext(previous);
}

static void clearInHostUnits() {
  // A null rectangle asks the system to drop the area this module set. Where the system refuses
  // it (Wine does), the whole screen is given back explicitly, so the stop never leaves a custom
  // area behind. The size is read now: a stop that follows a display change answered by a
  // recycle request has never seen the new size.
  // The other monitors' areas are given back first: a system that keeps one work area per
  // process (Wine) is then left with the primary's whole screen, not with the last monitor's.
  clearMonitorAreas();
  if (!SystemParametersInfoA(SPI_SETWORKAREA, 0, NULL, SPIF_SENDCHANGE)) {
    int screenWidth, screenHeight;
    readScreenSize(&screenWidth, &screenHeight);
    RECT screen = {0, 0, screenWidth, screenHeight};
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &screen, SPIF_SENDCHANGE);
  }
}

// The primary's set, as the bang without "@" and the start-up's line.
static void setPrimaryWorkArea(LPCSTR args) {
  if (args == NULL) {
    TheWorkArea.customAreaFlag = FALSE;
  } else {
    TheWorkArea.customAreaFlag = TRUE;
    // The host's text is only read, never cut.
    WorkRect custom = toWorkRect(&TheWorkArea.customRect);
    mergeWorkAreaValues(&custom, args);
    fromWorkRect(&TheWorkArea.customRect, &custom);
  }
  applyWorkArea();
}

// The bangs' numbers are the host's: with kValeDpiAware they are measured and set in the host
// thread's recorded context, whichever context the host calls them in.
static void setInHostUnits(LPCSTR args);
static void resetInHostUnits(LPCSTR args);

void LSAPI_CALL setWorkAreaBang(HWND, LPCSTR args) {
  DpiContext previous = enterHostUnits();
  setInHostUnits(args);
  leaveDpiContext(previous);
}

void LSAPI_CALL resetWorkAreaBang(HWND, LPCSTR args) {
  DpiContext previous = enterHostUnits();
  resetInHostUnits(args);
  leaveDpiContext(previous);
}

static void setInHostUnits(LPCSTR args) {
  const char* values;
  int target = readMonitorTarget(args, &values);
  if (target == MonitorTargetNone) return;  // "@" naming no monitor changes nothing
  if (target >= 2) {
    setMonitorWorkArea(target, values);
  } else {
    setPrimaryWorkArea(values);  // "@1 values" reads as "values"
  }
}

static void resetInHostUnits(LPCSTR args) {
  const char* rest;
  int target = readMonitorTarget(args, &rest);
  if (target == MonitorTargetNone) return;
  if (target >= 2) {
    resetMonitorWorkArea(target);
    return;
  }
  TheWorkArea.customAreaFlag = TRUE;
  CopyRect(&TheWorkArea.customRect, &TheWorkArea.resetRect);
  applyWorkArea();
}

void startWorkArea(const char* line) {
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &TheWorkArea.customRect, 0);
  setPrimaryWorkArea(line);  // the primary's key: its line never names a monitor
  TheWorkArea.startingFlag = FALSE;
  CopyRect(&TheWorkArea.resetRect, &TheWorkArea.customRect);
}
