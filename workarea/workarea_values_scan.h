// The work-area value text cut into its values. Defined here (static) so that the module's
// mergeWorkAreaValues, which keeps no record of the values, compiles to the scan alone, while a
// tool that explains a configuration runs the very same steps and sees each value as read.
#ifndef KVALE_WORKAREA_WORKAREA_VALUES_SCAN_H
#define KVALE_WORKAREA_WORKAREA_VALUES_SCAN_H

#include "workarea/workarea_values.h"

static int isValueSeparator(char c) {
  return c == '\'' || c == '"' || c == '\t' || c == ' ' || c == ',';
}

static int isNoneValue(const char* value, int length) {
  static const char None[] = ".none";
  if (length != 5) return 0;
  for (int i = 0; i < 5; ++i) {
    char c = value[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != None[i]) return 0;
  }
  return 1;
}

// Reads the first four values of `text` (a null text has none) for the sides left, right, top,
// bottom in that order. A value that is not ".none" is stored through `sides` when given; every
// value is recorded in `values` when given. Gives how many values were read.
static int scanWorkAreaValues(const char* text, int32_t* const* sides, WorkAreaValue* values) {
  if (text == 0) return 0;
  int read = 0;
  const char* cursor = text;
  while (read < WorkAreaValueCount) {
    while (*cursor != 0 && isValueSeparator(*cursor)) ++cursor;
    if (*cursor == 0) break;
    const char* value = cursor;
    while (*cursor != 0 && !isValueSeparator(*cursor)) ++cursor;
    int64_t span = cursor - value;
    int length = span > 0x7FFFFFFF ? 0x7FFFFFFF : (int)span;
    int none = isNoneValue(value, length);
    int32_t number = none ? 0 : readWorkAreaNumber(value, length);
    if (sides != 0 && !none) *sides[read] = number;
    if (values != 0) {
      values[read].isNone = none;
      values[read].number = number;
    }
    ++read;
  }
  return read;
}

#endif
