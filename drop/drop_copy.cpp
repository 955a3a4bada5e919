#include "drop/drop_copy.h"

#include "drop/drop_hold.h"
#include "drop/drop_item.h"
#include "drop/drop_place.h"
#include "drop/drop_settings.h"
#include "drop/drop_worker.h"
#include "icons/icon_drop_place.h"

// On the host's thread, item after item, each read and then copied; true when all were.
static BOOL copyHere(HDROP drop, DropAction action) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
  UINT done = 0;
  if (count > 0) {
    DropChar folder[DropPathSize];
    BOOL folderRead = readDropFolder(folder);
    for (UINT index = 0; index < count; ++index) {
      DropChar source[DropPathSize];
      DropItemState state = readDropItem(drop, index, source);
      if (copyDropItem(state, source, folderRead ? folder : NULL, NULL, action)) ++done;
    }
  }
  DragFinish(drop);
  return done == count;
}

DropFilesResult dropFiles(HDROP drop, DropAction action) {
  tellDroppedPaths(drop, NULL);  // before the worker takes the drop, or the first copy
  HMODULE held = holdModuleForDrop();
  DropFilesResult result = DropFilesQueued;
  // Should the worker not take it, the drop is copied here as without the setting.
  if (!CopyInBackground || !queueDropForWorker(drop, action)) {
    result = copyHere(drop, action) ? DropFilesAllDone : DropFilesSomeLeft;
  }
  releaseModuleAfterDrop(held);
  return result;
}

void copyDroppedFiles(HDROP drop) { dropFiles(drop, ActionCopy); }

void takeWindowDrop(HDROP drop) {
  POINT point;
  BOOL placed = iconDropPlacesWanted() && DragQueryPoint(drop, &point);
  if (placed) beginIconDropPlaces(point);
  dropFiles(drop, ActionCopy);
  if (placed) endIconDropPlaces();
}
