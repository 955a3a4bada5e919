#include "drop/drop_replace.h"

#include "drop/drop_streams.h"

// Temporary files are named kvlXXXX.tmp by the system, unique in the folder.
static const WCHAR TempPrefix[] = L"kvl";

// The final move is tried again while another program has the old file open for a moment (the
// icons' thread asking the shell about it, a virus scanner, an indexer): on the worker for up to
// about a second, on the host's thread only briefly, so that the shell is never held.
enum {
  WorkerMoveTries = 20,
  WorkerMovePauseMs = 50,
  HostMoveTries = 3,
  HostMovePauseMs = 20
};

BOOL copyToNewName(DropControl* control, LPCWSTR source, LPCWSTR destination) {
  // Known before the copy: only a destination that was absent may be removed after a failure.
  BOOL existedBefore = GetFileAttributesW(destination) != INVALID_FILE_ATTRIBUTES;
  if (copyFileUnder(control, source, destination, TRUE)) return TRUE;
  DWORD error = GetLastError();
  // Some platforms leave what was written so far; a destination that came into being meanwhile
  // (another program's) makes the copy fail with an "exists" error and is left alone.
  if (!existedBefore && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
    if (GetFileAttributesW(destination) != INVALID_FILE_ATTRIBUTES) DeleteFileW(destination);
  }
  SetLastError(error);
  return FALSE;
}

// The errors of a file that someone else holds open for now.
static BOOL heldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

// True when the worker's item was ended; its progress window's messages (Cancel) are handled
// first.
static BOOL endedWhileWaiting(DropControl* control) {
  if (control == NULL) return FALSE;
  showItemProgress(control);
  return itemEnded(control);
}

BOOL moveOverHeldFile(DropControl* control, LPCWSTR temp, LPCWSTR destination) {
  int tries = control != NULL ? WorkerMoveTries : HostMoveTries;
  DWORD pauseMs = control != NULL ? WorkerMovePauseMs : HostMovePauseMs;
  for (int tried = 1;; ++tried) {
    // A rename within one folder replaces the old file whole or not at all; write-through, so
    // the move is on the disk when it returns.
    if (MoveFileExW(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return TRUE;
    }
    DWORD error = GetLastError();
    if (!heldByAnother(error) || tried >= tries) {
      SetLastError(error);
      return FALSE;
    }
    Sleep(pauseMs);
    if (endedWhileWaiting(control)) break;
  }
  SetLastError(ERROR_REQUEST_ABORTED);
  return FALSE;
}

BOOL replaceWithCopy(DropControl* control, LPCWSTR source, LPCWSTR destination,
                     LPCWSTR folder) {
  WCHAR temp[MAX_PATH];
  // Creates the empty file, so that no other copy can take the name.
  if (GetTempFileNameW(folder, TempPrefix, 0, temp) == 0) return FALSE;
  BOOL copied = copyFileUnder(control, source, temp, FALSE);
  if (copied && moveOverHeldFile(control, temp, destination)) {
    moveStreamsLeft(temp, destination);  // a platform that keeps streams beside their file
    return TRUE;
  }
  DWORD error = GetLastError();
  DeleteFileW(temp);
  if (copied) removeStreamsLeft(temp);
  SetLastError(error);
  return FALSE;
}
