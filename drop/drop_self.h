// kValeCopyFolders: a folder that is the desktop folder or holds it would be copied into itself,
// again and again, until its paths grow too long; such a drop is refused before anything is
// written. The paths compared are the real ones, as the file system resolves them: links and
// junctions followed, short (8.3) names made long, letter case and the "\\?\" forms set aside.
#ifndef KVALE_DROP_DROP_SELF_H
#define KVALE_DROP_DROP_SELF_H

#include <windows.h>

// True when the folder `dropped` is the folder `desktop`, or holds it at any depth.
BOOL holdsDesktopFolder(LPCWSTR dropped, LPCWSTR desktop);

#endif
