// Wide path pieces that the folder copy, its count and the stream and self checks share.
#ifndef KVALE_DROP_DROP_NAMES_H
#define KVALE_DROP_DROP_NAMES_H

#include <windows.h>

#include "drop/drop_path.h"

// The UTF-16 units of a terminated text, the terminator not counted.
size_t unitsOf(const WCHAR* text);
// "." or "..", which a folder listing gives and a walk passes over.
BOOL isDotName(const WCHAR* name);
// Appends "\" and name to the path of `length` units (DropPathSize units in all); false when it
// would not fit, the path then unchanged.
BOOL appendName(WCHAR* path, size_t length, const WCHAR* name);

#endif
