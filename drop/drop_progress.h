// The progress window of a long copy: a plain dialog box of the worker's thread with what is
// copied where, a bar, the amount done, the rate and the time left, the item's place in its drop
// and a Cancel button, which ends the item. It never takes the focus by itself: a click on it
// makes it active, and then Esc ends the item as Cancel does.
#ifndef KVALE_DROP_DROP_PROGRESS_H
#define KVALE_DROP_DROP_PROGRESS_H

#include <windows.h>

#include "drop/drop_control.h"

// The window's lines, top to bottom, and its bar, whose position (0 to BarFull) is kept in the
// bar's GWLP_USERDATA.
enum {
  ProgressTextId = 100,  // "Copying NAME to FOLDER", or "Counting the files in NAME"
  ProgressBarId = 101,
  ProgressAmountId = 102,  // "2586 of 8192 MB"
  ProgressRateId = 103,    // "45 MB/s, 2 min 10 s left"
  ProgressItemId = 104     // "item 2 of 3"
};

// Shows the window for the control's item; null when it could not be made. While it is up it
// is put back below a full-screen window that comes to the front (the foreground's changes are
// watched, not polled).
HWND showProgressWindow(DropControl* control);
// Writes the control's facts (at most a few times a second) and handles the window's messages,
// the foreground's changes among them.
void updateProgressWindow(DropControl* control);
// Takes the window down with the watch of the foreground.
void closeProgressWindow(DropControl* control);

#endif
