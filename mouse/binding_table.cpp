#include "mouse/binding_table.h"

#include <stdlib.h>
#include <string.h>

#include "host/lsapi_lines.h"
#include "mouse/binding_line.h"
#include "mouse/dispatch_select.h"

BindingTable BindingTables[BindingSourceCount];

enum { BindingLineSize = 4096 };

static char* copyText(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = (char*)malloc(size);
  if (copy != 0) memcpy(copy, text, size);
  return copy;
}

// A hash of the text with A-Z folded to a-z, so that modifiers equal without regard to case
// hash alike: the duplicate check compares texts only where the hashes agree, which keeps
// loading a long list of lines close to linear.
static uint32_t foldedHash(const char* text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* c = (const unsigned char*)text; *c != 0; ++c) {
    unsigned char folded = (*c >= 'A' && *c <= 'Z') ? (unsigned char)(*c + 32) : *c;
    hash = (hash ^ folded) * 16777619u;
  }
  return hash;
}

static int hasModifier(const BindingEntry* entries, const uint32_t* hashes, int32_t count,
                       const char* modifier, uint32_t hash) {
  for (int32_t i = 0; i < count; ++i) {
    if (hashes[i] == hash && equalsIgnoringAsciiCase(entries[i].modifier, modifier)) return 1;
  }
  return 0;
}

// Makes room for one more entry (and its hash), doubling the arrays when they are full.
static int reserveEntry(BindingEntry** entries, uint32_t** hashes, int32_t count,
                        int32_t* capacity) {
  if (count < *capacity) return 1;
  int32_t grownCapacity = *capacity == 0 ? 4 : *capacity * 2;
  if (grownCapacity <= *capacity) return 0;
  BindingEntry* grown =
      (BindingEntry*)realloc(*entries, (size_t)grownCapacity * sizeof(BindingEntry));
  if (grown == 0) return 0;
  *entries = grown;
  uint32_t* grownHashes = (uint32_t*)realloc(*hashes, (size_t)grownCapacity * sizeof(uint32_t));
  if (grownHashes == 0) return 0;
  *hashes = grownHashes;
  *capacity = grownCapacity;
  return 1;
}

// Fills `entry` with copies of the four fields; on a failed copy nothing is kept.
static int copyFields(BindingEntry* entry, const BindingFields* fields) {
  entry->modifier = copyText(fields->field[0]);
  entry->pressAction = copyText(fields->field[1]);
  entry->clickAction = copyText(fields->field[2]);
  entry->doubleClickAction = copyText(fields->field[3]);
  if (entry->modifier && entry->pressAction && entry->clickAction && entry->doubleClickAction) {
    return 1;
  }
  free(entry->pressAction);
  free(entry->clickAction);
  free(entry->doubleClickAction);
  free(entry->modifier);
  return 0;
}

BindingEntry* loadBindingTable(const char* key, int32_t* count) {
  void* config = LCOpen(0);
  if (config == 0) return 0;
  *count = 0;
  BindingEntry* entries = 0;
  uint32_t* hashes = 0;  // the entries' modifier hashes, for the duplicate check only
  int32_t capacity = 0;
  char line[BindingLineSize];
  while (LCReadNextConfig(config, key, line, BindingLineSize)) {
    line[BindingLineSize - 1] = 0;
    BindingFields fields;
    if (!parseBindingLine(line, &fields)) continue;
    uint32_t hash = foldedHash(fields.field[0]);
    if (hasModifier(entries, hashes, *count, fields.field[0], hash)) continue;  // first wins
    if (!reserveEntry(&entries, &hashes, *count, &capacity)) continue;
    if (!copyFields(&entries[*count], &fields)) continue;
    hashes[*count] = hash;
    ++*count;
  }
  LCClose(config);
  free(hashes);
  if (*count == 0) {
    free(entries);
    return 0;
  }
  return entries;
}

void releaseBindingTable(BindingTable* table) {
  for (int32_t i = 0; i < table->count; ++i) {
    free(table->entries[i].pressAction);
    free(table->entries[i].clickAction);
    free(table->entries[i].doubleClickAction);
    free(table->entries[i].modifier);
  }
  if (table->entries != 0) free(table->entries);
  table->entries = 0;
  table->count = 0;
}
