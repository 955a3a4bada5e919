// The custom work area: applied at start, changed by the two bang commands, applied again after
// a display change, cleared at stop when so configured.
#ifndef KVALE_WORKAREA_WORKAREA_H
#define KVALE_WORKAREA_WORKAREA_H

#include <windows.h>

#include "host/lsapi.h"

struct WorkAreaState {
  RECT customRect;
  RECT resetRect;       // customRect as start-up left it
  BOOL customAreaFlag;  // on: customRect is applied; off: the whole screen
  BOOL startingFlag;    // on while the module is starting
};

extern WorkAreaState TheWorkArea;

// "!KVALESETWORKAREA [@N] [left right top bottom]": null args switch the primary's custom area
// off; "@2" to "@9" set monitor N's sides instead, "@1" is the primary; another "@..." does
// nothing.
void LSAPI_CALL setWorkAreaBang(HWND callerWindow, LPCSTR args);
// "!KVALERESETWORKAREA [@N]": back to the area that start-up set, the primary's or monitor N's.
void LSAPI_CALL resetWorkAreaBang(HWND callerWindow, LPCSTR args);

void applyWorkArea();
// Each other monitor the module set (monitor_areas.h), then the primary's, last.
void clearWorkArea();

// The start-up steps, with the configured line (never null).
void startWorkArea(const char* line);

#endif
