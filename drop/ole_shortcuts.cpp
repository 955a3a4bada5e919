/*
 * Makes two kinds of small file in the drop folder: shell links to dropped files and an Internet
 * shortcut to a dropped address. Both paths run alike: a leaf name is put together,
 * buildVirtualDestination checks it, the contents go into a temporary file in that folder, and
 * putUnderFinalName gives it its name. The final name is thus touched only once the contents are
 * complete. When linkDroppedFiles or dropLinkFile returns FALSE, the drop target reports to the
 * source that nothing was done.
 */
#define CINTERFACE
#define COBJMACROS
#include "drop/ole_shortcuts.h"

#include <shlobj.h>
#include <string.h>

#include "drop/drop_item.h"
#include "drop/drop_place.h"
#include "drop/ole_data.h"
#include "drop/ole_final.h"
#include "drop/ole_ids.h"
#include "drop/ole_names.h"

// The save goes through IPersistFile, a second interface of the same object with its own
// reference: it is released after the save, the link itself whether or not a step failed.
static BOOL saveShellLink(LPCWSTR target, LPCWSTR path) {
  IShellLinkW* link = NULL;
  if (FAILED(CoCreateInstance(IdShellLinkClass, NULL, CLSCTX_INPROC_SERVER, IdShellLinkW,
                              (void**)&link))) {
    return FALSE;
  }
  IPersistFile* file = NULL;
  HRESULT result = IShellLinkW_SetPath(link, target);
  if (SUCCEEDED(result)) {
    result = IShellLinkW_QueryInterface(link, IdPersistFile, (void**)&file);
  }
  if (SUCCEEDED(result)) {
    result = IPersistFile_Save(file, path, TRUE);
    IPersistFile_Release(file);
  }
  IShellLinkW_Release(link);
  return SUCCEEDED(result);
}

// One shortcut: folder\NAME.lnk to source.
static BOOL linkOne(const WCHAR* source, const WCHAR* folder) {
  const WCHAR* name = (const WCHAR*)dropFileName((const DropChar*)source);
  WCHAR leaf[MAX_PATH];
  size_t length = wcslen(name);
  // Five more units are needed, for ".lnk" and its terminator: a name of 255 units just fills
  // MAX_PATH (260), one of 256 is refused.
  if (length == 0 || length + 5 > MAX_PATH) {
    showOleDropError(NULL, L"The path of a dropped item is too long!", source);
    return FALSE;
  }
  memcpy(leaf, name, length * sizeof(WCHAR));
  memcpy(leaf + length, L".lnk", 5 * sizeof(WCHAR));
  WCHAR destination[DropPathSize];
  VirtualNameResult named = buildVirtualDestination((const DropChar*)folder, (const DropChar*)leaf,
                                                    (DropChar*)destination, DropPathSize);
  if (named != VirtualNameOk) {
    showOleDropError(NULL, named == VirtualNameTooLong ? L"The path of a dropped item is too long!"
                                                       : L"Operation Failed!",
                     leaf);
    return FALSE;
  }
  WCHAR temp[MAX_PATH];
  if (!makeTemporaryFile(folder, temp)) {
    showOleDropError(NULL, L"Operation Failed!", leaf);
    return FALSE;
  }
  // From here on a failure must take the temporary file away again, or it would stay in the
  // folder.
  if (!saveShellLink(source, temp)) {
    dropTemporaryFile(temp);
    showOleDropError(NULL, L"Operation Failed!", leaf);
    return FALSE;
  }
  return putUnderFinalName(NULL, temp, destination);
}

BOOL linkDroppedFiles(HDROP drop) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
  UINT made = 0;
  WCHAR folder[DropPathSize];
  BOOL folderRead = readDropFolder((DropChar*)folder);
  if (folderRead) tellDroppedPaths(drop, L".lnk");
  for (UINT index = 0; index < count; ++index) {
    WCHAR source[DropPathSize];
    DropItemState state = readDropItem(drop, index, (DropChar*)source);
    // A bad item does not end the loop: the others are still linked and only `made` falls behind.
    // Without the folder no item can be linked at all.
    if (state != ItemRead || !folderRead) {
      showOleDropError(NULL, L"Operation Failed!", NULL);
      continue;
    }
    if (GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) {
      showOleDropError(NULL, L"File does not exist!", source);
      continue;
    }
    if (linkOne(source, folder)) ++made;
  }
  // Only after the loop, since each path is read out of the drop.
  DragFinish(drop);
  return count > 0 && made == count;
}

static const WCHAR* addressRefusal(LinkAddressResult result) {
  return result == LinkAddressTooLong ? L"The dropped link is too long!"
                                      : L"The dropped link is not a web address!";
}

BOOL dropLinkFile(IDataObject* data) {
  WCHAR address[LinkAddressMax + 1];
  size_t count = 0;
  LinkAddressResult read = readLinkAddress(data, address, &count);
  if (read != LinkAddressOk) {
    showOleDropError(NULL, addressRefusal(read), NULL);
    return FALSE;
  }
  WCHAR title[LinkTitleMax + 1];
  if (!readLinkTitle(data, title, LinkTitleMax + 1)) {
    titleFromAddress((const DropChar*)address, count, (DropChar*)title, LinkTitleMax + 1);
  }
  // A title has at most 120 units, so with ".url" and its terminator it takes 125 of these 128.
  WCHAR leaf[LinkTitleMax + 8];
  size_t length = wcslen(title);
  memcpy(leaf, title, length * sizeof(WCHAR));
  memcpy(leaf + length, L".url", 5 * sizeof(WCHAR));
  WCHAR folder[DropPathSize], destination[DropPathSize];
  if (!readDropFolder((DropChar*)folder) ||
      buildVirtualDestination((const DropChar*)folder, (const DropChar*)leaf,
                              (DropChar*)destination, DropPathSize) != VirtualNameOk) {
    showOleDropError(NULL, L"The path of a dropped item is too long!", leaf);
    return FALSE;
  }
  tellDroppedName(leaf);
  // 2048 units at 12 bytes and 64 for the fixed text make 24640 bytes, static to keep them off the
  // stack.
  static char text[LinkAddressMax * 12 + 64];  // every unit as %XX%XX%XX at most; host thread only
  size_t size = buildShortcutText((const DropChar*)address, count, text, sizeof text);
  WCHAR temp[MAX_PATH];
  // The size is tested first, so no temporary file is made for a text that did not fit.
  if (size == 0 || !makeTemporaryFile(folder, temp)) {
    showOleDropError(NULL, L"Operation Failed!", leaf);
    return FALSE;
  }
  HANDLE out = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           NULL);
  DWORD put = 0;
  BOOL written = out != INVALID_HANDLE_VALUE && WriteFile(out, text, (DWORD)size, &put, NULL) &&
                 put == size;
  // The handle must be closed before the file is deleted or renamed, as it was opened without
  // sharing. A failed close counts as a failed write.
  if (out != INVALID_HANDLE_VALUE && !CloseHandle(out)) written = FALSE;
  if (!written) {
    dropTemporaryFile(temp);
    showOleDropError(NULL, L"Operation Failed!", leaf);
    return FALSE;
  }
  // Marked before the rename, so that the mark is already dealt with when the file appears under
  // its final name.
  markAsDownloaded(temp, leaf, address);
  return putUnderFinalName(NULL, temp, destination);
}
