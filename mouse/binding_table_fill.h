// The table's rules for one line after another: the parse, the first line for a modifier wins,
// each entry its own copies. Defined here (static) so that the module's loader, which asks for no
// outcome, compiles to the rules alone, while a tool that explains a configuration runs the very
// same steps and learns what became of each line.
#ifndef KVALE_MOUSE_BINDING_TABLE_FILL_H
#define KVALE_MOUSE_BINDING_TABLE_FILL_H

#include <stdlib.h>
#include <string.h>

#include "mouse/binding_line_parse.h"
#include "mouse/binding_table.h"
#include "mouse/dispatch_select.h"

// The buffer a binding line is read into, terminator included.
enum { BindingLineSize = 4096 };

// A table while its lines are being added; all zero at the start.
struct BindingTableFill {
  BindingEntry* entries;
  uint32_t* hashes;  // the entries' modifier hashes, for the duplicate check only
  int32_t count;
  int32_t capacity;
};

// What became of one line given to addBindingLine.
struct BindingLineOutcome {
  BindingSkip skip;        // BindingNotSkipped when the line became an entry
  int32_t entry;           // the new entry, or the one that holds the modifier; else -1
  int clickIsDoubleClick;  // an accepted line without a fourth field
};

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

// The entry whose modifier equals `modifier` without regard to case, or -1.
static int32_t findModifier(const BindingEntry* entries, const uint32_t* hashes, int32_t count,
                            const char* modifier, uint32_t hash) {
  for (int32_t i = 0; i < count; ++i) {
    if (hashes[i] == hash && equalsIgnoringAsciiCase(entries[i].modifier, modifier)) return i;
  }
  return -1;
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

static void tellBindingOutcome(BindingLineOutcome* outcome, BindingSkip skip, int32_t entry,
                               int clickIsDoubleClick) {
  if (outcome == 0) return;
  outcome->skip = skip;
  outcome->entry = entry;
  outcome->clickIsDoubleClick = clickIsDoubleClick;
}

// Parses one terminated line in place and adds it to `fill`. A line that fails a test is skipped
// and the fill keeps what it has. `outcome` may be null.
static void addBindingLine(BindingTableFill* fill, char* line, BindingLineOutcome* outcome) {
  BindingFields fields;
  BindingSkip skip = BindingNotSkipped;
  // Without an outcome to fill, the module's own out-of-line parse serves.
  int accepted = outcome != 0 ? parseBindingLineWithReason(line, &fields, &skip)
                              : parseBindingLine(line, &fields);
  if (!accepted) {
    tellBindingOutcome(outcome, skip, -1, 0);
    return;
  }
  uint32_t hash = foldedHash(fields.field[0]);
  int32_t holder = findModifier(fill->entries, fill->hashes, fill->count, fields.field[0], hash);
  if (holder >= 0) {  // first wins
    tellBindingOutcome(outcome, BindingSkipModifierTaken, holder, 0);
    return;
  }
  if (!reserveEntry(&fill->entries, &fill->hashes, fill->count, &fill->capacity) ||
      !copyFields(&fill->entries[fill->count], &fields)) {
    tellBindingOutcome(outcome, BindingSkipNoMemory, -1, 0);
    return;
  }
  fill->hashes[fill->count] = hash;
  ++fill->count;
  tellBindingOutcome(outcome, BindingNotSkipped, fill->count - 1,
                     fields.field[3] == fields.field[2]);
}

// Ends a fill: stores the number of entries in *count and gives the entry array, null when there
// is none.
static BindingEntry* finishBindingTable(BindingTableFill* fill, int32_t* count) {
  free(fill->hashes);
  fill->hashes = 0;
  *count = fill->count;
  if (fill->count == 0) {
    free(fill->entries);
    fill->entries = 0;
  }
  return fill->entries;
}

#endif
