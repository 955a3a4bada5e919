/*
 * Joins three texts behind a fixed prefix in a stack buffer for the debug output, a wide middle
 * one converted to UTF-8 first.
 */
#include "icons/icon_note.h"

#include <string.h>

namespace {

enum { NoteSize = 1024 };

// Text past 1023 bytes is dropped, leaving room for the zero.
void append(char* note, size_t* used, const char* text) {
  while (*text && *used + 1 < NoteSize) note[(*used)++] = *text++;
  note[*used] = 0;
}

}  // namespace

void noteIcons(const char* a, const char* b, const char* c) {
  char note[NoteSize];
  size_t used = 0;
  note[0] = 0;
  append(note, &used, "kvale: icons: ");
  append(note, &used, a);
  append(note, &used, b);
  append(note, &used, c);
  OutputDebugStringA(note);
}

void noteIconsWide(const char* before, const WCHAR* text, const char* after) {
  char utf8[NoteSize / 2];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, (int)sizeof utf8, NULL, NULL);
  // Conversion also fails when the text and its zero need over 512 bytes, so a long text becomes
  // "?", not a cut one.
  if (n <= 0) strcpy(utf8, "?");
  noteIcons(before, utf8, after);
}
