// The cells held for dropped files, looked up by name.
#include "icons/icon_drop_table.h"

#include <string.h>

namespace {

// The entry holding the name, -1 for none.
int indexOf(const IconDropTable* table, const IconChar* name, int length) {
  if (name == 0 || length <= 0) return -1;
  // Entries are freed in place and leave gaps, so the search runs over the whole table and cannot
  // stop at the first free one.
  for (int i = 0; i < IconDropTableSize; ++i) {
    const IconDropEntry& entry = table->entries[i];
    if (entry.drop != 0 && compareIconNames(entry.name, entry.nameLength, name, length) == 0) {
      return i;
    }
  }
  return -1;
}

IconDropEntry* find(IconDropTable* table, const IconChar* name, int length) {
  int i = indexOf(table, name, length);
  return i >= 0 ? &table->entries[i] : 0;
}

}  // namespace

// Zero bytes are the empty state, since an entry with drop 0 is free.
void clearIconDropTable(IconDropTable* table) { memset(table, 0, sizeof *table); }

int iconDropTableEmpty(const IconDropTable* table) {
  for (const IconDropEntry& entry : table->entries) {
    if (entry.drop != 0) return 0;
  }
  return 1;
}

int addIconDrop(IconDropTable* table, const IconChar* name, int length, uint32_t drop,
                const IconPosition* cell, uint32_t now) {
  // The length limit protects the copy below, which fills a fixed array. Names are stored without
  // a null, so nameLength is the only record of where one ends.
  if (name == 0 || length <= 0 || length > IconNameMaxUnits || drop == 0) return 0;
  for (IconDropEntry& entry : table->entries) {
    if (entry.drop != 0) continue;
    entry.drop = drop;
    entry.renewedAt = now;
    entry.cell = *cell;
    entry.nameLength = length;
    memcpy(entry.name, name, static_cast<size_t>(length) * sizeof(IconChar));
    return 1;
  }
  return 0;
}

uint32_t iconDropOf(const IconDropTable* table, const IconChar* name, int length) {
  int i = indexOf(table, name, length);
  return i >= 0 ? table->entries[i].drop : 0;
}

int forgetIconDrop(IconDropTable* table, const IconChar* name, int length, IconPosition* cell) {
  IconDropEntry* entry = find(table, name, length);
  if (entry == 0) return 0;
  *cell = entry->cell;
  entry->drop = 0;
  return 1;
}

int takeIconDrop(IconDropTable* table, const IconChar* name, int length, uint32_t now,
                 IconPosition* cell) {
  IconDropEntry* entry = find(table, name, length);
  if (entry == 0) return 0;
  *cell = entry->cell;
  // The number is read before the entry is freed. Read afterwards it would be 0, and the loop
  // would renew the free entries instead of the drop's remaining files.
  uint32_t drop = entry->drop;
  entry->drop = 0;
  for (IconDropEntry& other : table->entries) {
    if (other.drop == drop) other.renewedAt = now;
  }
  return 1;
}

// Gives back one entry per call, so that the caller can let go of each cell; it is called again
// until it returns 0.
int takeExpiredIconDrop(IconDropTable* table, uint32_t now, IconPosition* cell) {
  for (IconDropEntry& entry : table->entries) {
    // Unsigned subtraction stays right when the tick count wraps: renewed at 0xFFFFFF00 and now
    // 0x00000100 gives 512 ms. An age of exactly IconDropLifeMs is already over.
    if (entry.drop == 0 || static_cast<uint32_t>(now - entry.renewedAt) < IconDropLifeMs) continue;
    *cell = entry.cell;
    entry.drop = 0;
    return 1;
  }
  return 0;
}
