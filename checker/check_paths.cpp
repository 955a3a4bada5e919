#include "checker/check_paths.h"

#include <stdio.h>
#include <string.h>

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

int readThemeFile(void* context, const char* path, char** bytes, size_t* length) {
  static char mapped[CheckPathSize];
  *bytes = 0;
  *length = 0;
  if (!nativeThemePath((const CheckDrives*)context, path, mapped, sizeof mapped)) return 0;
  return configReadFileBytes(0, mapped, bytes, length);
}
