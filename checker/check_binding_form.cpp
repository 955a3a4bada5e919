/*
 * Splits a binding line into its bracketed text and trimmed fields, and supplies the expected
 * form, an example and the meaning of the fields for a given source.
 */
#include "checker/check_binding_form.h"

#include <stdio.h>
#include <string.h>

#include "checker/check_report.h"
#include "mouse/binding_line_parse.h"

// Relies on the order of the skip codes: a new code placed between these two counts as one of
// form.
int isFormSkip(int skip) {
  return skip >= BindingSkipNoOpenBracket && skip <= BindingSkipEmptyDoubleClick;
}

// Works on a copy in read->split. Entries of field from fieldCount up are not written, so a reader
// must stop there.
void readBindingInside(const char* line, CheckBindingRead* read) {
  read->hasInside = 0;
  read->inside[0] = 0;
  read->fieldCount = 0;
  snprintf(read->split, sizeof read->split, "%s", line);
  char* open;
  char* close;
  if (!findBindingInside(read->split, &open, &close, 0)) return;
  read->hasInside = 1;
  *close = 0;
  char* inside = open + 1;
  trimInPlace(inside);
  // Copied before the split, so it holds the whole text whatever splitting does to the buffer.
  snprintf(read->inside, sizeof read->inside, "%s", inside);
  BindingFields fields;
  read->fieldCount = splitBindingFields(inside, &fields);
  for (int i = 0; i < read->fieldCount; ++i) {
    trimInPlace(fields.field[i]);
    read->field[i] = fields.field[i];
  }
}

// source indexes SourceKeys unchecked, so it must be a valid index. Text too long for the buffer
// is cut.
void bindingFormText(int source, char* buffer, int size) {
  const char* form = source == SourceWheel  ? "[MODIFIER; TOWARD; AWAY]"
                     : source == SourceTilt ? "[MODIFIER; LEFT; RIGHT]"
                                            : "[MODIFIER; PRESS; CLICK; DOUBLECLICK]";
  snprintf(buffer, (size_t)size, "%s %s", SourceKeys[source].bindingKey, form);
}

void bindingExampleText(int source, char* buffer, int size) {
  // The last example has three fields, leaving out DOUBLECLICK: !Popup runs on the press, !About
  // on the click.
  const char* example = source == SourceWheel  ? "[.none; !VolDown; !VolUp]"
                        : source == SourceTilt ? "[CTRL; !DesktopLeft; !DesktopRight]"
                                               : "[.none; !Popup; !About]";
  snprintf(buffer, (size_t)size, "%s %s", SourceKeys[source].bindingKey, example);
}

const char* bindingFieldsMeaning(int source) {
  if (source == SourceTilt) {
    return "MODIFIER: .none, SHIFT, CTRL or CTRL+SHIFT; LEFT runs on a scroll to the left, "
           "RIGHT on a scroll to the right";
  }
  return source == SourceWheel
             ? "MODIFIER: .none, SHIFT, CTRL or CTRL+SHIFT; TOWARD runs on a turn toward the "
               "user, AWAY on a turn away from the user"
             : "MODIFIER: .none, SHIFT, CTRL or CTRL+SHIFT; PRESS runs on a press, CLICK on a "
               "click, DOUBLECLICK on a double click and may be left out: CLICK serves";
}
