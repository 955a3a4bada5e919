// The drop's own settings, read after all the others.
#ifndef KVALE_DROP_DROP_SETTINGS_H
#define KVALE_DROP_DROP_SETTINGS_H

#include <windows.h>

// kValeCopyInBackground: drops are copied by a worker thread of the module.
extern BOOL CopyInBackground;
// kValeCopyFolders: a dropped folder is copied whole.
extern BOOL CopyFolders;
// kValeDragDrop: the desktop window takes OLE drops too.
extern BOOL DragDropOn;

void readDropSettings();

#endif
