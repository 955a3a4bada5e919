// kvale-check for several monitors: the layout given with --monitor, each monitor's number and
// work area at start (kValeWorkArea for the primary, kValeWorkArea2..9 for the others), and the
// window's rectangle with kValeAllMonitors, by the module's own numbering and normalisation.
#ifndef KVALE_CHECKER_CHECK_MONITORS_H
#define KVALE_CHECKER_CHECK_MONITORS_H

#include <stdio.h>

#include "module/setting_keys.h"
#include "checker/check_place.h"
#include "config/config_text.h"
#include "workarea/monitor_layout.h"

enum { CheckMaxMonitors = 16, CheckMonitorProblemSize = 160 };

struct CheckMonitorReport {
  WorkRect rects[CheckMaxMonitors];  // as given, in virtual-screen coordinates; [0] the primary
  int given;                         // how many --monitor options gave them
  int picture;                       // --picture asks for the layout too
  int count;                         // monitors of the layout: those given, else the first screen
  int shown;                         // --monitor given, or a key for several monitors present
  int order[MaxNumberedMonitors];    // index in rects of monitor 1, 2, ...
  int numbered;
  WorkRect work[MaxNumberedMonitors + 1];  // by number: the work area the start applies
  int custom[MaxNumberedMonitors + 1];     // 1: a custom area; 0: the whole monitor
  int allMonitors;
  CheckPlace allMonitorsAt;  // line 0: the key is absent
  char lines[LastMonitorAreaKey + 1][WorkAreaLineSize];  // by number, 2 to 9
  CheckPlace areaAt[LastMonitorAreaKey + 1];             // by number; line 0: the key is absent
  WorkRect window;
};

// "WxH" or "WxH@X,Y" (X and Y may be negative). 1 when it reads.
int readMonitorOption(const char* text, WorkRect* rect, int* placed);

// Adds a monitor to the layout. One without a place goes right of those before it, at the top;
// the first must be at 0,0. 0 with `problem` filled when it is refused (overlap, too many).
int addMonitorOption(CheckMonitorReport* monitors, WorkRect rect, int placed, char* problem,
                     int size);

struct CheckReport;
// The module's reads for several monitors (after the primary's work area), then the layout's
// facts and the warnings, into report->monitors. screens: the first --screen size serves as the
// one monitor when none was given.
void checkMonitors(CheckReport* report, const ConfigText* config, const int32_t* screens,
                   int screenCount);

void writeCheckMonitorsText(FILE* out, const CheckReport* report);

// The picture of the layout as an SVG document: the monitors to scale with their numbers, each
// work area inside them, the strips the areas leave free, and the window with kValeAllMonitors.
// With `scale` (--scale or a /PERCENT given; else null) the areas and the window are the ones
// the module gives at that scale, drawn in real pixels, and every size is labelled in both
// units: real pixels and the host units of a host that is not DPI aware.
struct CheckScaleReport;
void writeMonitorPicture(FILE* out, const CheckMonitorReport* monitors,
                         const CheckScaleReport* scale);
// The same with each monitor's wallpaper drawn under its work area (`wallpaper` may be null;
// `drives` maps the image's path in the native build).
struct CheckWallpaperReport;
struct CheckDrives;
void writeMonitorPictureWith(FILE* out, const CheckMonitorReport* monitors,
                             const CheckScaleReport* scale, const CheckWallpaperReport* wallpaper,
                             const CheckDrives* drives);
// The same with the icon cells of every placed item over the work areas (`icons` may be null).
struct CheckIconsReport;
void writeMonitorPictureWithIcons(FILE* out, const CheckMonitorReport* monitors,
                                  const CheckScaleReport* scale,
                                  const CheckWallpaperReport* wallpaper, const CheckDrives* drives,
                                  const CheckIconsReport* icons);

#endif
