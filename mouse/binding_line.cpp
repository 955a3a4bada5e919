#include "mouse/binding_line.h"

#include <string.h>

#include "mouse/trim_text.h"

int parseBindingLine(char* line, BindingFields* out) {
  if (line == 0 || out == 0) return 0;
  char* open = strchr(line, '[');
  char* close = strrchr(line, ']');
  if (open == 0 || close == 0 || open > close) return 0;

  // The inside runs strictly between the first '[' and the last ']'; other brackets are ordinary.
  *close = 0;
  char* inside = open + 1;
  if (!trimInPlace(inside)) return 0;

  // Fields are maximal runs of characters other than ';'. Each run is cut off where it ends; what
  // follows the fourth run is left unread.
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
  if (runs < 3) return 0;
  if (runs == 3) out->field[3] = out->field[2];

  // Every field is trimmed, even after one has come out empty.
  int allFilled = 1;
  for (int i = 0; i < BindingFieldCount; ++i) {
    if (!trimInPlace(out->field[i])) allFilled = 0;
  }
  return allFilled;
}
