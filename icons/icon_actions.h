// What the user asks of the selected items, done on the icons' thread (never the host's): opening
// them with their default verb through the shell, and the shell's own context menu. The host's
// thread hands a request over with the items' names; the thread takes it in its next round.
#ifndef KVALE_ICONS_ICON_ACTIONS_H
#define KVALE_ICONS_ICON_ACTIONS_H

#include <windows.h>

#include "icons/icon_store.h"

enum { IconActionMaxItems = 1024 };

enum IconActionKind { IconActionNone, IconActionOpen, IconActionMenu };

struct IconActionItem {
  int folder;
  WCHAR* fileName;  // heap
};

struct IconAction {
  IconActionKind kind;
  POINT at;  // the menu's point, screen coordinates
  int count;
  IconActionItem items[IconActionMaxItems];
};

// The host's thread: a request of the selected items (at most IconActionMaxItems), under the
// store's lock. Null when the heap refuses.
IconAction* makeIconAction(IconStore* store, IconActionKind kind, POINT at);
void freeIconAction(IconAction* action);

// The icons' thread: does it. `owner` is a window of this thread for the menu.
void runIconAction(IconStore* store, const IconAction* action, HWND owner);

#endif
