#include "drop/drop_replace.h"

#include "drop/drop_streams.h"

// Temporary files are named kvlXXXX.tmp by the system, unique in the folder.
static const WCHAR TempPrefix[] = L"kvl";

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

BOOL replaceWithCopy(DropControl* control, LPCWSTR source, LPCWSTR destination,
                     LPCWSTR folder) {
  WCHAR temp[MAX_PATH];
  // Creates the empty file, so that no other copy can take the name.
  if (GetTempFileNameW(folder, TempPrefix, 0, temp) == 0) return FALSE;
  // A rename within one folder replaces the old file whole or not at all; write-through, so the
  // move is on the disk when it returns.
  BOOL copied = copyFileUnder(control, source, temp, FALSE);
  if (copied &&
      MoveFileExW(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    moveStreamsLeft(temp, destination);  // a platform that keeps streams beside their file
    return TRUE;
  }
  DWORD error = GetLastError();
  DeleteFileW(temp);
  if (copied) removeStreamsLeft(temp);
  SetLastError(error);
  return FALSE;
}
