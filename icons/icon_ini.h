// The small INI texts that name an item's icon: a ".url" file's IconFile= and IconIndex= (section
// [InternetShortcut], or [InternetShortcut.W] whose values are UTF-7) and a folder's desktop.ini
// IconResource= / IconFile= / IconIndex= (section [.ShellClassInfo]). The bytes may be UTF-8 (with
// or without its mark), UTF-16LE with its mark, or another 8-bit text (taken as Latin-1). Only the
// first IconIniMaxBytes are looked at; values longer than IconIniMaxValueUnits are cut and say so.
// Free of platform headers.
#ifndef KVALE_ICONS_ICON_INI_H
#define KVALE_ICONS_ICON_INI_H

#include <stddef.h>

#include "icons/icon_name.h"
#include "icons/icon_source.h"

enum { IconIniMaxBytes = 64 * 1024, IconIniMaxValueUnits = 1024 };

struct IconIniValue {
  int present;                               // the key was found
  int cut;                                   // the value was longer than the buffer
  int length;                                // units in text
  IconChar text[IconIniMaxValueUnits + 1];   // terminated
};

struct UrlFileIcon {
  IconIniValue iconFile;  // the first IconFile= ([InternetShortcut.W] wins when both have one)
  IconIniValue url;       // the first URL=, same rule
  int hasIconIndex;
  int iconIndex;          // IconIndex= as a signed decimal number
};

struct FolderIniIcon {
  IconIniValue iconResource;  // "path,index" as written
  IconIniValue iconFile;
  int hasIconIndex;
  int iconIndex;
};

// Read bytes[0..length); both give 1 when the text holds the section at all.
int readUrlFileIcon(const unsigned char* bytes, size_t length, UrlFileIcon* out);
int readFolderIniIcon(const unsigned char* bytes, size_t length, FolderIniIcon* out);

// The network rule over the whole text: 1 when any icon location in it (every IconFile= and
// IconResource= of the sections above, and a URL= of a ".url" file whose scheme is "file")
// reaches the network by classifyIconSource, also ones the platform would not use (a second
// section of the same name, a key given twice): a text written to mislead is treated as unsafe.
// *kind gets the first such location's kind (IconSourceNone when there is none). A value cut at
// IconIniMaxValueUnits is classified by what was kept.
int iconIniReachesNetwork(const unsigned char* bytes, size_t length, int isUrlFile,
                          IconDriveIsRemote isRemote, void* context, IconSourceKind* kind);

#endif
