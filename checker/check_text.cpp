/*
 * Prints a finished check report as plain text. writeCheckText sets the order of the sections;
 * each section writer reads the report and writes straight to the given stream, leaving the report
 * unchanged. Throughout, a place whose line is 0 stands for something with no line in the
 * configuration, so the writers test the line before they ask for the text of a place. Small
 * static buffers serve two of the functions, so those are not meant for several threads at once.
 * writeCheckQuestions is a separate output: the recorded reads, one to a line.
 */
#include "checker/check_output.h"

#include <string.h>

#include "checker/check_binding_form.h"
#include "checker/check_gestures.h"
#include "desktop/version_answer.h"

// Indexed by binding source, in step with SourceKeys: a new source needs its words here at the
// same position, or the headings name the wrong input or get a null pointer.
static const char* const SourceInputs[BindingSourceCount] = {
    "left button", "right button", "middle button", "first extra button", "second extra button",
    "wheel", "sideways scroll"};

// The answer is rebuilt into one static buffer on each call, so the pointer stays valid after the
// return and the caller must not free it.
const char* checkModuleVersion() {
  static char answer[VersionAnswerMaxSize];
  buildVersionAnswer(1, answer);
  return answer;
}

// Ends the row with a newline in both cases; writeSettings relies on that to finish each of its
// rows.
static void writeOrigin(FILE* out, const CheckReport* report, CheckPlace at) {
  char place[CheckPlaceTextSize];
  if (at.line != 0) {
    fprintf(out, "%s\n", checkPlaceText(report, at, place, sizeof place));
  } else {
    fprintf(out, "default (no key)\n");
  }
}

static void writeSettings(FILE* out, const CheckReport* report) {
  fprintf(out, "Settings, in the order the module reads them\n");
  for (int i = 0; i < CheckSettingCount; ++i) {
    const CheckSetting* setting = &report->settings[i];
    char name[48];
    // The report holds the work area twice, once as a line and once as a truth value, so the
    // suffix marks the row that shows the line. snprintf cuts a long name to 47 characters.
    snprintf(name, sizeof name, "%s%s", setting->key,
             i == CheckWorkAreaLine ? " (as a line)" : "");
    fprintf(out, "  %-32s ", name);
    if (setting->kind == CheckTruth) {
      fprintf(out, "%-30s ", setting->truth ? "on" : "off");
    } else if (setting->kind == CheckNumber && setting->numberIsDefault) {
      fprintf(out, "%-30s ", "the system double-click time");
    } else if (setting->kind == CheckNumber) {
      fprintf(out, "%-30d ", (int)setting->number);
    } else {
      // The 2 counts the quotes. A text of 10 characters gives length 12 and 18 spaces of padding,
      // 30 columns in all like the other kinds. From 28 characters on the padding is 0; without
      // that test a negative width would reach printf, which takes it as left-justified and pads
      // by its absolute value.
      int length = (int)strlen(setting->text) + 2;
      fprintf(out, "\"%s\"%*s ", setting->text, length < 30 ? 30 - length : 0, "");
    }
    writeOrigin(out, report, setting->at);
  }
}

// A wheel line's field 4 is shown only when the line has one: without it the entry holds the
// click's text there, which is no field of the line.
static void writeEntry(FILE* out, const BindingEntry* entry, int source, int fromClick) {
  // The labels below test tilt before wheel, so a source that counts as both gets the sideways
  // words. Fields 2 and 3 are press and click for a button but the two directions for a wheel.
  int wheel = isWheelSource(source);
  int tilt = source == SourceTilt;
  fprintf(out, "\"%s\", %s \"%s\", %s \"%s\"", entry->modifier,
          tilt ? "to the left" : wheel ? "toward the user" : "press", entry->pressAction,
          tilt ? "to the right" : wheel ? "away from the user" : "click", entry->clickAction);
  if (wheel) {
    if (!fromClick) fprintf(out, ", field 4 (never run) \"%s\"", entry->doubleClickAction);
    return;
  }
  // Buttons show the double click even when the line has no field for it, since the click command
  // then really runs; the note tells the reader where the text came from.
  fprintf(out, ", double click \"%s\"", entry->doubleClickAction);
  if (fromClick) fprintf(out, " (the click command)");
}

// Under a line skipped for its form: what it was read as, and the form that works.
static void writeFormHelp(FILE* out, int source, const char* line) {
  // Static, so each call overwrites the last reading; it is used up before the function returns.
  static CheckBindingRead read;
  readBindingInside(line, &read);
  // Without an inside there are no fields to show, and the help goes straight to the form that
  // works.
  if (read.hasInside) {
    fprintf(out, "      read as: inside \"%s\", %d %s", read.inside, read.fieldCount,
            read.fieldCount == 1 ? "field" : "fields");
    for (int i = 0; i < read.fieldCount; ++i) {
      // The colon comes before the first field and commas before the others, so two fields a and b
      // end the line as: 2 fields: "a", "b".
      fprintf(out, "%s \"%s\"", i == 0 ? ":" : ",", read.field[i]);
    }
    fprintf(out, "\n");
  }
  char form[CheckFormTextSize], example[CheckFormTextSize];
  bindingFormText(source, form, sizeof form);
  bindingExampleText(source, example, sizeof example);
  fprintf(out, "      the form that works: %s, e.g. %s\n      (%s)\n", form, example,
          bindingFieldsMeaning(source));
}

// A line either became an entry or was skipped. fact->entry is an index into this source's table
// and is used only in the first case; it counts from 0 and is printed from 1.
static void writeBindingLine(FILE* out, const CheckReport* report, int source,
                             const CheckBindingLine* fact) {
  char place[CheckPlaceTextSize];
  fprintf(out, "    %s: ", checkPlaceText(report, fact->at, place, sizeof place));
  if (fact->skip == BindingNotSkipped) {
    fprintf(out, "entry %d: ", (int)fact->entry + 1);
    writeEntry(out, &report->tables[source].entries[fact->entry], source,
               fact->clickIsDoubleClick);
    fprintf(out, "\n");
  } else {
    char reason[CheckReasonTextSize];
    describeSkip(report, source, fact, reason, sizeof reason);
    fprintf(out, "skipped: %s\n", reason);
    // The form help needs the line's own text; a skipped line recorded without it gets the reason
    // alone.
    if (fact->text != 0) writeFormHelp(out, source, fact->text);
  }
}

// Sources without lines keep their heading and say so, which shows the reader each key that could
// have been used.
static void writeBindings(FILE* out, const CheckReport* report) {
  fprintf(out, "\nBinding lines\n");
  for (int source = 0; source < BindingSourceCount; ++source) {
    const CheckSource* facts = &report->sources[source];
    fprintf(out, "  %s (%s)\n", SourceKeys[source].bindingKey, SourceInputs[source]);
    if (facts->lineCount == 0) fprintf(out, "    no lines\n");
    for (int i = 0; i < facts->lineCount; ++i) {
      writeBindingLine(out, report, source, &facts->lines[i]);
    }
  }
}

// The gesture number indexes the name table that fits the source: two names for wheel and tilt,
// CheckGestureCount for buttons. The caller must keep it below checkGestureCountFor(source), as
// the loop in writeGestures does.
static void writeGesture(FILE* out, const CheckReport* report, int source, int modifier,
                         int gesture) {
  static const char* const ButtonNames[CheckGestureCount] = {"press", "click", "double click"};
  static const char* const WheelNames[2] = {"toward the user", "away from the user"};
  static const char* const TiltNames[2] = {"to the left", "to the right"};
  CheckGesture result;
  checkGesture(report, source, modifier, gesture, &result);
  fprintf(out, "%s ", source == SourceWheel  ? WheelNames[gesture]
                      : source == SourceTilt ? TiltNames[gesture]
                                             : ButtonNames[gesture]);
  // This gesture has no command of its own but repeats the press and the click, so both are asked
  // for under the same modifier. If neither has a command, the repeat does nothing either.
  if (result.pressAndClick) {
    CheckGesture press, click;
    checkGesture(report, source, modifier, GesturePress, &press);
    checkGesture(report, source, modifier, GestureClick, &click);
    fprintf(out, press.command || click.command
                     ? "runs the press and click commands again (kValeDisableDoubleClick is on)"
                     : "nothing");
  } else if (result.command == 0) {
    fprintf(out, "nothing");
  } else {
    fprintf(out, "%s", result.command);
    if (result.fromClick) fprintf(out, " (the click command: the line has no fourth field)");
  }
}

// Looks at the command alone and not at pressAndClick: that case only repeats press and click,
// which the loop asks about in their own right.
static int runsAnything(const CheckReport* report, int source, int modifier) {
  for (int gesture = 0; gesture < checkGestureCountFor(source); ++gesture) {
    CheckGesture result;
    checkGesture(report, source, modifier, gesture, &result);
    if (result.command != 0) return 1;
  }
  return 0;
}

static void writeGestures(FILE* out, const CheckReport* report) {
  fprintf(out, "\nGestures\n");
  for (int source = 0; source < BindingSourceCount; ++source) {
    fprintf(out, "  %s", checkSourceName(source));
    if (source != SourceWheel) fprintf(out, " (%s)", SourceInputs[source]);
    // A source with an empty table gets one line in place of a row for each modifier.
    if (report->tables[source].count == 0) {
      fprintf(out, ": nothing bound\n");
      continue;
    }
    fprintf(out, "\n");
    for (int modifier = 0; modifier < CheckModifierCount; ++modifier) {
      fprintf(out, "    %-11s ", checkModifierName(modifier));
      // A modifier under which no gesture has a command is reduced to a single "nothing", rather
      // than one for each gesture.
      if (!runsAnything(report, source, modifier)) {
        fprintf(out, "nothing\n");
        continue;
      }
      for (int gesture = 0; gesture < checkGestureCountFor(source); ++gesture) {
        if (gesture > 0) fprintf(out, " | ");
        writeGesture(out, report, source, modifier, gesture);
      }
      fprintf(out, "\n");
    }
  }
}

// Shows the values as given, then the rectangle they lead to on each screen, then whether the area
// is on after the start. The values run left, right, top, bottom, while the rectangles below are
// printed left, top, right, bottom.
static void writeWorkArea(FILE* out, const CheckReport* report) {
  static const char* const Sides[WorkAreaValueCount] = {"left", "right", "top", "bottom"};
  const CheckSetting* line = &report->settings[CheckWorkAreaLine];
  fprintf(out, "\nWork area\n  values \"%s\" (", line->text);
  char place[CheckPlaceTextSize];
  if (line->at.line != 0) {
    fprintf(out, "%s):", checkPlaceText(report, line->at, place, sizeof place));
  } else {
    fprintf(out, "the default):");
  }
  for (int i = 0; i < WorkAreaValueCount; ++i) {
    fprintf(out, "%s %s ", i == 0 ? "" : ",", Sides[i]);
    // The count is tested first because entries of areaValues from areaValueCount on were not
    // given. With the two values 10 and .none the row reads: left 10, right .none, top not given,
    // bottom not given.
    if (i >= report->areaValueCount) {
      fprintf(out, "not given");
    } else if (report->areaValues[i].isNone) {
      fprintf(out, ".none");
    } else {
      fprintf(out, "%d", (int)report->areaValues[i].number);
    }
  }
  fprintf(out, "\n  (.none and values not given keep the side of the system's work area at start,"
               " taken here as the whole screen)\n");
  for (int i = 0; i < report->screenCount; ++i) {
    const CheckScreen* screen = &report->screens[i];
    fprintf(out, "  %s %dx%d: ", report->screensAreMonitors ? "monitor 1 (the primary)" : "screen",
            (int)screen->width, (int)screen->height);
    fprintf(out, "(%d, %d, %d, %d), %s\n", (int)screen->rect.left, (int)screen->rect.top,
            (int)screen->rect.right, (int)screen->rect.bottom,
            screen->custom ? "the custom area" : "the whole screen: the custom area is off");
  }
  fprintf(out, "  after the start the custom area is %s (%s as a truth value)\n",
          report->settings[CheckWorkAreaTruth].truth ? "on" : "off", KeyWorkArea);
}

// What a drop does, with and without kValeDragDrop; kValeIcons turns OLE drops on too.
static void writeDropEffects(FILE* out, const CheckReport* report) {
  if (!report->dragDrop) {
    fprintf(out, "  OLE drops are off (%s): files dropped are copied; programs' files and links "
                 "are not taken\n", KeyDragDrop);
    return;
  }
  // Either key can turn OLE drops on. kValeDragDrop is named when it did so itself, and otherwise
  // kValeIcons.
  fprintf(out, "  OLE drops are on (%s), as well as the older drops:\n",
          report->dragDropKey ? KeyDragDrop : KeyIcons);
  fprintf(out, "    no key or Ctrl: files are copied\n");
  fprintf(out, "    Shift: files are moved (a rename on one volume)\n");
  fprintf(out, "    Alt or Ctrl+Shift: a shortcut (.lnk) is made to each file\n");
  fprintf(out, "    right button: a menu asks (Copy here, Move here, Create shortcuts here)\n");
  fprintf(out, "    a program's files (a mail attachment, a file in an archive) are written as "
               "files, a link as TITLE.url; both are marked as downloaded\n");
  if (report->icons.shown) {
    fprintf(out, "    onto an icon: a folder's takes the drop into the folder, another item's "
                 "goes to that item (a program is started with the files)\n");
  }
}

// An empty folder text means no drops at all, so the section ends there. Otherwise the folder's
// state is told first and the effects of a drop follow.
static void writeFolder(FILE* out, const CheckReport* report) {
  const CheckSetting* folder = &report->settings[CheckDesktopFolder];
  fprintf(out, "\nDesktop folder\n  ");
  if (folder->text[0] == 0) {
    fprintf(out, "none: drops are not accepted\n");
    return;
  }
  fprintf(out, "\"%s\": ", folder->text);
  switch (report->folderState) {
    case CheckFolderExists: fprintf(out, "exists: drops are accepted\n"); break;
    case CheckFolderMissing: fprintf(out, "does not exist: drops are not accepted\n"); break;
    default:
      fprintf(out, "whether it exists is checked when the module starts (on Windows)\n");
      break;
  }
  // A folder whose existence could not be checked still gets the effects, since drops may work
  // once the module runs; only a folder known to be missing leaves them out.
  if (report->folderState != CheckFolderMissing) writeDropEffects(out, report);
}

// The module's lines in conditional branches: the branch that counted for each, and the lines
// in branches that did not count.
static void writeConditions(FILE* out, const CheckReport* report) {
  fprintf(out, "\nConditions\n");
  if (report->conditionLineCount == 0) {
    fprintf(out, "  no line of the module sits in a conditional\n");
    return;
  }
  // Two passes over the same lines, first those that counted (1), then those that did not (0). The
  // heading is written at the first match, so a group without lines leaves no heading behind. The
  // comparison needs fact->counted to be exactly 0 or 1.
  for (int counted = 1; counted >= 0; --counted) {
    int heading = 0;
    for (int i = 0; i < report->conditionLineCount; ++i) {
      const CheckConditionLine* fact = &report->conditionLines[i];
      if (fact->counted != counted) continue;
      if (!heading) {
        fprintf(out, "%s\n",
                counted ? "  lines that count, with the branch that counted for them"
                        : "  lines in branches that did not count (the module never gets them)");
        heading = 1;
      }
      // The fact holds only an index into the configuration's branches, so report->config must
      // still be alive when the text is written.
      const ConfigBranch* branch = &report->config->branches[fact->branch];
      // Two place buffers, because both places are arguments of the same fprintf: with a shared
      // one the second text would overwrite the first before either is printed.
      char place[CheckPlaceTextSize], branchPlace[CheckPlaceTextSize], line[ConfigNoteTextSize + 8];
      CheckPlace at = {branch->file, branch->number};
      describeBranch(branch, line, sizeof line);
      fprintf(out, "    %s: %s, under %s: %s%s\n",
              checkPlaceText(report, fact->at, place, sizeof place), fact->key,
              checkPlaceText(report, at, branchPlace, sizeof branchPlace), line,
              branch->unreadable ? " (the expression cannot be read)" : "");
    }
  }
}

static void writeWarnings(FILE* out, const CheckReport* report) {
  fprintf(out, "\nWarnings\n");
  if (report->warningCount == 0) fprintf(out, "  none\n");
  for (int i = 0; i < report->warningCount; ++i) {
    const CheckWarning* warning = &report->warnings[i];
    char place[CheckPlaceTextSize];
    // A warning without a line concerns the configuration as a whole or a key that is absent, and
    // is printed without a place.
    if (warning->at.line != 0) {
      fprintf(out, "  %s: %s\n", checkPlaceText(report, warning->at, place, sizeof place),
              warning->text);
    } else {
      fprintf(out, "  %s\n", warning->text);
    }
  }
}

// The report must be complete before this call, as nothing is worked out later than here except
// texts and gestures. The totals at the end choose singular or plural one by one: 1 entry, 2
// skipped lines and no warnings give "1 entry, 2 lines skipped, 0 warnings".
void writeCheckText(FILE* out, const CheckReport* report) {
  fprintf(out, "kvale-check: %s\nmodule: %s\n\n", report->fileName, checkModuleVersion());
  writeSettings(out, report);
  writeBindings(out, report);
  writeGestures(out, report);
  writeWorkArea(out, report);
  writeCheckMonitorsText(out, report);
  writeCheckScaleText(out, report);
  writeCheckWallpaperText(out, report);
  writeCheckIconsText(out, report);
  writeFolder(out, report);
  writeConditions(out, report);
  writeWarnings(out, report);
  fprintf(out, "\n%d %s, %d %s skipped, %d %s\n", report->entryCount,
          report->entryCount == 1 ? "entry" : "entries", report->skippedCount,
          report->skippedCount == 1 ? "line" : "lines", report->warningCount,
          report->warningCount == 1 ? "warning" : "warnings");
}

void writeCheckQuestions(FILE* out, const CheckReport* report) {
  // Indexed by the question's kind, so the order must follow that enum. A question without a key
  // prints the service name alone; one with a key prints, for example, GetRCString
  // "kValeWallpaper".
  static const char* const Services[] = {"GetRCBool", "GetRCInt",         "GetRCString", "GetRCLine",
                                         "LCOpen",    "LCReadNextConfig", "LCClose"};
  for (int i = 0; i < report->questionCount; ++i) {
    const CheckQuestion* question = &report->questions[i];
    fprintf(out, "%s", Services[question->kind]);
    if (question->key != 0) fprintf(out, " \"%s\"", question->key);
    fprintf(out, "\n");
  }
}
