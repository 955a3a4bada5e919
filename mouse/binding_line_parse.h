// The binding-line parse itself, with the reason for a skipped line. It is defined here, inline,
// so that the module's parseBindingLine, which asks for no reason, compiles to the parse alone,
// while a tool that explains a configuration runs the very same steps and learns the reason.
#ifndef KVALE_MOUSE_BINDING_LINE_PARSE_H
#define KVALE_MOUSE_BINDING_LINE_PARSE_H

#include <string.h>

#include "mouse/binding_line.h"
#include "mouse/trim_text.h"

static inline int skipBindingLine(BindingSkip* reason, BindingSkip why) {
  if (reason != 0) *reason = why;
  return 0;
}

// The inside of a terminated line: strictly between its first '[' and its last ']' (other
// brackets are ordinary). 1 with *open and *close at those two; 0 with the reason when there is
// no such pair.
static inline int findBindingInside(char* line, char** open, char** close, BindingSkip* reason) {
  *open = strchr(line, '[');
  *close = strrchr(line, ']');
  if (*open == 0) return skipBindingLine(reason, BindingSkipNoOpenBracket);
  if (*close == 0 || *open > *close) return skipBindingLine(reason, BindingSkipNoCloseBracket);
  return 1;
}

// Splits a trimmed inside in place into at most four fields: the maximal runs of characters
// other than ';'. Each run is cut off where it ends; what follows the fourth run is left unread.
// Gives the number of runs.
static inline int splitBindingFields(char* inside, BindingFields* out) {
  int runs = 0;
  char* cursor = inside;
  while (runs < BindingFieldCount) {
    while (*cursor == ';') ++cursor;
    if (*cursor == 0) break;
    out->field[runs++] = cursor;
    while (*cursor != 0 && *cursor != ';') ++cursor;
    if (*cursor == 0) break;
    *cursor++ = 0;
  }
  return runs;
}

// As parseBindingLine; when `reason` is given it receives BindingNotSkipped for an accepted line,
// or why the line was skipped (for blank fields, the first of them).
static inline int parseBindingLineWithReason(char* line, BindingFields* out, BindingSkip* reason) {
  if (line == 0 || out == 0) return skipBindingLine(reason, BindingSkipNoOpenBracket);
  char* open;
  char* close;
  if (!findBindingInside(line, &open, &close, reason)) return 0;

  *close = 0;
  char* inside = open + 1;
  if (!trimInPlace(inside)) return skipBindingLine(reason, BindingSkipFewFields);

  int runs = splitBindingFields(inside, out);
  if (runs < 3) return skipBindingLine(reason, BindingSkipFewFields);
  if (runs == 3) out->field[3] = out->field[2];

  // Every field is trimmed, even after one has come out empty.
  int allFilled = 1;
  for (int i = 0; i < BindingFieldCount; ++i) {
    if (!trimInPlace(out->field[i])) {
      if (allFilled && reason != 0) *reason = (BindingSkip)(BindingSkipEmptyModifier + i);
      allFilled = 0;
    }
  }
  if (allFilled && reason != 0) *reason = BindingNotSkipped;
  return allFilled;
}

#endif
