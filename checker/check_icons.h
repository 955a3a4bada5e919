// kvale-check and the desktop's icons: the icon keys as the module reads them, the folder's items
// (as the checker can list them), each covered monitor's grid, where every item goes by the
// module's own placement (its kept positions from the layout file first), what does not fit, and
// the items whose icon would come from the network.
#ifndef KVALE_CHECKER_CHECK_ICONS_H
#define KVALE_CHECKER_CHECK_ICONS_H

#include <stdio.h>

#include "checker/check_place.h"
#include "config/config_text.h"
#include "icons/icon_layout.h"
#include "icons/icon_place.h"
#include "icons/icon_source.h"
#include "workarea/workarea_values.h"

enum {
  CheckIconsMaxItems = 4096,     // items looked at; a larger folder is counted up to that
  CheckIconNameSize = 3 * 255 + 1,  // UTF-8 of a 255-unit name
  CheckIconsPathSize = 1024,
  CheckIconsReasonSize = 96,
  CheckIconsDefaultSpacing = 75,  // the system's icon spacing at 96 DPI, taken when none is given
  CheckIconsLabelLine = 15        // one label line of the system's icon font, taken as that here
};

enum CheckIconsLayoutState {
  CheckLayoutUnchecked,  // no path the checker can read (the default folder of a native build)
  CheckLayoutMissing,    // no such file: a first start
  CheckLayoutReadFile,   // read: status says how
  CheckLayoutUnreadable
};

enum CheckIconsFolderState { CheckIconsFolderUnchecked, CheckIconsFolderListed, CheckIconsFolderMissing };

struct CheckIconItem {
  char name[CheckIconNameSize];  // as the desktop shows it (UTF-8)
  int how;                       // IconPlaceHow
  int number;                    // the monitor's number, 0 when not placed
  int column, row;
  int x, y;                      // virtual-screen pixels of the icon's box
  int sourceKind;                // IconSourceKind of the first location that reaches the network
  int network;
  int isShortcut;                // a .lnk file: its icon location is the module's to read
};

struct CheckIconMonitor {
  int number;
  WorkRect rect;
  IconGrid grid;  // over the work area at start, virtual-screen pixels
  int placed;
};

struct CheckIconsReport {
  int shown;  // kValeIcons is on
  CheckPlace onAt, sizeAt, spacingAt, autoAt, freeAt, layoutAt;
  int iconSize;
  int spacingX, spacingY;
  int spacingGiven;  // kValeIconSpacing read as two numbers
  int cellWidth, cellHeight;
  int autoArrange, freePlacement;
  char folder[CheckIconsPathSize];  // the folder listed (kValeDesktopFolder), empty for the Desktop
  int folderState;
  int itemCount;   // items shown (hidden ones and desktop.ini left out)
  int itemsCapped;
  CheckIconItem* items;  // heap, itemCount of them
  char layoutPath[CheckIconsPathSize];
  int layoutDefault;  // no kValeIconsLayoutFile: the default path
  int layoutState;
  int layoutStatus;   // IconLayoutStatus when read
  char layoutReason[CheckIconsReasonSize];
  int keptCount;      // positions the file keeps for the monitors as given
  CheckIconMonitor monitors[IconLayoutMaxMonitors];
  int monitorCount;   // monitors that show icons: the primary, or every one with kValeAllMonitors
  int placedCount, unplacedCount, networkCount, shortcutCount;
};

// A name's UTF-8 as UTF-16 units (a byte that does not decode stands for U+FFFD), at most size of
// them; gives how many.
int checkIconWideName(const char* text, IconChar* out, int size);

struct CheckReport;
// The icon keys, then the folder, the layout file and the placement, into report->icons;
// warnings into the report. Nothing at all without kValeIcons.
void checkIcons(CheckReport* report, const ConfigText* config);
void releaseCheckIcons(CheckIconsReport* icons);

void writeCheckIconsText(FILE* out, const CheckReport* report);
void writeCheckIconsJson(FILE* out, const CheckReport* report);

// The icon cells of every placed item over the picture's monitors, each with its name as title.
void writeIconCellsPicture(FILE* out, const CheckIconsReport* icons, long long line);

#endif
