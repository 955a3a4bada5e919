// Kept icon positions in memory: entries with their names in one pool, found by a hash index.
#include "icons/icon_layout_store.h"

#include <string.h>

namespace {

// Folds the high bits of the hash into the low 15 that choose one of the 32768 slots.
int slotOf(uint64_t hash) {
  return static_cast<int>((hash ^ (hash >> 29)) & (IconLayoutIndexSlots - 1));
}

int sameName(const IconLayoutStore* store, const IconLayoutEntry* entry, const IconChar* name,
             int length) {
  return compareIconNames(store->pool + entry->nameStart, entry->nameLength, name, length) == 0;
}

// The slot that holds the name's first entry, or the empty slot where it would go.
int findSlot(const IconLayoutStore* store, uint64_t hash, const IconChar* name, int length) {
  // Linear probing that wraps from slot 32767 to 0. An empty slot ends the search, which holds
  // because a slot is never emptied on its own: forgotten entries stay indexed until the whole
  // index is rebuilt. The stored hash is compared first, so names are folded and compared only
  // when the hashes agree.
  int slot = slotOf(hash);
  for (int probe = 0; probe < IconLayoutIndexSlots; ++probe) {
    int32_t first = store->index[slot];
    if (first < 0) return slot;
    const IconLayoutEntry* entry = &store->entries[first];
    if (entry->hash == hash && sameName(store, entry, name, length)) return slot;
    slot = (slot + 1) & (IconLayoutIndexSlots - 1);
  }
  return -1;  // cannot happen: there are more slots than entries
}

int validName(const IconChar* name, int length) {
  return name != 0 && length > 0 && length <= IconNameMaxUnits;
}

// Needs entryCount, the pool and each entry's nameStart to be final, since findSlot compares names
// through them. If entries 2, 5 and 9 share a name, 9 goes in first, then 5 and 2 are put before
// it, giving the chain 2, 5, 9.
void rebuildIndex(IconLayoutStore* store) {
  for (int i = 0; i < IconLayoutIndexSlots; ++i) store->index[i] = -1;
  // Backwards, so each name's chain runs in entry order.
  for (int i = store->entryCount - 1; i >= 0; --i) {
    IconLayoutEntry* entry = &store->entries[i];
    int slot = findSlot(store, entry->hash, store->pool + entry->nameStart, entry->nameLength);
    entry->nextSameName = store->index[slot];
    store->index[slot] = i;
  }
}

// One slot serves a name in every layout, so the chain is walked for the wanted layout. Forgotten
// entries are still on it, but their -1 matches no valid index; callers must therefore rule out a
// negative layout first.
IconLayoutEntry* findEntry(IconLayoutStore* store, int layout, const IconChar* name, int length) {
  if (!validName(name, length)) return 0;
  int slot = findSlot(store, hashIconName(name, length), name, length);
  if (slot < 0) return 0;
  for (int32_t i = store->index[slot]; i >= 0; i = store->entries[i].nextSameName) {
    if (store->entries[i].layout == layout) return &store->entries[i];
  }
  return 0;
}

}  // namespace

// Must run before first use: 0 is a valid entry number, so a merely zeroed index would point every
// slot at entry 0. Old entries and pool text stay in place, unreachable once the counts are 0.
void resetIconLayoutStore(IconLayoutStore* store) {
  store->layoutCount = 0;
  store->entryCount = 0;
  store->poolUsed = 0;
  for (int i = 0; i < IconLayoutIndexSlots; ++i) store->index[i] = -1;
}

int sameIconMonitorLayout(const IconMonitorLayout* a, const IconMonitorLayout* b) {
  if (a->count != b->count) return 0;
  // The second bound keeps the loop inside the array even if count is larger than it.
  for (int i = 0; i < a->count && i < IconLayoutMaxMonitors; ++i) {
    const WorkRect& x = a->monitors[i];
    const WorkRect& y = b->monitors[i];
    if (x.left != y.left || x.top != y.top || x.right != y.right || x.bottom != y.bottom) return 0;
  }
  return 1;
}

int findIconMonitorLayout(const IconLayoutStore* store, const IconMonitorLayout* layout) {
  for (int i = 0; i < store->layoutCount; ++i) {
    if (sameIconMonitorLayout(&store->layouts[i], layout)) return i;
  }
  return -1;
}

int useIconMonitorLayout(IconLayoutStore* store, const IconMonitorLayout* layout) {
  if (layout->count < 1 || layout->count > IconLayoutMaxMonitors) return -1;
  int found = findIconMonitorLayout(store, layout);
  // Already in front: nothing moves and no entry needs renumbering.
  if (found == 0) return 0;
  int dropped = -1;
  if (found < 0) {
    // When full, the last layout's place is reused, and `dropped` records that the entries
    // pointing there belong to the layout being lost.
    if (store->layoutCount == IconLayoutMaxLayouts) {
      dropped = IconLayoutMaxLayouts - 1;
      found = dropped;
    } else {
      found = store->layoutCount++;
    }
  }
  // Layouts 0..found-1 move down by one; `found` becomes 0.
  for (int i = found; i > 0; --i) store->layouts[i] = store->layouts[i - 1];
  store->layouts[0] = *layout;
  // Entries refer to layouts by index, so they must follow the shift. With found = 2, layouts A,
  // B, C become C, A, B: entries of 2 go to 0, those of 0 and 1 go up by one, and higher ones
  // stay. For a dropped layout its entries become forgotten instead; for a newly added one none
  // match `found`.
  for (int i = 0; i < store->entryCount; ++i) {
    IconLayoutEntry* entry = &store->entries[i];
    if (entry->layout < 0) continue;
    if (entry->layout == found) {
      entry->layout = static_cast<int16_t>(dropped >= 0 ? -1 : 0);
    } else if (entry->layout < found) {
      ++entry->layout;
    }
  }
  return 0;
}

const IconPosition* findIconPosition(const IconLayoutStore* store, int layout,
                                     const IconChar* name, int length) {
  if (layout < 0 || layout >= store->layoutCount) return 0;
  // The cast is only to share findEntry, which changes nothing. The pointer returned leads into
  // the entries array, so it must not be kept across a compaction, which moves entries.
  const IconLayoutEntry* entry =
      findEntry(const_cast<IconLayoutStore*>(store), layout, name, length);
  return entry != 0 ? &entry->position : 0;
}

int setIconPosition(IconLayoutStore* store, int layout, const IconChar* name, int length,
                    const IconPosition* position) {
  if (!validName(name, length) || layout < 0 || layout >= store->layoutCount) return 0;
  IconLayoutEntry* entry = findEntry(store, layout, name, length);
  if (entry != 0) {
    entry->position = *position;
    return 1;
  }
  // Forgotten entries still take up room here, so compaction may free some. With 1048570 units
  // used, a name of 6 just fits and one of 7 triggers it.
  if (store->entryCount == IconLayoutMaxEntries || store->poolUsed + length > IconLayoutPoolUnits) {
    compactIconLayoutStore(store);
    if (store->entryCount == IconLayoutMaxEntries ||
        store->poolUsed + length > IconLayoutPoolUnits) {
      return 0;
    }
  }
  // The slot is looked up only now because compaction rebuilds the index and renumbers the
  // entries.
  uint64_t hash = hashIconName(name, length);
  int slot = findSlot(store, hash, name, length);
  if (slot < 0) return 0;
  int32_t at = store->entryCount++;
  entry = &store->entries[at];
  entry->hash = hash;
  entry->layout = static_cast<int16_t>(layout);
  entry->position = *position;
  entry->nameStart = store->poolUsed;
  memcpy(store->pool + store->poolUsed, name, sizeof(IconChar) * length);
  store->poolUsed += length;
  entry->nameLength = static_cast<int16_t>(length);
  // Appended to the end of the name's chain, so the chain stays in entry order.
  entry->nextSameName = -1;
  int32_t first = store->index[slot];
  if (first < 0) {
    store->index[slot] = at;
  } else {
    int32_t last = first;
    while (store->entries[last].nextSameName >= 0) last = store->entries[last].nextSameName;
    store->entries[last].nextSameName = at;
  }
  return 1;
}

// Only marks the entries; their names, slots and chain links stay until compaction. Entries
// already forgotten are not counted, so a second call gives 0.
int forgetIconName(IconLayoutStore* store, const IconChar* name, int length) {
  if (!validName(name, length)) return 0;
  int slot = findSlot(store, hashIconName(name, length), name, length);
  if (slot < 0) return 0;
  int gone = 0;
  for (int32_t i = store->index[slot]; i >= 0; i = store->entries[i].nextSameName) {
    if (store->entries[i].layout >= 0) {
      store->entries[i].layout = -1;
      ++gone;
    }
  }
  return gone;
}

int renameIconName(IconLayoutStore* store, const IconChar* from, int fromLength,
                   const IconChar* to, int toLength) {
  if (!validName(from, fromLength) || !validName(to, toLength)) return 0;
  // Positions are copied out because setIconPosition may compact the store and move the entries
  // that the found pointers lead to.
  IconPosition positions[IconLayoutMaxLayouts];
  int has[IconLayoutMaxLayouts];
  int moved = 0;
  for (int layout = 0; layout < store->layoutCount; ++layout) {
    const IconPosition* kept = findIconPosition(store, layout, from, fromLength);
    has[layout] = kept != 0;
    if (kept != 0) positions[layout] = *kept, ++moved;
  }
  if (moved == 0) return 0;
  // Forgetting comes before setting: if the names differ only in case they share one chain, and
  // the reverse order would forget the new positions too. It also makes the new spelling get
  // stored. Layouts where `from` had no position keep whatever `to` has there.
  forgetIconName(store, from, fromLength);
  int ok = 1;
  for (int layout = 0; layout < store->layoutCount; ++layout) {
    if (has[layout]) ok &= setIconPosition(store, layout, to, toLength, &positions[layout]);
  }
  return ok;
}

void compactIconLayoutStore(IconLayoutStore* store) {
  // Each entry owns its copy of the name, and names lie in the pool in entry order, so moving
  // every kept name down to the end of the ones before it never overwrites one not yet moved.
  int kept = 0;
  int used = 0;
  for (int i = 0; i < store->entryCount; ++i) {
    // Worked on as a copy, then stored at `kept`, which is never beyond i. Entry numbers change,
    // so the index, which holds them, must be rebuilt at the end.
    IconLayoutEntry entry = store->entries[i];
    if (entry.layout < 0) continue;
    memmove(store->pool + used, store->pool + entry.nameStart, sizeof(IconChar) * entry.nameLength);
    entry.nameStart = used;
    used += entry.nameLength;
    store->entries[kept++] = entry;
  }
  store->entryCount = kept;
  store->poolUsed = used;
  rebuildIndex(store);
}

// A negative layout counts over all layouts.
int countIconPositions(const IconLayoutStore* store, int layout) {
  int count = 0;
  for (int i = 0; i < store->entryCount; ++i) {
    int at = store->entries[i].layout;
    if (at >= 0 && (layout < 0 || at == layout)) ++count;
  }
  return count;
}
