// kvale-check and screen scaling: the module's read of kValeDpiAware (after every other key),
// and with --scale PERCENT or --monitor WxH[@X,Y]/PERCENT what a host that is not DPI aware
// counts in at that scale beside the real pixels: each monitor's rectangle and the work area the
// start applies, which the module counts in the host's units (the values of kValeWorkArea and
// kValeWorkArea2..9 against the monitors as the host sees them), and the window's rectangle,
// which with kValeDpiAware is in real pixels.
#ifndef KVALE_CHECKER_CHECK_SCALE_H
#define KVALE_CHECKER_CHECK_SCALE_H

#include <stdio.h>

#include "checker/check_place.h"
#include "config/config_text.h"
#include "workarea/monitor_layout.h"

enum { CheckScaleMonitors = 16, MinScalePercent = 100, MaxScalePercent = 500 };

struct CheckScaleReport {
  int dpiAware;
  CheckPlace dpiAwareAt;  // line 0: the key is absent
  // Set from the command line before the check.
  int shown;                                  // --scale or a /PERCENT given
  int percent;                                // --scale, else 100
  int monitorPercent[CheckScaleMonitors];     // per --monitor in order; 0: --scale's
  // Filled by the check, by monitor number (1 the primary).
  int numbered;
  int scaleOf[MaxNumberedMonitors + 1];
  WorkRect hostRect[MaxNumberedMonitors + 1], pixelRect[MaxNumberedMonitors + 1];
  WorkRect hostWork[MaxNumberedMonitors + 1], pixelWork[MaxNumberedMonitors + 1];
  WorkRect hostWindow, pixelWindow;
};

// "WxH[@X,Y]/PERCENT": copies what stands before "/" into head and gives the percentage; a text
// without "/" is copied whole, with *percent 0. 0 when the percentage is not 100 to 500 or the
// text does not fit.
int splitMonitorScale(const char* text, char* head, int size, int* percent);
// "PERCENT" from 100 to 500; 0 when it is not one.
int readScalePercent(const char* text);

// A side in real pixels as a host that is not DPI aware counts it at `percent`, and back
// (rounded to the nearest, as the system scales).
int32_t toHostUnits(int32_t pixels, int percent);
int32_t toPixels(int32_t hostUnits, int percent);

struct CheckReport;
// The module's last read, into report->scale, then the scaled view when it is asked for.
// screens: the first --screen size is the one monitor when no --monitor was given.
void checkScaleKey(CheckReport* report, const ConfigText* config, const int32_t* screens,
                   int screenCount);

void writeCheckScaleText(FILE* out, const CheckReport* report);

#endif
