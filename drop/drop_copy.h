// Copying files dropped on the desktop into the desktop folder.
#ifndef KVALE_DROP_DROP_COPY_H
#define KVALE_DROP_DROP_COPY_H

#include <windows.h>
#include <shellapi.h>

// Copies each dropped item in order, asking before an overwrite, then releases the drop.
void copyDroppedFiles(HDROP drop);

#endif
