// What a wallpaper path holds, looked at as each build can: the Windows build reads the path as
// it stands, the native one a path on a drive that --drive maps (a relative path is the host's
// business: its current folder). Only headers are read, never a whole image.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checker/check_wallpaper.h"
#include "wallpaper/wallpaper_limits.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The limit counts the entries read, subfolders and other files included, not the images found. It
// bounds the time a huge folder can take.
enum { MaxFolderEntries = 10000, UriPathSize = CheckPathSize };

// The read callback of ImageSource, with the open FILE as its context. It gives the number of
// bytes read: fewer than asked near the end of the file, and 0 when the seek fails or size is not
// positive.
static int readFileAt(void* context, uint64_t offset, void* buffer, int size) {
  FILE* file = (FILE*)context;
#if defined(_WIN32)
  // long has 32 bits on Windows, so plain fseek could not reach offsets of 2 GB and more.
  if (_fseeki64(file, (long long)offset, SEEK_SET) != 0) return 0;
#else
  if (fseeko(file, (off_t)offset, SEEK_SET) != 0) return 0;
#endif
  return size > 0 ? (int)fread(buffer, 1, (size_t)size, file) : 0;
}

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Names of the four formats whose headers are read; other image names are shown unsized.
static int isSizedName(const char* name) {
  static const char* const Extensions[] = {".png", ".jpg", ".jpeg", ".jpe", ".jfif",
                                           ".bmp", ".dib", ".gif"};
  size_t length = strlen(name);
  for (const char* extension : Extensions) {
    size_t size = strlen(extension), i = 0;
    // Skips names no longer than the extension, so ".png" alone is not a sized name. It also keeps
    // length - size, which is unsigned, from wrapping around.
    if (length <= size) continue;
    while (i < size && lowerAscii(name[length - size + i]) == extension[i]) ++i;
    if (i == size) return 1;
  }
  return 0;
}

// A file's kind and reason from its header.
static void lookAtFile(const char* native, const char* name, CheckWallpaperImage* image) {
  FILE* file = fopen(native, "rb");
  if (file == 0) {
    image->kind = WallpaperBroken;
    image->reason = WallpaperCannotOpen;
    return;
  }
  ImageSource source = {readFileAt, file};
  int result = readImageHeader(&source, &image->header);
  fclose(file);
  // Broken is the starting point. An image within the limits and an unsized format replace it
  // below; the other cases just add their reason.
  image->kind = WallpaperBroken;
  switch (result) {
    case ImageHeaderOk:
      // The product is taken in 64 bits, since two large sides overflow 32: 65536 x 65536 is 2^32.
      // The header stays filled for a picture that is too large, so the outputs can still tell its
      // size.
      if ((int64_t)image->header.width * image->header.height > WallpaperMaxPixels ||
          image->header.width > WallpaperMaxSide || image->header.height > WallpaperMaxSide) {
        image->reason = WallpaperTooLarge;
      } else {
        image->kind = WallpaperImage;
      }
      break;
    case ImageHeaderEmpty: image->reason = WallpaperEmpty; break;
    case ImageHeaderTruncated: image->reason = WallpaperTruncated; break;
    case ImageHeaderCorrupt: image->reason = WallpaperCorrupt; break;
    default:
      // A format of the system's decoders that the checker does not read, such as WebP.
      if (isImageFileName(name) && !isSizedName(name)) {
        image->kind = WallpaperUnsized;
      } else {
        image->reason = WallpaperNotImage;
      }
      break;
  }
}

// Name order without regard to ASCII case; equal names by their bytes.
static int nameBefore(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
    // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
    if (x != y) return (unsigned char)x < (unsigned char)y;
    // Both names end here, equal but for case. The byte order still separates them, "A.png" before
    // "a.png", so the first name does not depend on the order in which the folder is listed.
    if (x == 0) return strcmp(a, b) < 0;
  }
}

// One entry of a folder: counted when its name is an image's.
static void lookAtEntry(const char* folder, const char* name, CheckWallpaperImage* image) {
  static char native[CheckPathSize];
  if (!isImageFileName(name)) return;
  int used = snprintf(native, sizeof native, "%s/%s", folder, name);
  // A path that does not fit is skipped before anything is counted, instead of opening a cut name.
  if (used < 0 || used >= (int)sizeof native) return;
  // The entry gets a record of its own, because image collects the totals of the whole folder.
  CheckWallpaperImage entry;
  memset(&entry, 0, sizeof entry);
  lookAtFile(native, name, &entry);
  // imageCount includes the broken images and brokenCount is a part of it; finishFolder relies on
  // this.
  ++image->imageCount;
  if (entry.kind == WallpaperBroken) {
    ++image->brokenCount;
    return;
  }
  // firstKind is 0 until the first showable image is stored, which is why the caller has to zero
  // the record before the scan.
  if (image->firstKind == 0 || nameBefore(name, image->firstName)) {
    // Such a long name stays counted but does not become the first, as the copy would store it
    // cut.
    if ((int)strlen(name) >= CheckWallpaperPathSize) return;
    snprintf(image->firstName, sizeof image->firstName, "%s", name);
    image->firstKind = entry.kind;
    image->firstHeader = entry.header;
  }
}

static void finishFolder(CheckWallpaperImage* image) {
  image->kind = WallpaperFolder;
  // Equal counts cover both cases without a picture to show: 0 of 0 for an empty or unreadable
  // folder, and for example 3 of 3 when every image is broken.
  if (image->imageCount == image->brokenCount) {
    image->kind = WallpaperBroken;
    image->reason = WallpaperNoImages;
  }
}

#if defined(_WIN32)
static int isDirectory(const char* path, int* missing) {
  DWORD attributes = GetFileAttributesA(path);
  *missing = attributes == INVALID_FILE_ATTRIBUTES;
  // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit too, so the failure has to be
  // ruled out first.
  return !*missing && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

static void lookAtFolder(const char* path, CheckWallpaperImage* image) {
  static char pattern[CheckPathSize];
  snprintf(pattern, sizeof pattern, "%s\\*", path);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  // A folder that cannot be listed leaves both counts at 0 and ends as WallpaperNoImages in
  // finishFolder.
  if (search != INVALID_HANDLE_VALUE) {
    int entries = 0;
    do {
      // The 10001st entry ends the scan, so a folder of exactly 10000 entries is not marked as
      // capped.
      if (++entries > MaxFolderEntries) {
        image->countCapped = 1;
        break;
      }
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        lookAtEntry(path, found.cFileName, image);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  finishFolder(image);
}

// The Windows build asks the system about the path directly, so it needs no drives and does not
// give WallpaperUnchecked.
void lookAtWallpaperPath(const char* path, const CheckDrives*, CheckWallpaperImage* image) {
  memset(image, 0, sizeof *image);
  // With an empty path the record stays all zero.
  if (path[0] == 0) return;
  int missing;
  if (isDirectory(path, &missing)) {
    lookAtFolder(path, image);
  } else if (missing) {
    image->kind = WallpaperBroken;
    image->reason = WallpaperMissing;
  } else {
    lookAtFile(path, path, image);
  }
}
#else
static void lookAtFolder(const char* native, CheckWallpaperImage* image) {
  DIR* folder = opendir(native);
  if (folder != 0) {
    int entries = 0;
    static char entryPath[CheckPathSize];
    for (struct dirent* entry = readdir(folder); entry != 0; entry = readdir(folder)) {
      if (++entries > MaxFolderEntries) {
        image->countCapped = 1;
        break;
      }
      struct stat facts;
      int used = snprintf(entryPath, sizeof entryPath, "%s/%s", native, entry->d_name);
      // The length tests stand before stat, so a cut path is not looked up. stat follows links: a
      // link to an image file counts, and one that leads nowhere is skipped.
      if (used < 0 || used >= (int)sizeof entryPath || stat(entryPath, &facts) != 0 ||
          S_ISDIR(facts.st_mode)) {
        continue;
      }
      lookAtEntry(native, entry->d_name, image);
    }
    closedir(folder);
  }
  finishFolder(image);
}

void lookAtWallpaperPath(const char* path, const CheckDrives* drives, CheckWallpaperImage* image) {
  static char native[CheckPathSize];
  memset(image, 0, sizeof *image);
  if (path[0] == 0) return;
  char letter = pathDriveLetter(path);
  if (letter == 0 || drives == 0) {
    image->kind = WallpaperUnchecked;
    // 1 stands for a path without a drive letter or a run without drives, 2 below for a path that
    // nativeThemePath could not map. writeImage picks its sentence by this number.
    image->unchecked = 1;
    return;
  }
  if (!nativeThemePath(drives, path, native, sizeof native)) {
    image->kind = WallpaperUnchecked;
    image->unchecked = 2;
    return;
  }
  struct stat facts;
  if (stat(native, &facts) != 0) {
    image->kind = WallpaperBroken;
    image->reason = WallpaperMissing;
  } else if (S_ISDIR(facts.st_mode)) {
    lookAtFolder(native, image);
  } else {
    // The mapped path is the one opened; the path as given serves for the test of its extension.
    lookAtFile(native, path, image);
  }
}
#endif

// The image's absolute path with "/" between its parts: the native path, or on Windows the full
// path in UTF-8.
static int absoluteImagePath(const char* path, const CheckDrives* drives, char* out, int size) {
#if defined(_WIN32)
  (void)drives;
  static char full[CheckPathSize];
  static wchar_t wide[CheckPathSize];
  // When the buffer is too small the result is the size needed, so a length of sizeof full or more
  // is a failure as well.
  DWORD length = GetFullPathNameA(path, sizeof full, full, 0);
  if (length == 0 || length >= sizeof full) return 0;
  // ANSI text reaches UTF-8 by way of UTF-16. The length of -1 converts the terminator too, so
  // both results end with 0.
  int units = MultiByteToWideChar(CP_ACP, 0, full, -1, wide, CheckPathSize);
  if (units == 0 || WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, 0, 0) == 0) return 0;
  // Done after the conversion: in UTF-8 a backslash byte is always a backslash, but in some ANSI
  // code pages, such as 932, it can be the second byte of a character.
  for (char* c = out; *c != 0; ++c) {
    if (*c == '\\') *c = '/';
  }
  return 1;
#else
  static char native[CheckPathSize];
  if (!nativeThemePath(drives, path, native, sizeof native)) return 0;
  if (native[0] == '/') return snprintf(out, (size_t)size, "%s", native) < size;
  char here[4096];
  if (getcwd(here, sizeof here) == 0) return 0;
  int used = snprintf(out, (size_t)size, "%s/%s", here, native);
  return used > 0 && used < size;
#endif
}

// Builds the file URI of the key's image, or of a folder's first image by name. It gives 1 on
// success and 0 when there is no image of known size, the path cannot be made absolute or the
// buffer is too small; after 0 the buffer's content is not to be used.
int wallpaperImageUri(const CheckWallpaperReport* wallpaper, int keyNumber,
                      const CheckDrives* drives, char* buffer, int size) {
  static char path[CheckPathSize], absolute[UriPathSize];
  const CheckWallpaperImage* image = &wallpaper->images[keyNumber];
  const char* named = wallpaper->paths[keyNumber];
  if (image->kind == WallpaperImage) {
    snprintf(path, sizeof path, "%s", named);
  } else if (image->kind == WallpaperFolder && image->firstKind == WallpaperImage) {
    size_t length = strlen(named);
    // Keeps a separator from being doubled: "C:\" gives "C:\a.png" and "C:\pics" gives
    // "C:\pics\a.png".
    int separated = length > 0 && (named[length - 1] == '\\' || named[length - 1] == '/');
    snprintf(path, sizeof path, "%s%s%s", named, separated ? "" : "\\", image->firstName);
  } else {
    return 0;
  }
  if (!absoluteImagePath(path, drives, absolute, sizeof absolute)) return 0;
  // "//server/share/..." is a host's share: file://server/share/...; else file:///PATH.
  int share = absolute[0] == '/' && absolute[1] == '/';
  int used = snprintf(buffer, (size_t)size, "file://%s", share || absolute[0] == '/' ? "" : "/");
  static const char Hex[] = "0123456789ABCDEF";
  for (const char* c = absolute + (share ? 2 : 0); *c != 0; ++c) {
    unsigned char u = (unsigned char)*c;
    int plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                u == '-' || u == '.' || u == '_' || u == '~' || u == '/' || u == ':';
    // Keeps room for the longest step, three bytes, and the terminator. It also catches a prefix
    // that did not fit, because used is then the length snprintf wanted.
    if (used + 4 >= size) return 0;
    if (plain) {
      buffer[used++] = (char)u;
    } else {
      buffer[used++] = '%';
      // Each byte is written by itself: a blank (0x20) becomes %20, and a two-byte UTF-8 character
      // such as C3 A9 becomes %C3%A9. The unsigned type keeps u >> 4 within 0 to 15.
      buffer[used++] = Hex[u >> 4];
      buffer[used++] = Hex[u & 15];
    }
  }
  buffer[used] = 0;
  return 1;
}
