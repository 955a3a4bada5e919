// The interface and class identifiers OLE drops use, defined here: the system's import library
// of identifiers would bring tens of kilobytes of others along with them.
#ifndef KVALE_DROP_OLE_IDS_H
#define KVALE_DROP_OLE_IDS_H

#include <windows.h>

extern const GUID IdUnknown;
extern const GUID IdDropTarget;
extern const GUID IdDataObject;
extern const GUID IdPersistFile;
extern const GUID IdDropTargetHelper;
extern const GUID IdDragDropHelperClass;
extern const GUID IdAttachmentExecute;
extern const GUID IdAttachmentServicesClass;
extern const GUID IdShellLinkW;
extern const GUID IdShellLinkClass;

#endif
