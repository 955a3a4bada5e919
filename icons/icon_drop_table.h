// Cells held for files being dropped on the desktop: each final name of a drop with the cell
// its icon is to take once the folder shows it. A drop is told before its copy starts, and its
// files appear one by one, seconds or minutes later, or never (a copy refused or failed): an
// entry lives a minute, renewed whenever another file of its drop appears, so a long drop keeps
// its cells while it makes progress and a failed one gives them back. A small fixed table; a
// drop of more files than it holds places the rest as new items. Free of platform headers.
#ifndef KVALE_ICONS_ICON_DROP_TABLE_H
#define KVALE_ICONS_ICON_DROP_TABLE_H

#include <stdint.h>

#include "icons/icon_layout_store.h"
#include "icons/icon_name.h"

enum {
  IconDropTableSize = 128,   // names held at once
  IconDropLifeMs = 60000     // an entry's life since its drop's last sign
};

struct IconDropEntry {
  uint32_t drop;       // the drop it came with; 0: a free entry
  uint32_t renewedAt;  // a millisecond tick count (it may wrap)
  IconPosition cell;
  int nameLength;
  IconChar name[IconNameMaxUnits];
};

struct IconDropTable {
  IconDropEntry entries[IconDropTableSize];
};

void clearIconDropTable(IconDropTable* table);
int iconDropTableEmpty(const IconDropTable* table);

// Holds `cell` for the name (compared as compareIconNames does) dropped with `drop` (not 0); 0
// when the name is empty or too long, or the table is full (nothing held then). The caller
// forgets an entry of the same name first (iconDropOf).
int addIconDrop(IconDropTable* table, const IconChar* name, int length, uint32_t drop,
                const IconPosition* cell, uint32_t now);

// The drop the name is held for; 0 when it is not held.
uint32_t iconDropOf(const IconDropTable* table, const IconChar* name, int length);

// The name's entry goes (its cell in *cell, to be let go); 0 when it was not held.
int forgetIconDrop(IconDropTable* table, const IconChar* name, int length, IconPosition* cell);

// The name's file appeared: its entry goes and *cell gets its cell (1); the other entries of
// its drop are renewed. 0 when the name is not held.
int takeIconDrop(IconDropTable* table, const IconChar* name, int length, uint32_t now,
                 IconPosition* cell);

// Takes one entry whose life is over (its cell in *cell, to be let go); 0 when none is.
int takeExpiredIconDrop(IconDropTable* table, uint32_t now, IconPosition* cell);

#endif
