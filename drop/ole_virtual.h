// A program's files dropped as data (FileGroupDescriptorW or FileGroupDescriptor with one
// FileContents per item, as an HGLOBAL, an IStream or an IStorage): each written under its
// descriptor's name below the desktop folder, its folders made, its size checked and its times
// and attributes kept where the descriptor gives them, marked as downloaded, and put under its
// final name as ole_final.h says. With kValeCopyInBackground the drop worker reads the contents
// in pieces (the data object passed to it through COM's marshalling); otherwise the host's
// thread does.
#ifndef KVALE_DROP_OLE_VIRTUAL_H
#define KVALE_DROP_OLE_VIRTUAL_H

#include <windows.h>
#include <objidl.h>

// The most items one drop may name; a descriptor of more is refused whole.
enum { VirtualItemsMax = 4096 };

// Reads the descriptor and writes (or queues) its items; false when nothing was taken (no
// descriptor, too many items, no memory: each with its box).
BOOL dropVirtualFiles(IDataObject* data);

#endif
