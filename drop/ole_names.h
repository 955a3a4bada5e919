// The names an OLE drop brings with it, checked and made before anything is written: a virtual
// file's name from its descriptor (a path below the desktop folder, never out of it, never a
// device), a link's address, the title its Internet shortcut is named after, and that shortcut's
// text. UTF-16 units (DropChar), as drop_path.h; every function writes within the size it is given.
#ifndef KVALE_DROP_OLE_NAMES_H
#define KVALE_DROP_OLE_NAMES_H

#include <stddef.h>

#include "drop/drop_path.h"

enum VirtualNameResult {
  VirtualNameOk,
  VirtualNameEmpty,      // no name, or an empty part ("a\\\\b", a leading or closing backslash)
  VirtualNameTraversal,  // a part "." or ".." (or only dots and blanks), which leaves its folder
  VirtualNameDevice,     // a part naming a device (CON, NUL, COM1, LPT9.txt ...)
  VirtualNameBadUnit,    // a control character, a ':' (a stream or a drive) or one of <>"|?*
  VirtualNameTooLong     // the whole destination would not fit in DropPathSize units
};

// Builds folder + "\" + the descriptor's name into dest (destSize units), its parts joined by
// backslashes ('/' is taken as one). A part that ends in a dot or a blank is refused as a bad
// unit: the file system would drop it and the file would land under another name.
VirtualNameResult buildVirtualDestination(const DropChar* folder, const DropChar* name,
                                          DropChar* dest, size_t destSize);

// The longest address a link may have, in units; a longer one is refused.
enum { LinkAddressMax = 2048 };

enum LinkAddressResult {
  LinkAddressOk,
  LinkAddressEmpty,
  LinkAddressTooLong,
  LinkAddressBadUnit,   // a control character or a blank inside it
  LinkAddressNoScheme   // not http:, https:, ftp: or mailto: followed by something
};

// Checks the `length` units of text as one address, blanks and line ends around it ignored
// (a text that holds one address and nothing else). On success *start and *count give the
// address within the text.
LinkAddressResult checkLinkAddress(const DropChar* text, size_t length, size_t* start,
                                   size_t* count);

// The longest title a shortcut is named after, in units (".url" comes on top).
enum { LinkTitleMax = 120 };

// A title made safe as a file name: units that no file name may hold become '_', control
// characters go, blanks and dots at either end go, it is cut to LinkTitleMax units (never in
// the middle of a surrogate pair), a device name gets a '_' after it, and an empty result is
// "Link". Writes at most outSize units; outSize must be at least LinkTitleMax + 1.
void makeSafeTitle(const DropChar* title, size_t length, DropChar* out, size_t outSize);

// The title of an address that comes without one: its host and path, without the scheme, a
// query or a fragment, then made safe (a '/' becomes '_' as any unit a name cannot hold).
void titleFromAddress(const DropChar* address, size_t count, DropChar* out, size_t outSize);

// The text of an Internet shortcut to the address (count units, checked): "[InternetShortcut]",
// "URL=" and the address, lines ended by CR LF, in ASCII (every unit past ASCII written as its
// UTF-8 bytes in %XX form). Returns the bytes written, 0 when they do not fit in outSize.
size_t buildShortcutText(const DropChar* address, size_t count, char* out, size_t outSize);

#endif
