#include "drop/drop_copy.h"

#include "drop/drop_hold.h"
#include "drop/drop_item.h"
#include "drop/drop_settings.h"
#include "drop/drop_worker.h"

// On the host's thread, item after item, each read and then copied.
static void copyHere(HDROP drop) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
  if (count > 0) {
    DropChar folder[DropPathSize];
    BOOL folderRead = readDropFolder(folder);
    for (UINT index = 0; index < count; ++index) {
      DropChar source[DropPathSize];
      DropItemState state = readDropItem(drop, index, source);
      copyDropItem(state, source, folderRead ? folder : NULL, NULL);
    }
  }
  DragFinish(drop);
}

void copyDroppedFiles(HDROP drop) {
  HMODULE held = holdModuleForDrop();
  // Should the worker not take it, the drop is copied here as without the setting.
  if (!CopyInBackground || !queueDropForWorker(drop)) copyHere(drop);
  releaseModuleAfterDrop(held);
}
