/*
 * Turns --monitor options into rectangles, works out each monitor's work area and the window that
 * covers them, and prints the result. readMonitorOption parses one option and addMonitorOption
 * places and appends it; checkMonitors then fills the rest of the monitor report, which
 * writeCheckMonitorsText prints. `rects` is in the order given, with the primary at 0, while
 * `work`, `custom`, `areaAt` and `lines` are indexed by monitor number; order[number - 1] leads
 * from a number to its rectangle. checkMonitors reads the work area line in report->settings, so
 * that must be filled before.
 */
#include "checker/check_monitors.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "checker/check_lines.h"
#include "checker/check_report.h"

enum { MaxMonitorSide = 1000000, MaxMonitorPlace = 10000000 };

// Fails when no digits were read or the value is out of range. strtol clamps a number too large
// for a long to its limits, which lie outside the ranges used here, so errno need not be checked.
static int readWhole(const char* text, char** end, long low, long high, long* value) {
  *value = strtol(text, end, 10);
  return *end != text && *value >= low && *value <= high;
}

// `rect` is written only on success, but `placed` may already be set when a later part fails.
// "1280x1024@-1280,0" gives left -1280, top 0, right 0, bottom 1024.
int readMonitorOption(const char* text, WorkRect* rect, int* placed) {
  char* end;
  long w, h, x = 0, y = 0;
  if (!readWhole(text, &end, 1, MaxMonitorSide, &w) || (*end != 'x' && *end != 'X')) return 0;
  if (!readWhole(end + 1, &end, 1, MaxMonitorSide, &h)) return 0;
  *placed = *end == '@';
  if (*placed) {
    if (!readWhole(end + 1, &end, -MaxMonitorPlace, MaxMonitorPlace, &x) || *end != ',') return 0;
    if (!readWhole(end + 1, &end, -MaxMonitorPlace, MaxMonitorPlace, &y)) return 0;
  }
  if (*end != 0) return 0;
  // The limits keep each sum at or below 11000000, well inside int32_t.
  WorkRect result = {(int32_t)x, (int32_t)y, (int32_t)(x + w), (int32_t)(y + h)};
  *rect = result;
  return 1;
}

// The comparisons are strict, so monitors that only share an edge, one ending at 1280 and the next
// starting there, do not overlap.
static int overlap(const WorkRect* a, const WorkRect* b) {
  return a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom;
}

int addMonitorOption(CheckMonitorReport* monitors, WorkRect rect, int placed, char* problem,
                     int size) {
  if (monitors->given == CheckMaxMonitors) {
    snprintf(problem, size, "at most %d monitors", CheckMaxMonitors);
    return 0;
  }
  // A monitor without a place goes to the right of the rightmost edge so far, with its top at 0.
  // After 1280x1024 at 0,0, an 800x600 one becomes (1280, 0, 2080, 600).
  if (!placed && monitors->given > 0) {
    int32_t right = monitors->rects[0].right;
    for (int i = 1; i < monitors->given; ++i) {
      if (monitors->rects[i].right > right) right = monitors->rects[i].right;
    }
    WorkRect moved = {right, 0, right + (rect.right - rect.left), rect.bottom - rect.top};
    rect = moved;
  }
  // checkMonitors takes entry 0 as the primary, so the first one has to start at 0,0; without a
  // place it already does.
  if (monitors->given == 0 && (rect.left != 0 || rect.top != 0)) {
    snprintf(problem, size, "the first --monitor is the primary, at 0,0");
    return 0;
  }
  for (int i = 0; i < monitors->given; ++i) {
    if (overlap(&rect, &monitors->rects[i])) {
      snprintf(problem, size, "monitor %dx%d@%d,%d overlaps monitor %dx%d@%d,%d",
               (int)(rect.right - rect.left), (int)(rect.bottom - rect.top), (int)rect.left,
               (int)rect.top, (int)(monitors->rects[i].right - monitors->rects[i].left),
               (int)(monitors->rects[i].bottom - monitors->rects[i].top),
               (int)monitors->rects[i].left, (int)monitors->rects[i].top);
      return 0;
    }
  }
  // Reached only after every check has passed, so a refused monitor leaves the list unchanged.
  monitors->rects[monitors->given++] = rect;
  return 1;
}

// The start's work area of one monitor: the sides the text leaves alone keep the monitor's work
// area at start, taken here as the whole monitor.
static int startArea(const char* line, const WorkRect* monitor, WorkRect* target) {
  // The line's values count from the monitor's own corner: a monitor at (1280, 0, 2080, 600)
  // starts here as (0, 0, 800, 600).
  WorkRect relative = {0, 0, monitor->right - monitor->left, monitor->bottom - monitor->top};
  mergeWorkAreaValues(&relative, line);
  return placeMonitorWorkArea(&relative, 1, monitor, target);
}

void checkMonitors(CheckReport* report, const ConfigText* config, const int32_t* screens,
                   int screenCount) {
  CheckMonitorReport* monitors = &report->monitors;
  // The module's reads, in its order.
  recordQuestion(report, AskBool, KeyAllMonitors);
  monitors->allMonitors = configReadBool(config, KeyAllMonitors, 1);
  monitors->allMonitorsAt = checkFirstLine(config, KeyAllMonitors);
  // A line number of 0 means that the key does not occur in the configuration.
  int anyKey = monitors->allMonitorsAt.line != 0;
  for (int number = FirstMonitorAreaKey; number <= LastMonitorAreaKey; ++number) {
    const char* key = MonitorWorkAreaKeys[number];
    recordQuestion(report, AskLine, key);
    configReadLine(config, key, monitors->lines[number], WorkAreaLineSize, MonitorAreaDefaultLine);
    monitors->areaAt[number] = checkFirstLine(config, key);
    anyKey |= monitors->areaAt[number].line != 0;
  }
  monitors->shown = monitors->given > 0 || monitors->picture || anyKey;
  // Leaves only after all the reads, so the recorded questions are the same whether or not the
  // section is shown. No warning is lost, since without any key set none could arise.
  if (!monitors->shown) return;

  monitors->count = monitors->given;
  // The first screen size stands in as the only monitor. `given` stays 0, which lets the text say
  // that none was given.
  if (monitors->count == 0) {
    WorkRect primary = {0, 0, screenCount > 0 ? screens[0] : 1024, screenCount > 0 ? screens[1] : 768};
    monitors->rects[0] = primary;
    monitors->count = 1;
  }
  MonitorFacts facts[CheckMaxMonitors];
  for (int i = 0; i < monitors->count; ++i) {
    facts[i].rect = monitors->rects[i];
    facts[i].work = monitors->rects[i];
    facts[i].primary = i == 0;
  }
  monitors->numbered = numberMonitors(facts, monitors->count, monitors->order);
  // The primary's area as kValeWorkArea gives it, not cut to the monitor: as the module does.
  const WorkRect* primary = &monitors->rects[0];
  // Starts from the whole primary so that sides the line leaves out keep its edges. As the primary
  // begins at 0,0, its right and bottom are also its width and height.
  WorkRect area = *primary;
  mergeWorkAreaValues(&area, report->settings[CheckWorkAreaLine].text);
  monitors->custom[1] = normaliseWorkArea(&area, primary->right, primary->bottom);
  monitors->work[1] = monitors->custom[1] ? area : *primary;
  for (int number = 2; number <= monitors->numbered; ++number) {
    const WorkRect* rect = &monitors->rects[monitors->order[number - 1]];
    monitors->custom[number] = 0;
    monitors->work[number] = *rect;
    if (monitors->areaAt[number].line != 0) {
      monitors->custom[number] = startArea(monitors->lines[number], rect, &monitors->work[number]);
    }
  }
  // With all monitors on, this grows to the rectangle around every monitor, including corners none
  // of them covers: 1280x1024 at 0,0 with 800x600 at 1280,0 gives (0, 0, 2080, 1024).
  WorkRect window = monitors->rects[0];
  if (monitors->allMonitors) {
    for (int i = 1; i < monitors->count; ++i) {
      const WorkRect* r = &monitors->rects[i];
      if (r->left < window.left) window.left = r->left;
      if (r->top < window.top) window.top = r->top;
      if (r->right > window.right) window.right = r->right;
      if (r->bottom > window.bottom) window.bottom = r->bottom;
    }
  }
  monitors->window = window;

  for (int number = FirstMonitorAreaKey; number <= LastMonitorAreaKey; ++number) {
    // Warns only about a key that is set for a number beyond the numbered monitors, such as 3 when
    // there are two.
    if (monitors->areaAt[number].line == 0 || number <= monitors->numbered) continue;
    addCheckWarning(report, monitors->areaAt[number],
                    "%s is set, but no monitor %d is given (--monitor): it applies only while the "
                    "display has %d monitors or more",
                    MonitorWorkAreaKeys[number], number, number);
  }
}

static void writeRect(FILE* out, const WorkRect* r) {
  fprintf(out, "(%d, %d, %d, %d)", (int)r->left, (int)r->top, (int)r->right, (int)r->bottom);
}

void writeCheckMonitorsText(FILE* out, const CheckReport* report) {
  const CheckMonitorReport* monitors = &report->monitors;
  if (!monitors->shown) return;
  char place[CheckPlaceTextSize];
  fprintf(out, "\nMonitors (%s)\n",
          monitors->given > 0 ? "as given with --monitor" : "none given: the first screen size alone");
  for (int number = 1; number <= monitors->numbered; ++number) {
    fprintf(out, "  monitor %d%s: ", number, number == 1 ? " (the primary)" : "");
    writeRect(out, &monitors->rects[monitors->order[number - 1]]);
    fprintf(out, ", work area ");
    writeRect(out, &monitors->work[number]);
    // Monitor 1 gets its area from KeyWorkArea, so areaAt[1] is not consulted.
    if (number == 1) {
      fprintf(out, " from %s", KeyWorkArea);
    } else if (monitors->areaAt[number].line != 0) {
      fprintf(out, " from %s \"%s\" (%s)", MonitorWorkAreaKeys[number], monitors->lines[number],
              checkPlaceText(report, monitors->areaAt[number], place, sizeof place));
    } else {
      fprintf(out, ", not set (no %s)", MonitorWorkAreaKeys[number]);
    }
    // A key that is set but gives no usable area also ends in "the whole monitor", after its
    // quoted text.
    fprintf(out, "%s\n", monitors->custom[number] ? "" : ": the whole monitor");
  }
  for (int i = 0; i < monitors->count; ++i) {
    int numbered = 0;
    // `order` leads from number to rectangle only, so finding a rectangle without a number takes a
    // search through it.
    for (int n = 0; n < monitors->numbered; ++n) numbered |= monitors->order[n] == i;
    if (numbered) continue;
    fprintf(out, "  beyond the ninth: ");
    writeRect(out, &monitors->rects[i]);
    fprintf(out, ", no work area of its own\n");
  }
  fprintf(out, "  window ");
  writeRect(out, &monitors->window);
  if (monitors->allMonitors) {
    fprintf(out, ": every monitor (%s on, %s)\n", KeyAllMonitors,
            checkPlaceText(report, monitors->allMonitorsAt, place, sizeof place));
  } else {
    fprintf(out, ": the primary only (%s off)\n", KeyAllMonitors);
  }
  fprintf(out, "  (.none and values not given keep the side of the monitor's work area at start,"
               " taken here as the whole monitor)\n");
}
