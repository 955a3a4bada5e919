/*
 * Parses the two value texts by moving an index over a terminated string, with readNumber as the
 * shared step. Results come back through pointers, and the return value says whether they hold
 * anything.
 */
#include "icons/icon_text.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number of at most 6 digits at text[*at]; moves past it.
bool readNumber(const char* text, int* at, int* value) {
  int n = 0, digits = 0;
  while (isDigit(text[*at])) {
    // Six digits give at most 999999, so n cannot overflow. On failure *at may have moved, but
    // *value is untouched.
    if (++digits > 6) return false;
    n = n * 10 + (text[*at] - '0');
    ++*at;
  }
  if (digits == 0) return false;
  *value = n;
  return true;
}

}  // namespace

int parseIconSpacing(const char* text, int* width, int* height) {
  int at = 0, w = 0, h = 0;
  while (isBlank(text[at])) ++at;
  if (!readNumber(text, &at, &w)) return 0;
  while (isBlank(text[at]) || text[at] == ',') ++at;
  if (!readNumber(text, &at, &h)) return 0;
  if (w < 1 || h < 1 || w > 100000 || h > 100000) return 0;
  *width = w;
  *height = h;
  return 1;
}

int parseIconFont(const char* text, char* face, int faceSize, int* points) {
  if (faceSize < 1) return 0;
  face[0] = 0;
  *points = 0;
  int at = 0;
  while (isBlank(text[at])) ++at;
  int start = at, end = at;  // the face is text[start, end)
  int rest;                  // where the size may begin
  // A quoted face ends at the closing quote, or at the end of the text when there is none.
  if (text[at] == '"') {
    start = ++at;
    while (text[at] && text[at] != '"') ++at;
    end = at;
    if (text[at] == '"') ++at;
    rest = at;
  } else {
    // The face runs to the last word when that word is a number.
    int lastWord = -1, wordEnd = at;
    for (int i = at; text[i];) {
      while (isBlank(text[i])) ++i;
      if (!text[i]) break;
      int begin = i;
      while (text[i] && !isBlank(text[i])) ++i;
      lastWord = begin;
      wordEnd = i;
    }
    end = wordEnd;
    rest = wordEnd;
    if (lastWord >= 0) {
      int probe = lastWord, size = 0;
      // The number must fill the whole word: "Tahoma 8" gives face "Tahoma" and leaves rest at the
      // 8, while in "Tahoma 8pt" all of it is the face.
      if (readNumber(text, &probe, &size) && (isBlank(text[probe]) || !text[probe])) {
        end = lastWord;
        rest = lastWord;
      }
    }
    while (end > start && isBlank(text[end - 1])) --end;
  }
  while (isBlank(text[rest])) ++rest;
  int size = 0;
  // A size outside 1..200 counts as not given, yet stays cut from the face: "Tahoma 300" gives
  // "Tahoma" and 0.
  if (readNumber(text, &rest, &size) && size >= 1 && size <= 200) *points = size;
  int n = 0;
  for (int i = start; i < end && n + 1 < faceSize; ++i) face[n++] = text[i];
  face[n] = 0;
  // A lone number such as "12" is taken as the size and leaves no face, so the size is withdrawn
  // too.
  if (n == 0) *points = 0;
  return n > 0;
}
