#include "drop/drop_pieces.h"

#include "drop/drop_streams.h"

// Reads and writes until the source ends; false on a failure or when the item was ended.
static BOOL copyContents(DropControl* control, HANDLE in, HANDLE out, LONGLONG total) {
  LONGLONG done = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, control->buffer, DropPieceSize, &got, NULL)) return FALSE;
    if (got == 0) return TRUE;
    DWORD put = 0;
    if (!WriteFile(out, control->buffer, got, &put, NULL)) return FALSE;
    if (put != got) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += got;
    if (!pieceCopied(control, done, total)) {
      SetLastError(ERROR_REQUEST_ABORTED);
      return FALSE;
    }
  }
}

BOOL copyInPieces(DropControl* control, LPCWSTR source, LPCWSTR destination, BOOL failIfExists) {
  HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(in, &info)) {
    DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return FALSE;
  }
  HANDLE out = CreateFileW(destination, GENERIC_WRITE, 0, NULL,
                           failIfExists ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return FALSE;
  }
  LONGLONG total = ((LONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow;
  // The streams go along before the times are set, since writing one touches the file's time.
  BOOL copied = copyContents(control, in, out, total) &&
                copyStreams(control, source, destination, total, FALSE) &&
                SetFileTime(out, &info.ftCreationTime, &info.ftLastAccessTime,
                            &info.ftLastWriteTime);
  DWORD error = GetLastError();
  // A file not closed cleanly may not hold what was written.
  if (!CloseHandle(out) && copied) {
    copied = FALSE;
    error = GetLastError();
  }
  CloseHandle(in);
  if (copied) copied = SetFileAttributesW(destination, info.dwFileAttributes);
  if (!copied) {
    if (error == 0) error = GetLastError();
    DeleteFileW(destination);  // ours: it was created above
    removeStreamsLeft(destination);
    SetLastError(error);
  }
  return copied;
}
