/*
 * Measures wide paths and extends them in place for folder walks.
 */
#include "drop/drop_names.h"

size_t unitsOf(const WCHAR* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

BOOL isDotName(const WCHAR* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

BOOL appendName(WCHAR* path, size_t length, const WCHAR* name) {
  size_t nameLength = unitsOf(name);
  // At length 255 a 3-unit name gives 259 and fits; a 4-unit one is refused.
  if (length + 1 + nameLength >= DropPathSize) return FALSE;
  path[length] = L'\\';
  for (size_t i = 0; i <= nameLength; ++i) path[length + 1 + i] = name[i];
  return TRUE;
}
