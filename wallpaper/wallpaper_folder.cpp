/*
 * Lists the image files directly inside a folder as whole paths in one heap array, sorted by name
 * without regard to ASCII case. Each path is the search pattern's own prefix, folder and
 * separator, with the found name behind it; subfolders are not entered. Null with a zero count
 * means alike that the folder could not be searched, held no image or the listing was cancelled.
 */
#include "wallpaper/wallpaper_folder.h"

#include <stdlib.h>
#include <string.h>

namespace {

const WCHAR* const ImageExtensions[] = {L"png", L"jpg", L"jpeg", L"jpe", L"jfif", L"bmp",
                                        L"dib", L"gif", L"tif", L"tiff", L"ico", L"jxr",
                                        L"wdp", L"heic", L"heif", L"webp", L"avif"};

WCHAR lowerAscii(WCHAR c) { return c >= L'A' && c <= L'Z' ? (WCHAR)(c - L'A' + L'a') : c; }

// Compares code units, not numbers: "10.png" sorts before "2.png". The ending zero is lowest, so
// "a" comes before "ab".
int compareNames(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    WCHAR x = lowerAscii(*a), y = lowerAscii(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int byName(const void* a, const void* b) {
  return compareNames((const WCHAR*)a, (const WCHAR*)b);
}

bool isImageName(const WCHAR* name) {
  const WCHAR* dot = NULL;
  for (const WCHAR* p = name; *p; ++p) {
    // The last dot wins: "a.png.txt" is tested as "txt" and refused.
    if (*p == L'.') dot = p;
  }
  if (dot == NULL) return false;
  for (const WCHAR* extension : ImageExtensions) {
    if (compareNames(dot + 1, extension) == 0) return true;
  }
  return false;
}

size_t textLength(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

WallpaperName* listWallpaperFolder(const WCHAR* folder, int* count, WallpaperCancelled cancelled,
                                   void* context) {
  *count = 0;
  size_t folderLength = textLength(folder);
  bool slash = folderLength > 0 && (folder[folderLength - 1] == L'\\' || folder[folderLength - 1] == L'/');
  // Leaves room for the separator, the star and the ending zero.
  if (folderLength + 3 >= WallpaperPathSize) return NULL;
  WCHAR pattern[WallpaperPathSize];
  memcpy(pattern, folder, folderLength * sizeof(WCHAR));
  size_t at = folderLength;
  if (!slash) pattern[at++] = L'\\';
  size_t prefix = at;
  pattern[at++] = L'*';
  pattern[at] = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return NULL;
  WallpaperName* names = NULL;
  int used = 0, room = 0;
  BOOL stopped = FALSE;
  do {
    if (cancelled(context)) {
      stopped = TRUE;
      break;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!isImageName(found.cFileName)) continue;
    size_t nameLength = textLength(found.cFileName);
    if (prefix + nameLength >= WallpaperPathSize) continue;  // cannot be named whole
    if (used == room) {
      // At the limit the list keeps the first names the search returned, not the first
      // alphabetically, as sorting comes later.
      if (room == WallpaperFolderMax) break;
      int grown = room == 0 ? 16 : room * 2;
      if (grown > WallpaperFolderMax) grown = WallpaperFolderMax;
      WallpaperName* more = (WallpaperName*)realloc(names, (size_t)grown * sizeof(WallpaperName));
      // A failed realloc leaves the old block valid, so the paths gathered so far are still
      // returned.
      if (more == NULL) break;
      names = more;
      room = grown;
    }
    memcpy(names[used], pattern, prefix * sizeof(WCHAR));
    memcpy(names[used] + prefix, found.cFileName, (nameLength + 1) * sizeof(WCHAR));
    ++used;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (used == 0 || stopped) {
    free(names);
    return NULL;
  }
  qsort(names, (size_t)used, sizeof(WallpaperName), byName);
  *count = used;
  // The caller owns the array and releases it with free.
  return names;
}
