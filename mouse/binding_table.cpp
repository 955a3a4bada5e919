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

static int hasModifier(const BindingEntry* entries, int32_t count, const char* modifier) {
  for (int32_t i = 0; i < count; ++i) {
    if (equalsIgnoringAsciiCase(entries[i].modifier, modifier)) return 1;
  }
  return 0;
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
  char line[BindingLineSize];
  while (LCReadNextConfig(config, key, line, BindingLineSize)) {
    line[BindingLineSize - 1] = 0;
    BindingFields fields;
    if (!parseBindingLine(line, &fields)) continue;
    if (hasModifier(entries, *count, fields.field[0])) continue;  // the first line wins
    BindingEntry* grown =
        (BindingEntry*)realloc(entries, (size_t)(*count + 1) * sizeof(BindingEntry));
    if (grown == 0) continue;
    entries = grown;
    if (!copyFields(&entries[*count], &fields)) continue;
    ++*count;
  }
  LCClose(config);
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
