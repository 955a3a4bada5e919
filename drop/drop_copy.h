// Copying files dropped on the desktop into the desktop folder.
#ifndef KVALE_DROP_DROP_COPY_H
#define KVALE_DROP_DROP_COPY_H

#include <windows.h>
#include <shellapi.h>

#include "drop/drop_item.h"

// Copies each dropped item in order, asking before an overwrite, then releases the drop.
void copyDroppedFiles(HDROP drop);
// The same for a drop on the desktop window (WM_DROPFILES): with the icons on, each file's icon
// then appears under the drop's point (DragQueryPoint, in the window's client area).
void takeWindowDrop(HDROP drop);

// The same with a move as well (an OLE drop): on the host's thread, or queued for the worker
// with kValeCopyInBackground. The result tells which.
enum DropFilesResult {
  DropFilesAllDone,   // on this thread, every item copied or moved
  DropFilesSomeLeft,  // on this thread, some item not (refused, failed, answered No)
  DropFilesQueued     // the worker has them
};
DropFilesResult dropFiles(HDROP drop, DropAction action);

#endif
