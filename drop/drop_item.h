// One dropped item: read from the drop on the host's thread, copied there or by the worker.
#ifndef KVALE_DROP_DROP_ITEM_H
#define KVALE_DROP_DROP_ITEM_H

#include <windows.h>
#include <shellapi.h>

#include "drop/drop_control.h"
#include "drop/drop_path.h"

enum DropItemState {
  ItemRead,     // source holds the item's whole path
  ItemEmpty,    // the drop gave no path for it
  ItemTooLong   // its path does not fit the path buffer
};

// Reads item `index` of the drop into source (DropPathSize units).
DropItemState readDropItem(HDROP drop, UINT index, DropChar* source);

// The desktop folder setting as UTF-16 into folder (DropPathSize units), or the folder a drop is
// aimed at (aimDropsAt); false when it does not convert.
BOOL readDropFolder(DropChar* folder);
// On the host's thread, for one drop onto a folder's icon: the drop's items go into `folder`
// (null: the desktop folder again). False when the path is too long for a drop's folder.
BOOL aimDropsAt(const WCHAR* folder);

// What a drop does with its files: copies them (as WM_DROPFILES always does) or moves them (an
// OLE drop with Shift; drop_move.h).
enum DropAction { ActionCopy, ActionMove };

// Copies (or moves) an item that was read into `folder` (null when it did not convert), with its
// boxes: on the host's thread when control is null, else on the worker's under that control.
// True when the item is now in the folder.
BOOL copyDropItem(DropItemState state, const DropChar* source, const DropChar* folder,
                  DropControl* control, DropAction action = ActionCopy);

#endif
