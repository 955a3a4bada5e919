// The work areas of monitors 2 to 9 ("kValeWorkArea2" ... "kValeWorkArea9" and the bangs with
// "@N"), beside the primary's WorkAreaState, which stays the primary's alone. Nothing here asks
// the system about monitors until a key or a bang asks for one of them.
#ifndef KVALE_WORKAREA_MONITOR_AREAS_H
#define KVALE_WORKAREA_MONITOR_AREAS_H

#include <windows.h>

#include "module/setting_keys.h"
#include "workarea/monitor_layout.h"

struct MonitorAreaState {
  RECT monitorRect;     // virtual-screen coordinates, from the latest look at the monitors
  RECT startWork;       // its work area when first seen, counted from its left and top edge
  RECT customRect;      // counted from its left and top edge, normalised once applied
  RECT resetRect;       // customRect as its start-up left it
  BOOL customAreaFlag;  // on: customRect is applied; off: the whole monitor
  BOOL present;         // there at the latest look
  BOOL started;         // customRect and resetRect hold its start-up
  BOOL applied;         // the module set its work area
  char line[WorkAreaLineSize];  // its key's line, empty when the key is absent
};

// Index = monitor number; 0 and 1 unused (the primary is WorkAreaState).
extern MonitorAreaState MonitorAreas[MaxNumberedMonitors + 1];
// Set once a key or a bang asked for a monitor other than the primary.
extern BOOL MonitorAreasInUse;

// The start-up, after the primary's: each configured monitor that is there gets its area (with
// uiParam 0, as everything the start applies). The lines are in MonitorAreas already.
void startMonitorAreas();

// After a display change: the monitors looked at anew, each started one that is there applied.
void followMonitorChange();

// "@N values" and "@N" for the two bangs, N from 2 to 9.
void setMonitorWorkArea(int number, const char* values);
void resetMonitorWorkArea(int number);

// At the stop with kValeClearWorkAreaOnExit: each monitor the module set gets its whole
// rectangle back.
void clearMonitorAreas();

#endif
