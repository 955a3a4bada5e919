// kValeDpiAware: the desktop window is created per-monitor DPI aware, so it gets the screen's real
// pixels whatever the host's awareness, while every number the host and the theme speak in (the
// work areas, the screen size they are counted against, the monitors' rectangles) is measured
// and set in the host thread's own awareness context, recorded at the start. The functions are
// looked up at run time: systems before Windows 10 1607 lack them, and then nothing changes.
#ifndef KVALE_MODULE_DPI_CONTEXT_H
#define KVALE_MODULE_DPI_CONTEXT_H

#include <windows.h>

// A thread's DPI awareness context (DPI_AWARENESS_CONTEXT); null stands for "nothing switched".
typedef HANDLE DpiContext;

// On once the window was created in a per-monitor aware context; off when the key is off or
// the platform has no such context. Everything below does nothing while it is off.
extern BOOL AwareWindowOn;
// What the aware window covers, in its own (real) pixels: the primary screen, or the virtual
// screen with kValeAllMonitors.
extern RECT AwareCoverRect;

// Switches this thread to a per-monitor aware context (v2, else v1) and records the context it
// was in as the host's. Gives the host's context to go back to, or null (nothing switched) when
// the platform has neither the function nor such a context.
DpiContext enterAwareContextFirst();

// The host's or the window's context, for the calls between this and leaveDpiContext. Give null
// without a platform call while the aware window is off.
DpiContext enterHostUnits();
DpiContext enterWindowUnits();
void leaveDpiContext(DpiContext previous);

// AwareCoverRect from the metrics of now, measured in the window's context; the second form
// for a thread that is in that context already.
void readAwareCover();
void measureAwareCover();

#endif
