// The shown names of a folder's files, asked of the shell once per file type: for a file the
// shell's name (SHGDN_NORMAL) is its file name, or that name without its extension, by the type
// and the user's setting alone, so the first file of a type tells how every other one is shown.
// Asking the shell for each file of a folder of thousands took most of its listing (0.6 ms a
// file under Wine). A folder with a desktop.ini (which can name its files anew), a folder item,
// a file without an extension and a type shown any other way are asked each time. On the
// icons' thread only.
#ifndef KVALE_ICONS_ICON_NAMES_KNOWN_H
#define KVALE_ICONS_ICON_NAMES_KNOWN_H

#include <windows.h>
#include <shlobj.h>

#include "icons/icon_store.h"

struct IconNamesKnown {
  int count;
  WCHAR types[IconTypeSlots][IconTypeUnits];
  int rules[IconTypeSlots];  // how the type's files are shown
  BOOL askEach[IconMaxFolders];  // the folder has a desktop.ini
};

void resetIconNamesKnown(IconNamesKnown* known);
// The folder's desktop.ini was found (or made): each of its files is asked from now on.
void askEachNameOf(IconNamesKnown* known, int folder);
// The item's shown name, cut to size units.
void knownShownName(IconNamesKnown* known, IShellFolder* shellFolder, int folder,
                    const WCHAR* fileName, DWORD attributes, WCHAR* name, int size);

#endif
