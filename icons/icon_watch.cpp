/*
 * Follows one folder with a single overlapped request at a time. Starting a watch opens the folder
 * and makes the first request; the thread waits on iconWatchEvent, and readIconWatch passes the
 * results to the sink and asks again. `pending` says that a request is out, and during that time
 * the system may write to the buffer and the OVERLAPPED. Start, read and stop belong on one
 * thread, because CancelIo reaches only the calling thread's requests.
 */
#include "icons/icon_watch.h"

#include <string.h>

namespace {

// Names, attributes (hidden or shown), and writes: a shortcut or .url file seen while it was
// still being written gets its picture made again once it is whole.
const DWORD ItemFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                         FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The IconWatch must not be moved or freed while the request is out. Zeroing also clears the
// event's handle, so it is set again each time.
BOOL ask(IconWatch* watch) {
  ZeroMemory(&watch->overlapped, sizeof watch->overlapped);
  watch->overlapped.hEvent = watch->event;
  watch->pending = ReadDirectoryChangesW(watch->folder, watch->buffer, sizeof watch->buffer, FALSE,
                                         watch->filter, NULL, &watch->overlapped, NULL);
  return watch->pending;
}

}  // namespace

static BOOL startWatch(IconWatch* watch, const WCHAR* path, int index, DWORD filter) {
  watch->index = index;
  watch->filter = filter;
  watch->pending = FALSE;
  watch->event = NULL;
  // A directory can be opened only with FILE_FLAG_BACKUP_SEMANTICS. Sharing deletion lets other
  // programs rename or delete the folder while it is watched.
  watch->folder = CreateFileW(path, FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                              NULL);
  if (watch->folder == INVALID_HANDLE_VALUE) return FALSE;
  // Manual reset: it stays set until readIconWatch resets it.
  watch->event = CreateEventW(NULL, TRUE, FALSE, NULL);
  if (watch->event == NULL || !ask(watch)) {
    stopIconWatch(watch);
    return FALSE;
  }
  return TRUE;
}

BOOL startIconWatch(IconWatch* watch, const WCHAR* path, int index) {
  return startWatch(watch, path, index, ItemFilter);
}

// Without a separator that something follows, the result is the whole path, which startParentWatch
// takes as having no parent.
const WCHAR* leafName(const WCHAR* path) {
  const WCHAR* leaf = path;
  for (const WCHAR* at = path; *at; ++at) {
    if ((*at == L'\\' || *at == L'/') && at[1] != 0) leaf = at + 1;
  }
  return leaf;
}

BOOL startParentWatch(IconWatch* watch, const WCHAR* path, int index) {
  const WCHAR* leaf = leafName(path);
  size_t length = (size_t)(leaf - path);
  WCHAR parent[MAX_PATH];
  if (leaf == path || length >= MAX_PATH) {
    // The same state stopIconWatch leaves, so the watch gives no event to wait on and can be
    // stopped like any other.
    watch->folder = INVALID_HANDLE_VALUE;
    watch->event = NULL;
    watch->pending = FALSE;
    return FALSE;
  }
  memcpy(parent, path, length * sizeof(WCHAR));
  parent[length] = 0;
  return startWatch(watch, parent, index, FILE_NOTIFY_CHANGE_DIR_NAME);
}

// Can be called twice, or on a zeroed watch that was never started.
void stopIconWatch(IconWatch* watch) {
  if (watch->folder != INVALID_HANDLE_VALUE && watch->folder != NULL) {
    if (watch->pending) {
      CancelIo(watch->folder);
      DWORD ignored = 0;
      // Cancelling only asks. The wait makes sure that the system has finished with the buffer
      // before the handles go and the memory is used again.
      GetOverlappedResult(watch->folder, &watch->overlapped, &ignored, TRUE);
    }
    CloseHandle(watch->folder);
  }
  if (watch->event != NULL) CloseHandle(watch->event);
  watch->folder = INVALID_HANDLE_VALUE;
  watch->event = NULL;
  watch->pending = FALSE;
}

HANDLE iconWatchEvent(IconWatch* watch) {
  return watch->folder != INVALID_HANDLE_VALUE && watch->pending ? watch->event : NULL;
}

IconWatchResult readIconWatch(IconWatch* watch, IconChangeSink sink, void* context) {
  DWORD bytes = 0;
  BOOL done = GetOverlappedResult(watch->folder, &watch->overlapped, &bytes, FALSE);
  watch->pending = FALSE;
  ResetEvent(watch->event);
  if (!done) {
    if (GetLastError() == ERROR_IO_INCOMPLETE) {
      watch->pending = TRUE;
      return IconWatchNothing;
    }
    return IconWatchLost;
  }
  IconWatchResult result = bytes == 0 ? IconWatchOverflow : IconWatchNews;
  const unsigned char* at = (const unsigned char*)watch->buffer;
  const unsigned char* end = at + (bytes < sizeof watch->buffer ? bytes : sizeof watch->buffer);
  WCHAR name[MAX_PATH];
  while (result == IconWatchNews && at + sizeof(FILE_NOTIFY_INFORMATION) <= end) {
    const FILE_NOTIFY_INFORMATION* info = (const FILE_NOTIFY_INFORMATION*)at;
    size_t units = info->FileNameLength / sizeof(WCHAR);
    const unsigned char* nameEnd = (const unsigned char*)info->FileName + units * sizeof(WCHAR);
    if (nameEnd > end) break;
    // The length is in bytes and the name has no ending zero: 14 bytes are 7 units, and the zero
    // goes to name[7]. Names that do not fit are passed over.
    if (units > 0 && units < MAX_PATH) {
      memcpy(name, info->FileName, units * sizeof(WCHAR));
      name[units] = 0;
      switch (info->Action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME:
          sink(context, watch->index, IconChangeAdded, name);
          break;
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME:
          sink(context, watch->index, IconChangeRemoved, name);
          break;
        case FILE_ACTION_MODIFIED:
          sink(context, watch->index, IconChangeModified, name);
          break;
        default:
          break;
      }
    }
    if (info->NextEntryOffset == 0) break;
    at += info->NextEntryOffset;
  }
  // Asked only now, because the new request reuses the buffer just read. The system collects
  // changes for the open handle meanwhile.
  if (!ask(watch)) return IconWatchLost;
  return result;
}

BOOL iconFolderThere(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
