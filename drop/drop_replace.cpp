#include "drop/drop_replace.h"

#include "drop/drop_streams.h"
#include "module/held_move.h"

// Temporary files are named kvlXXXX.tmp by the system, unique in the folder.
static const WCHAR TempPrefix[] = L"kvl";

// On the worker a move is tried for up to about a second while another program has a file
// open for a moment (the icons' thread asking the shell about it, a virus scanner, an indexer);
// on the host's thread only briefly (HostThreadMoves), so that the shell is never held.
enum { WorkerMoveTries = 20, WorkerMovePauseMs = 50 };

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

// True when the worker's item was ended; its progress window's messages (Cancel) are handled
// first.
static BOOL endedWhileWaiting(void* context) {
  DropControl* control = (DropControl*)context;
  showItemProgress(control);
  return itemEnded(control);
}

BOOL moveFileUnder(DropControl* control, LPCWSTR from, LPCWSTR to, DWORD flags, BOOL endable) {
  // Write-through, so that the move is on the disk when it returns.
  flags |= MOVEFILE_WRITE_THROUGH;
  if (control == NULL) return moveWhileHeld(from, to, flags, &HostThreadMoves);
  HeldMoveRules rules = {WorkerMoveTries, WorkerMovePauseMs, NULL, NULL};
  if (endable) {
    rules.ended = endedWhileWaiting;
    rules.context = control;
  }
  return moveWhileHeld(from, to, flags, &rules);
}

BOOL moveOverHeldFile(DropControl* control, LPCWSTR temp, LPCWSTR destination) {
  // A rename within one folder replaces the old file whole or not at all.
  return moveFileUnder(control, temp, destination, MOVEFILE_REPLACE_EXISTING, TRUE);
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
