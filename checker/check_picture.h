// The sizes one picture is drawn with, all in virtual-screen pixels (the picture's viewBox), and
// the texts drawn on it: each monitor's label, each free strip's width, the legend.
#ifndef KVALE_CHECKER_CHECK_PICTURE_H
#define KVALE_CHECKER_CHECK_PICTURE_H

#include <stdint.h>
#include <stdio.h>

#include "checker/check_monitors.h"

struct PictureStyle {
  int64_t line;      // outline width
  int64_t fontSize;  // the monitor numbers
  int64_t textSize;  // labels
  int64_t legendSize;  // the legend's texts, small enough for its longest to fit the width
  const char* monitorStyle;
  const char* workStyle;
  const char* freeStyle;
  const char* windowStyle;
};

// Below the number at the monitor's middle: "1920x1080, the primary" or "1280x1024"; for a
// monitor beyond the ninth (number 0), "1280x1024, no number". With a scale (percent not 0),
// a second line below it: the monitor in host units ("1280x720 host units at 150 %").
void writeMonitorLabel(FILE* out, int number, const WorkRect* monitor, const PictureStyle* style,
                       const WorkRect* hostMonitor, int percent);

// The strip's width in pixels across it ("30 px", or "45 px = 30 units" with a scale, when
// hostWidth is not negative): inside the strip where it fits, else just inside the monitor
// beside it. `monitor` holds the strip.
void writeStripLabel(FILE* out, int number, const WorkRect* strip, const WorkRect* monitor,
                     const PictureStyle* style, int64_t hostWidth);

// The legend's height below the layout, for the picture's size; one row more with a scale.
int64_t legendHeight(const PictureStyle* style, int scaled);

// The legend, one entry a row from (left, top): a swatch of each kind of rectangle and its name,
// and with a scale a last row that names the two units.
void writeLegend(FILE* out, int64_t left, int64_t top, int allMonitors, const PictureStyle* style,
                 int scaled);

struct CheckWallpaperReport;
struct CheckDrives;
// The wallpaper of the monitor drawn at `monitor` (the index-th of the layout), placed as the
// module places it; nothing when it has none to draw.
// The monitor's outline is drawn again over it, `line` wide.
void writeWallpaperPicture(FILE* out, int index, const WorkRect* monitor,
                           const CheckWallpaperReport* wallpaper, const CheckDrives* drives,
                           int64_t line);

#endif
