/*
 * Reads the icon keys from the configuration, lays out a grid for each monitor that shows icons
 * and computes the cell each item of the icon folder gets. checkIcons runs the steps, and each
 * builds on the one before: keys give the cell size, the cell size gives the grids, and place()
 * puts the listed items on them, with the positions from the layout file in the store. With icons
 * switched off, only the keys are read. Results gather in report->icons, whose item array lives
 * until releaseCheckIcons, while the placement buffers are freed before checkIcons returns.
 */
#include "checker/check_icons.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "checker/check_lines.h"
#include "checker/check_report.h"
#include "icons/icon_text.h"
#include "module/setting_keys.h"

// The folder and the layout file, as each build can look (check_icons_files.cpp).
void listIconFolder(CheckReport* report, CheckIconsReport* icons);
void readIconLayoutFile(const CheckReport* report, CheckIconsReport* icons, IconLayoutStore* store);

// Turns UTF-8 into UTF-16 units and returns their number, at most `size`; no terminator is
// written. A byte that starts no complete sequence becomes U+FFFD, and reading resumes at the next
// byte.
int checkIconWideName(const char* text, IconChar* out, int size) {
  const unsigned char* s = (const unsigned char*)text;
  int n = 0;
  while (*s != 0 && n < size) {
    unsigned c = *s, code = 0xFFFD;
    // The number of continuation bytes that the lead byte calls for. Stray continuation bytes, C0,
    // C1 and values above F4 give -1 and keep the replacement code.
    int extra = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2
                                : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
    if (extra == 0) {
      code = c;
    } else if (extra > 0) {
      // The shifted mask keeps the payload bits of the lead byte. For C3 A9, `extra` is 1 and the
      // mask 0x1F, so 3 is left; 3 << 6 | 0x29 gives 0xE9.
      unsigned v = c & (0x3F >> extra);
      int k = 1;
      // The terminator is no continuation byte, so a sequence cut short by the end of the text
      // stops here without reading past it.
      for (; k <= extra && (s[k] & 0xC0) == 0x80; ++k) v = v << 6 | (s[k] & 0x3F);
      if (k > extra) {
        code = v;
        s += extra;
      }
    }
    ++s;
    if (code >= 0x10000 && code <= 0x10FFFF) {
      // A surrogate pair is written whole or not at all, so the name may end one unit short of
      // `size`.
      if (n + 2 > size) break;
      // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D, and its lower ten,
      // 0x200, give DE00.
      out[n++] = (IconChar)(0xD800 + ((code - 0x10000) >> 10));
      out[n++] = (IconChar)(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      // A four-byte sequence starting with F4 can reach beyond U+10FFFF; that too becomes the
      // replacement character.
      out[n++] = (IconChar)(code > 0xFFFF ? 0xFFFD : code);
    }
  }
  return n;
}

// The module's reads, in its order (after every other key): GetRCBool, GetRCInt, GetRCLine,
// GetRCBool twice, GetRCString, GetRCLine, GetRCString.
static void readIconKeys(CheckReport* report, CheckIconsReport* icons, const ConfigText* config) {
  recordQuestion(report, AskBool, KeyIcons);
  icons->onAt = checkFirstLine(config, KeyIcons);
  icons->shown = configReadBool(config, KeyIcons, 1);
  recordQuestion(report, AskInt, KeyIconSize);
  icons->sizeAt = checkFirstLine(config, KeyIconSize);
  int size = configReadInt(config, KeyIconSize, IconSizeDefault);
  // The size is stored already clamped; warnKeys reads the raw value again to see whether clamping
  // changed it.
  icons->iconSize = size < IconSizeMin ? IconSizeMin : size > IconSizeMax ? IconSizeMax : size;
  recordQuestion(report, AskLine, KeyIconSpacing);
  icons->spacingAt = checkFirstLine(config, KeyIconSpacing);
  char line[IconLineSize];
  configReadLine(config, KeyIconSpacing, line, sizeof line, "");
  // The defaults go in first, because an empty or missing line skips the parse and leaves them in
  // force.
  icons->spacingX = icons->spacingY = CheckIconsDefaultSpacing;
  icons->spacingGiven = line[0] != 0 && parseIconSpacing(line, &icons->spacingX, &icons->spacingY);
  recordQuestion(report, AskBool, KeyIconsAutoArrange);
  icons->autoAt = checkFirstLine(config, KeyIconsAutoArrange);
  icons->autoArrange = configReadBool(config, KeyIconsAutoArrange, 1);
  recordQuestion(report, AskBool, KeyIconsFreePlacement);
  icons->freeAt = checkFirstLine(config, KeyIconsFreePlacement);
  icons->freePlacement = configReadBool(config, KeyIconsFreePlacement, 1);
  // The colour and the font are recorded as questions only; their values play no part in the
  // placement.
  recordQuestion(report, AskString, KeyIconTextColor);
  recordQuestion(report, AskLine, KeyIconFont);
  recordQuestion(report, AskString, KeyIconsLayoutFile);
  icons->layoutAt = checkFirstLine(config, KeyIconsLayoutFile);
  configReadString(config, KeyIconsLayoutFile, icons->layoutPath, IconPathSize, "");
  icons->layoutDefault = icons->layoutPath[0] == 0;
}

static void warnKeys(CheckReport* report, const CheckIconsReport* icons, const ConfigText* config) {
  // As with the double-click time, two reads with different defaults tell a number from other
  // text: "48" gives 48 twice, while "big" gives the default and then one more.
  int size = configReadInt(config, KeyIconSize, IconSizeDefault);
  int isNumber = size == configReadInt(config, KeyIconSize, IconSizeDefault + 1);
  if (icons->sizeAt.line != 0 && !isNumber) {
    addCheckWarning(report, icons->sizeAt, "%s is not a whole number: %d px serve", KeyIconSize,
               (int)IconSizeDefault);
  } else if (icons->sizeAt.line != 0 && size != icons->iconSize) {
    addCheckWarning(report, icons->sizeAt, "%s %d is not %d to %d: the module takes %d", KeyIconSize,
               size, (int)IconSizeMin, (int)IconSizeMax, icons->iconSize);
  }
  if (icons->spacingAt.line != 0 && !icons->spacingGiven) {
    addCheckWarning(report, icons->spacingAt,
               "%s is not two whole numbers W H (1 to 100000): the system's icon spacing serves",
               KeyIconSpacing);
  }
}

// The monitors that show icons, primary first: every numbered one with kValeAllMonitors, else the
// primary; without a layout given, the first screen size with its work area.
static void gatherMonitors(const CheckReport* report, CheckIconsReport* icons) {
  // A given monitor layout decides the list, with monitor 1 first. The cell size must already be
  // set, since each grid is cut from a work area with it.
  const CheckMonitorReport* monitors = &report->monitors;
  icons->monitorCount = 0;
  if (monitors->shown && monitors->numbered > 0) {
    for (int number = 1; number <= monitors->numbered; ++number) {
      if (number > 1 && !monitors->allMonitors) break;
      CheckIconMonitor* m = &icons->monitors[icons->monitorCount++];
      m->number = number;
      // `order` is indexed from 0 and `work` by the monitor's number, so monitor 1 uses order[0]
      // but work[1].
      m->rect = monitors->rects[monitors->order[number - 1]];
      makeIconGrid(&monitors->work[number], icons->cellWidth, icons->cellHeight, &m->grid);
    }
    return;
  }
  if (report->screenCount < 1) return;
  CheckIconMonitor* m = &icons->monitors[icons->monitorCount++];
  m->number = 1;
  WorkRect whole = {0, 0, report->screens[0].width, report->screens[0].height};
  m->rect = whole;
  makeIconGrid(&report->screens[0].rect, icons->cellWidth, icons->cellHeight, &m->grid);
}

// Runs the module's placement over the listed items and copies the cells back into the report.
// `items` and `names` are buffers of the caller, with room for each item.
static void place(CheckReport* report, CheckIconsReport* icons, IconLayoutStore* store,
                  IconPlacement* placement, IconPlaceItem* items, IconChar* names) {
  IconPlaceMonitor monitors[IconLayoutMaxMonitors];
  for (int i = 0; i < icons->monitorCount; ++i) {
    monitors[i].rect = icons->monitors[i].rect;
    monitors[i].grid = icons->monitors[i].grid;
  }
  IconPlaceOptions options = {icons->freePlacement, icons->autoArrange};
  // If the placement cannot begin, the counts stay as they were and no item gets a cell.
  if (!beginIconPlacement(placement, store, monitors, icons->monitorCount, &options)) return;
  // Counted before placeIcons is handed the store, so the number does not depend on what the
  // placement does with it.
  icons->keptCount = countIconPositions(store, 0);
  for (int i = 0; i < icons->itemCount; ++i) {
    // Each name has a fixed stretch of IconNameMaxUnits units, so item 2 starts at twice that. The
    // length is passed along because the names are not terminated.
    IconChar* name = names + (size_t)i * IconNameMaxUnits;
    memset(&items[i], 0, sizeof items[i]);
    items[i].name = name;
    items[i].nameLength = checkIconWideName(icons->items[i].name, name, IconNameMaxUnits);
  }
  placeIcons(placement, store, items, icons->itemCount);
  for (int i = 0; i < icons->itemCount; ++i) {
    CheckIconItem* item = &icons->items[i];
    item->how = items[i].how;
    if (item->how == IconPlaceNone) {
      ++icons->unplacedCount;
      continue;
    }
    ++icons->placedCount;
    // position.monitor is an index into the list that gatherMonitors made, not a monitor number;
    // the number is looked up through it.
    int m = items[i].position.monitor;
    ++icons->monitors[m].placed;
    item->number = icons->monitors[m].number;
    item->column = items[i].position.column;
    item->row = items[i].position.row;
    item->x = items[i].x;
    item->y = items[i].y;
  }
  if (icons->unplacedCount > 0) {
    addCheckWarning(report, icons->onAt,
               "%d of the %d items do not fit: no cell is free for them on the monitors that show "
               "icons, and the desktop does not show them",
               icons->unplacedCount, icons->itemCount);
  }
}

void checkIcons(CheckReport* report, const ConfigText* config) {
  CheckIconsReport* icons = &report->icons;
  readIconKeys(report, icons, config);
  if (!icons->shown) return;
  warnKeys(report, icons, config);
  // The cell leaves room for two label lines below the icon. This has to precede gatherMonitors,
  // which builds the grids from the cell size.
  iconCellSize(icons->iconSize, 2 * CheckIconsLabelLine, icons->spacingX, icons->spacingY,
               &icons->cellWidth, &icons->cellHeight);
  gatherMonitors(report, icons);
  listIconFolder(report, icons);
  for (int i = 0; i < icons->itemCount; ++i) {
    const CheckIconItem* item = &icons->items[i];
    if (item->network) {
      addCheckWarning(report, icons->onAt,
                 "\"%s\": its icon would come from the network (%s): the module shows its type's "
                 "generic icon and opens nothing there",
                 item->name, iconSourceKindName((IconSourceKind)item->sourceKind));
    }
  }
  IconLayoutStore* store = (IconLayoutStore*)malloc(sizeof(IconLayoutStore));
  IconPlacement* placement = (IconPlacement*)malloc(sizeof(IconPlacement));
  // The extra element keeps the request above zero bytes for an empty folder; malloc may answer a
  // request of zero with null, which would look like a failure below.
  IconPlaceItem* items =
      (IconPlaceItem*)malloc(sizeof(IconPlaceItem) * (size_t)(icons->itemCount + 1));
  IconChar* names =
      (IconChar*)malloc(sizeof(IconChar) * IconNameMaxUnits * (size_t)(icons->itemCount + 1));
  // If one allocation fails, the placement is left out while the keys and the item list stay in
  // the report. The frees below accept null.
  if (store != 0 && placement != 0 && items != 0 && names != 0) {
    // The store comes from malloc with undefined contents, so it is reset before the file is read
    // into it.
    resetIconLayoutStore(store);
    readIconLayoutFile(report, icons, store);
    int status = icons->layoutStatus;
    // Read, empty and full are the outcomes that bring no warning; another status of a file that
    // was read is reported with its reason.
    if (icons->layoutState == CheckLayoutReadFile && status != IconLayoutRead &&
        status != IconLayoutEmpty && status != IconLayoutFull) {
      addCheckWarning(report, icons->layoutAt,
                 "the layout file %s is not used (%s: %s): the module names the reason in its "
                 "debug output and writes a new one",
                 icons->layoutPath, iconLayoutStatusName((IconLayoutStatus)icons->layoutStatus),
                 icons->layoutReason);
    }
    place(report, icons, store, placement, items, names);
  }
  free(names);
  free(items);
  free(placement);
  free(store);
}

// Clearing the pointer and the count lets a second call, or a release of a report whose icons were
// off, pass without effect.
void releaseCheckIcons(CheckIconsReport* icons) {
  free(icons->items);
  icons->items = 0;
  icons->itemCount = 0;
}
