/*
 * Works out where the layout file lives, loads its text into an IconLayoutStore and saves the
 * store back. Loading reads the whole file into memory and hands it to readIconLayout; saving lets
 * writeIconLayout fill a buffer, puts that in a ".new" file and moves it over the real one. The
 * path from iconLayoutPath goes to both, and a TRUE from the read tells the caller to write the
 * file again.
 */
#include "icons/icon_layout_file.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "icons/icon_layout.h"
#include "icons/icon_note.h"
#include "module/held_move.h"

namespace {

enum { ReasonSize = 160 };

// The folders on the way to the file, made when missing.
void makeFolders(const WCHAR* path) {
  // The scan starts after the three characters of a root such as "C:\". For "C:\a\b\x.txt" it
  // creates "C:\a" and then "C:\a\b"; "x.txt" has no backslash after it, so it is never made a
  // folder. A folder that already exists just makes the call fail, which is ignored.
  WCHAR folder[IconLayoutPathSize];
  wcsncpy(folder, path, IconLayoutPathSize - 1);
  folder[IconLayoutPathSize - 1] = 0;
  for (WCHAR* at = folder + 3; *at; ++at) {
    if (*at != L'\\') continue;
    *at = 0;
    CreateDirectoryW(folder, NULL);
    *at = L'\\';
  }
}

}  // namespace

BOOL iconLayoutPath(const char* configured, WCHAR* path) {
  path[0] = 0;
  if (configured[0] != 0) {
    // With -1 the terminator is converted too, so a path that does not fit gives 0 and thus FALSE.
    return MultiByteToWideChar(CP_ACP, 0, configured, -1, path, IconLayoutPathSize) > 0;
  }
  WCHAR base[IconLayoutPathSize];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, IconLayoutPathSize);
  // 0 means the variable is unset or empty; a value of the buffer size or more means it did not
  // fit.
  if (n == 0 || n >= IconLayoutPathSize) return FALSE;
  WCHAR name[64];
  MultiByteToWideChar(CP_ACP, 0, IconLayoutDefaultName, -1, name, 64);
  // The two extra units are the backslash and the terminator: with a limit of 260, a base of 200
  // leaves room for a name of 58.
  if (wcslen(base) + 1 + wcslen(name) + 1 > IconLayoutPathSize) return FALSE;
  wcscpy(path, base);
  wcscat(path, L"\\");
  wcscat(path, name);
  return TRUE;
}

BOOL readIconLayoutFile(const WCHAR* path, IconLayoutStore* store) {
  resetIconLayoutStore(store);
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;  // a first start
  LARGE_INTEGER size;
  char reason[ReasonSize];
  reason[0] = 0;
  // This value stands when the size cannot be read or is over the limit, as the branch below is
  // then skipped.
  IconLayoutStatus status = IconLayoutTooLarge;
  if (GetFileSizeEx(file, &size) && size.QuadPart <= IconLayoutMaxFileBytes) {
    DWORD length = (DWORD)size.QuadPart, got = 0;
    char* text = (char*)malloc(length > 0 ? length : 1);
    if (text != NULL && ReadFile(file, text, length, &got, NULL) && got == length) {
      status = readIconLayout(store, text, length, reason, ReasonSize);
    } else {
      status = IconLayoutCutShort;
      strcpy(reason, "the file could not be read whole");
    }
    free(text);
  }
  CloseHandle(file);
  // A good or empty file gives FALSE, as a missing one does: nothing needs rewriting.
  if (status == IconLayoutRead || status == IconLayoutEmpty) return FALSE;
  char note[ReasonSize + 64];
  strcpy(note, ": ");
  strcat(note, iconLayoutStatusName(status));
  if (reason[0] != 0) {
    strcat(note, ", ");
    strcat(note, reason);
  }
  strcat(note, "; written anew");
  noteIconsWide("the layout file ", path, note);
  return TRUE;
}

BOOL writeIconLayoutFile(const WCHAR* path, const IconLayoutStore* store) {
  size_t bound = iconLayoutTextBound(store);
  char* text = (char*)malloc(bound > 0 ? bound : 1);
  if (text == NULL) return FALSE;
  size_t length = writeIconLayout(store, text, bound);
  // The 8 extra units hold the ".new" suffix even on a path of full length.
  WCHAR temporary[IconLayoutPathSize + 8];
  wcscpy(temporary, path);
  wcscat(temporary, L".new");
  makeFolders(path);
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  BOOL written = FALSE;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    // Empty text counts as a failure, so it never replaces the old file. The handle shares nothing
    // and must be closed before the move.
    written = length > 0 && WriteFile(file, text, (DWORD)length, &put, NULL) && put == length;
    CloseHandle(file);
    // Written on the host's thread (the save timer, the stop), so a layout file held open for a
    // moment elsewhere (a virus scanner, an indexer, a backup) gets the host's brief tries.
    written = written && moveWhileHeld(temporary, path,
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH,
                                       &HostThreadMoves);
    if (!written) DeleteFileW(temporary);
  }
  free(text);
  if (!written) noteIconsWide("the layout file ", path, " could not be written");
  return written;
}
