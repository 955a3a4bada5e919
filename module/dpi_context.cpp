/*
 * Looks up SetThreadDpiAwarenessContext at run time and switches the thread between two recorded
 * contexts, the host's and the window's. enterAwareContextFirst must run before the other
 * switches, as it fills in both. Until AwareWindowOn is set after it, those switches return null,
 * which leaveDpiContext takes as nothing to undo.
 */
#include "module/dpi_context.h"

#include "module/module_state.h"

BOOL AwareWindowOn;
RECT AwareCoverRect;

namespace {

typedef DpiContext(WINAPI* SetThreadContextFunction)(DpiContext);

// The awareness context handles as the system defines them.
const DpiContext PerMonitorAwareV2 = (DpiContext)(INT_PTR)-4;
const DpiContext PerMonitorAware = (DpiContext)(INT_PTR)-3;

SetThreadContextFunction setThreadContext;
DpiContext hostContext;
DpiContext windowContext;

DpiContext switchTo(DpiContext context) {
  if (!AwareWindowOn || setThreadContext == NULL) return NULL;
  return setThreadContext(context);
}

}  // namespace

DpiContext enterAwareContextFirst() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  setThreadContext =
      user32 == NULL
          ? NULL
          : (SetThreadContextFunction)(void*)GetProcAddress(user32, "SetThreadDpiAwarenessContext");
  if (setThreadContext == NULL) return NULL;
  // A system without the v2 context refuses it with null and leaves the thread as it was.
  windowContext = PerMonitorAwareV2;
  DpiContext previous = setThreadContext(windowContext);
  if (previous == NULL) {
    windowContext = PerMonitorAware;
    previous = setThreadContext(windowContext);
  }
  hostContext = previous;
  return previous;
}

DpiContext enterHostUnits() { return switchTo(hostContext); }

DpiContext enterWindowUnits() { return switchTo(windowContext); }

void leaveDpiContext(DpiContext previous) {
  // AwareWindowOn is not asked here, so the switch made by enterAwareContextFirst can be undone
  // whatever the flag says by then.
  if (previous != NULL && setThreadContext != NULL) setThreadContext(previous);
}

void readAwareCover() {
  DpiContext previous = enterWindowUnits();
  measureAwareCover();
  leaveDpiContext(previous);
}

// The metrics come in the units of the calling thread's context, so the thread must already be in
// the window's for real pixels.
void measureAwareCover() {
  if (AllMonitorsOn) {
    readVirtualScreenInto(&AwareCoverRect);
  } else {
    int width, height;
    readScreenSize(&width, &height);
    SetRect(&AwareCoverRect, 0, 0, width, height);
  }
}
