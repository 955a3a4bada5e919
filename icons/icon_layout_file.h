// The kept positions' file on disk: read once at the start, written atomically (a new file
// beside it, then renamed over it) within a second of a change and at the stop.
#ifndef KVALE_ICONS_ICON_LAYOUT_FILE_H
#define KVALE_ICONS_ICON_LAYOUT_FILE_H

#include <windows.h>

#include "icons/icon_layout_store.h"

enum { IconLayoutPathSize = MAX_PATH };

// kValeIconsLayoutFile, else the default name under %LOCALAPPDATA%; false when there is none.
BOOL iconLayoutPath(const char* configured, WCHAR* path);
// Reads the file into the store; a file that does not read leaves the store empty, says why in
// the debug output and gives TRUE: it must be written anew.
BOOL readIconLayoutFile(const WCHAR* path, IconLayoutStore* store);
// Writes the store (on the host's thread: the rename over the old file is tried again only
// briefly while that file is held elsewhere); false (and the reason noted) when it could not.
BOOL writeIconLayoutFile(const WCHAR* path, const IconLayoutStore* store);

#endif
