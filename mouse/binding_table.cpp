/*
 * Fills a table from the host's configuration, passing each line through addBindingLine, and later
 * frees the texts and array the table owns.
 */
#include "mouse/binding_table.h"

#include "host/lsapi_lines.h"
#include "mouse/binding_table_fill.h"

BindingTable BindingTables[BindingSourceCount];

BindingEntry* loadBindingTable(const char* key, int32_t* count) {
  void* config = LCOpen(0);
  if (config == 0) return 0;
  *count = 0;
  BindingTableFill fill = {0, 0, 0, 0};
  char line[BindingLineSize];
  while (LCReadNextConfig(config, key, line, BindingLineSize)) {
    // Text that fills the buffer is cut to 4095 characters, so the parse finds a terminator.
    line[BindingLineSize - 1] = 0;
    addBindingLine(&fill, line, 0);
  }
  LCClose(config);
  return finishBindingTable(&fill, count);
}

void releaseBindingTable(BindingTable* table) {
  for (int32_t i = 0; i < table->count; ++i) {
    free(table->entries[i].pressAction);
    free(table->entries[i].clickAction);
    free(table->entries[i].doubleClickAction);
    free(table->entries[i].modifier);
  }
  if (table->entries != 0) free(table->entries);
  // Cleared so that a second release frees nothing.
  table->entries = 0;
  table->count = 0;
}
