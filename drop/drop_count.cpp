#include "drop/drop_count.h"

#include "drop/drop_names.h"

enum { PathUnits = DropPathSize, UpdateEveryMs = 50 };

struct FolderCount {
  DropControl* control;
  DWORD began;
  DWORD shown;  // when the window was last updated (and its messages handled)
  BOOL cut;     // out of time, or the item was ended
};

// After each entry: the time and a stop are looked at, and now and then the window is updated
// (which also handles its Cancel).
static void step(FolderCount* count) {
  DWORD now = GetTickCount();
  if (now - count->shown >= UpdateEveryMs) {
    count->shown = now;
    showItemProgress(count->control);
  }
  if (itemEnded(count->control) || now - count->began >= FolderCountLimitMs) count->cut = TRUE;
}

// Counts below `path`; `path` is restored on return.
static void countBelow(WCHAR* path, FolderCount* count) {
  size_t length = unitsOf(path);
  if (!appendName(path, length, L"*")) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path, &found);
  path[length] = 0;
  if (search == INVALID_HANDLE_VALUE) return;
  ProgressFacts* facts = &count->control->facts;
  do {
    if (isDotName(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (appendName(path, length, found.cFileName)) countBelow(path, count);
      path[length] = 0;
    } else {
      ++facts->filesTotal;
      facts->total += ((ULONGLONG)found.nFileSizeHigh << 32) | found.nFileSizeLow;
    }
    step(count);
  } while (!count->cut && FindNextFileW(search, &found));
  FindClose(search);
}

void countDroppedFolder(const WCHAR* folder, DropControl* control) {
  if (control == NULL) return;
  WCHAR path[PathUnits];
  size_t length = unitsOf(folder);
  if (length >= PathUnits) return;
  for (size_t i = 0; i <= length; ++i) path[i] = folder[i];
  DWORD now = GetTickCount();
  FolderCount count = {control, now, now, FALSE};
  control->facts.counting = true;
  control->facts.filesTotal = 0;
  control->facts.total = 0;
  countBelow(path, &count);
  control->facts.counting = false;
  control->facts.countCut = count.cut != FALSE;
  // The rate is of the copy: the time spent counting is not in it.
  startRate(&control->facts.rate, GetTickCount(), control->facts.done);
  showItemProgress(control);
}
