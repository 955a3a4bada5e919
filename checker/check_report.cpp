#include "checker/check_report.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

const char* checkSkipText(int skip, int source) {
  int wheel = source == SourceWheel;
  int tilt = source == SourceTilt;
  switch (skip) {
    case BindingNotSkipped: return "not skipped";
    case BindingSkipNoOpenBracket: return "no [";
    case BindingSkipNoCloseBracket: return "no ] after the first [";
    case BindingSkipFewFields: return "fewer than three fields";
    case BindingSkipEmptyModifier: return "field 1 (the modifier) is empty";
    case BindingSkipEmptyPress:
      if (tilt) return "field 2 (the command for a scroll to the left) is empty";
      return wheel ? "field 2 (the command for a turn toward the user) is empty"
                   : "field 2 (the press command) is empty";
    case BindingSkipEmptyClick:
      if (tilt) return "field 3 (the command for a scroll to the right) is empty";
      return wheel ? "field 3 (the command for a turn away from the user) is empty"
                   : "field 3 (the click command) is empty";
    case BindingSkipEmptyDoubleClick:
      return wheel || tilt ? "field 4 is empty" : "field 4 (the double-click command) is empty";
    case BindingSkipModifierTaken: return "the modifier is already bound by an earlier line";
    case BindingSkipNoMemory: return "out of memory";
    case CheckSkipSourceOff: return "the source is switched off";
    default: return "unknown";
  }
}

const char* checkSkipName(int skip) {
  switch (skip) {
    case BindingNotSkipped: return "none";
    case BindingSkipNoOpenBracket: return "no-open-bracket";
    case BindingSkipNoCloseBracket: return "no-close-bracket";
    case BindingSkipFewFields: return "fewer-than-three-fields";
    case BindingSkipEmptyModifier:
    case BindingSkipEmptyPress:
    case BindingSkipEmptyClick:
    case BindingSkipEmptyDoubleClick: return "empty-field";
    case BindingSkipModifierTaken: return "modifier-already-bound";
    case BindingSkipNoMemory: return "out-of-memory";
    case CheckSkipSourceOff: return "source-switched-off";
    default: return "unknown";
  }
}

const char* checkSourceName(int source) {
  static const char* const Names[BindingSourceCount] = {"Button1", "Button2", "Button3", "X1",
                                                        "X2",      "Wheel",   "Tilt"};
  return source >= 0 && source < BindingSourceCount ? Names[source] : "?";
}

int checkExitStatus(const CheckReport* report) {
  return report->skippedCount == 0 && report->warningCount == 0 ? 0 : 1;
}

int makeRoomFor(void** items, int count, size_t itemSize) {
  if (count != 0 && (count < 4 || (count & (count - 1)) != 0)) return 1;
  if (count > 0x3FFFFFFF) return 0;
  size_t capacity = count == 0 ? 4 : (size_t)count * 2;
  void* grown = realloc(*items, capacity * itemSize);
  if (grown == 0) return 0;
  *items = grown;
  return 1;
}

CheckPlace checkEntryLine(const CheckReport* report, int source, int32_t entry) {
  const CheckSource* facts = &report->sources[source];
  CheckPlace none = {0, 0};
  return entry >= 0 && entry < facts->entryLineCount ? facts->entryLines[entry] : none;
}

const char* checkPlaceText(const CheckReport* report, CheckPlace at, char* buffer, int size) {
  snprintf(buffer, (size_t)size, "%.250s:%d", configFileName(report->config, at.file), at.line);
  return buffer;
}

void describeBranch(const ConfigBranch* branch, char* buffer, int size) {
  if (branch->kind == ConfigBranchElse) {
    snprintf(buffer, (size_t)size, "else");
  } else {
    snprintf(buffer, (size_t)size, "%s %s", branch->kind == ConfigBranchIf ? "if" : "elseif",
             branch->expression);
  }
}

void describeSkip(const CheckReport* report, int source, const CheckBindingLine* fact,
                  char* buffer, int size) {
  if (fact->skip == BindingSkipModifierTaken && fact->entry >= 0 &&
      fact->entry < report->tables[source].count) {
    char place[CheckPlaceTextSize];
    snprintf(buffer, (size_t)size, "the modifier \"%.120s\" is already bound by %s",
             report->tables[source].entries[fact->entry].modifier,
             checkPlaceText(report, checkEntryLine(report, source, fact->entry), place,
                            sizeof place));
  } else if (fact->skip == CheckSkipSourceOff) {
    const CheckSetting* off = &report->settings[checkDisableIndex(source)];
    char place[CheckPlaceTextSize];
    snprintf(buffer, (size_t)size, "the source is switched off by %s (%s): its lines are not read",
             off->key, checkPlaceText(report, off->at, place, sizeof place));
  } else {
    snprintf(buffer, (size_t)size, "%s", checkSkipText(fact->skip, source));
  }
}

CheckPlace checkFirstLine(const ConfigText* config, const char* key) {
  CheckPlace at = {0, 0};
  int index = configFindLine(config, key, 0);
  if (index >= 0) {
    at.file = config->lines[index].file;
    at.line = config->lines[index].number;
  }
  return at;
}

void addCheckWarning(CheckReport* report, CheckPlace at, const char* format, ...) {
  if (!makeRoomFor((void**)&report->warnings, report->warningCount, sizeof(CheckWarning))) return;
  CheckWarning* warning = &report->warnings[report->warningCount++];
  warning->at = at;
  va_list args;
  va_start(args, format);
  vsnprintf(warning->text, sizeof warning->text, format, args);
  va_end(args);
}
