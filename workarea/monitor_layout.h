// Several monitors: their numbering (1 the primary, then by left edge, then top edge) and each
// one's work area, counted from the monitor's own left and top edge. Free of platform headers so
// the checker draws the very same layout.
#ifndef KVALE_WORKAREA_MONITOR_LAYOUT_H
#define KVALE_WORKAREA_MONITOR_LAYOUT_H

#include "workarea/workarea_values.h"

// Monitors beyond the ninth still get the window, but no work area of their own; at most
// MaxListedMonitors are looked at.
enum { MaxNumberedMonitors = 9, MaxListedMonitors = 32 };

struct MonitorFacts {
  WorkRect rect;  // in virtual-screen coordinates
  WorkRect work;  // its work area, the same coordinates
  int primary;
};

// Fills order[0..] with the index of monitor 1, 2, ... in `monitors`: the primary first (the
// first one flagged, else the first listed), the others by left edge, then top edge, then listing
// order. Gives how many got a number (at most MaxNumberedMonitors, at most count).
int numberMonitors(const MonitorFacts* monitors, int count, int* order);

// `area` moved so that it counts from the monitor's left and top edge.
WorkRect relativeToMonitor(const WorkRect* area, const WorkRect* monitor);

// Normalises `relative` in place against the monitor's width and height with the work area's
// rules and gives 1 when it is a custom area; `target` then gets the rectangle to apply in
// virtual-screen coordinates: the custom area placed on the monitor and cut to its edges, or the
// whole monitor (also when nothing of the area lies on the monitor).
int placeMonitorWorkArea(WorkRect* relative, int custom, const WorkRect* monitor, WorkRect* target);

#endif
