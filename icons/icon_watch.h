// One folder watched for what any program creates, renames and deletes in it
// (ReadDirectoryChangesW, overlapped), on the icons' thread.
#ifndef KVALE_ICONS_ICON_WATCH_H
#define KVALE_ICONS_ICON_WATCH_H

#include <windows.h>

enum {
  IconWatchBufferBytes = 64 * 1024,
  // Only when not even the folder's parent can be watched: how often the thread looks whether
  // the folder came back.
  IconWatchPollMs = 1000
};

struct IconWatch {
  HANDLE folder;  // INVALID_HANDLE_VALUE when not watching
  HANDLE event;
  OVERLAPPED overlapped;
  int index;
  DWORD filter;
  BOOL pending;
  DWORD buffer[IconWatchBufferBytes / sizeof(DWORD)];
};

// IconChangeModified: its attributes or its contents changed.
enum IconChangeKind { IconChangeAdded, IconChangeRemoved, IconChangeModified };
enum IconWatchResult { IconWatchNews, IconWatchNothing, IconWatchOverflow, IconWatchLost };

typedef void (*IconChangeSink)(void* context, int folder, IconChangeKind kind,
                               const WCHAR* fileName);

// Opens the folder and asks for its first changes (names and attributes of its items); false
// when the folder is not there.
BOOL startIconWatch(IconWatch* watch, const WCHAR* path, int index);
// Watches the folder that holds `path` for its folders' names only: how the thread learns that
// the folder shown went away or came back without looking at it again and again.
BOOL startParentWatch(IconWatch* watch, const WCHAR* path, int index);
// The last part of a path ("Desktop" of "C:\users\me\Desktop").
const WCHAR* leafName(const WCHAR* path);
void stopIconWatch(IconWatch* watch);
// The event to wait on; null when not watching.
HANDLE iconWatchEvent(IconWatch* watch);
// After the event: hands each change to the sink (renames as a removal and an addition), then
// asks for the next. Overflow: the changes were too many to tell, the folder must be read again.
IconWatchResult readIconWatch(IconWatch* watch, IconChangeSink sink, void* context);
// The folder is there as a folder.
BOOL iconFolderThere(const WCHAR* path);

#endif
