// What the user asks of the selected items, done on the icons' thread (never the host's): opening
// them with their default verb through the shell, and the shell's own context menu. The host's
// thread hands a request over with the items' names; the thread takes it in its next round.
#ifndef KVALE_ICONS_ICON_ACTIONS_H
#define KVALE_ICONS_ICON_ACTIONS_H

#include <windows.h>

#include "icons/icon_store.h"

enum { IconActionMaxItems = 1024 };

enum IconActionKind {
  IconActionNone,
  IconActionOpen,     // each with its default verb
  IconActionMenu,     // the shell's context menu at `at`
  IconActionRecycle,  // Delete: to the Recycle Bin
  IconActionDelete,   // Shift+Delete: the shell asks, then deletes for good
  IconActionRename,   // F2's edit box: the first item gets `newName`
  IconActionCopy,     // Ctrl+C / Ctrl+X: the shell's clipboard formats (`cut` for Ctrl+X)
};

struct IconActionItem {
  int folder;
  WCHAR* fileName;  // heap
};

struct IconAction {
  IconActionKind kind;
  POINT at;  // the menu's point, screen coordinates
  BOOL cut;
  DWORD clipboardSequence;  // a copy's or cut's: the clipboard's number once they were put there
  WCHAR newName[MAX_PATH];
  int count;
  IconActionItem items[IconActionMaxItems];
};

// The host's thread: a request of the selected items (at most IconActionMaxItems), under the
// store's lock. Null when the heap refuses.
IconAction* makeIconAction(IconStore* store, IconActionKind kind, POINT at);
// F2's request: the one item and its new name as typed.
IconAction* makeIconRenameAction(const IconItem* item, const WCHAR* newName);
void freeIconAction(IconAction* action);

// The icons' thread: does it. `owner` is a window of this thread for the menu.
void runIconAction(IconStore* store, IconAction* action, HWND owner);

#endif
