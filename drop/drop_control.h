// A copy made by the drop worker: it can be cancelled (by the progress window's Cancel or by a
// stop of the module) and shows its progress once it has run for a second.
#ifndef KVALE_DROP_DROP_CONTROL_H
#define KVALE_DROP_DROP_CONTROL_H

#include <windows.h>

#include "drop/progress_text.h"

enum { ProgressDelayMs = 1000, DropPieceSize = 1024 * 1024 };

struct DropControl {
  const WCHAR* name;          // the item's file name, shown in the progress window
  volatile LONG* stopping;    // set by the stop: every copy ends at once
  volatile LONG cancelled;    // set by Cancel: this item ends
  DWORD startedAt;            // GetTickCount when the item's copying began
  HWND progress;              // the progress window, once shown
  BYTE* buffer;               // DropPieceSize bytes, the pieces of a copy pass through it
  const WCHAR* folder;        // the desktop folder the item is copied into
  UINT index, count;          // the item's place in its drop (from 1) and the drop's items
  LONGLONG folderBytesDone;   // a folder's files copied whole so far, in bytes
  ProgressFacts facts;        // what the progress window shows
};

// CopyFileW(source, destination, failIfExists) when control is null, followed by the streams
// that copy left out (copyStreams); otherwise the same copy piece by piece (copyInPieces),
// streams included, ended when the item is cancelled or the module stops, with its progress
// shown after ProgressDelayMs. A copy that was ended fails with ERROR_REQUEST_ABORTED.
BOOL copyFileUnder(DropControl* control, LPCWSTR source, LPCWSTR destination, BOOL failIfExists);

// Begins the progress of an item (a folder when `folder`) or of its second try: nothing done,
// the rate measured from now. The drop's index and count stay.
void beginItemProgress(DropControl* control, BOOL folder);

// After each piece of a file (done and total are the file's): shows or updates the progress
// window; false when the item is to end.
BOOL pieceCopied(DropControl* control, LONGLONG done, LONGLONG total);

// A folder's file of `bytes` was copied whole; shows or updates the window as pieceCopied does.
void folderFileCopied(DropControl* control, LONGLONG bytes);

// Shows or updates the progress window with the facts as they are now.
void showItemProgress(DropControl* control);

// True when the item was ended by Cancel or by the stop.
BOOL itemEnded(const DropControl* control);

// Closes the item's progress window, if one was shown.
void endItemProgress(DropControl* control);

#endif
