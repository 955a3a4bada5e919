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
// monitor beyond the ninth (number 0), "1280x1024, no number".
void writeMonitorLabel(FILE* out, int number, const WorkRect* monitor, const PictureStyle* style);

// The strip's width in pixels across it ("30 px"): inside the strip where it fits, else just
// inside the monitor beside it. `monitor` holds the strip.
void writeStripLabel(FILE* out, int number, const WorkRect* strip, const WorkRect* monitor,
                     const PictureStyle* style);

// The legend's height below the layout, for the picture's size.
int64_t legendHeight(const PictureStyle* style);

// The legend, one entry a row from (left, top): a swatch of each kind of rectangle and its name.
void writeLegend(FILE* out, int64_t left, int64_t top, int allMonitors, const PictureStyle* style);

#endif
