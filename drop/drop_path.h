// Where a dropped file goes: the desktop folder, one backslash, and the dropped item's file name.
// Paths are UTF-16 text (DropChar units), as the system's wide calls take them; lengths count
// UTF-16 units, as the system's path limit does.
#ifndef KVALE_DROP_DROP_PATH_H
#define KVALE_DROP_DROP_PATH_H

#include <stddef.h>

typedef char16_t DropChar;  // one UTF-16 unit; the same size as the system's WCHAR

enum { DropPathSize = 260 };  // MAX_PATH: 259 units and the terminator

enum DropPathResult {
  DropPathBuilt,    // dest holds the destination path
  DropPathTooLong,  // it would not fit in destSize units; dest holds an empty text
  DropPathBadName   // the name would step out of the folder ("." or ".." and the like)
};

// The file name of a source path: what follows the last backslash or the last slash, whichever
// stands later (both separate on Windows), or the whole path when it holds neither.
const DropChar* dropFileName(const DropChar* source);

// Builds folder + "\" (unless folder already ends in one) + the file name of source into dest.
// Never writes more than destSize units.
DropPathResult buildDropDestination(const DropChar* folder, const DropChar* source,
                                    DropChar* dest, size_t destSize);

#endif
