// The count of a dropped folder's files and bytes before it is copied, so that the progress
// window's bar can cover the whole folder.
#ifndef KVALE_DROP_DROP_COUNT_H
#define KVALE_DROP_DROP_COUNT_H

#include <windows.h>

#include "drop/drop_control.h"

// The count stops after this long and the bar then shows the files done of those counted. Every
// byte of the copy waits for the count, and a tree that takes longer than this to list (a slow
// share, a huge tree) would only be held back further by a longer count; the window, shown after
// a second, says meanwhile that it counts.
enum { FolderCountLimitMs = 3000 };

// Counts the files (and their bytes) below `folder` into control->facts, as the copy will walk
// them (links and junctions left out), showing "Counting" in the progress window meanwhile.
// Ends early when the item is ended. Nothing to do when control is null.
void countDroppedFolder(const WCHAR* folder, DropControl* control);

#endif
