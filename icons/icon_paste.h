// The clipboard's side of the icons on the host's thread: Ctrl+X's cut icons drawn dimmed until
// the clipboard holds something else, and Ctrl+V's paste through the drop engine, a move when
// the files were cut (the shell's "Preferred DropEffect" of DROPEFFECT_MOVE), else a copy.
#ifndef KVALE_ICONS_ICON_PASTE_H
#define KVALE_ICONS_ICON_PASTE_H

#include <windows.h>

enum { IconsCutMessage = WM_APP + 0x4945 };  // wParam: the clipboard's sequence number of the cut

// Under the store's lock: the selected icons are the cut ones now (the others no longer).
void markCutIcons();
// Ctrl+V: the clipboard's files into the folder shown. Not under the store's lock.
void pasteIntoIcons();
// IconsCutMessage and WM_CLIPBOARDUPDATE: true when the message was the clipboard's.
BOOL iconsClipboardMessage(UINT msg, WPARAM wParam);
void stopIconPaste();

#endif
