/*
 * Reduces a drop's paths, or one relative name, to bare names and passes each to addIconDropName
 * while iconDropPlacing holds.
 */
#include "drop/drop_place.h"

#include <string.h>

#include "drop/drop_item.h"
#include "icons/icon_drop_place.h"

void tellDroppedPaths(HDROP drop, const WCHAR* suffix) {
  if (!iconDropPlacing()) return;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
  size_t suffixUnits = suffix != NULL ? wcslen(suffix) : 0;
  for (UINT index = 0; index < count && iconDropPlacing(); ++index) {
    DropChar source[DropPathSize];
    if (readDropItem(drop, index, source) != ItemRead) continue;
    const WCHAR* name = (const WCHAR*)dropFileName(source);
    size_t units = wcslen(name);
    WCHAR final[DropPathSize];
    // Too long a name is skipped, not cut: with ".lnk" it may have DropPathSize - 5 units, leaving
    // one for the null.
    if (units == 0 || units + suffixUnits >= DropPathSize) continue;
    memcpy(final, name, units * sizeof(WCHAR));
    if (suffixUnits > 0) memcpy(final + units, suffix, suffixUnits * sizeof(WCHAR));
    final[units + suffixUnits] = 0;
    addIconDropName(final);
  }
}

void tellDroppedName(const WCHAR* name) {
  if (!iconDropPlacing() || name == NULL) return;
  // Counts up to the first separator: "a\b.txt" gives 1, so "a" is told; a leading separator gives
  // 0 and nothing is.
  size_t units = 0;
  while (name[units] != 0 && name[units] != L'\\' && name[units] != L'/') ++units;
  WCHAR first[DropPathSize];
  if (units == 0 || units >= DropPathSize) return;
  memcpy(first, name, units * sizeof(WCHAR));
  first[units] = 0;
  addIconDropName(first);
}
