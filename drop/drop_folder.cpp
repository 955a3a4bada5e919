#include "drop/drop_folder.h"

#include "drop/drop_box.h"
#include "drop/drop_count.h"
#include "drop/drop_names.h"
#include "drop/drop_replace.h"
#include "drop/drop_self.h"
#include "drop/drop_streams.h"

enum { PathUnits = DropPathSize, TempNameUnits = 12 };  // "kvlXXXX.tmp" and a separator

static const WCHAR TempPrefix[] = L"kvl";

// The longest path below `path` (its units past path's own), links and junctions left out;
// false when a path below it does not fit at all, or when the item is ended meanwhile (a slow
// share lists a big tree for long: a stop must not wait for the whole of it). `path` is
// restored on return.
static BOOL longestBelow(WCHAR* path, size_t* longest, const DropControl* control) {
  size_t length = unitsOf(path);
  if (!appendName(path, length, L"*")) return FALSE;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path, &found);
  path[length] = 0;
  if (search == INVALID_HANDLE_VALUE) return TRUE;  // empty, or unreadable: the copy says so
  BOOL fits = TRUE;
  do {
    if (isDotName(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    if (!appendName(path, length, found.cFileName)) {
      fits = FALSE;
      break;
    }
    size_t below = unitsOf(path) - length;
    if (below > *longest) *longest = below;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      size_t deeper = 0;
      fits = longestBelow(path, &deeper, control);
      if (below + deeper > *longest) *longest = below + deeper;
    }
    path[length] = 0;
  } while (fits && !itemEnded(control) && FindNextFileW(search, &found));
  if (itemEnded(control)) fits = FALSE;
  FindClose(search);
  return fits;
}

// Removes a tree this copy made; a link inside is removed as a link, never followed.
static void removeTree(WCHAR* path) {
  size_t length = unitsOf(path);
  if (appendName(path, length, L"*")) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    path[length] = 0;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (isDotName(found.cFileName) || !appendName(path, length, found.cFileName)) continue;
        BOOL folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        BOOL link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
          SetFileAttributesW(path, found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (folder && !link) {
          removeTree(path);
        } else if (folder) {
          RemoveDirectoryW(path);
        } else {
          DeleteFileW(path);
        }
        path[length] = 0;
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  path[length] = 0;
  RemoveDirectoryW(path);
}

// Copies what is inside `from` into the existing folder `to`; both are restored on return.
static BOOL copyTree(WCHAR* from, WCHAR* to, DropControl* control) {
  size_t fromLength = unitsOf(from);
  size_t toLength = unitsOf(to);
  if (!appendName(from, fromLength, L"*")) return FALSE;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(from, &found);
  from[fromLength] = 0;
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  BOOL copied = TRUE;
  do {
    if (isDotName(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;  // a link or junction is not followed: nothing from outside, no loop
    }
    if (isStreamOfListedFile(from, found.cFileName)) continue;  // it goes with its file
    copied = appendName(from, fromLength, found.cFileName) &&
             appendName(to, toLength, found.cFileName);
    if (copied && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      copied = CreateDirectoryW(to, NULL) && copyTree(from, to, control);
    } else if (copied) {
      copied = copyFileUnder(control, from, to, TRUE);
      if (copied && control != NULL) {
        folderFileCopied(control, ((LONGLONG)found.nFileSizeHigh << 32) | found.nFileSizeLow);
      }
    }
    if (copied && control != NULL && itemEnded(control)) copied = FALSE;
    from[fromLength] = 0;
    to[toLength] = 0;
  } while (copied && FindNextFileW(search, &found));
  if (copied && GetLastError() != ERROR_NO_MORE_FILES) copied = FALSE;
  FindClose(search);
  return copied;
}

// A new empty folder of a unique temporary name in `folder`, its path in `temp`.
static BOOL makeTempFolder(const WCHAR* folder, WCHAR* temp) {
  if (GetTempFileNameW(folder, TempPrefix, 0, temp) == 0) return FALSE;
  DeleteFileW(temp);
  return CreateDirectoryW(temp, NULL);
}

static void showFailure(const DropControl* control) {
  if (control != NULL && (*control->stopping || control->cancelled)) return;
  dropBoxA("Operation Failed!", "kVale - ERROR!", MB_SYSTEMMODAL | MB_ICONERROR);
}

// Puts the complete copy `temp` in place of `to`: an old one is moved aside first and removed
// only once the new one is in place. Each move is tried again while a file in either folder is
// held open for a moment elsewhere, and ended early by Cancel or the stop; the old one is put
// back whatever ended the second move, with tries that neither ends.
static BOOL putInPlace(DropControl* control, WCHAR* temp, const WCHAR* to, const WCHAR* folder,
                       BOOL existed) {
  if (!existed) return moveFileUnder(control, temp, to, 0, TRUE);
  WCHAR aside[PathUnits];
  if (!makeTempFolder(folder, aside) || !RemoveDirectoryW(aside)) return FALSE;
  if (!moveFileUnder(control, to, aside, 0, TRUE)) return FALSE;
  if (!moveFileUnder(control, temp, to, 0, TRUE)) {
    DWORD error = GetLastError();
    moveFileUnder(control, aside, to, 0, FALSE);  // the old one back
    SetLastError(error);
    return FALSE;
  }
  DWORD attributes = GetFileAttributesW(aside);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    removeTree(aside);
  } else {
    SetFileAttributesW(aside, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(aside);
  }
  return TRUE;
}

void copyDroppedFolder(const DropChar* sourceText, const DropChar* destinationText,
                       const DropChar* folderText, DropControl* control) {
  const WCHAR* folder = (const WCHAR*)folderText;
  const WCHAR* to = (const WCHAR*)destinationText;
  WCHAR from[PathUnits];
  WCHAR temp[PathUnits];
  for (size_t i = 0; i < PathUnits; ++i) {
    from[i] = ((const WCHAR*)sourceText)[i];
    if (from[i] == 0) break;
  }
  // A folder holding the desktop folder would grow into its own copy.
  if (holdsDesktopFolder(from, folder)) {
    if (control == NULL || !*control->stopping) {
      dropBoxA("Cannot copy the desktop folder, or a folder holding it, into itself!",
               "kVale - ERROR!", MB_SYSTEMMODAL | MB_ICONERROR);
    }
    return;
  }
  // Every path of the copy must fit, under the temporary name and under the final one, and
  // every source path too.
  size_t longest = 0;
  size_t base = unitsOf(to);
  size_t tempBase = unitsOf(folder) + TempNameUnits;
  if (tempBase > base) base = tempBase;
  if (unitsOf(from) > base) base = unitsOf(from);
  if (!longestBelow(from, &longest, control) || base + longest >= PathUnits) {
    if (!itemEnded(control)) showFailure(NULL);
    return;
  }
  BOOL existed = GetFileAttributesW(to) != INVALID_FILE_ATTRIBUTES;
  if (existed && dropBoxW(L"Folder already exists. Overwrite?", to,
                          MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return;
  }
  countDroppedFolder(from, control);
  if (control != NULL && itemEnded(control)) return;
  if (!makeTempFolder(folder, temp)) {
    showFailure(control);
    return;
  }
  BOOL copied = copyTree(from, temp, control) && putInPlace(control, temp, to, folder, existed);
  if (!copied) {
    removeTree(temp);
    showFailure(control);
  }
}
