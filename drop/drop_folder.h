// kValeCopyFolders: a dropped folder is copied whole into the desktop folder, built under a
// temporary name beside its destination and renamed into place once complete.
#ifndef KVALE_DROP_DROP_FOLDER_H
#define KVALE_DROP_DROP_FOLDER_H

#include <windows.h>

#include "drop/drop_control.h"
#include "drop/drop_path.h"

// Copies the folder `source` (files and subfolders at any depth; links and junctions inside
// are not followed) to `destination` in `folder`, asking first when something of that name is
// there. A folder that is `folder` or holds it, and a tree whose paths would not fit the path
// buffers, are refused with a box before anything is written. control as for copyDropItem.
void copyDroppedFolder(const DropChar* source, const DropChar* destination, const DropChar* folder,
                       DropControl* control);

#endif
