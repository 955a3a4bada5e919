// The progress window of a long copy: a plain dialog box of the worker's thread with the item's
// name, the bytes done so far and a Cancel button, which ends the item.
#ifndef KVALE_DROP_DROP_PROGRESS_H
#define KVALE_DROP_DROP_PROGRESS_H

#include <windows.h>

#include "drop/drop_control.h"

enum { ProgressTextId = 100 };

// Shows the window for the control's item; null when it could not be made.
HWND showProgressWindow(DropControl* control);
// Writes the bytes done (at most a few times a second) and handles the window's messages.
void updateProgressWindow(DropControl* control, LONGLONG done, LONGLONG total);

#endif
