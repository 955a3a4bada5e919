/*
 * Reads a configuration by asking it the module's questions in the module's order, then checks the
 * answers and collects values, line outcomes and warnings in one CheckReport. checkConfiguration
 * drives it all: the ask functions and readSourceLines store what the module would get, and the
 * later checks work on those stored values. The helpers share only the report, whose arrays grow
 * one element at a time through makeRoomFor. readSourceLines needs the configuration to be served
 * by serveCheckLines while it runs. Warnings arrive in the order of finding, so sortWarnings has
 * to come after the last check. The report owns its arrays and copied line texts until
 * releaseCheckReport frees them.
 */
#include "checker/check_config.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checker/check_binding_form.h"
#include "checker/check_folder.h"
#include "checker/check_keys.h"
#include "checker/check_lines.h"
#include "checker/check_scale.h"
#include "host/lsapi_lines.h"
#include "mouse/binding_table_fill.h"
#include "mouse/dispatch_select.h"
#include "workarea/workarea_values_scan.h"

// ShownKeyChars cuts user text quoted in warnings, ModifierNameCount covers the combinations of
// two key bits, and ModuleKeySlots bounds the distinct keys that checkKeys remembers.
enum { ShownKeyChars = 80, ModifierNameCount = 4, ModuleKeySlots = 64 };

// Appends one warning, formatted as by printf and cut to the size of the text field. When the
// array cannot grow, the warning is dropped and the walk goes on.
static void warn(CheckReport* report, CheckPlace at, const char* format, ...) {
  // Room is made before the slot's address is taken, because growing may move the array.
  if (!makeRoomFor((void**)&report->warnings, report->warningCount, sizeof(CheckWarning))) return;
  CheckWarning* warning = &report->warnings[report->warningCount++];
  warning->at = at;
  va_list args;
  va_start(args, format);
  vsnprintf(warning->text, sizeof warning->text, format, args);
  va_end(args);
}

// Where kept line `index` stands; line 0 for -1.
static CheckPlace placeOf(const ConfigText* config, int index) {
  CheckPlace at = {0, 0};
  if (index >= 0 && index < config->lineCount) {
    at.file = config->lines[index].file;
    at.line = config->lines[index].number;
  }
  return at;
}

// The variables of a value the module gets: one it reads as empty, or one that empties it.
static void checkVariables(CheckReport* report, CheckPlace at, const char* key,
                           const ConfigExpansion* found) {
  // The two flags are tested independently, so one value can bring two warnings. Each flag carries
  // a single name, so one variable of each kind is reported per value.
  if (found->flags & ConfigExpandUndefined) {
    warn(report, at, "$%s$ is set by no line and no environment variable: it reads as empty",
         found->undefinedName);
  }
  if (found->flags & ConfigExpandRecursive) {
    warn(report, at, "$%s$ refers back to itself (or nests too deep): %s reads as empty",
         found->recursiveName, key);
  }
}

// The first line of each setting the module reads is checked once for its variables.
static void checkSettingVariables(CheckReport* report, const ConfigText* config) {
  // The expanded text itself is not used; the expansion is run for the flags and names it leaves
  // in `found`.
  static char expanded[ConfigLineMaxChars + 1];
  for (int i = 0; i < CheckSettingCount; ++i) {
    const CheckSetting* setting = &report->settings[i];
    int index = configFindLine(config, setting->key, 0);
    int seen = 0;
    // Keys are compared by address, which works because settings hold the key constants
    // themselves. KeyWorkArea is asked once as a truth value and once as a line; without this test
    // its variables would be reported twice.
    for (int j = 0; j < i && !seen; ++j) seen = report->settings[j].key == setting->key;
    if (index < 0 || seen) continue;
    ConfigExpansion found;
    configExpand(config, configValueText(config, index), expanded, sizeof expanded, &found);
    checkVariables(report, setting->at, setting->key, &found);
  }
}

static CheckSetting* startSetting(CheckReport* report, int index, const char* key, int kind,
                                  const ConfigText* config) {
  CheckSetting* setting = &report->settings[index];
  setting->key = key;
  setting->kind = kind;
  setting->at = placeOf(config, configFindLine(config, key, 0));
  return setting;
}

// GetRCBool(key, TRUE) as the stand-in host answers it.
static int askBool(CheckReport* report, const ConfigText* config, int index, const char* key) {
  // The question is recorded before the answer is read, so the report's list of questions keeps
  // the order in which they are asked.
  recordQuestion(report, AskBool, key);
  CheckSetting* setting = startSetting(report, index, key, CheckTruth, config);
  setting->truth = configReadBool(config, key, 1);
  return setting->truth;
}

// GetRCInt(key, system double-click time): a value that is no number gives the default too.
static void askDoubleClickTime(CheckReport* report, const ConfigText* config) {
  recordQuestion(report, AskInt, KeyDoubleClickTime);
  CheckSetting* setting =
      startSetting(report, CheckDoubleClickTime, KeyDoubleClickTime, CheckNumber, config);
  // Reading twice with different defaults shows whether the value is a number. "500" gives 500
  // both times, while "fast" gives 0 and then 1, and the difference marks the default.
  int32_t value = configReadInt(config, KeyDoubleClickTime, 0);
  setting->numberIsDefault =
      setting->at.line == 0 || value != configReadInt(config, KeyDoubleClickTime, 1);
  // A 0 here is ambiguous without numberIsDefault: a written "0" reads as 0 both times and counts
  // as a number, while a missing or unreadable value is stored as 0 with the flag set.
  setting->number = setting->numberIsDefault ? 0 : value;
  if (setting->at.line != 0 && setting->numberIsDefault) {
    char word[ShownKeyChars + 1];
    // A line for the key exists here, so the index is valid. The word is shown after its variables
    // are expanded, as that is what failed to read as a number.
    configExpand(config, configFirstWord(config, configFindLine(config, KeyDoubleClickTime, 0)),
                 word, sizeof word, 0);
    warn(report, setting->at,
         "%s \"%s\" is not a whole number: the system double-click time serves",
         KeyDoubleClickTime, word);
  }
}

// GetRCString or GetRCLine into the module's buffer of `size` bytes.
static void askText(CheckReport* report, const ConfigText* config, int index, const char* key,
                    int size, const char* defaultText, int wholeLine) {
  // `wholeLine` chooses between the rest of the line and its first word, both for the read and for
  // the length test below. `size` counts the terminator and must not exceed the room in
  // setting->text.
  recordQuestion(report, wholeLine ? AskLine : AskString, key);
  CheckSetting* setting = startSetting(report, index, key, CheckText, config);
  if (wholeLine) {
    configReadLine(config, key, setting->text, size, defaultText);
  } else {
    configReadString(config, key, setting->text, size, defaultText);
  }
  int line = configFindLine(config, key, 0);
  // Only a written value is tested for length. Without a line, `cut` keeps the 0 of the zeroed
  // report, whatever the length of the default.
  if (line >= 0) {
    static char full[ConfigLineMaxChars + 1];
    ConfigSpan value = wholeLine ? configValueText(config, line) : configFirstWord(config, line);
    // The value is expanded again into a larger buffer to learn its full length. With a size of
    // 10, nine characters fit beside the terminator, so a length of 9 is whole and 10 is cut.
    setting->cut = configExpand(config, value, full, sizeof full, 0) > size - 1;
  }
  if (setting->cut) {
    warn(report, setting->at, "%s is longer than %d characters: the module keeps the first %d",
         key, size - 1, size - 1);
  }
}

// Takes over fact->text: it goes into the array with the fact, or is freed here when the array
// cannot grow. The caller must not free it in either case.
static void addLineFact(CheckSource* source, const CheckBindingLine* fact) {
  if (!makeRoomFor((void**)&source->lines, source->lineCount, sizeof(CheckBindingLine))) {
    free(fact->text);
    return;
  }
  source->lines[source->lineCount++] = *fact;
}

// Shifting 0 to 3 left by two gives the key states 0, 4, 8 and 12: none, Shift, Control and both.
// Asking the dispatch for their names keeps this test in step with what it can select.
static int isSelectableModifier(const char* modifier) {
  for (uint32_t keys = 0; keys < ModifierNameCount; ++keys) {
    if (equalsIgnoringAsciiCase(modifier, modifierNameFromKeyState(keys << 2))) return 1;
  }
  return 0;
}

// The modifier comes from the user's line and may be long, so at most ShownKeyChars characters of
// it are printed. The entry stays in the table and in the count; only a warning is added.
static void warnUnselectable(CheckReport* report, CheckPlace at, const char* modifier) {
  warn(report, at, "modifier \"%.*s\" is none of %s, %s, %s, %s: the entry is never selected",
       ShownKeyChars, modifier, modifierNameFromKeyState(0), modifierNameFromKeyState(4),
       modifierNameFromKeyState(8), modifierNameFromKeyState(12));
}

// A switched-off source: its lines are listed as the module never reads them.
static void listSwitchedOff(CheckReport* report, const ConfigText* config, int source) {
  // Each search starts one past the last hit, so every line of the key is visited once, and a
  // negative index ends the loop.
  for (int index = configFindLine(config, SourceKeys[source].bindingKey, 0); index >= 0;
       index = configFindLine(config, SourceKeys[source].bindingKey, index + 1)) {
    // Entry -1 says that the line made no table entry. No text is copied, so there is nothing to
    // free for it.
    CheckBindingLine fact = {placeOf(config, index), CheckSkipSourceOff, -1, 0, 0};
    addLineFact(&report->sources[source], &fact);
    ++report->skippedCount;
  }
}

// loadBindingTable's reading, with the outcome of every line kept.
static void readSourceLines(CheckReport* report, const ConfigText* config, int source) {
  // Each delivered line goes through addBindingLine, which builds the table in `fill` and tells
  // the outcome; the outcome is then stored with the line's place. Counts and warnings follow from
  // it, and the finished table goes to the report for the gesture checks.
  CheckSource* facts = &report->sources[source];
  BindingTable* table = &report->tables[source];
  void* lines = LCOpen(0);
  // When the lines cannot be opened, the source keeps its zeroed table and no facts.
  if (lines == 0) return;
  BindingTableFill fill = {0, 0, 0, 0};
  char line[BindingLineSize];
  while (LCReadNextConfig(lines, SourceKeys[source].bindingKey, line, BindingLineSize)) {
    // The terminator is set here whatever the reader left in the last byte, since the parse below
    // walks the line as a string.
    line[BindingLineSize - 1] = 0;
    BindingLineOutcome outcome;
    addBindingLine(&fill, line, &outcome);
    // lastServedLine belongs to the latest read, so the place has to be taken before the loop
    // reads again.
    CheckBindingLine fact = {placeOf(config, lastServedLine()), outcome.skip, outcome.entry,
                             outcome.clickIsDoubleClick, 0};
    // The parse cut the line: delivered again, it is the text the module got.
    ConfigExpansion found;
    configDeliverLine(config, lastServedLine(), line, BindingLineSize, &found);
    // Only skips over brackets or fields keep a copy of the text, because only those are explained
    // from it. Other facts carry a null text, and addLineFact takes the copy over.
    if (isFormSkip(outcome.skip)) fact.text = copyText(line);
    // The fact is stored before the skip test, so skipped lines are listed too.
    addLineFact(facts, &fact);
    checkVariables(report, fact.at, SourceKeys[source].bindingKey, &found);
    if (outcome.skip != BindingNotSkipped) {
      ++report->skippedCount;
      continue;
    }
    // Entries come in order, so the entry's line goes last.
    if (outcome.entry == facts->entryLineCount &&
        makeRoomFor((void**)&facts->entryLines, facts->entryLineCount, sizeof(CheckPlace))) {
      // entryLines[n] must be the line of entry n, hence the comparison with the count. If storing
      // entry 2 fails, the count stays 2, and entry 3 no longer matches it, so no later line lands
      // in a wrong slot.
      facts->entryLines[facts->entryLineCount++] = fact.at;
    }
    ++report->entryCount;
    const char* modifier = fill.entries[outcome.entry].modifier;
    if (!isSelectableModifier(modifier)) warnUnselectable(report, fact.at, modifier);
  }
  LCClose(lines);
  // The entries gathered in `fill` pass to the report's table, which releaseCheckReport gives back
  // through releaseBindingTable.
  table->entries = finishBindingTable(&fill, &table->count);
}

// Works out the area for each screen size with the module's own functions: start from the whole
// screen, merge the values of the text, normalise. The result is stored for each screen, and the
// warnings tell why an area is off or where it lies.
static void checkWorkArea(CheckReport* report, const int32_t* screens, int screenCount) {
  const CheckSetting* truth = &report->settings[CheckWorkAreaTruth];
  const CheckSetting* line = &report->settings[CheckWorkAreaLine];
  report->areaValueCount = scanWorkAreaValues(line->text, 0, report->areaValues);
  // The cap keeps the loop inside the report's fixed array of screens; further sizes are ignored.
  if (screenCount > CheckMaxScreens) screenCount = CheckMaxScreens;
  for (int i = 0; i < screenCount; ++i) {
    CheckScreen* screen = &report->screens[report->screenCount++];
    // Sizes lie in pairs, so screen 1 has its width at index 2 and its height at index 3.
    screen->width = screens[2 * i];
    screen->height = screens[2 * i + 1];
    // The sides the text leaves alone keep the system's work area at start: taken here as the
    // whole screen.
    const WorkRect screenRect = {0, 0, screen->width, screen->height};
    WorkRect rect = screenRect;
    mergeWorkAreaValues(&rect, line->text);
    screen->custom = normaliseWorkArea(&rect, screen->width, screen->height);
    // `rect` keeps the computed values for the warnings below even where the report gets the whole
    // screen.
    screen->rect = screen->custom ? rect : screenRect;
    if (line->at.line == 0) continue;  // no line: the whole screen, as meant
    // An area can be off for two reasons, and this tells them apart for the message: it equals the
    // screen, or nothing is left of it.
    int whole = rect.left == 0 && rect.top == 0 && rect.right == screen->width &&
                rect.bottom == screen->height;
    if (!screen->custom) {
      warn(report, line->at, "on a %dx%d screen the work area comes out %s: the custom area is off",
           (int)screen->width, (int)screen->height, whole ? "as the whole screen" : "empty");
      continue;
    }
    // Right and bottom are exclusive, so an edge equal to the screen size is still inside. On
    // 1920x1080, (1900, 0, 2000, 1080) is partly off because 2000 exceeds 1920; with a left of
    // 1920 it is wholly off.
    int outside = rect.left < 0 || rect.top < 0 || rect.right > screen->width ||
                  rect.bottom > screen->height;
    int apart = rect.right <= 0 || rect.bottom <= 0 || rect.left >= screen->width ||
                rect.top >= screen->height;
    if (outside) {
      warn(report, line->at, "on a %dx%d screen the work area (%d, %d, %d, %d) lies %s the screen",
           (int)screen->width, (int)screen->height, (int)rect.left, (int)rect.top,
           (int)rect.right, (int)rect.bottom, apart ? "wholly off" : "partly off");
    }
    // The same key answers two questions: its text gives the area, and its truth value decides
    // whether the area stays after the start. Text with usable numbers can still read as off.
    if (!truth->truth) {
      warn(report, line->at,
           "on a %dx%d screen the start applies the custom area, but %s reads as off: after the "
           "start the whole screen serves",
           (int)screen->width, (int)screen->height, KeyWorkArea);
    }
  }
}

static void checkFolder(CheckReport* report) {
  const CheckSetting* folder = &report->settings[CheckDesktopFolder];
  // An empty path means that no folder is set, so folderState keeps its zeroed value.
  if (folder->text[0] == 0) return;
  static CheckCaseLookup lookup;
  report->folderState = desktopFolderLookUp(folder->text, report->drives, &lookup);
  // A missing folder is reported first; the other two cases concern only how the name was matched.
  // A path that was not looked up keeps CheckCaseAsWritten and brings no warning.
  if (report->folderState == CheckFolderMissing) {
    warn(report, folder->at, "the desktop folder does not exist: drops are not accepted");
  } else if (lookup.kind == CheckCaseFolded) {
    warn(report, folder->at, "the desktop folder found as \"%.250s\": the letter case differs, "
         "as Windows allows", lookup.found);
  } else if (lookup.kind == CheckCaseAmbiguous) {
    warn(report, folder->at, "the desktop folder: %.300s differ only in letter case, and Windows "
         "holds only one of them", lookup.names);
  }
}

// Compares addresses, not text, so `key` must be a pointer that knownModuleKey returned and not a
// piece of the configuration.
static int isBindingKey(const char* key) {
  for (int source = 0; source < BindingSourceCount; ++source) {
    if (key == SourceKeys[source].bindingKey) return 1;
  }
  return 0;
}

// Keys that look like the module's but are not, and setting keys given more than once.
static void checkKeys(CheckReport* report, const ConfigText* config) {
  const char* seenKeys[ModuleKeySlots];  // the module's keys met so far, with their first line
  CheckPlace seenLines[ModuleKeySlots];
  int seenCount = 0;
  for (int index = 0; index < config->lineCount; ++index) {
    const ConfigLine* line = &config->lines[index];
    const char* key = config->text + line->start;
    // Keys are not terminated inside the configuration text, so their length goes along with them
    // here and in the calls below.
    if (!looksLikeModuleKey(key, line->keyLength)) continue;
    int shown = line->keyLength > ShownKeyChars ? ShownKeyChars : line->keyLength;
    const char* known = knownModuleKey(key, line->keyLength);
    CheckPlace at = placeOf(config, index);
    if (known == 0) {
      char nearest[NearestKeysTextSize];
      describeNearestKeys(key, line->keyLength, nearest, sizeof nearest);
      warn(report, at, "%.*s is not a key of the module; %s", shown, key, nearest);
    } else if (!isBindingKey(known)) {
      // Binding keys may repeat, as each line can add a binding, so only other keys get here. The
      // slot keeps the first line, so a third occurrence is also pointed to the first.
      int seen = 0;
      while (seen < seenCount && seenKeys[seen] != known) ++seen;
      if (seen < seenCount) {
        char place[CheckPlaceTextSize];
        warn(report, at, "%.*s again: only %s counts", shown, key,
             checkPlaceText(report, seenLines[seen], place, sizeof place));
      } else if (seenCount < ModuleKeySlots) {
        seenKeys[seenCount] = known;
        seenLines[seenCount++] = at;
      }
    }
  }
}

// What the reader met on its way: includes, conditions, bounds.
static void warnNotes(CheckReport* report, const ConfigText* config) {
  for (int i = 0; i < config->noteCount; ++i) {
    const ConfigNote* note = &config->notes[i];
    // Of the skipped lines, those that look like the module's are the user's concern here.
    if (note->kind == ConfigNoteKeyRunsOn &&
        !looksLikeModuleKey(note->text, (int)strlen(note->text))) {
      continue;
    }
    char text[CheckWarningTextSize];
    configNoteText(config, i, text, sizeof text);
    CheckPlace at = {config->notes[i].file, config->notes[i].number};
    // 0 means that the path has no drive letter, so it is tested before the letter becomes an
    // index: C gives slot 2. An unreadable include on an unmapped drive gets the missing mapping
    // as its hint.
    char letter = pathDriveLetter(note->text);
    if (note->kind == ConfigNoteIncludeUnreadable && report->drives != 0 && letter != 0 &&
        report->drives->folders[letter - 'A'] == 0) {
      warn(report, at, "%s (no --drive maps %c:)", text, letter);
      continue;
    }
    warn(report, at, "%s", text);
  }
}

static void addConditionLine(CheckReport* report, const ConfigText* config,
                             const ConfigLine* line, int counted) {
  const char* known = knownModuleKey(config->text + line->start, line->keyLength);
  // A negative branch marks a line outside any condition. Such lines and keys foreign to the
  // module are left out.
  if (known == 0 || line->branch < 0) return;
  if (!makeRoomFor((void**)&report->conditionLines, report->conditionLineCount,
                   sizeof(CheckConditionLine))) {
    return;
  }
  CheckConditionLine* fact = &report->conditionLines[report->conditionLineCount++];
  fact->at.file = line->file;
  fact->at.line = line->number;
  fact->key = known;
  fact->counted = counted;
  fact->branch = line->branch;
}

// The module's lines in conditional branches: those that counted, then those that did not.
static void listConditionLines(CheckReport* report, const ConfigText* config) {
  for (int i = 0; i < config->lineCount; ++i) {
    addConditionLine(report, config, &config->lines[i], 1);
  }
  for (int i = 0; i < config->uncountedCount; ++i) {
    addConditionLine(report, config, &config->uncounted[i], 0);
  }
}

// Warnings by file and line, those about no one line last; the order of finding within a line.
static long long warningRank(const CheckWarning* warning) {
  // The largest value puts warnings without a line after all those that have one.
  if (warning->at.line == 0) return 0x7fffffffffffffffLL;
  return ((long long)warning->at.file << 32) | (unsigned)warning->at.line;
}

// An insertion sort in place, which needs no further memory. For the ranks 3, 7, 5 the last moves
// past 7 and stops behind 3.
static void sortWarnings(CheckReport* report) {
  for (int i = 1; i < report->warningCount; ++i) {
    CheckWarning moving = report->warnings[i];
    long long rank = warningRank(&moving);
    int j = i;
    while (j > 0) {
      // Stopping at an equal rank keeps warnings for the same line in the order they were found.
      if (warningRank(&report->warnings[j - 1]) <= rank) break;
      report->warnings[j] = report->warnings[j - 1];
      --j;
    }
    report->warnings[j] = moving;
  }
}

// The disable key, then the lines unless it switches the source off.
static void askSource(CheckReport* report, const ConfigText* config, int source) {
  if (askBool(report, config, checkDisableIndex(source), SourceKeys[source].disableKey)) {
    listSwitchedOff(report, config, source);
  } else {
    readSourceLines(report, config, source);
  }
}

// The order of the calls is part of the result, since each one appends its questions to the
// report. A new key must be asked at the point where the module's loader asks for it.
void checkConfiguration(const ConfigText* config, const char* fileName, const int32_t* screens,
                        int screenCount, CheckReport* report) {
  report->fileName = fileName;
  report->config = config;
  // From here the line functions used by readSourceLines draw on this configuration, until the
  // call with nulls below ends it.
  serveCheckLines(config, report);
  // The settings loader's order.
  askBool(report, config, CheckDisableDoubleClick, KeyDisableDoubleClick);
  // Only the sources read first are asked here; the sideways scroll follows after the wallpaper.
  for (int source = 0; source < FirstReadSources; ++source) askSource(report, config, source);
  askText(report, config, CheckDesktopFolder, KeyDesktopFolder, DesktopFolderSize, "", 0);
  askBool(report, config, CheckRecycleOnRezChange, KeyRecycleOnRezChange);
  askDoubleClickTime(report, config);
  askBool(report, config, CheckClearWorkAreaOnExit, KeyClearWorkAreaOnExit);
  askBool(report, config, CheckWorkAreaTruth, KeyWorkArea);
  askText(report, config, CheckWorkAreaLine, KeyWorkArea, WorkAreaLineSize, WorkAreaDefaultLine, 1);
  checkMonitors(report, config, screens, screenCount);
  checkScaleKey(report, config, screens, screenCount);
  // The drop's keys come last; the module reads them as truth values.
  recordQuestion(report, AskBool, KeyCopyInBackground);
  recordQuestion(report, AskBool, KeyCopyFolders);
  recordQuestion(report, AskBool, KeyDragDrop);
  report->dragDropKey = configReadBool(config, KeyDragDrop, 1);
  report->dragDrop = report->dragDropKey;
  checkWallpaper(report, config, screens, screenCount);
  askSource(report, config, SourceTilt);  // the sideways scroll's keys
  // Serving ends only after the sideways scroll, the last source whose lines are read through the
  // line functions.
  serveCheckLines(0, 0);
  checkIcons(report, config);
  if (report->icons.shown) report->dragDrop = 1;  // the icons take drops through OLE too

  checkWorkArea(report, screens, screenCount);
  checkFolder(report);
  checkKeys(report, config);
  checkSettingVariables(report, config);
  warnNotes(report, config);
  listConditionLines(report, config);
  sortWarnings(report);
}

// Frees the copied texts before the arrays that point to them. The zeroing at the end leaves null
// pointers and zero counts, so the report can be filled again.
void releaseCheckReport(CheckReport* report) {
  for (int source = 0; source < BindingSourceCount; ++source) {
    releaseBindingTable(&report->tables[source]);
    for (int i = 0; i < report->sources[source].lineCount; ++i) {
      free(report->sources[source].lines[i].text);
    }
    free(report->sources[source].lines);
    free(report->sources[source].entryLines);
  }
  free(report->warnings);
  free(report->questions);
  free(report->conditionLines);
  releaseCheckIcons(&report->icons);
  memset(report, 0, sizeof *report);
}
