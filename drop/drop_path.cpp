#include "drop/drop_path.h"

#include <string.h>

const char* dropFileName(const char* source) {
  const char* name = source;
  for (const char* c = source; *c != 0; ++c) {
    if (*c == '\\' || *c == '/') name = c + 1;
  }
  return name;
}

// A name of dots and blanks only resolves, once Windows drops trailing dots and blanks, to the
// folder itself or to its parent: never a file inside the folder.
static int namesFolderOrParent(const char* name) {
  if (*name == 0) return 0;  // an empty name targets the folder path itself; the copy just fails
  for (const char* c = name; *c != 0; ++c) {
    if (*c != '.' && *c != ' ') return 0;
  }
  return 1;
}

DropPathResult buildDropDestination(const char* folder, const char* source, char* dest,
                                    size_t destSize) {
  if (destSize == 0) return DropPathTooLong;
  dest[0] = 0;
  const char* name = dropFileName(source);
  if (namesFolderOrParent(name)) return DropPathBadName;
  size_t folderLength = strlen(folder);
  size_t nameLength = strlen(name);
  int needsSeparator = folderLength == 0 || folder[folderLength - 1] != '\\';
  size_t total = folderLength + (needsSeparator ? 1 : 0) + nameLength;
  if (total >= destSize) return DropPathTooLong;
  memcpy(dest, folder, folderLength);
  if (needsSeparator) dest[folderLength] = '\\';
  memcpy(dest + folderLength + (needsSeparator ? 1 : 0), name, nameLength + 1);
  return DropPathBuilt;
}
