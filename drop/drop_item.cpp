#include "drop/drop_item.h"

#include <string.h>
#include <wchar.h>

#include "drop/drop_box.h"
#include "drop/drop_folder.h"
#include "drop/drop_move.h"
#include "drop/drop_replace.h"
#include "drop/drop_settings.h"
#include "module/module_state.h"

// The path buffers are UTF-16 units handed to the system's wide calls as they are.
static_assert(sizeof(DropChar) == sizeof(WCHAR), "a path unit is one WCHAR");

static const char DropErrorTitle[] = "kVale - ERROR!";

static LPCWSTR asWide(const DropChar* text) { return (LPCWSTR)text; }

// No box comes up once the module is stopping: the stop would only have to answer it.
static void showDropError(const DropControl* control, const char* text) {
  if (control != NULL && *control->stopping) return;
  dropBoxA(text, DropErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
}

DropItemState readDropItem(HDROP drop, UINT index, DropChar* source) {
  source[0] = 0;
  // Read wide, as the shell builds the drop (the system converts an ANSI drop): a name the
  // ANSI code page cannot spell comes through as it is instead of with '?' in it.
  UINT length = DragQueryFileW(drop, index, (LPWSTR)source, DropPathSize);
  source[DropPathSize - 1] = 0;
  if (length == 0 || source[0] == 0) return ItemEmpty;
  // A full buffer may hold a longer path cut short, which could name another file: such an
  // item is refused rather than copied from the wrong place.
  if (length >= DropPathSize - 1 && DragQueryFileW(drop, index, NULL, 0) >= DropPathSize) {
    return ItemTooLong;
  }
  return ItemRead;
}

static WCHAR AimedFolder[DropPathSize];  // empty: the desktop folder

BOOL aimDropsAt(const WCHAR* folder) {
  AimedFolder[0] = 0;
  if (folder == NULL) return TRUE;
  size_t length = wcslen(folder);
  if (length == 0 || length >= DropPathSize) return FALSE;
  memcpy(AimedFolder, folder, (length + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL readDropFolder(DropChar* folder) {
  if (AimedFolder[0] != 0) {
    memcpy(folder, AimedFolder, (wcslen(AimedFolder) + 1) * sizeof(WCHAR));
    return TRUE;
  }
  // The setting is 8-bit text in the ANSI code page, as the host gives it; each unit it needs
  // comes from at least one byte, so it fits the same number of units.
  return MultiByteToWideChar(CP_ACP, 0, TheSettings.desktopFolder, -1, (LPWSTR)folder,
                             DropPathSize) > 0;
}

static void beginCopy(DropControl* control, BOOL folder) {
  if (control != NULL) beginItemProgress(control, folder);
}

BOOL copyDropItem(DropItemState state, const DropChar* source, const DropChar* folder,
                  DropControl* control, DropAction action) {
  if (state == ItemEmpty) {
    showDropError(control, "File does not exist!");
    return FALSE;
  }
  DropChar destination[DropPathSize];
  if (state == ItemTooLong || folder == NULL ||
      buildDropDestination(folder, source, destination, DropPathSize) != DropPathBuilt) {
    showDropError(control, "Operation Failed!");
    return FALSE;
  }
  DWORD attributes = GetFileAttributesW(asWide(source));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    showDropError(control, "File does not exist!");
    return FALSE;
  }
  if (control != NULL) {
    control->name = asWide(dropFileName(source));
    control->folder = asWide(folder);
    control->cancelled = 0;
  }
  BOOL isFolder = CopyFolders && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  // A move within one volume is a rename, with the same question before an overwrite.
  if (action == ActionMove && (isFolder || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) &&
      onSameVolume(asWide(source), asWide(folder))) {
    return moveByRename(control, asWide(source), asWide(destination));
  }
  beginCopy(control, isFolder);
  if (isFolder) {
    // A folder moved to another volume is copied and its source kept.
    copyDroppedFolder(source, destination, folder, control);
    endItemProgress(control);
    return GetFileAttributesW(asWide(destination)) != INVALID_FILE_ATTRIBUTES;
  }
  BOOL copied = copyToNewName(control, asWide(source), asWide(destination));
  endItemProgress(control);
  if (copied) return action != ActionMove || removeMovedSource(asWide(source), asWide(destination));
  // A cancelled item ends as a failed copy does, without a box.
  if (itemEnded(control)) return FALSE;
  int answer = dropBoxW(L"File already exists. Overwrite?", asWide(destination),
                        MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
  if (answer != IDYES || itemEnded(control)) return FALSE;
  beginCopy(control, FALSE);
  // The old file stays as it was unless the new copy is complete.
  BOOL replaced = replaceWithCopy(control, asWide(source), asWide(destination), asWide(folder));
  endItemProgress(control);
  if (!replaced && !itemEnded(control)) showDropError(control, "Operation Failed!");
  if (!replaced) return FALSE;
  return action != ActionMove || removeMovedSource(asWide(source), asWide(destination));
}
