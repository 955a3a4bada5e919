// A move of dropped files (an OLE drop with Shift): within one volume a rename, else the copy of
// drop_item.cpp followed by the source's removal once the copy is whole and on the disk.
#ifndef KVALE_DROP_DROP_MOVE_H
#define KVALE_DROP_DROP_MOVE_H

#include <windows.h>

#include "drop/drop_control.h"

// True when both paths lie on the same volume (their volume roots are the same).
BOOL onSameVolume(LPCWSTR source, LPCWSTR folder);

// Renames source to destination; an existing destination is replaced, in one step, only after
// the overwrite question is answered Yes. True when moved. A stream the platform keeps beside
// its file goes along.
BOOL moveByRename(DropControl* control, LPCWSTR source, LPCWSTR destination);

// After destination was copied whole from source: flushes it to the disk, then removes source
// (with a stream beside it). False, with source kept, when the flush fails or source cannot go.
BOOL removeMovedSource(LPCWSTR source, LPCWSTR destination);

#endif
