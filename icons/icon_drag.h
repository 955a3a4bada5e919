// The icons dragged with their files: onto a folder's icon (the files moved into that folder,
// as the shell's desktop does: a move on one volume, else a copy; Shift moves, Ctrl copies, Alt
// or Ctrl+Shift makes shortcuts), and out of the desktop to another program, which gets the
// shell's data object of the items through DoDragDrop (so a mail program attaches them).
// Everything here runs on the host's thread; DoDragDrop's loop runs there too, and a stop from
// inside it ends it.
#ifndef KVALE_ICONS_ICON_DRAG_H
#define KVALE_ICONS_ICON_DRAG_H

#include <windows.h>

#include "icons/icon_drop.h"

// The effect a drop of the selected icons onto the folder `folder` has with these keys
// (MK_SHIFT, MK_CONTROL, MK_ALT): DROPEFFECT_MOVE, _COPY or _LINK.
DWORD iconsFolderEffect(DWORD keys, const WCHAR* folder);
// The selected icons' files into the folder of the aim, through the module's copy engine.
void dropIconsOnFolder(const IconDropAim* aim, DWORD keys);
// The keys of now as a drag's key state (MK_ALT among them).
DWORD iconsDragKeys();

// The selected icons' files handed to DoDragDrop; returns once the drag has ended (the button
// let go, Esc, or the stop).
void dragIconsOut();
// True while dragIconsOut runs: the desktop's own drop target then moves the icons.
BOOL iconsOwnDrag();
// The stop: a drag in progress ends at its next look.
void cancelIconsDrag();

#endif
