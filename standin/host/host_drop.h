// The `drop` command of the stand-in host: hands files to the module's window the way the shell
// does when they are dragged onto the desktop, as a DROPFILES block in movable global memory
// with WM_DROPFILES. The window that receives it owns the block (DragFinish frees it).
#ifndef KVALE_STANDIN_HOST_DROP_H
#define KVALE_STANDIN_HOST_DROP_H

#include <windows.h>

// `paths` is a list of file paths separated by ';', UTF-8 or, when not well-formed UTF-8, in
// the ANSI code page; the drop holds them wide, as the shell's does. Sends it to the first
// top-level window of this thread, other than `hostWindow`, that accepts files, and returns once
// it is handled. False, with nothing sent, when there is no path or no such window.
bool hostDropFiles(HWND hostWindow, const char* paths);

#endif
