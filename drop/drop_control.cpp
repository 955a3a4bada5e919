/*
 * Keeps the progress of one item's copying and tells the copying when to end. beginItemProgress
 * must come first, as it sets the start time and the rate; each piece or finished file then
 * updates the facts and goes through showItemProgress. A cancel or stop travels back as
 * pieceCopied's FALSE.
 */
#include "drop/drop_control.h"

#include "drop/drop_pieces.h"
#include "drop/drop_progress.h"
#include "drop/drop_streams.h"

BOOL itemEnded(const DropControl* control) {
  return control != NULL && (control->cancelled || *control->stopping);
}

void beginItemProgress(DropControl* control, BOOL folder) {
  ZeroMemory(&control->facts, sizeof control->facts);
  control->facts.folder = folder != FALSE;
  control->facts.index = control->index;
  control->facts.count = control->count;
  control->folderBytesDone = 0;
  control->startedAt = GetTickCount();
  startRate(&control->facts.rate, control->startedAt, 0);
}

void showItemProgress(DropControl* control) {
  DWORD now = GetTickCount();
  if (!control->facts.counting) noteRate(&control->facts.rate, now, control->facts.done);
  // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFF00 to 0x300 gives 0x400,
  // 1024 ms, so the window is shown.
  if (control->progress == NULL && now - control->startedAt >= ProgressDelayMs) {
    control->progress = showProgressWindow(control);
  }
  if (control->progress != NULL) updateProgressWindow(control);
}

BOOL pieceCopied(DropControl* control, LONGLONG done, LONGLONG total) {
  if (control->facts.folder) {
    // `done` covers the current file alone, so the finished files are added: 5 MB finished and 2
    // MB of this one give 7 MB.
    control->facts.done = (ULONGLONG)(control->folderBytesDone + done);
  } else {
    control->facts.done = (ULONGLONG)done;
    control->facts.total = (ULONGLONG)total;
  }
  showItemProgress(control);
  return !itemEnded(control);
}

void folderFileCopied(DropControl* control, LONGLONG bytes) {
  control->folderBytesDone += bytes;
  control->facts.done = (ULONGLONG)control->folderBytesDone;
  ++control->facts.filesDone;
  showItemProgress(control);
}

BOOL copyFileUnder(DropControl* control, LPCWSTR source, LPCWSTR destination, BOOL failIfExists) {
  if (control == NULL) {
    // A failed copy returns before the clean-up below, so a file already at the destination is not
    // deleted.
    if (!CopyFileW(source, destination, failIfExists)) return FALSE;
    // Not every platform's copy carries the streams: those it left out follow.
    if (copyStreams(NULL, source, destination, 0, TRUE)) return TRUE;
    // Kept across the clean-up, whose calls may change the last error.
    DWORD error = GetLastError();
    DeleteFileW(destination);  // ours: new, or the temporary file of an overwrite
    removeStreamsLeft(destination);
    SetLastError(error);
    return FALSE;
  }
  if (itemEnded(control)) {
    SetLastError(ERROR_REQUEST_ABORTED);
    return FALSE;
  }
  return copyInPieces(control, source, destination, failIfExists);
}

void endItemProgress(DropControl* control) {
  if (control == NULL || control->progress == NULL) return;
  closeProgressWindow(control);
}
