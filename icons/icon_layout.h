// The layout file: the kept icon positions as one small UTF-8 text file, read back at the start.
// docs/kvale.md describes the format for users; in short:
//
//   kvale-icon-layout 1
//   layout 0,0,1024,768 1024,0,1824,600
//   item 1 0 2 0 0 Report.txt
//   ...
//   end 1 1
//
// The first line names the format and its version. Each "layout" line lists a monitor layout
// (each monitor's left,top,right,bottom in virtual-screen coordinates, the primary first), most
// recently used first; the "item" lines after it are its positions: monitor index, column, row,
// the offset x and y in pixels from the cell's top-left, then one space and the name to the end
// of the line. The name is UTF-8; a backslash is written "\\", and "\uXXXX" (four hex digits)
// stands for a control character, an unpaired surrogate or a space at either end. The last line,
// "end LAYOUTS ITEMS", gives the counts, so a file cut short is known as such. Lines starting with
// '#' and blank lines are skipped. Line ends are LF or CRLF. Free of platform headers.
#ifndef KVALE_ICONS_ICON_LAYOUT_H
#define KVALE_ICONS_ICON_LAYOUT_H

#include <stddef.h>

#include "icons/icon_layout_store.h"

// The file's name under the user's local application data folder when kValeIconsLayoutFile names
// none.
inline constexpr char IconLayoutDefaultName[] = "kvale\\icon-layout.txt";

enum {
  IconLayoutVersion = 1,
  IconLayoutMaxFileBytes = 4 << 20,  // a longer file is refused unread
  IconLayoutMaxLineBytes = 2048      // the longest line written (a name of 255 escaped units fits)
};

enum IconLayoutStatus {
  IconLayoutRead,       // read whole; the store holds it
  IconLayoutEmpty,      // no bytes: a first start
  IconLayoutForeign,    // the first line is not this format's
  IconLayoutNewer,      // this format, a version this module does not know
  IconLayoutCorrupt,    // a line that does not read; the reason says which and why
  IconLayoutCutShort,   // no end line, or counts that differ from it
  IconLayoutTooLarge,   // more than IconLayoutMaxFileBytes
  IconLayoutFull        // more positions than the store holds; those read are kept
};

// Reads text[0..length) into `store` (reset first; left empty unless the status is IconLayoutRead
// or IconLayoutFull). reason[0..reasonSize) gets a short English reason for any other status
// ("line 7: bad monitor rectangle"), an empty text otherwise. The text need not be terminated.
IconLayoutStatus readIconLayout(IconLayoutStore* store, const char* text, size_t length,
                                char* reason, int reasonSize);

// The status as a word for traces ("read", "empty", "foreign", ...).
const char* iconLayoutStatusName(IconLayoutStatus status);

// Writes the store into out[0..size) in the format above and gives the bytes written (the text is
// not terminated), or 0 when it does not fit. Forgotten entries and layouts without positions are
// left out, except the most recently used layout.
size_t writeIconLayout(const IconLayoutStore* store, char* out, size_t size);

// Bytes enough for writeIconLayout of this store.
size_t iconLayoutTextBound(const IconLayoutStore* store);

#endif
