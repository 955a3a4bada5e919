// Drops onto the icons, the host's thread's side: which icon under the pointer takes a drop (a
// folder into itself, another item through the shell's own drop target for it, such as a program
// started with the files), its highlight while it does, and the paths of the icons being dragged.
#ifndef KVALE_ICONS_ICON_DROP_H
#define KVALE_ICONS_ICON_DROP_H

#include <windows.h>
#include <oleidl.h>

enum { IconDropPathUnits = 1024 };

struct IconDropAim {
  int slot;  // -1: no icon takes it (the desktop itself does)
  DWORD id;
  BOOL folder;                      // a folder: the module copies into it
  WCHAR path[IconDropPathUnits];    // the item's full path
};

// The icon at a screen point, when the icons run and one is there; icons being dragged by the
// user are left out (they cannot take themselves). aim->slot is -1 for none.
void iconDropAimAt(POINT screen, IconDropAim* aim);
// The shell's drop target of a non-folder item (a program, a shortcut to one); null when the
// item takes no drop. Asked on the host's thread, whose OLE the drag uses.
IDropTarget* itemDropTarget(const WCHAR* path);
// The icon of the aim highlighted (slot -1 takes the highlight away).
void showIconDropAim(const IconDropAim* aim);

#endif
