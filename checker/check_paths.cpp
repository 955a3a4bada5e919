#include "checker/check_paths.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "config/config_text.h"

static int isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

char pathDriveLetter(const char* path) {
  return isLetter(path[0]) && path[1] == ':' ? upperAscii(path[0]) : 0;
}

int addDriveOption(CheckDrives* drives, const char* text, char* problem, int size) {
  char letter = pathDriveLetter(text);
  if (letter == 0 || text[2] != '=' || text[3] == 0) {
    snprintf(problem, (size_t)size, "--drive needs LETTER:=DIR, e.g. C:=/mnt/c");
    return 0;
  }
  if (drives->folders[letter - 'A'] != 0) {
    snprintf(problem, (size_t)size, "--drive %c: is given twice", letter);
    return 0;
  }
  drives->folders[letter - 'A'] = text + 3;
  return 1;
}

int nativeThemePath(const CheckDrives* drives, const char* path, char* mapped, int size) {
  char letter = pathDriveLetter(path);
  int used = 0;
  if (letter != 0) {
    const char* folder = drives != 0 ? drives->folders[letter - 'A'] : 0;
    if (folder == 0) return 0;
    path += 2;
    int folderLength = (int)strlen(folder);
    while (folderLength > 1 && folder[folderLength - 1] == '/') --folderLength;
    int rooted = path[0] == '\\' || path[0] == '/';
    used = snprintf(mapped, (size_t)size, "%.*s%s", folderLength, folder, rooted ? "" : "/");
    if (used < 0 || used >= size) return 0;
  }
  for (; *path != 0; ++path) {
    if (used + 1 >= size) return 0;
    mapped[used++] = *path == '\\' ? '/' : *path;
  }
  mapped[used] = 0;
  return 1;
}

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// The first `length` bytes of `a` and the whole of `b` are one name but for the case of ASCII
// letters (Windows also folds other letters; theme files rarely have such names).
static int sameNameIgnoringCase(const char* a, int length, const char* b) {
  for (int i = 0; i < length; ++i) {
    if (b[i] == 0 || lowerAscii(a[i]) != lowerAscii(b[i])) return 0;
  }
  return b[length] == 0;
}

static int existsHere(const char* path) {
  struct stat facts;
  return stat(path, &facts) == 0;
}

// The entries of folder `folder` ("" for the current one) that match the `length` bytes of
// `name` in any case: their count, the two first in byte order copied to `first` and `second`
// (so that what is shown does not hang on the order of the folder's listing).
static int matchingEntries(const char* folder, const char* name, int length, char* first,
                           char* second, int size) {
  DIR* dir = opendir(folder[0] != 0 ? folder : ".");
  if (dir == 0) return 0;
  int count = 0;
  const struct dirent* entry;
  while ((entry = readdir(dir)) != 0) {
    if (!sameNameIgnoringCase(name, length, entry->d_name)) continue;
    if (count == 0 || strcmp(entry->d_name, first) < 0) {
      if (count > 0) snprintf(second, (size_t)size, "%s", first);
      snprintf(first, (size_t)size, "%s", entry->d_name);
    } else if (count == 1 || strcmp(entry->d_name, second) < 0) {
      snprintf(second, (size_t)size, "%s", entry->d_name);
    }
    ++count;
  }
  closedir(dir);
  return count;
}

int lookUpThemePath(const CheckDrives* drives, const char* path, CheckCaseLookup* lookup) {
  char* native = lookup->native;
  lookup->kind = CheckCaseMissing;
  lookup->found[0] = 0;
  lookup->names[0] = 0;
  if (!nativeThemePath(drives, path, native, CheckPathSize)) {
    native[0] = 0;
    return lookup->kind;
  }
  if (existsHere(native)) return lookup->kind = CheckCaseAsWritten;
  // Where the parts below the root begin in the native path and in the written one; past them,
  // one byte of one is one byte of the other ("\" read as "/"), and ASCII folding keeps lengths.
  int nativeStart = 0;
  int writtenStart = 0;
  char letter = pathDriveLetter(path);
  if (letter != 0) {
    int folderLength = (int)strlen(drives->folders[letter - 'A']);
    while (folderLength > 1 && drives->folders[letter - 'A'][folderLength - 1] == '/') {
      --folderLength;
    }
    writtenStart = 2;
    nativeStart = folderLength + (path[2] == '\\' || path[2] == '/' ? 0 : 1);
  }
  int used = snprintf(lookup->found, CheckPathSize, "%s", path);
  if (used < 0 || used >= CheckPathSize) return lookup->kind;
  static char first[CheckCaseNamesSize / 2];
  static char second[CheckCaseNamesSize / 2];
  int folded = 0;
  for (int at = nativeStart; native[at] != 0;) {
    if (native[at] == '/') {
      ++at;
      continue;
    }
    int start = at;
    while (native[at] != 0 && native[at] != '/') ++at;
    int length = at - start;
    if (length >= (int)sizeof first) return lookup->kind;  // longer than any name on disk
    char kept = native[at];
    native[at] = 0;
    int asWritten = existsHere(native);
    native[at] = kept;
    if (asWritten) continue;
    static char name[CheckPathSize];
    snprintf(name, sizeof name, "%.*s", length, native + start);
    char partStart = native[start];
    native[start] = 0;  // the folder that holds this part
    int count = matchingEntries(native, name, length, first, second, (int)sizeof first);
    native[start] = partStart;
    int written = start - nativeStart + writtenStart;
    if (count == 0) return lookup->kind;
    if (count > 1) {
      int folderEnd = written;
      while (folderEnd > writtenStart + 1 &&
             (lookup->found[folderEnd - 1] == '\\' || lookup->found[folderEnd - 1] == '/')) {
        --folderEnd;
      }
      if (folderEnd == 0) {
        snprintf(lookup->names, CheckCaseNamesSize, "\"%s\" and \"%s\" in the current folder",
                 first, second);
      } else {
        snprintf(lookup->names, CheckCaseNamesSize, "\"%s\" and \"%s\" in %.*s", first, second,
                 folderEnd, lookup->found);
      }
      return lookup->kind = CheckCaseAmbiguous;
    }
    memcpy(native + start, first, (size_t)length);
    memcpy(lookup->found + written, first, (size_t)length);
    folded = 1;
  }
  if (folded && existsHere(native)) lookup->kind = CheckCaseFolded;
  return lookup->kind;
}

int readThemeFile(void* context, const char* path, char** bytes, size_t* length) {
  static CheckCaseLookup lookup;
  *bytes = 0;
  *length = 0;
  int kind = lookUpThemePath((const CheckDrives*)context, path, &lookup);
  if (kind != CheckCaseAsWritten && kind != CheckCaseFolded) return 0;
  return configReadFileBytes(0, lookup.native, bytes, length);
}

int themePathNote(void* context, const char* path, char* text, int size) {
  static CheckCaseLookup lookup;
  int kind = lookUpThemePath((const CheckDrives*)context, path, &lookup);
  if (kind == CheckCaseFolded) {
    snprintf(text, (size_t)size, "%s", lookup.found);
    return ConfigNoteIncludeFoundAs;
  }
  if (kind == CheckCaseAmbiguous) {
    snprintf(text, (size_t)size, "%s", lookup.names);
    return ConfigNoteIncludeAmbiguous;
  }
  return -1;
}
