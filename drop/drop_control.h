// A copy made by the drop worker: it can be cancelled (by the progress window's Cancel or by a
// stop of the module) and shows its progress once it has run for a second.
#ifndef KVALE_DROP_DROP_CONTROL_H
#define KVALE_DROP_DROP_CONTROL_H

#include <windows.h>

enum { ProgressDelayMs = 1000, DropPieceSize = 1024 * 1024 };

struct DropControl {
  const WCHAR* name;          // the item's file name, shown in the progress window
  volatile LONG* stopping;    // set by the stop: every copy ends at once
  volatile LONG cancelled;    // set by Cancel: this item ends
  DWORD startedAt;            // GetTickCount when the item's copying began
  HWND progress;              // the progress window, once shown
  BYTE* buffer;               // DropPieceSize bytes, the pieces of a copy pass through it
};

// CopyFileW(source, destination, failIfExists) when control is null, followed by the streams
// that copy left out (copyStreams); otherwise the same copy piece by piece (copyInPieces),
// streams included, ended when the item is cancelled or the module stops, with its progress
// shown after ProgressDelayMs. A copy that was ended fails with ERROR_REQUEST_ABORTED.
BOOL copyFileUnder(DropControl* control, LPCWSTR source, LPCWSTR destination, BOOL failIfExists);

// After each piece: shows or updates the progress window; false when the item is to end.
BOOL pieceCopied(DropControl* control, LONGLONG done, LONGLONG total);

// True when the item was ended by Cancel or by the stop.
BOOL itemEnded(const DropControl* control);

// Closes the item's progress window, if one was shown.
void endItemProgress(DropControl* control);

#endif
