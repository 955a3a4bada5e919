// The icons' part of the text and JSON outputs and of the picture, only with kValeIcons.
#include <string.h>

#include "checker/check_icons.h"
#include "checker/check_output.h"
#include "checker/check_report.h"
#include "module/setting_keys.h"

// A line number of 0 marks a value that no key gave, so the brackets then hold "default (no key)"
// instead of a place.
static void writeOrigin(FILE* out, const CheckReport* report, CheckPlace at) {
  char place[CheckPlaceTextSize];
  fprintf(out, "(%s)", at.line != 0 ? checkPlaceText(report, at, place, sizeof place)
                                    : "default (no key)");
}

// One word for the layout file's state, used by both the text and the JSON so that they agree.
// layoutStatus is set only once the file was read, so it is looked at in that case alone; the
// default covers CheckLayoutUnchecked.
static const char* layoutStateName(const CheckIconsReport* icons) {
  switch (icons->layoutState) {
    case CheckLayoutMissing: return "missing";
    case CheckLayoutReadFile: return iconLayoutStatusName((IconLayoutStatus)icons->layoutStatus);
    case CheckLayoutUnreadable: return "unreadable";
    default: return "unchecked";
  }
}

// The empty path is tested before folderState because listIconFolder returns early for it and
// leaves the state untouched. Each way out ends the line it began.
static void writeFolderLine(FILE* out, const CheckIconsReport* icons) {
  if (icons->folder[0] == 0) {
    fprintf(out, "  folder: the user's Desktop and the Public Desktop (no %s): listed by the "
                 "module\n", KeyDesktopFolder);
    return;
  }
  fprintf(out, "  folder \"%s\": ", icons->folder);
  switch (icons->folderState) {
    case CheckIconsFolderListed:
      // itemsCapped is set only when an item past the limit turns up: a folder of exactly 4096
      // items reads "4096 items", one of 4097 reads "4096 or more items".
      fprintf(out, "%d%s item%s (hidden ones and desktop.ini left out)\n", icons->itemCount,
              icons->itemsCapped ? " or more" : "", icons->itemCount == 1 ? "" : "s");
      break;
    case CheckIconsFolderMissing: fprintf(out, "not there: the desktop shows no icons\n"); break;
    default: fprintf(out, "listed when the module starts (no --drive maps its drive)\n"); break;
  }
}

// Prints what checkIcons has already put into report->icons, so it must run after that. The order
// is keys with their origins, layout file, monitors, items, then totals; with the icons off not
// even the heading appears.
void writeCheckIconsText(FILE* out, const CheckReport* report) {
  const CheckIconsReport* icons = &report->icons;
  if (!icons->shown) return;
  fprintf(out, "\nIcons ");
  writeOrigin(out, report, icons->onAt);
  fprintf(out, "\n");
  writeFolderLine(out, icons);
  // The width of 24 lines the values up in a column. A longer key would push its value to the
  // right, not lose letters.
  fprintf(out, "  %-24s %d px ", KeyIconSize, icons->iconSize);
  writeOrigin(out, report, icons->sizeAt);
  fprintf(out, "\n  %-24s %dx%d ", KeyIconSpacing, icons->spacingX, icons->spacingY);
  // The two numbers are printed either way, but only a spacing read from the key has a place to
  // name. Otherwise they are the checker's own 75x75, and the text says so, as the system's real
  // spacing may differ.
  if (icons->spacingGiven) {
    writeOrigin(out, report, icons->spacingAt);
  } else {
    fprintf(out, "(the system's, taken as %dx%d here)", (int)CheckIconsDefaultSpacing,
            (int)CheckIconsDefaultSpacing);
  }
  // The label height is an assumption of the checker, 15 px for each line and so 30 px for two,
  // and is printed beside the cell size that rests on it.
  fprintf(out, ": cells of %dx%d (with two label lines taken as %d px each)\n", icons->cellWidth,
          icons->cellHeight, (int)CheckIconsLabelLine);
  fprintf(out, "  %-24s %s ", KeyIconsAutoArrange, icons->autoArrange ? "on" : "off");
  writeOrigin(out, report, icons->autoAt);
  fprintf(out, ": %s\n", icons->autoArrange ? "by name in columns, kept positions ignored"
                                            : "kept positions first, new items in columns");
  fprintf(out, "  %-24s %s ", KeyIconsFreePlacement, icons->freePlacement ? "on" : "off");
  writeOrigin(out, report, icons->freeAt);
  fprintf(out, ": %s\n", icons->freePlacement ? "icons stay where they are let go"
                                              : "every icon snaps to its cell");
  fprintf(out, "  %-24s \"%s\" ", KeyIconsLayoutFile, icons->layoutPath);
  writeOrigin(out, report, icons->layoutAt);
  fprintf(out, ": ");
  // Each case ends the line begun with the path above, so a new state needs its own text and line
  // break here.
  switch (icons->layoutState) {
    case CheckLayoutMissing: fprintf(out, "not there yet: written at the first change\n"); break;
    case CheckLayoutUnreadable: fprintf(out, "cannot be read here\n"); break;
    case CheckLayoutReadFile:
      // Both of these statuses leave kept positions worth counting. With any other status the file
      // is reported as not used, with the reason that readIconLayout left in layoutReason.
      if (icons->layoutStatus == IconLayoutRead || icons->layoutStatus == IconLayoutFull) {
        fprintf(out, "%s, %d kept position%s for these monitors\n", layoutStateName(icons),
                icons->keptCount, icons->keptCount == 1 ? "" : "s");
      } else {
        fprintf(out, "%s (%s): not used\n", layoutStateName(icons), icons->layoutReason);
      }
      break;
    default:
      // layoutDefault tells apart the two ways a file stays unchecked: a default path lies in a
      // folder of the user's, while a path from the key needs its drive mapped.
      fprintf(out, "read when the module starts (%s)\n",
              icons->layoutDefault ? "the user's local application data folder"
                                   : "no --drive maps its drive");
      break;
  }
  for (int i = 0; i < icons->monitorCount; ++i) {
    const CheckIconMonitor* m = &icons->monitors[i];
    const WorkRect* a = &m->grid.area;
    // The rectangle is the grid's area, the work area the cells lie in, and not the monitor's full
    // rectangle in m->rect. Monitor numbers count from 1, the primary.
    fprintf(out, "  monitor %d%s: work area (%d,%d)-(%d,%d), %d x %d cells, %d icon%s\n", m->number,
            m->number == 1 ? " (the primary)" : "", (int)a->left, (int)a->top, (int)a->right,
            (int)a->bottom, m->grid.columns, m->grid.rows, m->placed, m->placed == 1 ? "" : "s");
  }
  for (int i = 0; i < icons->itemCount; ++i) {
    const CheckIconItem* item = &icons->items[i];
    fprintf(out, "  \"%s\": ", item->name);
    // An item without a place has no meaningful monitor, column or row, so IconPlaceNone must be
    // ruled out before they are printed.
    if (item->how == IconPlaceNone) {
      fprintf(out, "does not fit");
    } else {
      fprintf(out, "%s, monitor %d, column %d, row %d", iconPlaceHowName((IconPlaceHow)item->how),
              item->number, item->column, item->row);
    }
    // The two notes never compete for one item: lookAtItem returns before it reads a ".lnk" file,
    // so network can be set only for a ".url" file or a folder.
    if (item->network) {
      fprintf(out, "; its icon would come from the network (%s): the generic icon",
              iconSourceKindName((IconSourceKind)item->sourceKind));
    } else if (item->isShortcut) {
      fprintf(out, "; a shortcut: the module looks at its icon and target");
    }
    fprintf(out, "\n");
  }
  // Left out when nothing was listed. The ending is added to "do", so 1 gives "1 does not fit" and
  // 3 gives "3 do not fit".
  if (icons->itemCount > 0) {
    fprintf(out, "  %d placed, %d do%s not fit, %d with an icon from the network\n",
            icons->placedCount, icons->unplacedCount, icons->unplacedCount == 1 ? "es" : "",
            icons->networkCount);
  }
}

// Writes one member of the object that writeCheckJson has open. With the icons off the member is
// absent, not null, so a reader must allow for a missing "icons".
void writeCheckIconsJson(FILE* out, const CheckReport* report) {
  const CheckIconsReport* icons = &report->icons;
  if (!icons->shown) return;
  fprintf(out, "  \"icons\": {\n    \"folder\": ");
  writeJsonString(out, icons->folder);
  fprintf(out, ", \"folderState\": \"%s\", \"items\": %d, \"capped\": %s,\n",
          icons->folderState == CheckIconsFolderListed    ? "listed"
          : icons->folderState == CheckIconsFolderMissing ? "missing"
                                                          : "unchecked",
          icons->itemCount, icons->itemsCapped ? "true" : "false");
  fprintf(out, "    \"iconSize\": %d, \"spacing\": [%d, %d], \"spacingGiven\": %s, \"cell\": [%d, %d],"
               " \"autoArrange\": %s, \"freePlacement\": %s,\n",
          icons->iconSize, icons->spacingX, icons->spacingY, icons->spacingGiven ? "true" : "false",
          icons->cellWidth, icons->cellHeight, icons->autoArrange ? "true" : "false",
          icons->freePlacement ? "true" : "false");
  fprintf(out, "    \"layoutFile\": {\"path\": ");
  writeJsonString(out, icons->layoutPath);
  fprintf(out, ", \"state\": \"%s\", \"reason\": ", layoutStateName(icons));
  writeJsonString(out, icons->layoutReason);
  fprintf(out, ", \"kept\": %d},\n    \"monitors\": [", icons->keptCount);
  for (int i = 0; i < icons->monitorCount; ++i) {
    const CheckIconMonitor* m = &icons->monitors[i];
    const WorkRect* a = &m->grid.area;
    // The comma goes before every element but the first, so the last one has none behind it, which
    // JSON would refuse.
    fprintf(out, "%s\n      {\"number\": %d, \"work\": [%d, %d, %d, %d], \"columns\": %d, \"rows\": %d,"
                 " \"icons\": %d}",
            i ? "," : "", m->number, (int)a->left, (int)a->top, (int)a->right, (int)a->bottom,
            m->grid.columns, m->grid.rows, m->placed);
  }
  // The line break is written only after at least one monitor, so an empty list comes out as "[]".
  fprintf(out, "%s],\n    \"placed\": [", icons->monitorCount > 0 ? "\n    " : "");
  for (int i = 0; i < icons->itemCount; ++i) {
    const CheckIconItem* item = &icons->items[i];
    fprintf(out, "%s\n      {\"name\": ", i ? "," : "");
    writeJsonString(out, item->name);
    fprintf(out, ", \"how\": \"%s\"", iconPlaceHowName((IconPlaceHow)item->how));
    // Position members exist only for a placed item and "source" only for one with "network" true;
    // a reader has to look at "how" and "network" first.
    if (item->how != IconPlaceNone) {
      fprintf(out, ", \"monitor\": %d, \"column\": %d, \"row\": %d, \"at\": [%d, %d]", item->number,
              item->column, item->row, item->x, item->y);
    }
    fprintf(out, ", \"network\": %s", item->network ? "true" : "false");
    if (item->network) {
      fprintf(out, ", \"source\": \"%s\"", iconSourceKindName((IconSourceKind)item->sourceKind));
    }
    fprintf(out, "}");
  }
  // The object ends with a comma, so the caller must write another member after it.
  fprintf(out, "%s],\n    \"unplaced\": %d, \"networkIcons\": %d\n  },\n",
          icons->itemCount > 0 ? "\n    " : "", icons->unplacedCount, icons->networkCount);
}

// XML text: the five characters that need it escaped.
static void xmlText(FILE* out, const char* text) {
  // Going byte by byte is enough for UTF-8: the five escaped characters are ASCII, and no byte of
  // a multi-byte sequence has an ASCII value, so such sequences pass through whole.
  for (const char* p = text; *p != 0; ++p) {
    switch (*p) {
      case '&': fputs("&amp;", out); break;
      case '<': fputs("&lt;", out); break;
      case '>': fputs("&gt;", out); break;
      case '"': fputs("&quot;", out); break;
      case '\'': fputs("&apos;", out); break;
      default: fputc(*p, out); break;
    }
  }
}

// The grids are written before the icons because SVG paints in document order, which puts the icon
// boxes on top. Coordinates are virtual-screen pixels, so the picture has to use the same space.
// The stroke is line / 2 + 1 in whole numbers: a line of 6 gives 4, and a line of 0 still gives 1.
void writeIconCellsPicture(FILE* out, const CheckIconsReport* icons, long long line) {
  if (icons == 0 || !icons->shown) return;
  for (int i = 0; i < icons->monitorCount; ++i) {
    const IconGrid* g = &icons->monitors[i].grid;
    // A work area too small for a single cell has nothing to outline.
    if (g->columns <= 0 || g->rows <= 0) continue;
    // The outline covers whole cells and not the work area: 25 columns of 75 px are drawn 1875 px
    // wide even if the area has 1920.
    fprintf(out,
            "<rect class=\"icon-grid\" data-monitor=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" "
            "height=\"%d\" fill=\"none\" stroke=\"#7f8c8d\" stroke-width=\"%lld\" "
            "stroke-dasharray=\"%lld %lld\"/>\n",
            icons->monitors[i].number, (int)g->area.left, (int)g->area.top,
            g->columns * g->cellWidth, g->rows * g->cellHeight, line / 2 + 1, line, line);
  }
  for (int i = 0; i < icons->itemCount; ++i) {
    const CheckIconItem* item = &icons->items[i];
    if (item->how == IconPlaceNone) continue;
    // The box has the size of a cell, label included, and not that of iconSize. Red marks an icon
    // that would come from the network, blue the others.
    fprintf(out,
            "<rect class=\"icon\" data-monitor=\"%d\" data-column=\"%d\" data-row=\"%d\" x=\"%d\" "
            "y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" fill-opacity=\"0.6\" stroke=\"#2c3e50\" "
            "stroke-width=\"%lld\"><title>",
            item->number, item->column, item->row, item->x, item->y, icons->cellWidth,
            icons->cellHeight, item->network ? "#c0392b" : "#3498db", line / 2 + 1);
    xmlText(out, item->name);
    fprintf(out, "</title></rect>\n");
  }
}
