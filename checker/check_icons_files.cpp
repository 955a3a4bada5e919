// The icons' folder and layout file, looked at as each build can: the Windows build reads paths as
// they stand, the native one a path on a drive that --drive maps.
#include <stdlib.h>
#include <string.h>

#include "checker/check_icons.h"
#include "checker/check_paths.h"
#include "checker/check_report.h"
#include "icons/icon_ini.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static int endsWith(const char* name, const char* tail) {
  size_t n = strlen(name), t = strlen(tail);
  if (n <= t) return 0;
  for (size_t i = 0; i < t; ++i) {
    if (lowerAscii(name[n - t + i]) != tail[i]) return 0;
  }
  return 1;
}

static int sameName(const char* a, const char* b) {
  while (*a != 0 && lowerAscii(*a) == lowerAscii(*b)) ++a, ++b;
  return *a == 0 && *b == 0;
}

// Up to IconIniMaxBytes of a file into `bytes`; gives how many, -1 when it cannot be opened.
static long readHead(const char* native, unsigned char* bytes) {
  FILE* file = fopen(native, "rb");
  if (file == 0) return -1;
  size_t n = fread(bytes, 1, IconIniMaxBytes, file);
  fclose(file);
  return (long)n;
}

#if defined(_WIN32)
// A drive the system calls remote, or one whose kind it cannot tell, counts as the network.
static int driveIsRemote(void*, IconChar letter) {
  char root[4] = {(char)letter, ':', '\\', 0};
  UINT type = GetDriveTypeA(root);
  return type == DRIVE_REMOTE || type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR;
}
static const IconDriveIsRemote RemoteDrives = driveIsRemote;
#else
static const IconDriveIsRemote RemoteDrives = 0;  // no drive of a native build is remote
#endif

// Where an item's icon would come from: a ".url" file's text, a folder's desktop.ini.
static void lookAtItem(const char* native, int isFolder, CheckIconItem* item) {
  static unsigned char bytes[IconIniMaxBytes];
  static char ini[CheckPathSize];
  const char* path = native;
  int isUrl = !isFolder && endsWith(item->name, ".url");
  item->isShortcut = !isFolder && endsWith(item->name, ".lnk");
  if (isFolder) {
    snprintf(ini, sizeof ini, "%s/desktop.ini", native);
    path = ini;
  } else if (!isUrl) {
    return;
  }
  long n = readHead(path, bytes);
  if (n < 0) return;
  IconSourceKind kind = IconSourceNone;
  item->network = iconIniReachesNetwork(bytes, (size_t)n, isUrl, RemoteDrives, 0, &kind);
  item->sourceKind = kind;
}

// The name the desktop shows: a shortcut's and an Internet shortcut's extension never shows.
static void displayName(char* name) {
  static const char* const Hidden[] = {".lnk", ".url", ".pif"};
  for (const char* tail : Hidden) {
    if (endsWith(name, tail)) name[strlen(name) - strlen(tail)] = 0;
  }
}

static int addItem(CheckIconsReport* icons, const char* folder, const char* name, int isFolder) {
  if (icons->itemCount == CheckIconsMaxItems) {
    icons->itemsCapped = 1;
    return 0;
  }
  if (!makeRoomFor((void**)&icons->items, icons->itemCount, sizeof(CheckIconItem))) return 0;
  CheckIconItem* item = &icons->items[icons->itemCount++];
  memset(item, 0, sizeof *item);
  snprintf(item->name, sizeof item->name, "%s", name);
  static char native[CheckPathSize];
  snprintf(native, sizeof native, "%s/%s", folder, name);
  lookAtItem(native, isFolder, item);
  displayName(item->name);
  icons->networkCount += item->network;
  icons->shortcutCount += item->isShortcut;
  return 1;
}

// Items in the desktop's name order (without regard to case), as the folder's listing order is
// the file system's; names equal that way by their bytes.
static int byName(const void* a, const void* b) {
  static IconChar wa[IconNameMaxUnits], wb[IconNameMaxUnits];
  const char* na = ((const CheckIconItem*)a)->name;
  const char* nb = ((const CheckIconItem*)b)->name;
  int order = compareIconNames(wa, checkIconWideName(na, wa, IconNameMaxUnits), wb,
                               checkIconWideName(nb, wb, IconNameMaxUnits));
  return order != 0 ? order : strcmp(na, nb);
}

#if defined(_WIN32)
static void listFolder(CheckIconsReport* icons, const char* folder) {
  static wchar_t pattern[CheckPathSize];
  static char name[CheckIconNameSize];
  static char full[CheckPathSize];
  MultiByteToWideChar(CP_ACP, 0, folder, -1, pattern, CheckPathSize - 3);
  pattern[CheckPathSize - 3] = 0;
  wcscat(pattern, L"\\*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    icons->folderState = CheckIconsFolderMissing;
    return;
  }
  icons->folderState = CheckIconsFolderListed;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    if (!WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, 0, 0)) continue;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || sameName(name, "desktop.ini")) continue;
    // lookAtItem opens the files by their ANSI path, as the module's folder is named.
    char ansi[MAX_PATH];
    if (!WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, ansi, sizeof ansi, 0, 0)) continue;
    snprintf(full, sizeof full, "%s", folder);
    if (!addItem(icons, full, ansi, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
      if (icons->itemsCapped) break;
      continue;
    }
    CheckIconItem* item = &icons->items[icons->itemCount - 1];
    snprintf(item->name, sizeof item->name, "%s", name);
    displayName(item->name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void listIconFolder(CheckReport* report, CheckIconsReport* icons) {
  snprintf(icons->folder, sizeof icons->folder, "%s", report->settings[CheckDesktopFolder].text);
  if (icons->folder[0] == 0) return;  // the user's Desktop: the module's to list
  listFolder(icons, icons->folder);
  if (icons->itemCount > 1) qsort(icons->items, icons->itemCount, sizeof(CheckIconItem), byName);
}
#else
void listIconFolder(CheckReport* report, CheckIconsReport* icons) {
  snprintf(icons->folder, sizeof icons->folder, "%s", report->settings[CheckDesktopFolder].text);
  if (icons->folder[0] == 0 || report->drives == 0 || pathDriveLetter(icons->folder) == 0) return;
  static CheckCaseLookup lookup;
  int kind = lookUpThemePath(report->drives, icons->folder, &lookup);
  if (kind != CheckCaseAsWritten && kind != CheckCaseFolded) {
    if (kind == CheckCaseMissing) icons->folderState = CheckIconsFolderMissing;
    return;
  }
  DIR* folder = opendir(lookup.native);
  if (folder == 0) {
    icons->folderState = CheckIconsFolderMissing;
    return;
  }
  icons->folderState = CheckIconsFolderListed;
  static char entry[CheckPathSize];
  for (struct dirent* e = readdir(folder); e != 0; e = readdir(folder)) {
    // Hidden: a dot name, as the platform's layer over this file system hides it.
    if (e->d_name[0] == '.' || sameName(e->d_name, "desktop.ini")) continue;
    snprintf(entry, sizeof entry, "%s/%s", lookup.native, e->d_name);
    struct stat facts;
    int isFolder = stat(entry, &facts) == 0 && S_ISDIR(facts.st_mode);
    if (!addItem(icons, lookup.native, e->d_name, isFolder) && icons->itemsCapped) break;
  }
  closedir(folder);
  if (icons->itemCount > 1) qsort(icons->items, icons->itemCount, sizeof(CheckIconItem), byName);
}
#endif

void readIconLayoutFile(const CheckReport* report, CheckIconsReport* icons, IconLayoutStore* store) {
  static char native[CheckPathSize];
  icons->layoutState = CheckLayoutUnchecked;
  if (icons->layoutDefault) {
#if defined(_WIN32)
    const char* local = getenv("LOCALAPPDATA");
    if (local == 0 || local[0] == 0) return;
    snprintf(icons->layoutPath, sizeof icons->layoutPath, "%s\\%s", local, IconLayoutDefaultName);
#else
    snprintf(icons->layoutPath, sizeof icons->layoutPath, "%%LOCALAPPDATA%%\\%s",
             IconLayoutDefaultName);
    return;
#endif
  }
#if defined(_WIN32)
  (void)report;  // paths as they stand: no drives to map
  snprintf(native, sizeof native, "%s", icons->layoutPath);
#else
  if (report->drives == 0 || !nativeThemePath(report->drives, icons->layoutPath, native, sizeof native)) {
    return;
  }
#endif
  FILE* file = fopen(native, "rb");
  if (file == 0) {
    icons->layoutState = CheckLayoutMissing;
    return;
  }
  // One byte past the bound tells a file too large without reading the rest.
  char* text = (char*)malloc((size_t)IconLayoutMaxFileBytes + 1);
  if (text == 0) {
    fclose(file);
    icons->layoutState = CheckLayoutUnreadable;
    return;
  }
  size_t length = fread(text, 1, (size_t)IconLayoutMaxFileBytes + 1, file);
  fclose(file);
  icons->layoutState = CheckLayoutReadFile;
  icons->layoutStatus =
      readIconLayout(store, text, length, icons->layoutReason, sizeof icons->layoutReason);
  free(text);
}
