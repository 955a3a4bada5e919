/*
 * Peeks at a text's first value for a monitor number, moving *rest past it only when valid.
 */
#include "workarea/monitor_target.h"

#include "workarea/workarea_values.h"

int readMonitorTarget(const char* text, const char** rest) {
  *rest = text;
  if (text == 0) return MonitorTargetPrimaryAsBefore;
  const char* cursor = text;
  // The same separators as between values, so "@2,10,0,0,0" names monitor 2.
  while (*cursor != 0 && isWorkAreaValueSeparator(*cursor)) ++cursor;
  if (*cursor != '@') return MonitorTargetPrimaryAsBefore;
  char digit = cursor[1];
  if (digit < '1' || digit > '9') return MonitorTargetNone;
  // A text ending at "@" has already returned, so this read stays inside the string.
  char after = cursor[2];
  // Refuses "@12", whose '2' is no separator.
  if (after != 0 && !isWorkAreaValueSeparator(after)) return MonitorTargetNone;
  *rest = cursor + 2;
  return digit - '0';
}
