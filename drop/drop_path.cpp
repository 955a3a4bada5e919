#include "drop/drop_path.h"

#include <string.h>

const DropChar* dropFileName(const DropChar* source) {
  const DropChar* name = source;
  for (const DropChar* c = source; *c != 0; ++c) {
    if (*c == u'\\' || *c == u'/') name = c + 1;
  }
  return name;
}

static size_t textLength(const DropChar* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// A name of dots and blanks only resolves, once Windows drops trailing dots and blanks, to the
// folder itself or to its parent: never a file inside the folder.
static int namesFolderOrParent(const DropChar* name) {
  if (*name == 0) return 0;  // an empty name targets the folder path itself; the copy just fails
  for (const DropChar* c = name; *c != 0; ++c) {
    if (*c != u'.' && *c != u' ') return 0;
  }
  return 1;
}

DropPathResult buildDropDestination(const DropChar* folder, const DropChar* source,
                                    DropChar* dest, size_t destSize) {
  if (destSize == 0) return DropPathTooLong;
  dest[0] = 0;
  const DropChar* name = dropFileName(source);
  if (namesFolderOrParent(name)) return DropPathBadName;
  size_t folderLength = textLength(folder);
  size_t nameLength = textLength(name);
  int needsSeparator = folderLength == 0 || folder[folderLength - 1] != u'\\';
  size_t total = folderLength + (needsSeparator ? 1 : 0) + nameLength;
  if (total >= destSize) return DropPathTooLong;
  memcpy(dest, folder, folderLength * sizeof(DropChar));
  if (needsSeparator) dest[folderLength] = u'\\';
  memcpy(dest + folderLength + (needsSeparator ? 1 : 0), name, (nameLength + 1) * sizeof(DropChar));
  return DropPathBuilt;
}
