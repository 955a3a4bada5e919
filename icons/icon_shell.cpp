/*
 * Asks the Windows shell for what the desktop shows: its folders, an item's name and tip, and its
 * picture. A separate check reads shortcuts and ini files directly and judges the locations
 * written in them, to tell whether an item's icon would come from the network. The picture calls
 * do not run that check on the item itself, so a caller that must stay off the network has to ask
 * first. Pictures come from a local .ico file's own images when there is one, otherwise from the
 * system image list by index. The shell interfaces need COM initialised on the calling thread.
 */
#include "icons/icon_shell.h"

#include <shlguid.h>
#include <shobjidl.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "icons/icon_ini.h"
#include "icons/icon_note.h"
#include "icons/icon_source.h"

// A const at namespace scope is local to its source file by default; extern makes this one
// linkable from others.
extern const char ShortcutUnread[] = "a shortcut that does not read";

namespace {

// Counted in characters, the ending null included.
enum { LongPath = 1024 };

// Folder ids spelled out, as the wallpaper spells out its imaging ids.
const GUID DesktopFolderId = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const GUID PublicDesktopFolderId = {0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}};

// `size` counts the ending null and must be at least 1: with size 4, "abcdef" becomes "abc".
void copyCut(WCHAR* to, int size, const WCHAR* from) {
  int n = 0;
  while (from[n] && n + 1 < size) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
}

// Stops at three characters so that a drive root keeps its slash: "C:\" stays, while "D:\Desk\"
// becomes "D:\Desk".
void trimSlash(WCHAR* path) {
  size_t n = wcslen(path);
  while (n > 3 && (path[n - 1] == L'\\' || path[n - 1] == L'/')) path[--n] = 0;
}

BOOL joinPath(WCHAR* out, int size, const WCHAR* folder, const WCHAR* name) {
  int a = (int)wcslen(folder), b = (int)wcslen(name);
  // Room is needed for both parts, the separator and the null; when it is short, nothing is
  // written and the caller must not use `out`.
  if (a + 1 + b + 1 > size) return FALSE;
  memcpy(out, folder, a * sizeof(WCHAR));
  out[a] = L'\\';
  memcpy(out + a + 1, name, (b + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL endsWith(const WCHAR* name, const WCHAR* tail) {
  size_t n = wcslen(name), t = wcslen(tail);
  // The length test comes first, so the pointer never lands before the start of a short name. The
  // comparison ignores case: ".ICO" matches ".ico".
  return n >= t && lstrcmpiW(name + n - t, tail) == 0;
}

// The callback classifyIconSource is given to judge a drive letter. A drive of unknown type or
// without a root counts as remote too, so a doubtful letter is kept away from.
int driveIsRemote(void*, IconChar letter) {
  WCHAR root[4] = {(WCHAR)letter, L':', L'\\', 0};
  UINT type = GetDriveTypeW(root);
  return type == DRIVE_REMOTE || type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR;
}

// A location as written (environment variables expanded first) reaches the network. A rooted
// one ("\icons\x.ico") is taken on the drive of the item's folder.
BOOL locationReachesNetwork(const WCHAR* folder, const WCHAR* location, const char** why) {
  if (location[0] == 0) return FALSE;
  WCHAR expanded[LongPath];
  DWORD n = ExpandEnvironmentStringsW(location, expanded, LongPath);
  // The returned length includes the null; 0 is a failure and more than LongPath means the buffer
  // was too small. In both cases the text is classified unexpanded.
  const WCHAR* path = n > 0 && n <= LongPath ? expanded : location;
  IconSourceKind kind =
      classifyIconSource((const IconChar*)path, (int)wcslen(path), driveIsRemote, NULL);
  WCHAR onDrive[LongPath];
  // With the folder on D:, "\icons\x.ico" becomes "D:\icons\x.ico" and is classified again, now by
  // that drive. The length test leaves room for the two added characters and the null.
  if (kind == IconSourceRooted && folder[0] != 0 && folder[1] == L':' &&
      wcslen(path) + 3 < LongPath) {
    onDrive[0] = folder[0];
    onDrive[1] = L':';
    wcscpy(onDrive + 2, path);
    kind = classifyIconSource((const IconChar*)onDrive, (int)wcslen(onDrive), driveIsRemote, NULL);
  }
  if (!iconSourceReachesNetwork(kind)) return FALSE;
  *why = iconSourceKindName(kind);
  return TRUE;
}

// Loads the shortcut's own data and judges two locations in it, first the icon's and then the
// target's, since the shell may take the icon from either. *why is set only when the answer is
// TRUE.
BOOL shortcutReachesNetwork(const WCHAR* folder, const WCHAR* path, const char** why) {
  IShellLinkW* link = NULL;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              (void**)&link))) {
    return FALSE;
  }
  BOOL network = FALSE;
  IPersistFile* file = NULL;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
    if (SUCCEEDED(file->Load(path, STGM_READ))) {
      WCHAR location[LongPath];
      location[0] = 0;
      int index = 0;
      if (SUCCEEDED(link->GetIconLocation(location, LongPath, &index))) {
        location[LongPath - 1] = 0;
        network = locationReachesNetwork(folder, location, why);
      }
      // Cleared so that the icon location is not judged again as the target when GetPath succeeds
      // without writing a path.
      location[0] = 0;
      // The target as written: never resolved, nothing of it opened.
      if (!network && SUCCEEDED(link->GetPath(location, LongPath, NULL, SLGP_RAWPATH))) {
        location[LongPath - 1] = 0;
        network = locationReachesNetwork(folder, location, why);
      }
    } else {
      // A shortcut that does not read is not looked into further by us, nor by the shell.
      network = TRUE;
      *why = ShortcutUnread;
    }
    file->Release();
  }
  link->Release();
  return network;
}

// The first IconIniMaxBytes of a local file; 0 bytes when it cannot be read.
DWORD readSmallFile(const WCHAR* path, unsigned char* bytes) {
  // Sharing read, write and delete lets other programs go on changing, renaming or deleting the
  // file while it is open here.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  // `bytes` must have room for IconIniMaxBytes; a longer file is simply cut there.
  if (!ReadFile(file, bytes, IconIniMaxBytes, &got, NULL)) got = 0;
  CloseHandle(file);
  return got;
}

BOOL iniReachesNetwork(const WCHAR* path, BOOL urlFile, unsigned char* bytes, const char** why) {
  DWORD length = readSmallFile(path, bytes);
  if (length == 0) return FALSE;
  IconSourceKind kind = IconSourceNone;
  // `urlFile` tells the parser which of the two kinds it gets: a .url file (TRUE) or a folder's
  // desktop.ini (FALSE).
  if (!iconIniReachesNetwork(bytes, length, urlFile, driveIsRemote, NULL, &kind)) return FALSE;
  *why = iconSourceKindName(kind);
  return TRUE;
}

enum { IconFileMaxBytes = 1 << 20 };  // an icon file with a 256-pixel image is about 270 KB

// When the item's icon is an icon file on a local drive: its picture from the file's own images
// (pictureOfIconFile). Null otherwise, and then the image lists give it.
IconPicture* pictureOfIconLocation(IconPainter* painter, const WCHAR* path, DWORD attributes,
                                   UINT flags) {
  SHFILEINFOW info;
  ZeroMemory(&info, sizeof info);
  // Asks only where the icon is, not for the icon itself; the location comes back in
  // szDisplayName.
  if (SHGetFileInfoW(path, attributes, &info, sizeof info, SHGFI_ICONLOCATION | flags) == 0) {
    return NULL;
  }
  const WCHAR* location = info.szDisplayName;
  const char* why = "";
  // Only a path with a drive letter passes, and it is classified before the file is opened, so an
  // icon on a remote drive is not read here. The folder can be empty because such a path is not a
  // rooted one.
  if (!endsWith(location, L".ico") || location[0] == 0 || location[1] != L':' ||
      locationReachesNetwork(L"", location, &why)) {
    return NULL;
  }
  HANDLE file = CreateFileW(location, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return NULL;
  IconPicture* picture = NULL;
  LARGE_INTEGER size;
  size.QuadPart = 0;
  // A file over the limit, an empty one or one whose size cannot be read gives length 0; then
  // nothing is allocated or read and the result stays null.
  DWORD length = GetFileSizeEx(file, &size) && size.QuadPart <= IconFileMaxBytes ? (DWORD)size.QuadPart : 0;
  unsigned char* bytes = length > 0 ? (unsigned char*)malloc(length) : NULL;
  DWORD got = 0;
  // A short read counts as a failure, so the parser gets the complete file or nothing.
  if (bytes != NULL && ReadFile(file, bytes, length, &got, NULL) && got == length) {
    picture = pictureOfIconFile(painter, bytes, length);
  }
  free(bytes);
  CloseHandle(file);
  return picture;
}

// Tries the icon file's own images first and falls back to the system image list. `attributes` and
// `flags` go unchanged to both shell queries, so both answer about the same thing.
IconPicture* pictureOfIndex(IconPainter* painter, const WCHAR* path, DWORD attributes, UINT flags) {
  IconPicture* own = pictureOfIconLocation(painter, path, attributes, flags);
  if (own != NULL) return own;
  SHFILEINFOW info;
  ZeroMemory(&info, sizeof info);
  if (SHGetFileInfoW(path, attributes, &info, sizeof info, SHGFI_SYSICONINDEX | flags) == 0) {
    return NULL;
  }
  return pictureOfSystemIcon(painter, info.iIcon);
}

}  // namespace

// `folders` needs room for two entries. A configured folder replaces both known ones, and if it
// cannot be converted the result is 0 with no fallback to them.
int findIconFolders(const char* desktopFolder, WCHAR folders[][IconFolderPathSize]) {
  if (desktopFolder[0] != 0) {
    if (MultiByteToWideChar(CP_ACP, 0, desktopFolder, -1, folders[0], IconFolderPathSize) <= 0) {
      return 0;
    }
    trimSlash(folders[0]);
    return 1;
  }
  int count = 0;
  const GUID* ids[] = {&DesktopFolderId, &PublicDesktopFolderId};
  for (const GUID* id : ids) {
    PWSTR path = NULL;
    if (SUCCEEDED(SHGetKnownFolderPath(*id, 0, NULL, &path)) && path != NULL) {
      // Written at folders[count], which advances only when the entry is kept: a failed first
      // lookup lets the second take slot 0, and a duplicate is left beyond the returned count.
      copyCut(folders[count], IconFolderPathSize, path);
      trimSlash(folders[count]);
      // The same folder twice (a system that keeps one Desktop) shows its items once.
      if (count == 0 || lstrcmpiW(folders[0], folders[count]) != 0) ++count;
    }
    // Freed on failure as well; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
  }
  return count;
}

// Gives a reference the caller must release, or null. The parsed id list is absolute, that is,
// relative to the desktop root, which is why the binding starts from the desktop's folder.
IShellFolder* openShellFolder(const WCHAR* path) {
  IShellFolder* desktop = NULL;
  if (FAILED(SHGetDesktopFolder(&desktop))) return NULL;
  PIDLIST_ABSOLUTE list = NULL;
  IShellFolder* folder = NULL;
  if (SUCCEEDED(SHParseDisplayName(path, NULL, &list, 0, NULL))) {
    if (FAILED(desktop->BindToObject(list, NULL, IID_IShellFolder, (void**)&folder))) folder = NULL;
    CoTaskMemFree(list);
  }
  desktop->Release();
  return folder;
}

void infoTipOf(IShellFolder* folder, HWND owner, const WCHAR* fileName, WCHAR* text, int size) {
  text[0] = 0;
  WCHAR parse[MAX_PATH];
  // ParseDisplayName takes a writable string, so it gets a copy.
  copyCut(parse, MAX_PATH, fileName);
  PIDLIST_RELATIVE child = NULL;
  if (FAILED(folder->ParseDisplayName(owner, NULL, parse, NULL, &child, NULL)) || child == NULL) {
    return;
  }
  // The name was parsed against its own folder, so the id is a direct child, as GetUIObjectOf
  // requires.
  PCUITEMID_CHILD children[1] = {(PCUITEMID_CHILD)child};
  IQueryInfo* info = NULL;
  if (SUCCEEDED(folder->GetUIObjectOf(owner, 1, children, IID_IQueryInfo, NULL, (void**)&info)) &&
      info != NULL) {
    WCHAR* tip = NULL;
    if (SUCCEEDED(info->GetInfoTip(QITIPF_DEFAULT, &tip)) && tip != NULL) {
      // The tip is allocated by the handler and belongs to this function, which copies it cut to
      // `size` and frees it. On any earlier failure the text stays empty.
      copyCut(text, size, tip);
      CoTaskMemFree(tip);
    }
    info->Release();
  }
  CoTaskMemFree(child);
}

void shownName(IShellFolder* folder, const WCHAR* fileName, WCHAR* name, int size) {
  // The file name goes in first as the fallback: every failure below, and an empty answer from the
  // shell, leaves it in place.
  copyCut(name, size, fileName);
  if (folder == NULL) return;
  WCHAR parse[MAX_PATH];
  copyCut(parse, MAX_PATH, fileName);
  PIDLIST_RELATIVE child = NULL;
  if (FAILED(folder->ParseDisplayName(NULL, NULL, parse, NULL, &child, NULL)) || child == NULL) {
    return;
  }
  STRRET text;
  ZeroMemory(&text, sizeof text);
  if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &text))) {
    // The shell picks one of three forms for the name: an allocated wide string to be freed here,
    // an ANSI string inside the STRRET, or an offset to an ANSI string inside the item's id.
    if (text.uType == STRRET_WSTR && text.pOleStr != NULL) {
      if (text.pOleStr[0] != 0) copyCut(name, size, text.pOleStr);
      CoTaskMemFree(text.pOleStr);
    } else if (text.uType == STRRET_CSTR && text.cStr[0] != 0) {
      MultiByteToWideChar(CP_ACP, 0, text.cStr, -1, name, size);
      name[size - 1] = 0;
    } else if (text.uType == STRRET_OFFSET) {
      // The offset counts bytes from the start of the id, so `child` must not be freed until the
      // text is converted.
      const char* at = (const char*)child + text.uOffset;
      if (at[0] != 0) {
        MultiByteToWideChar(CP_ACP, 0, at, -1, name, size);
        name[size - 1] = 0;
      }
    }
  }
  CoTaskMemFree(child);
}

void hiddenItemsShown(BOOL* hidden, BOOL* system) {
  SHELLSTATE state;
  ZeroMemory(&state, sizeof state);
  // The last argument FALSE reads the settings instead of writing them; only the fields named by
  // the mask are filled in.
  SHGetSetSettings(&state, SSF_SHOWALLOBJECTS | SSF_SHOWSUPERHIDDEN, FALSE);
  *hidden = state.fShowAllObjects;
  *system = state.fShowSuperHidden;
}

BOOL iconFromNetwork(const WCHAR* folder, const WCHAR* fileName, DWORD attributes,
                     unsigned char* scratch, const char** why) {
  WCHAR path[LongPath];
  if (!joinPath(path, LongPath, folder, fileName)) return FALSE;
  // Directories are tested before the endings, so a folder named "x.lnk" is judged by its
  // desktop.ini and not loaded as a shortcut.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    WCHAR ini[LongPath];
    return joinPath(ini, LongPath, path, L"desktop.ini") && iniReachesNetwork(ini, FALSE, scratch, why);
  }
  if (endsWith(fileName, L".lnk")) return shortcutReachesNetwork(folder, path, why);
  // `scratch` receives the ini or .url contents and must hold IconIniMaxBytes; the shortcut branch
  // does not use it.
  if (endsWith(fileName, L".url")) return iniReachesNetwork(path, TRUE, scratch, why);
  return FALSE;
}

IconPicture* itemPicture(IconPainter* painter, const WCHAR* folder, const WCHAR* fileName) {
  WCHAR path[LongPath];
  if (!joinPath(path, LongPath, folder, fileName)) return NULL;
  // Without SHGFI_USEFILEATTRIBUTES the shell looks at the real item, which can make it follow a
  // shortcut or read a desktop.ini.
  return pictureOfIndex(painter, path, 0, 0);
}

IconPicture* typeIconPicture(IconPainter* painter, const WCHAR* name) {
  // With SHGFI_USEFILEATTRIBUTES the shell goes by the name's ending and the given attributes, so
  // the file need not exist and is not opened.
  return pictureOfIndex(painter, name, FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES);
}

IconPicture* genericPicture(IconPainter* painter, BOOL folder) {
  // A made-up name: the shell answers by kind, and no item of the folder is named to it.
  return pictureOfIndex(painter, folder ? L"folder" : L"file.kvale-generic",
                        folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL,
                        SHGFI_USEFILEATTRIBUTES);
}
