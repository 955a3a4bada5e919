// Item names as the desktop shows them: UTF-16 units, compared without regard to case for the
// auto-arrange order and for finding an item's kept position. Free of platform headers.
#ifndef KVALE_ICONS_ICON_NAME_H
#define KVALE_ICONS_ICON_NAME_H

#include <stdint.h>

typedef char16_t IconChar;  // one UTF-16 unit; the same size as the system's WCHAR

// The longest name kept (a file name's limit), in units, without a terminator.
enum { IconNameMaxUnits = 255 };

// A unit folded to one case for comparison: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic
// and Armenian capitals become small letters, fullwidth Latin likewise; other units are
// themselves. The same fold for every caller, so a name found once is found again.
IconChar foldIconChar(IconChar unit);

// Compares a[0..aLength) and b[0..bLength) unit by unit after folding: < 0, 0 or > 0. A name that
// is the start of the other sorts first.
int compareIconNames(const IconChar* a, int aLength, const IconChar* b, int bLength);

// A 64-bit hash of the folded name (FNV-1a over the folded units): equal for names that compare
// equal.
uint64_t hashIconName(const IconChar* name, int length);

#endif
