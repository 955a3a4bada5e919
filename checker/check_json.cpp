/*
 * Writes the whole check report as one JSON object, straight to the stream and section by section.
 * writeCheckJson sets the order; each section writes its own member and ends it with a comma, and
 * the closing counts end the object without one. Sections that were not asked for write nothing at
 * all. Texts from the configuration go through jsonString, which escapes them, and places in it
 * through jsonPlace, so both look the same everywhere. The report has to be filled before, though
 * what each gesture runs is worked out here while writing.
 */
#include "checker/check_output.h"

#include "checker/check_binding_form.h"
#include "checker/check_gestures.h"

// The length of the well-formed UTF-8 sequence at `text`, or 0 when its bytes are not one.
static int utf8Length(const unsigned char* text) {
  unsigned char lead = text[0];
  int length;
  unsigned int lowest;
  // The ranges leave out bytes that can start no valid sequence: 0x80 to 0xBF only continue one,
  // 0xC0 and 0xC1 could only spell ASCII in two bytes, and 0xF5 upwards would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For E2 82 AC the value goes 0x2, then 0x82, then 0x20AC.
  unsigned int value = lead & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;  // a terminator stops here as well
    value = (value << 6) | (text[i] & 0x3F);
  }
  // Refuses what the lead byte alone cannot rule out: E0 80 80 gives 0, below the 0x800 that needs
  // three bytes; F4 90 80 80 gives 0x110000, past the last character; ED A0 80 gives 0xD800, half
  // of a surrogate pair.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// A JSON string. Well-formed UTF-8 passes as it is; any other byte from 0x80 stands for the
// character of the same number (as in Latin-1), so every text comes out as valid JSON.
static void jsonString(FILE* out, const char* text) {
  // A null pointer becomes a bare null, which keeps "no text" apart from an empty text, written as
  // "". Callers rely on this for optional fields.
  if (text == 0) {
    fprintf(out, "null");
    return;
  }
  fputc('"', out);
  // Unsigned bytes are needed for the comparisons with 0x80 where char is signed. The loop has no
  // step of its own: a multi-byte sequence moves on by its length, every other case by one at the
  // end.
  for (const unsigned char* c = (const unsigned char*)text; *c != 0;) {
    if (*c == '"' || *c == '\\') {
      fprintf(out, "\\%c", *c);
    } else if (*c == '\n') {
      fprintf(out, "\\n");
    } else if (*c == '\t') {
      fprintf(out, "\\t");
    } else if (*c == '\r') {
      fprintf(out, "\\r");
    } else if (*c < 0x20 || *c == 0x7F) {
      fprintf(out, "\\u%04x", *c);
    } else if (*c >= 0x80) {
      int length = utf8Length(c);
      if (length == 0) {
        fprintf(out, "\\u%04x", *c);
      } else {
        fwrite(c, 1, (size_t)length, out);
        c += length;
        continue;
      }
    } else {
      fputc(*c, out);
    }
    ++c;
  }
  fputc('"', out);
}

// "file": ..., "line": ... of a place (both null for none), after `prefix`.
static void jsonPlace(FILE* out, const CheckReport* report, CheckPlace at, const char* prefix) {
  // Both members are written even without a place, so a reader finds the same keys each time. The
  // prefix is joined on as it stands: "boundBy" gives "boundByfile" and "boundByline".
  if (at.line == 0) {
    fprintf(out, "\"%sfile\": null, \"%sline\": null", prefix, prefix);
    return;
  }
  fprintf(out, "\"%sfile\": ", prefix);
  // at.file is an index into the configuration's files, the same numbering that the "files" list
  // at the top of the output follows.
  jsonString(out, configFileName(report->config, at.file));
  fprintf(out, ", \"%sline\": %d", prefix, at.line);
}

static void writeSettings(FILE* out, const CheckReport* report) {
  fprintf(out, "  \"settings\": [\n");
  // Every known setting appears, in index order, whether or not a key gave it; one without a key
  // shows its value with a null file and line.
  for (int i = 0; i < CheckSettingCount; ++i) {
    const CheckSetting* setting = &report->settings[i];
    fprintf(out, "    {\"key\": ");
    jsonString(out, setting->key);
    // "line" is used for the work area setting alone, which is stored as text but holds several
    // values; its parts are written apart under "workArea".
    fprintf(out, ", \"as\": \"%s\", \"value\": ",
            setting->kind == CheckTruth ? "truth" : setting->kind == CheckNumber ? "number"
                                        : i == CheckWorkAreaLine ? "line" : "text");
    if (setting->kind == CheckTruth) {
      fprintf(out, setting->truth ? "true" : "false");
    } else if (setting->kind == CheckNumber && setting->numberIsDefault) {
      fprintf(out, "null");  // the system double-click time, read at start
    } else if (setting->kind == CheckNumber) {
      fprintf(out, "%d", (int)setting->number);
    } else {
      jsonString(out, setting->text);
    }
    fprintf(out, ", ");
    jsonPlace(out, report, setting->at, "");
    fprintf(out, "}%s\n", i + 1 < CheckSettingCount ? "," : "");
  }
  fprintf(out, "  ],\n");
}

// Starts with a comma because it continues an object that already has a member. fromClick says
// that the double-click action was taken over from the click and not written in the line.
static void writeEntry(FILE* out, const BindingEntry* entry, int fromClick) {
  fprintf(out, ", \"modifier\": ");
  jsonString(out, entry->modifier);
  fprintf(out, ", \"press\": ");
  jsonString(out, entry->pressAction);
  fprintf(out, ", \"click\": ");
  jsonString(out, entry->clickAction);
  fprintf(out, ", \"doubleClick\": ");
  jsonString(out, entry->doubleClickAction);
  fprintf(out, ", \"doubleClickIsClick\": %s", fromClick ? "true" : "false");
}

// A line skipped for its form: its inside and fields as read (null: no inside), the form that
// works and what its fields mean.
static void writeFormHelp(FILE* out, int source, const char* line) {
  // The one static buffer is filled anew by each call, so nothing may point into it once this line
  // is written.
  static CheckBindingRead read;
  readBindingInside(line, &read);
  fprintf(out, ", \"inside\": ");
  // A line with no inside gives null here, while one with an empty inside gives "".
  jsonString(out, read.hasInside ? read.inside : 0);
  fprintf(out, ", \"fields\": [");
  for (int i = 0; i < read.fieldCount; ++i) {
    if (i > 0) fprintf(out, ", ");
    jsonString(out, read.field[i]);
  }
  char form[CheckFormTextSize], example[CheckFormTextSize];
  bindingFormText(source, form, sizeof form);
  bindingExampleText(source, example, sizeof example);
  fprintf(out, "], \"form\": ");
  jsonString(out, form);
  fprintf(out, ", \"example\": ");
  jsonString(out, example);
  fprintf(out, ", \"formFields\": ");
  jsonString(out, bindingFieldsMeaning(source));
}

// A line that took effect shows its entry and returns at once. A skipped one gives the skip's name
// and reason, then the details that fit: help with the form, the entry that holds the modifier
// already, or the key that switches the source off.
static void writeBindingLine(FILE* out, const CheckReport* report, int source,
                             const CheckBindingLine* fact) {
  fprintf(out, "        {");
  jsonPlace(out, report, fact->at, "");
  if (fact->skip == BindingNotSkipped) {
    // Entries are counted from 0 in the table and from 1 in the output, so entry 0 is written as
    // 1.
    fprintf(out, ", \"entry\": %d", (int)fact->entry + 1);
    writeEntry(out, &report->tables[source].entries[fact->entry], fact->clickIsDoubleClick);
    fprintf(out, "}");
    return;
  }
  char reason[CheckReasonTextSize];
  describeSkip(report, source, fact, reason, sizeof reason);
  fprintf(out, ", \"skipped\": \"%s\", \"reason\": ", checkSkipName(fact->skip));
  jsonString(out, reason);
  // Counts on the empty-field skips being consecutive and in field order: the first gives field 1,
  // the next 2. A value put between them in the enum would shift these numbers.
  if (fact->skip >= BindingSkipEmptyModifier && fact->skip <= BindingSkipEmptyDoubleClick) {
    fprintf(out, ", \"field\": %d", fact->skip - BindingSkipEmptyModifier + 1);
  }
  // The line's text is tested first, so a line that carries it gets the help with its form and
  // neither of the branches below.
  if (fact->text != 0) {
    writeFormHelp(out, source, fact->text);
  } else if (fact->skip == BindingSkipModifierTaken) {
    // For this skip fact->entry is the earlier entry that has the modifier, not one made from this
    // line; its modifier and place show the user what is in the way.
    fprintf(out, ", \"modifier\": ");
    jsonString(out, report->tables[source].entries[fact->entry].modifier);
    fprintf(out, ", ");
    jsonPlace(out, report, checkEntryLine(report, source, fact->entry), "boundBy");
  } else if (fact->skip == CheckSkipSourceOff) {
    const CheckSetting* off = &report->settings[checkDisableIndex(source)];
    fprintf(out, ", \"switchedOffBy\": ");
    jsonString(out, off->key);
    fprintf(out, ", ");
    jsonPlace(out, report, off->at, "switchedOffBy");
  }
  fprintf(out, "}");
}

static void writeBindings(FILE* out, const CheckReport* report) {
  fprintf(out, "  \"bindings\": [\n");
  // Each source is listed even with no lines, and then has an empty "lines" list, so a reader can
  // count on all of them being there.
  for (int source = 0; source < BindingSourceCount; ++source) {
    const CheckSource* facts = &report->sources[source];
    fprintf(out, "    {\"key\": ");
    jsonString(out, SourceKeys[source].bindingKey);
    fprintf(out, ", \"source\": \"%s\", \"switchedOff\": %s, \"lines\": [",
            checkSourceName(source),
            report->settings[checkDisableIndex(source)].truth ? "true" : "false");
    for (int i = 0; i < facts->lineCount; ++i) {
      fprintf(out, "%s\n", i == 0 ? "" : ",");
      writeBindingLine(out, report, source, &facts->lines[i]);
    }
    fprintf(out, "%s]}%s\n", facts->lineCount > 0 ? "\n      " : "",
            source + 1 < BindingSourceCount ? "," : "");
  }
  fprintf(out, "  ],\n");
}

// The caller must keep gesture below checkGestureCountFor(source): the wheel and the tilt have
// only two names, so an index of 2 would read past their arrays.
static void writeGesture(FILE* out, const CheckReport* report, int source, int modifier,
                         int gesture) {
  static const char* const ButtonNames[CheckGestureCount] = {"press", "click", "doubleClick"};
  static const char* const WheelNames[2] = {"towardUser", "awayFromUser"};
  static const char* const TiltNames[2] = {"left", "right"};
  CheckGesture result;
  // The answer comes from checkGesture at this moment and is not kept in the report, so the tables
  // and settings must be final by now.
  checkGesture(report, source, modifier, gesture, &result);
  // The first gesture brings no comma because writeGestures has already put one after the
  // modifier's name.
  fprintf(out, "%s\"%s\": {\"runs\": ", gesture == 0 ? "" : ", ",
          source == SourceWheel  ? WheelNames[gesture]
          : source == SourceTilt ? TiltNames[gesture]
                                 : ButtonNames[gesture]);
  jsonString(out, result.command);
  if (gesture == GestureDoubleClick) {
    fprintf(out, ", \"isClick\": %s, \"pressAndClickAgain\": %s",
            result.fromClick ? "true" : "false", result.pressAndClick ? "true" : "false");
  }
  fprintf(out, "}");
}

// Writes the full table of every source with every modifier, bound or not, so that a reader can
// look up what a gesture runs without knowing the rules for falling back.
static void writeGestures(FILE* out, const CheckReport* report) {
  fprintf(out, "  \"gestures\": [\n");
  for (int source = 0; source < BindingSourceCount; ++source) {
    fprintf(out, "    {\"source\": \"%s\", \"modifiers\": [", checkSourceName(source));
    for (int modifier = 0; modifier < CheckModifierCount; ++modifier) {
      fprintf(out, "%s\n      {\"modifier\": \"%s\", ", modifier == 0 ? "" : ",",
              checkModifierName(modifier));
      for (int gesture = 0; gesture < checkGestureCountFor(source); ++gesture) {
        writeGesture(out, report, source, modifier, gesture);
      }
      fprintf(out, "}");
    }
    fprintf(out, "\n    ]}%s\n", source + 1 < BindingSourceCount ? "," : "");
  }
  fprintf(out, "  ],\n");
}

static void writeWorkArea(FILE* out, const CheckReport* report) {
  // The values stand in the order of the key's line: left, right, top, bottom. The rectangles
  // further down go left, top, right, bottom, so the two lists must not be matched by index.
  static const char* const Sides[WorkAreaValueCount] = {"left", "right", "top", "bottom"};
  const CheckSetting* line = &report->settings[CheckWorkAreaLine];
  fprintf(out, "  \"workArea\": {\n    \"text\": ");
  jsonString(out, line->text);
  fprintf(out, ", ");
  jsonPlace(out, report, line->at, "");
  fprintf(out, ",\n    \"values\": {");
  for (int i = 0; i < WorkAreaValueCount; ++i) {
    fprintf(out, "%s\"%s\": ", i == 0 ? "" : ", ", Sides[i]);
    // Tells three cases apart: a value the line does not reach is null, a given ".none" stays that
    // word, and the rest are numbers. A line with two values therefore shows left and right, with
    // top and bottom null.
    if (i >= report->areaValueCount) {
      fprintf(out, "null");
    } else if (report->areaValues[i].isNone) {
      fprintf(out, "\".none\"");
    } else {
      fprintf(out, "%d", (int)report->areaValues[i].number);
    }
  }
  fprintf(out, "},\n    \"screens\": [");
  for (int i = 0; i < report->screenCount; ++i) {
    const CheckScreen* screen = &report->screens[i];
    const WorkRect& applied = screen->rect;
    // "primaryMonitor" appears only when the screens are taken from monitors; it is never written
    // as false.
    fprintf(out, "%s\n      {\"width\": %d, \"height\": %d, \"rect\": [%d, %d, %d, %d], "
                 "\"custom\": %s%s}",
            i == 0 ? "" : ",", (int)screen->width, (int)screen->height, (int)applied.left,
            (int)applied.top, (int)applied.right, (int)applied.bottom,
            screen->custom ? "true" : "false",
            report->screensAreMonitors ? ", \"primaryMonitor\": true" : "");
  }
  fprintf(out, "\n    ],\n    \"customAfterStart\": %s\n  },\n",
          report->settings[CheckWorkAreaTruth].truth ? "true" : "false");
}

// The four numbers are edges, not a position with a size: a 1920x1080 monitor at 100,0 gives [100,
// 0, 2020, 1080].
static void jsonRect(FILE* out, const WorkRect* r) {
  fprintf(out, "[%d, %d, %d, %d]", (int)r->left, (int)r->top, (int)r->right, (int)r->bottom);
}

// Only when --monitor, --picture or a key for several monitors asks for it.
static void writeMonitors(FILE* out, const CheckReport* report) {
  const CheckMonitorReport* monitors = &report->monitors;
  if (!monitors->shown) return;
  fprintf(out, "  \"monitors\": {\n    \"given\": %s, \"allMonitors\": %s, ",
          monitors->given > 0 ? "true" : "false", monitors->allMonitors ? "true" : "false");
  jsonPlace(out, report, monitors->allMonitorsAt, "allMonitors");
  fprintf(out, ",\n    \"window\": ");
  jsonRect(out, &monitors->window);
  fprintf(out, ",\n    \"numbered\": [");
  // Numbers start at 1 but the arrays differ: order is indexed from 0 and leads to a place in
  // rects, while work, custom, lines and areaAt are indexed by the number itself. Monitor 1 thus
  // uses order[0] and work[1].
  for (int number = 1; number <= monitors->numbered; ++number) {
    fprintf(out, "%s\n      {\"number\": %d, \"rect\": ", number == 1 ? "" : ",", number);
    jsonRect(out, &monitors->rects[monitors->order[number - 1]]);
    fprintf(out, ", \"workArea\": ");
    jsonRect(out, &monitors->work[number]);
    fprintf(out, ", \"custom\": %s, \"text\": ", monitors->custom[number] ? "true" : "false");
    // Monitor 1 takes its text and place from the general work area setting; only the others have
    // lines of their own.
    jsonString(out, number == 1 ? report->settings[CheckWorkAreaLine].text : monitors->lines[number]);
    fprintf(out, ", ");
    jsonPlace(out, report, number == 1 ? report->settings[CheckWorkAreaLine].at : monitors->areaAt[number], "");
    fprintf(out, "}");
  }
  fprintf(out, "\n    ]\n  },\n");
}

static void writeFolder(FILE* out, const CheckReport* report) {
  // Indexed by report->folderState, so the order must follow its values: 0 not known, 1 there, 2
  // not there. With no path set the answer is null whatever the state.
  static const char* const States[] = {"null", "true", "false"};
  const CheckSetting* folder = &report->settings[CheckDesktopFolder];
  fprintf(out, "  \"desktopFolder\": {\"path\": ");
  jsonString(out, folder->text);
  fprintf(out, ", ");
  jsonPlace(out, report, folder->at, "");
  fprintf(out, ", \"exists\": %s, \"oleDrops\": %s},\n",
          folder->text[0] == 0 ? "null" : States[report->folderState],
          report->dragDrop ? "true" : "false");
}

static void writeConditions(FILE* out, const CheckReport* report) {
  // Indexed by branch->kind, so the words must stay in the order of that enum.
  static const char* const Kinds[] = {"if", "elseif", "else"};
  fprintf(out, "  \"conditions\": [");
  for (int i = 0; i < report->conditionLineCount; ++i) {
    const CheckConditionLine* fact = &report->conditionLines[i];
    const ConfigBranch* branch = &report->config->branches[fact->branch];
    // Two places are written: that of the key's line in the outer object, and that of the branch
    // it stands under in the nested one. The nesting keeps their equal member names from clashing,
    // as it does for the two "counted" values.
    CheckPlace at = {branch->file, branch->number};
    fprintf(out, "%s\n    {", i == 0 ? "" : ",");
    jsonPlace(out, report, fact->at, "");
    fprintf(out, ", \"key\": ");
    jsonString(out, fact->key);
    fprintf(out, ", \"counted\": %s, \"branch\": {\"kind\": \"%s\", \"expression\": ",
            fact->counted ? "true" : "false", Kinds[branch->kind]);
    // An "else" has no expression of its own, so null is written without looking at the field.
    if (branch->kind == ConfigBranchElse) {
      fprintf(out, "null");
    } else {
      jsonString(out, branch->expression);
    }
    fprintf(out, ", ");
    jsonPlace(out, report, at, "");
    fprintf(out, ", \"counted\": %s, \"unreadable\": %s}}", branch->counted ? "true" : "false",
            branch->unreadable ? "true" : "false");
  }
  fprintf(out, "%s],\n", report->conditionLineCount > 0 ? "\n  " : "");
}

static void writeWarnings(FILE* out, const CheckReport* report) {
  fprintf(out, "  \"warnings\": [");
  // Warnings keep the report's order and are not sorted by line. One that belongs to no line has a
  // null file and line.
  for (int i = 0; i < report->warningCount; ++i) {
    fprintf(out, "%s\n    {", i == 0 ? "" : ",");
    jsonPlace(out, report, report->warnings[i].at, "");
    fprintf(out, ", \"text\": ");
    jsonString(out, report->warnings[i].text);
    fprintf(out, "}");
  }
  fprintf(out, "%s],\n", report->warningCount > 0 ? "\n  " : "");
}

// Lets the other output files use the same escaping, so that no second version of these rules can
// drift from this one.
void writeJsonString(FILE* out, const char* text) { jsonString(out, text); }

void writeJsonPlace(FILE* out, const CheckReport* report, CheckPlace at, const char* prefix) {
  jsonPlace(out, report, at, prefix);
}

void writeCheckJson(FILE* out, const CheckReport* report) {
  fprintf(out, "{\n  \"file\": ");
  jsonString(out, report->fileName);
  fprintf(out, ",\n  \"files\": [");
  for (int i = 0; i < report->config->fileCount; ++i) {
    if (i > 0) fprintf(out, ", ");
    jsonString(out, configFileName(report->config, i));
  }
  fprintf(out, "],\n  \"module\": ");
  jsonString(out, checkModuleVersion());
  fprintf(out, ",\n");
  writeSettings(out, report);
  writeBindings(out, report);
  writeGestures(out, report);
  writeWorkArea(out, report);
  writeMonitors(out, report);
  writeCheckWallpaperJson(out, report);
  writeCheckIconsJson(out, report);
  writeFolder(out, report);
  writeConditions(out, report);
  writeWarnings(out, report);
  // This last line is written in every case and has no comma at its end, which is what allows each
  // section above, including those that may be absent, to end with one.
  fprintf(out, "  \"entries\": %d, \"skipped\": %d, \"exit\": %d\n}\n", report->entryCount,
          report->skippedCount, checkExitStatus(report));
}
