// Choosing the bound command for a mouse event: the modifier name from the key-state bits, the
// table and field from the message code, the entry by its modifier.
#ifndef KVALE_MOUSE_DISPATCH_SELECT_H
#define KVALE_MOUSE_DISPATCH_SELECT_H

#include <stdint.h>

#include "mouse/binding_table.h"

// Equality without regard to the case of the letters A to Z only (no locale).
int equalsIgnoringAsciiCase(const char* a, const char* b);

// ".none", "SHIFT", "CTRL" or "CTRL+SHIFT" from the MK_SHIFT (0x4) and MK_CONTROL (0x8) bits.
const char* modifierNameFromKeyState(uint32_t wParam);

// The command bound to (message, wParam) in `tables`, or null when nothing is bound. Only the low
// 32 bits of wParam take part. WM_MOUSEHWHEEL (0x020E) takes the tilt table: field 2 for a scroll
// to the left (negative delta), field 3 for one to the right.
const char* selectBoundCommand(const BindingTable* tables, uint32_t message, uint32_t wParam);

#endif
