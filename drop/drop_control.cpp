#include "drop/drop_control.h"

#include "drop/drop_pieces.h"
#include "drop/drop_progress.h"
#include "drop/drop_streams.h"

BOOL itemEnded(const DropControl* control) {
  return control != NULL && (control->cancelled || *control->stopping);
}

BOOL pieceCopied(DropControl* control, LONGLONG done, LONGLONG total) {
  if (control->progress == NULL && GetTickCount() - control->startedAt >= ProgressDelayMs) {
    control->progress = showProgressWindow(control);
  }
  if (control->progress != NULL) updateProgressWindow(control, done, total);
  return !itemEnded(control);
}

BOOL copyFileUnder(DropControl* control, LPCWSTR source, LPCWSTR destination, BOOL failIfExists) {
  if (control == NULL) {
    if (!CopyFileW(source, destination, failIfExists)) return FALSE;
    // Not every platform's copy carries the streams: those it left out follow.
    if (copyStreams(NULL, source, destination, 0, TRUE)) return TRUE;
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
  DestroyWindow(control->progress);
  control->progress = NULL;
}
