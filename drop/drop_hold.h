// Keeps the module's code loaded while a drop is handled. A drop waits inside its message boxes,
// and the host may stop the module from inside such a box and unload it (a recycle does) before
// the box returns into the drop; the drop's own reference keeps the library mapped until the
// drop has returned.
#ifndef KVALE_DROP_DROP_HOLD_H
#define KVALE_DROP_DROP_HOLD_H

#include <windows.h>

// Told by the entry points: true from a start that succeeded until the stop.
void noteModuleRunning(BOOL running);

// Takes a reference on the module's own library; null when none could be taken.
HMODULE holdModuleForDrop();
// Gives the reference back when the module is running, since the host then holds its own and the
// library stays loaded. After a stop the reference is kept for good: the host may have let go
// of the library already, and this call's own return must not land in unloaded code.
void releaseModuleAfterDrop(HMODULE held);

#endif
