// Shortcuts an OLE drop makes on the desktop: a .lnk to each dropped file (Alt, Ctrl+Shift or
// "Create shortcuts here"), made through the platform's shell link, and an Internet shortcut
// TITLE.url for a dropped link. Both on the host's thread (they are small), each written under a
// temporary name and put under its final one as ole_final.h says.
#ifndef KVALE_DROP_OLE_SHORTCUTS_H
#define KVALE_DROP_OLE_SHORTCUTS_H

#include <windows.h>
#include <objidl.h>
#include <shellapi.h>

// "NAME.lnk" for each item of the drop, which it releases; true when every one was made.
BOOL linkDroppedFiles(HDROP drop);

// The data's link as TITLE.url, marked as downloaded; true when it was written.
BOOL dropLinkFile(IDataObject* data);

#endif
