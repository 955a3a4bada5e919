// The final names of a drop onto the desktop, told to the icons before anything is written, so
// that each file's icon appears where the drop was let go (icons/icon_drop_place.h). Nothing
// unless such a drop is being told (iconDropPlacing): no cost for a drop without icons.
#ifndef KVALE_DROP_DROP_PLACE_H
#define KVALE_DROP_DROP_PLACE_H

#include <windows.h>
#include <shellapi.h>

// Each path's file name, with `suffix` after it (".lnk" for shortcuts to them; null for none).
void tellDroppedPaths(HDROP drop, const WCHAR* suffix);
// What a name below the desktop folder makes there: "a\b.txt" the folder "a", "b.txt" itself.
void tellDroppedName(const WCHAR* name);

#endif
