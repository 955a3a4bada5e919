// What kvale-check finds in a configuration: every setting as the module will read it, what
// became of each binding line, the gestures, the work area per screen size, and the warnings.
// Plain data, filled by checkConfiguration and written out as text or JSON.
#ifndef KVALE_CHECKER_CHECK_REPORT_H
#define KVALE_CHECKER_CHECK_REPORT_H

#include <stddef.h>
#include <stdint.h>

#include "module/setting_keys.h"
#include "checker/check_icons.h"
#include "checker/check_monitors.h"
#include "checker/check_paths.h"
#include "checker/check_place.h"
#include "checker/check_scale.h"
#include "checker/check_wallpaper.h"
#include "mouse/binding_line.h"
#include "mouse/binding_table.h"
#include "config/config_text.h"
#include "workarea/workarea_values.h"

// The settings in the order the module reads them.
enum CheckSettingIndex {
  CheckDisableDoubleClick,
  CheckDisableSource,  // six of them, in BindingSource order
  CheckDesktopFolder = CheckDisableSource + FirstReadSources,
  CheckRecycleOnRezChange,
  CheckDoubleClickTime,
  CheckClearWorkAreaOnExit,
  CheckWorkAreaTruth,
  CheckWorkAreaLine,
  CheckDisableTilt,  // read after every other key, the drop's included
  CheckSettingCount
};

// The setting that switches the source off.
static inline int checkDisableIndex(int source) {
  return source < FirstReadSources ? CheckDisableSource + source : CheckDisableTilt;
}

// The sources whose two fields are directions (the wheel's and the sideways scroll's).
static inline int isWheelSource(int source) { return source == SourceWheel || source == SourceTilt; }

enum CheckSettingKind { CheckTruth, CheckNumber, CheckText };


struct CheckSetting {
  const char* key;
  int kind;
  CheckPlace at;     // where the value came from; line 0 when the key is absent and the default serves
  int truth;         // CheckTruth
  int32_t number;    // CheckNumber: the value, when numberIsDefault is 0
  int numberIsDefault;  // the system double-click time serves (absent key, or not a number)
  char text[DesktopFolderSize];  // CheckText: the text as the module keeps it
  int cut;           // the text was longer than the module's buffer keeps
};

// A skip that the module's rules do not give: a source switched off by its disable key.
enum { CheckSkipSourceOff = 100 };

struct CheckBindingLine {
  CheckPlace at;
  int skip;                // BindingSkip, or CheckSkipSourceOff
  int32_t entry;           // the entry made (skip 0), or the one holding the modifier
  int clickIsDoubleClick;  // an entry without a fourth field
  char* text;              // a line skipped for its form: the line as delivered (heap), else null
};

struct CheckSource {
  CheckBindingLine* lines;
  int lineCount;
  CheckPlace* entryLines;  // the line of each entry of the table
  int entryLineCount;
};

enum { CheckMaxScreens = 8 };

struct CheckScreen {
  int32_t width;
  int32_t height;
  WorkRect rect;   // the rectangle the start applies: the custom area, or the whole screen
  int custom;      // 1: the custom area; 0: it came out as the whole screen or empty
};

enum CheckFolderState { CheckFolderUnchecked, CheckFolderExists, CheckFolderMissing };

enum { CheckWarningTextSize = 400, CheckReasonTextSize = 400 };

struct CheckWarning {
  CheckPlace at;  // line 0 when it concerns no one line
  char text[CheckWarningTextSize];
};

// One host service call the module makes while it reads its settings.
enum CheckQuestionKind { AskBool, AskInt, AskString, AskLine, AskLinesOpen, AskNextLine, AskLinesClose };

struct CheckQuestion {
  int kind;
  const char* key;  // null for the open and the close
};

// One of the module's lines that sits in a conditional branch: the branch that counted for it,
// or the one that did not (the module never gets such a line).
struct CheckConditionLine {
  CheckPlace at;
  const char* key;  // the module's key
  int counted;
  int branch;  // in ConfigText.branches
};

struct CheckReport {
  const char* fileName;
  const ConfigText* config;  // the configuration read, for the names of its files
  CheckSetting settings[CheckSettingCount];
  CheckSource sources[BindingSourceCount];
  BindingTable tables[BindingSourceCount];
  WorkAreaValue areaValues[WorkAreaValueCount];
  int areaValueCount;
  CheckScreen screens[CheckMaxScreens];
  int screenCount;
  int screensAreMonitors;  // the one screen is the primary of the --monitor layout
  const CheckDrives* drives;  // the native build: paths read as on Windows; null: as they stand
  int folderState;
  int dragDrop;     // kValeDragDrop or kValeIcons: OLE drops taken as well as WM_DROPFILES
  int dragDropKey;  // kValeDragDrop itself
  CheckWarning* warnings;
  int warningCount;
  CheckQuestion* questions;
  int questionCount;
  CheckConditionLine* conditionLines;
  int conditionLineCount;
  int entryCount;
  int skippedCount;
  CheckMonitorReport monitors;  // several monitors: the layout is set before the check
  CheckScaleReport scale;       // kValeDpiAware
  CheckWallpaperReport wallpaper;  // the wallpaper keys
  CheckIconsReport icons;          // the icon keys, the folder's items and where each goes
};

enum { CheckPlaceTextSize = 300 };
// "FILE:LINE" for a place, cut to fit `size` bytes; gives buffer.
const char* checkPlaceText(const CheckReport* report, CheckPlace at, char* buffer, int size);
// The branch's line as written: "if EXPR", "elseif EXPR" or "else".
void describeBranch(const ConfigBranch* branch, char* buffer, int size);

// The text that names a skip reason, e.g. "fewer than three fields".
const char* checkSkipText(int skip, int source);
// The whole reason for a skipped line as the checker gives it, with the line that holds the
// modifier or the key that switches the source off. Cut to fit `size` bytes.
void describeSkip(const CheckReport* report, int source, const CheckBindingLine* fact,
                  char* buffer, int size);
// A short stable name for the reason, for JSON ("no-open-bracket").
const char* checkSkipName(int skip);

// The source's name as the gesture table shows it ("Button1", "Wheel").
const char* checkSourceName(int source);

// Makes room for item number `count` of a heap array that grows by doubling (its capacity is
// never written down: it grows when count is 0 or a power of two from 4 up). 1 when there is room.
int makeRoomFor(void** items, int count, size_t itemSize);

// Where the first line of `key` stands; line 0 when the configuration has none.
CheckPlace checkFirstLine(const ConfigText* config, const char* key);
// A warning at `at`, its text formatted as printf does and cut to the warning's room.
void addCheckWarning(CheckReport* report, CheckPlace at, const char* format, ...);

// The line that made `entry` of the source's table; line 0 when it is not known.
CheckPlace checkEntryLine(const CheckReport* report, int source, int32_t entry);

// Exit status for a filled report: 0 when nothing was skipped and nothing warned, else 1.
int checkExitStatus(const CheckReport* report);

#endif
