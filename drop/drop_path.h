// Where a dropped file goes: the desktop folder, one backslash, and the dropped item's file name.
#ifndef KVALE_DROP_DROP_PATH_H
#define KVALE_DROP_DROP_PATH_H

#include <stddef.h>

enum { DropPathSize = 260 };  // MAX_PATH: 259 characters and the terminator

enum DropPathResult {
  DropPathBuilt,    // dest holds the destination path
  DropPathTooLong,  // it would not fit in destSize bytes; dest holds an empty text
  DropPathBadName   // the name would step out of the folder ("." or ".." and the like)
};

// The file name of a source path: what follows the last backslash or the last slash, whichever
// stands later (both separate on Windows), or the whole path when it holds neither.
const char* dropFileName(const char* source);

// Builds folder + "\" (unless folder already ends in one) + the file name of source into dest.
// Never writes more than destSize bytes.
DropPathResult buildDropDestination(const char* folder, const char* source, char* dest,
                                    size_t destSize);

#endif
