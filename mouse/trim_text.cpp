/*
 * Trims text within its own buffer, so the caller's pointer stays valid.
 */
#include "mouse/trim_text.h"

#include <string.h>

int isBindingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int trimInPlace(char* text) {
  if (text == 0 || text[0] == 0) return 0;
  size_t start = 0;
  while (text[start] != 0 && isBindingSpace(text[start])) ++start;
  size_t length = strlen(text + start);
  // The ranges can overlap, hence memmove; the extra byte moves the terminator, which empties an
  // all-blank text.
  if (start > 0) memmove(text, text + start, length + 1);
  if (length == 0) return 0;
  while (length > 0 && isBindingSpace(text[length - 1])) --length;
  text[length] = 0;
  return 1;
}
