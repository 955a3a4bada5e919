/*
 * Fills the wallpaper part of the report in stages that build on each other: the keys are read in
 * the module's order and recorded as questions, the paths are looked at, a row is made for each
 * monitor or screen size, and the warnings come last. Without a wallpaper key the work stops after
 * the reads. The monitor, scale and drive parts of the report are only read here and must be
 * filled before checkWallpaper is called. A source line of 0 marks a key as absent, and later
 * stages go by that mark.
 */
#include "checker/check_wallpaper.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "checker/check_lines.h"
#include "checker/check_output.h"
#include "checker/check_report.h"

// The index is the monitor number. Slot 0 is null and must not be asked for, which is why the
// loops over these keys start at 1 or 2.
const char* const WallpaperImageKeys[WallpaperKeyNumbers] = {
    0, KeyWallpaper, MonitorWallpaperKeys[2], MonitorWallpaperKeys[3], MonitorWallpaperKeys[4],
    MonitorWallpaperKeys[5], MonitorWallpaperKeys[6], MonitorWallpaperKeys[7],
    MonitorWallpaperKeys[8], MonitorWallpaperKeys[9]};
// Kept in step with WallpaperImageKeys, since one number picks a monitor's key from either table.
const char* const WallpaperStyleKeys[WallpaperKeyNumbers] = {
    0, KeyWallpaperStyle, MonitorWallpaperStyleKeys[2], MonitorWallpaperStyleKeys[3],
    MonitorWallpaperStyleKeys[4], MonitorWallpaperStyleKeys[5], MonitorWallpaperStyleKeys[6],
    MonitorWallpaperStyleKeys[7], MonitorWallpaperStyleKeys[8], MonitorWallpaperStyleKeys[9]};

// GetRCString(key, buffer, "", size): 1 when the value was longer than the buffer keeps.
static int askString(CheckReport* report, const ConfigText* config, const char* key, char* text,
                     int size) {
  // Recorded before the lookup, so the question is listed even when the key is absent.
  recordQuestion(report, AskString, key);
  configReadString(config, key, text, size, "");
  // The read above has already cut the value to the buffer, so its full length has to be found
  // again from the line itself.
  int line = configFindLine(config, key, 0);
  if (line < 0) return 0;
  static char full[ConfigLineMaxChars + 1];
  // The last byte of the buffer ends the string: with a size of 8, an expanded value of 7
  // characters fits and one of 8 counts as cut.
  return configExpand(config, configFirstWord(config, line), full, sizeof full, 0) > size - 1;
}

// Needs style[1] to be settled before any higher number is asked, as it is the fallback. With
// kValeWallpaperStyle at fit and an unknown word for monitor 2, the warning names fit as the style
// that serves.
static void askStyle(CheckReport* report, const ConfigText* config, int number) {
  CheckWallpaperReport* w = &report->wallpaper;
  const char* key = WallpaperStyleKeys[number];
  askString(report, config, key, w->styleText[number], CheckWallpaperWordSize);
  w->styleAt[number] = checkFirstLine(config, key);
  // Monitor N's style falls back to kValeWallpaperStyle's, an empty value as an absent key.
  WallpaperStyle fallback = number == 1 ? WallpaperFill : (WallpaperStyle)w->style[1];
  WallpaperStyle style = fallback;
  // Clearing the line makes an empty style count as absent everywhere later: it neither makes the
  // section shown nor gives the monitor a style of its own.
  if (w->styleText[number][0] == 0) w->styleAt[number].line = 0;
  // The line is tested first, so an absent key is not parsed and raises no warning, and the style
  // stays at the fallback.
  if (w->styleAt[number].line != 0 && !parseWallpaperStyle(w->styleText[number], &style)) {
    addCheckWarning(report, w->styleAt[number],
               "%s \"%s\" is none of fill, fit, stretch, tile, center, span: %s serves", key,
               w->styleText[number], wallpaperStyleName(fallback));
  }
  w->style[number] = style;
}

// An empty path keeps its line, unlike an empty style: the key then still counts as present for
// the report, while placeRow goes by the text and falls back to the general image.
static void askPath(CheckReport* report, const ConfigText* config, int number) {
  CheckWallpaperReport* w = &report->wallpaper;
  const char* key = WallpaperImageKeys[number];
  w->pathCut[number] = askString(report, config, key, w->paths[number], CheckWallpaperPathSize);
  w->pathAt[number] = checkFirstLine(config, key);
  if (w->pathCut[number]) {
    addCheckWarning(report, w->pathAt[number],
               "%s is longer than %d characters: the module keeps the first %d", key,
               CheckWallpaperPathSize - 1, CheckWallpaperPathSize - 1);
  }
}

// The module's reads, in its order.
static void readWallpaperKeys(CheckReport* report, const ConfigText* config) {
  CheckWallpaperReport* w = &report->wallpaper;
  // Number 1 comes first because the styles of monitors 2 to 9 fall back to it; the order of the
  // calls is also the order of the recorded questions.
  askPath(report, config, 1);
  askStyle(report, config, 1);
  askString(report, config, KeyWallpaperColor, w->colorText, CheckWallpaperWordSize);
  w->colorAt = checkFirstLine(config, KeyWallpaperColor);
  if (w->colorText[0] == 0) w->colorAt.line = 0;  // an empty value: no colour, as no key
  if (w->colorAt.line != 0) {
    // A value that does not parse leaves colorGiven 0 but keeps its line, so the key still counts
    // as present and the warning can point to it.
    w->colorGiven = parseWallpaperColor(w->colorText, &w->color);
    if (!w->colorGiven) {
      addCheckWarning(report, w->colorAt,
                 "%s \"%s\" is not RRGGBB or #RRGGBB in hex: the system's desktop colour serves",
                 KeyWallpaperColor, w->colorText);
    }
  }
  for (int number = 2; number < WallpaperKeyNumbers; ++number) {
    askPath(report, config, number);
    askStyle(report, config, number);
  }
  recordQuestion(report, AskInt, KeyWallpaperInterval);
  w->intervalAt = checkFirstLine(config, KeyWallpaperInterval);
  // GetRCInt(key, 30), then kept to 1..1440 as the module keeps it.
  int32_t value = configReadInt(config, KeyWallpaperInterval, WallpaperIntervalDefault);
  // Reads again with another default to tell a number from a fallback. A value of 45 comes back as
  // 45 both times; a word gives 30, then 31, and so is no number. Only one question is recorded,
  // since the second read is the checker's own.
  int isNumber = value == configReadInt(config, KeyWallpaperInterval, WallpaperIntervalDefault + 1);
  w->interval = value < WallpaperIntervalMin   ? WallpaperIntervalMin
                : value > WallpaperIntervalMax ? WallpaperIntervalMax
                                               : value;
  // A value that is not a number is handled first, so the range warning speaks only of numbers
  // really given: 2000 is taken as 1440 and 0 as 1. An absent key raises neither warning.
  if (w->intervalAt.line != 0 && !isNumber) {
    addCheckWarning(report, w->intervalAt, "%s is not a whole number: %d minutes serve",
               KeyWallpaperInterval, (int)WallpaperIntervalDefault);
  } else if (w->intervalAt.line != 0 && w->interval != value) {
    addCheckWarning(report, w->intervalAt, "%s %d is not %d to %d minutes: the module takes %d",
               KeyWallpaperInterval, (int)value, (int)WallpaperIntervalMin,
               (int)WallpaperIntervalMax, w->interval);
  }
  recordQuestion(report, AskBool, KeyWallpaperShuffle);
  w->shuffle = configReadBool(config, KeyWallpaperShuffle, 1);
  w->shuffleAt = checkFirstLine(config, KeyWallpaperShuffle);

  // Presence decides and not validity: a wallpaper key with an unusable value still brings up the
  // section, where its warning makes sense.
  w->shown = w->colorAt.line != 0 || w->intervalAt.line != 0 || w->shuffleAt.line != 0;
  for (int number = 1; number < WallpaperKeyNumbers; ++number) {
    w->shown |= w->pathAt[number].line != 0 || w->styleAt[number].line != 0;
  }
}

// Rows beyond CheckWallpaperRows are dropped without a warning. The remaining fields are left for
// placeRow.
static void addRow(CheckWallpaperReport* w, int number, const WorkRect* rect, int covered) {
  if (w->rowCount == CheckWallpaperRows) return;
  CheckWallpaperMonitor* row = &w->rows[w->rowCount++];
  row->number = number;
  row->rect = *rect;
  row->covered = covered;
}

static int sameRect(const WorkRect* a, const WorkRect* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// The image a row shows and where: the module's placement into the monitor (or the window), in
// the window's own units. Without kValeDpiAware at a scale those are the host's units, and the
// system stretches the picture to the monitor's real pixels.
static void placeRow(const CheckReport* report, CheckWallpaperMonitor* row,
                     const WorkRect* window) {
  const CheckWallpaperReport* w = &report->wallpaper;
  // A row the window does not cover gets no image, style or area, so readers of a row must test
  // covered before they use those fields.
  if (!row->covered) return;
  int n = row->number;
  // Image and style fall back separately: monitor 3 with a path but no style shows its own image
  // in the general style. Number 0, a monitor beyond the ninth, uses the general keys for both.
  row->keyNumber = n >= 2 && w->paths[n][0] != 0 ? n : 1;
  row->styleNumber = n >= 2 && w->styleAt[n].line != 0 ? n : 1;
  row->style = w->style[row->styleNumber];
  int span = row->style == WallpaperSpan;
  // Span places one picture over the whole window, of which the monitor shows a part; the other
  // styles place into the monitor alone. Until a scale applies, the window's units are real pixels
  // and the three rectangles below agree with that.
  row->area = span ? *window : row->rect;
  row->drawnArea = row->area;
  row->unitRect = row->rect;
  const CheckScaleReport* scale = &report->scale;
  if (scale->shown && !scale->dpiAware) {
    for (int number = 1; number <= scale->numbered; ++number) {
      // The row is matched to the scale report by its exact pixel rectangle, not by its number. A
      // monitor at 100 percent is passed over and keeps its real pixels, with hostPercent left
      // unset.
      if (!sameRect(&scale->pixelRect[number], &row->rect) || scale->scaleOf[number] == 100) continue;
      row->hostPercent = scale->scaleOf[number];
      row->unitRect = scale->hostRect[number];
      // The placement is worked out in host units, while drawnArea stays in real pixels: the
      // monitor's own rectangle as set above, or the pixel window for span.
      row->area = span ? scale->hostWindow : row->unitRect;
      if (span) row->drawnArea = scale->pixelWindow;
      break;
    }
  }
  // A folder stands for its first image here. Images that are unchecked, unsized or broken have no
  // usable size, so the row is left without a placement.
  const CheckWallpaperImage* image = &w->images[row->keyNumber];
  const ImageHeader* header = 0;
  if (image->kind == WallpaperImage) header = &image->header;
  if (image->kind == WallpaperFolder && image->firstKind == WallpaperImage) {
    header = &image->firstHeader;
  }
  if (header == 0) return;
  row->imageWidth = header->width;
  row->imageHeight = header->height;
  row->placed = placeWallpaper(header->width, header->height, row->area.right - row->area.left,
                               row->area.bottom - row->area.top, (WallpaperStyle)row->style,
                               &row->placement);
}

static void checkRows(CheckReport* report, const int32_t* screens, int screenCount) {
  CheckWallpaperReport* w = &report->wallpaper;
  const CheckMonitorReport* monitors = &report->monitors;
  // Without a monitor layout each screen size is a separate case with a single monitor, which is
  // also the whole window. The sizes come in pairs: with 1920, 1080, 1280, 720 the second row is
  // 1280x720.
  if (!monitors->shown) {
    w->asScreens = 1;
    for (int i = 0; i < screenCount && i < CheckMaxScreens; ++i) {
      WorkRect rect = {0, 0, screens[2 * i], screens[2 * i + 1]};
      addRow(w, 1, &rect, 1);
      placeRow(report, &w->rows[w->rowCount - 1], &rect);
    }
    return;
  }
  for (int number = 1; number <= monitors->numbered; ++number) {
    int index = monitors->order[number - 1];
    // Without kValeAllMonitors the window covers only the monitor at index 0 of the layout; the
    // others get a row marked as not covered.
    addRow(w, number, &monitors->rects[index], monitors->allMonitors || index == 0);
  }
  // Second pass for monitors that received no number. They follow the numbered rows as number 0,
  // so each monitor of the layout is offered as a row once.
  for (int i = 0; i < monitors->count; ++i) {
    int numbered = 0;
    for (int n = 0; n < monitors->numbered; ++n) numbered |= monitors->order[n] == i;
    if (!numbered) addRow(w, 0, &monitors->rects[i], monitors->allMonitors || i == 0);
  }
  for (int i = 0; i < w->rowCount; ++i) placeRow(report, &w->rows[i], &monitors->window);
}

// The covered test must come first, because keyNumber is set only for covered rows.
static int servesACoveredRow(const CheckWallpaperReport* w, int number) {
  for (int i = 0; i < w->rowCount; ++i) {
    if (w->rows[i].covered && w->rows[i].keyNumber == number) return 1;
  }
  return 0;
}

static void warnPaths(CheckReport* report) {
  CheckWallpaperReport* w = &report->wallpaper;
  const CheckMonitorReport* monitors = &report->monitors;
  int numbered = monitors->shown ? monitors->numbered : 1;
  int allMonitors = monitors->allMonitors;
  int anyFolder = 0, anyUnknown = 0;
  for (int number = 1; number < WallpaperKeyNumbers; ++number) {
    const CheckWallpaperImage* image = &w->images[number];
    // A folder without images is recorded as broken but still counts as a folder, so the slideshow
    // keys are not called useless on top of its own warning. These two flags are gathered before
    // any continue below, so unused monitor keys count too.
    anyFolder |= image->kind == WallpaperFolder ||
                 (image->kind == WallpaperBroken && image->reason == WallpaperNoImages);
    anyUnknown |= image->kind == WallpaperUnchecked;
    int keySet = w->pathAt[number].line != 0 || (number >= 2 && w->styleAt[number].line != 0);
    if (number >= 2 && keySet) {
      // The warning points to the path's line if there is one and otherwise to the style's, so a
      // monitor with both keys is warned about once.
      CheckPlace at = w->pathAt[number].line != 0 ? w->pathAt[number] : w->styleAt[number];
      const char* key = w->pathAt[number].line != 0 ? WallpaperImageKeys[number]
                                                    : WallpaperStyleKeys[number];
      if (!allMonitors) {
        addCheckWarning(report, at,
                   "%s is unused: the desktop window covers monitor %d only with %s, which is "
                   "off",
                   key, number, KeyAllMonitors);
        continue;
      }
      if (number > numbered) {
        addCheckWarning(report, at,
                   "%s is set, but no monitor %d is given (--monitor): it applies only while the "
                   "display has %d monitors or more",
                   key, number, number);
        continue;
      }
    }
    // A broken path is reported only if a covered monitor would show it; a general image that each
    // covered monitor replaces with its own raises nothing.
    if (image->kind == WallpaperBroken && servesACoveredRow(w, number)) {
      char reason[CheckReasonTextSize];
      describeWallpaperReason(image, reason, sizeof reason);
      addCheckWarning(report, w->pathAt[number], "%s \"%s\" cannot be shown: %s: %s",
                 WallpaperImageKeys[number], w->paths[number], reason,
                 w->colorGiven ? "its monitors show the colour instead"
                               : "its monitors show the desktop as without a wallpaper");
    } else if (image->kind == WallpaperFolder && image->brokenCount > 0) {
      addCheckWarning(report, w->pathAt[number],
                 "%d of the %d images in %s's folder cannot be shown: the slideshow skips them",
                 image->brokenCount, image->imageCount, WallpaperImageKeys[number]);
    }
  }
  // An unchecked path might be a folder, so the warning about slideshow keys is held back unless
  // every path's kind is known.
  if (!anyFolder && !anyUnknown) {
    const char* keys[2] = {KeyWallpaperInterval, KeyWallpaperShuffle};
    const CheckPlace at[2] = {w->intervalAt, w->shuffleAt};
    for (int i = 0; i < 2; ++i) {
      if (at[i].line == 0) continue;
      addCheckWarning(report, at[i],
                 "%s serves a slideshow only, and no wallpaper key names a folder: it changes "
                 "nothing",
                 keys[i]);
    }
  }
}

// The reads come before the early return, so the questions are recorded even without a wallpaper
// key. The paths must be looked at before the rows, which take image sizes from them, and the
// warnings need the rows to know which images are shown.
void checkWallpaper(CheckReport* report, const ConfigText* config, const int32_t* screens,
                    int screenCount) {
  readWallpaperKeys(report, config);
  CheckWallpaperReport* w = &report->wallpaper;
  if (!w->shown) return;
  for (int number = 1; number < WallpaperKeyNumbers; ++number) {
    lookAtWallpaperPath(w->paths[number], report->drives, &w->images[number]);
  }
  checkRows(report, screens, screenCount);
  warnPaths(report);
}

int wallpaperRowShowsColour(const CheckWallpaperReport* wallpaper, const CheckWallpaperMonitor* row) {
  if (!row->covered || !wallpaper->colorGiven) return 0;
  // The image is looked up by keyNumber: a covered monitor without its own path is judged by the
  // general image. Unchecked and unsized images give 0, as they may well be shown when the module
  // runs.
  int kind = wallpaper->images[row->keyNumber].kind;
  return kind == WallpaperNoPath || kind == WallpaperBroken;
}
