/*
 * Runs the shared inline parse without asking for a skip reason.
 */
#include "mouse/binding_line.h"

#include "mouse/binding_line_parse.h"

int parseBindingLine(char* line, BindingFields* out) {
  return parseBindingLineWithReason(line, out, 0);
}
