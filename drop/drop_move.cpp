/*
 * Moves dropped items by one of two routes, which the caller picks with the volume comparison. The
 * first is a rename that asks its question only once the destination turns out to exist. The
 * second finishes a copy already made, by flushing it and deleting the source. On both routes the
 * streams are dealt with only after the file itself has moved or gone.
 */
#include "drop/drop_move.h"

#include "drop/drop_box.h"
#include "drop/drop_streams.h"

static const char DropErrorTitle[] = "kVale - ERROR!";

static BOOL volumeRoot(LPCWSTR path, WCHAR* root) {
  if (!GetVolumePathNameW(path, root, MAX_PATH)) return FALSE;
  root[MAX_PATH - 1] = 0;
  return TRUE;
}

static WCHAR foldAscii(WCHAR c) { return (c >= L'a' && c <= L'z') ? (WCHAR)(c - 32) : c; }

BOOL onSameVolume(LPCWSTR source, LPCWSTR folder) {
  WCHAR a[MAX_PATH], b[MAX_PATH];
  if (!volumeRoot(source, a) || !volumeRoot(folder, b)) return FALSE;
  // Volume roots are drive letters or volume names: ASCII case does not tell them apart.
  size_t i = 0;
  while (a[i] != 0 && foldAscii(a[i]) == foldAscii(b[i])) ++i;
  // Both must have ended: `C:\` against `C:\mnt\` stops with only a at its end, so they differ.
  return a[i] == 0 && b[i] == 0;
}

static BOOL renameOver(LPCWSTR source, LPCWSTR destination, DWORD flags) {
  // Without MOVEFILE_COPY_ALLOWED a file move across volumes fails instead of turning into a copy.
  if (!MoveFileExW(source, destination, flags | MOVEFILE_WRITE_THROUGH)) return FALSE;
  moveStreamsLeft(source, destination);
  return TRUE;
}

BOOL moveByRename(DropControl* control, LPCWSTR source, LPCWSTR destination) {
  if (renameOver(source, destination, 0)) return TRUE;
  DWORD error = GetLastError();
  BOOL stopping = control != NULL && *control->stopping;
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
    if (!stopping) dropBoxA("Operation Failed!", DropErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
    return FALSE;
  }
  if (stopping) return FALSE;
  int answer = dropBoxW(L"File already exists. Overwrite?", destination,
                           MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
  if (answer != IDYES || itemEnded(control)) return FALSE;
  if (renameOver(source, destination, MOVEFILE_REPLACE_EXISTING)) return TRUE;
  dropBoxA("Operation Failed!", DropErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
  return FALSE;
}

BOOL removeMovedSource(LPCWSTR source, LPCWSTR destination) {
  // FlushFileBuffers needs a handle opened with write access.
  HANDLE copy = CreateFileW(destination, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (copy == INVALID_HANDLE_VALUE) return FALSE;
  BOOL flushed = FlushFileBuffers(copy);
  CloseHandle(copy);
  if (!flushed || !DeleteFileW(source)) return FALSE;
  removeStreamsLeft(source);
  return TRUE;
}
