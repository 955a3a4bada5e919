// The binding tables: accepted binding lines per mouse input source, read once at start.
#ifndef KVALE_MOUSE_BINDING_TABLE_H
#define KVALE_MOUSE_BINDING_TABLE_H

#include <stdint.h>

// Each text is the entry's own heap copy: non-empty, trimmed, without ';'.
struct BindingEntry {
  char* modifier;
  char* pressAction;
  char* clickAction;
  char* doubleClickAction;
};

struct BindingTable {
  BindingEntry* entries;  // null when the table is empty
  int32_t count;
};

enum BindingSource {
  SourceButton1,
  SourceButton2,
  SourceButton3,
  SourceX1,
  SourceX2,
  SourceWheel,
  SourceTilt,  // the sideways scroll (WM_MOUSEHWHEEL): its keys are read after every other key
  BindingSourceCount,
  // The sources read in one run at the start of the settings; the tilt's keys come last.
  FirstReadSources = SourceTilt
};

extern BindingTable BindingTables[BindingSourceCount];

// Reads every line of `key` from the host configuration into a new entry array. Null when no line
// was accepted. When the configuration cannot be opened, *count is left as it was.
BindingEntry* loadBindingTable(const char* key, int32_t* count);

// Frees every entry's four texts and the array; the table is empty afterwards.
void releaseBindingTable(BindingTable* table);

#endif
