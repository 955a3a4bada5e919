// The `drop` command of the stand-in host: hands files to the module's window the way the shell
// does when they are dragged onto the desktop, as a DROPFILES block in movable global memory
// posted with WM_DROPFILES. The window that receives it owns the block (DragFinish frees it).
#ifndef KVALE_STANDIN_HOST_DROP_H
#define KVALE_STANDIN_HOST_DROP_H

#include <windows.h>

// `paths` is a list of file paths separated by ';'. Posts the drop to the first top-level
// window of this thread, other than `hostWindow`, that accepts files. False, with nothing
// posted, when there is no path or no such window.
bool hostDropFiles(HWND hostWindow, const char* paths);

#endif
