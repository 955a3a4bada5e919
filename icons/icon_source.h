// Where an icon would come from, for the rule that showing the desktop never reaches the network:
// a path or URL is classified before the shell is asked for the icon, and anything that is not a
// plain local file (a UNC path in any spelling, WebDAV, a URL, a device path, a drive the platform
// says is remote) makes the item take its type's generic icon. Free of platform headers: the
// platform side answers which drive letters are remote, and expands environment variables
// before asking.
#ifndef KVALE_ICONS_ICON_SOURCE_H
#define KVALE_ICONS_ICON_SOURCE_H

#include "icons/icon_name.h"

enum IconSourceKind {
  IconSourceNone,         // empty: no location given
  IconSourceLocalDrive,   // X:\... on a drive the platform says is local
  IconSourceRelative,     // no drive, no root (relative to the item's own folder)
  IconSourceRooted,       // \path: the root of the current drive, unknown here
  IconSourceUnc,          // \\host\share (either slash), \\?\UNC\..., \\.\UNC\..., \??\UNC\...
  IconSourceWebDav,       // \\host@SSL\..., \\host@port\...
  IconSourceUrl,          // http://, https://, any scheme://, file://host/...
  IconSourceDevice,       // \\?\ or \\.\ paths other than a drive or UNC (GLOBALROOT, pipes ...)
  IconSourceRemoteDrive,  // X:\... on a drive the platform says is remote (a mapped share)
  IconSourceUnexpanded    // holds a %NAME%: the caller must expand it and ask again
};

// Answers whether drive `letter` ('A'..'Z') is remote (a mapped network drive, or one whose kind
// cannot be told). Null means no drive is remote.
typedef int (*IconDriveIsRemote)(void* context, IconChar letter);

// Classifies path[0..length) (blanks and one pair of double quotes around it are ignored; a
// ",index" after it is left to the caller). A "file:" URL that names no host (file:///C:/x) is
// classified by its path.
IconSourceKind classifyIconSource(const IconChar* path, int length, IconDriveIsRemote isRemote,
                                  void* context);

// 1 when an icon from this kind of place must not be asked for: everything but none, a local
// drive and a relative path. A rooted path counts as unsafe: the caller resolves it against the
// item's own drive and asks again.
int iconSourceReachesNetwork(IconSourceKind kind);

// The kind as a word for traces and the checker ("unc", "webdav", ...).
const char* iconSourceKindName(IconSourceKind kind);

#endif
