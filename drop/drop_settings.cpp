/*
 * Fills the drop's switches from the settings; until readDropSettings runs they are FALSE, being
 * zero-initialised globals.
 */
#include "drop/drop_settings.h"

#include "host/lsapi.h"
#include "module/setting_keys.h"

BOOL CopyInBackground;
BOOL CopyFolders;
BOOL DragDropOn;

void readDropSettings() {
  CopyInBackground = GetRCBool(KeyCopyInBackground, TRUE);
  CopyFolders = GetRCBool(KeyCopyFolders, TRUE);
  DragDropOn = GetRCBool(KeyDragDrop, TRUE);
}
