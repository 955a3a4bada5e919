/*
 * Turns a message code and its wParam into a table, a field and a modifier name, then scans that
 * table for the matching entry. It only reads the tables and keeps no state; the text it returns
 * still belongs to the table.
 */
#include "mouse/dispatch_select.h"

enum {
  KeyShift = 0x0004,
  KeyControl = 0x0008,
  MsgFirstButton = 0x0201,  // WM_LBUTTONDOWN
  MsgWheel = 0x020A,        // WM_MOUSEWHEEL
  MsgFirstXButton = 0x020B, // WM_XBUTTONDOWN
  MsgLastXButton = 0x020D,  // WM_XBUTTONDBLCLK
  MsgTilt = 0x020E          // WM_MOUSEHWHEEL
};

// In the order of a button's three message codes, so an offset modulo 3 is the field.
enum BindingField { FieldPress, FieldClick, FieldDoubleClick };

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

int equalsIgnoringAsciiCase(const char* a, const char* b) {
  if (a == 0 || b == 0) return 0;
  // If b ends first, its terminator differs from a's letter and stops the loop, so neither text is
  // read past its end.
  while (*a != 0 && lowerAscii(*a) == lowerAscii(*b)) {
    ++a;
    ++b;
  }
  return lowerAscii(*a) == lowerAscii(*b);
}

const char* modifierNameFromKeyState(uint32_t wParam) {
  int control = (wParam & KeyControl) != 0;
  int shift = (wParam & KeyShift) != 0;
  if (control && shift) return "CTRL+SHIFT";
  if (control) return "CTRL";
  if (shift) return "SHIFT";
  return ".none";
}

static const char* entryField(const BindingEntry* entry, int field) {
  switch (field) {
    case FieldPress: return entry->pressAction;
    case FieldClick: return entry->clickAction;
    default: return entry->doubleClickAction;
  }
}

const char* selectBoundCommand(const BindingTable* tables, uint32_t message, uint32_t wParam) {
  int source;
  int field;
  if (message == MsgWheel || message == MsgTilt) {
    // Toward the user or to the left (a negative delta): the press field.
    source = message == MsgWheel ? SourceWheel : SourceTilt;
    // The high word is signed: 0xFF88 is -120 and takes the press field, while 0x0078 is 120 and
    // takes the click field.
    field = ((int16_t)(uint16_t)(wParam >> 16)) < 0 ? FieldPress : FieldClick;
  } else if (message >= MsgFirstXButton && message <= MsgLastXButton) {
    uint32_t button = (wParam >> 16) & 0xFFFF;
    if (button == 1) {
      source = SourceX1;
    } else if (button == 2) {
      source = SourceX2;
    } else {
      return 0;
    }
    field = (int)(message - MsgFirstXButton);
  } else if (message >= MsgFirstButton && message < MsgWheel) {
    // Each button has three consecutive codes: 0x0205 is 4 past the first, so 4 / 3 picks
    // SourceButton2 and 4 % 3 the click field.
    source = SourceButton1 + (int)(message - MsgFirstButton) / 3;
    field = (int)(message - MsgFirstButton) % 3;
  } else {
    return 0;
  }
  const BindingTable* table = &tables[source];
  const char* name = modifierNameFromKeyState(wParam);
  for (int32_t i = 0; i < table->count; ++i) {
    if (equalsIgnoringAsciiCase(table->entries[i].modifier, name)) {
      return entryField(&table->entries[i], field);
    }
  }
  return 0;
}
