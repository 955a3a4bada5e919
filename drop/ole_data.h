// What an OLE drop's data object holds, read within bounds on the host's thread: the kind of
// drop (files, a program's virtual files, a link, or nothing the desktop takes), its files' paths
// as a drop handle, and a link's address and title.
#ifndef KVALE_DROP_OLE_DATA_H
#define KVALE_DROP_OLE_DATA_H

#include <windows.h>
#include <objidl.h>
#include <shellapi.h>

#include "drop/ole_effect.h"
#include "drop/ole_names.h"

// The registered clipboard formats of the platform's drops, named once at the start.
struct OleFormats {
  CLIPFORMAT descriptorW;  // FileGroupDescriptorW
  CLIPFORMAT descriptorA;  // FileGroupDescriptor, its names in the ANSI code page
  CLIPFORMAT contents;     // FileContents, one per descriptor item (lindex)
  CLIPFORMAT urlW;         // UniformResourceLocatorW
  CLIPFORMAT urlA;         // UniformResourceLocator
  CLIPFORMAT idList;       // Shell IDList Array: the shell's items, a parent and its children
};
extern OleFormats TheOleFormats;
void registerOleFormats();

// Files first (CF_HDROP), then a link (an address format, whose address the drop checks and
// refuses with a reason, or text that is one address), then a program's files (a descriptor);
// anything else is refused.
DropKind classifyDropData(IDataObject* data);

// A copy of the data's CF_HDROP, or one made from its shell ID list (the items that are files or
// folders of a disk), the caller's to release (DragFinish); null when it has neither.
HDROP readDroppedPaths(IDataObject* data);

enum { LinkTextUnits = LinkAddressMax + 64 };
// The link's address into address (LinkAddressMax + 1 units), its units in *count; the check's
// result (LinkAddressOk when there is one address, LinkAddressEmpty when no format holds one).
LinkAddressResult readLinkAddress(IDataObject* data, WCHAR* address, size_t* count);
// The title a FileGroupDescriptorW offers for the link (its first item's name, ".url" taken
// off), made safe; false when it offers none.
BOOL readLinkTitle(IDataObject* data, WCHAR* title, size_t titleSize);

// GetData of `format` as an HGLOBAL: its locked bytes and their size; null when there is none.
// unlockMedium releases what lockMedium got.
const BYTE* lockMedium(IDataObject* data, CLIPFORMAT format, STGMEDIUM* medium, SIZE_T* size);
void unlockMedium(STGMEDIUM* medium);

#endif
