// The shell's side of the icons, on the icons' thread only: the folders shown, each item's shown
// name, whether its icon would come from the network, and its picture.
#ifndef KVALE_ICONS_ICON_SHELL_H
#define KVALE_ICONS_ICON_SHELL_H

#include <windows.h>
#include <shlobj.h>

#include "icons/icon_picture.h"
#include "icons/icon_store.h"

// kValeDesktopFolder when set (in the host's code page), else the user's Desktop and the Public
// Desktop. Gives how many folders were found (paths without a trailing backslash).
int findIconFolders(const char* desktopFolder, WCHAR folders[][IconFolderPathSize]);

// A folder opened for names: null when the shell cannot bind to it.
IShellFolder* openShellFolder(const WCHAR* path);

// The item's name as the shell shows it (SHGDN_NORMAL), cut to size units; the file name itself
// when the shell has none.
void shownName(IShellFolder* folder, const WCHAR* fileName, WCHAR* name, int size);

// The shell's info tip of the item (IQueryInfo of the folder's GetUIObjectOf), cut to size units;
// empty when the shell has none.
void infoTipOf(IShellFolder* folder, HWND owner, const WCHAR* fileName, WCHAR* text, int size);

// Whether hidden items, and hidden system items, are shown (the user's setting of the shell).
void hiddenItemsShown(BOOL* hidden, BOOL* system);

// Whether the item's icon would come from the network: a shortcut's icon location or target, a
// .url file's icon file, a folder's desktop.ini. `why` gets the place's kind when it does.
// scratch holds IconIniMaxBytes (icon_ini.h).
// The `why` of a shortcut that could not be read (still being written, say): looked at again.
extern const char ShortcutUnread[];
BOOL iconFromNetwork(const WCHAR* folder, const WCHAR* fileName, DWORD attributes,
                     unsigned char* scratch, const char** why);

// The item's own picture (null: the generic one of its kind stands).
IconPicture* itemPicture(IconPainter* painter, const WCHAR* folder, const WCHAR* fileName);
// The picture of a file type, asked by a made-up name of that type (nothing on disk looked at).
IconPicture* typeIconPicture(IconPainter* painter, const WCHAR* name);
// The generic picture of a file or a folder, asked by kind alone (nothing on disk is looked at).
IconPicture* genericPicture(IconPainter* painter, BOOL folder);

#endif
