#include "drop/drop_copy.h"

#include "drop/drop_hold.h"
#include "drop/drop_path.h"
#include "drop/drop_replace.h"
#include "module/module_state.h"

// The path buffers are UTF-16 units handed to the system's wide calls as they are.
static_assert(sizeof(DropChar) == sizeof(WCHAR), "a path unit is one WCHAR");

static const char DropErrorTitle[] = "kVale - ERROR!";

static LPWSTR asWide(DropChar* text) { return (LPWSTR)text; }

static void showDropError(const char* text) {
  MessageBoxA(NULL, text, DropErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
}

// `folder` is the desktop folder as UTF-16, null when it could not be converted.
static void copyOneItem(HDROP drop, UINT index, const DropChar* folder) {
  DropChar source[DropPathSize];
  DropChar destination[DropPathSize];
  source[0] = 0;
  // Read wide, as the shell builds the drop (the system converts an ANSI drop): a name the
  // ANSI code page cannot spell comes through as it is instead of with '?' in it.
  UINT length = DragQueryFileW(drop, index, asWide(source), DropPathSize);
  source[DropPathSize - 1] = 0;
  if (length == 0 || source[0] == 0) {
    showDropError("File does not exist!");
    return;
  }
  // A full buffer may hold a longer path cut short, which could name another file: such an
  // item is refused rather than copied from the wrong place.
  if (length >= DropPathSize - 1 && DragQueryFileW(drop, index, NULL, 0) >= DropPathSize) {
    showDropError("Operation Failed!");
    return;
  }
  if (folder == NULL ||
      buildDropDestination(folder, source, destination, DropPathSize) != DropPathBuilt) {
    showDropError("Operation Failed!");
    return;
  }
  if (GetFileAttributesW(asWide(source)) == INVALID_FILE_ATTRIBUTES) {
    showDropError("File does not exist!");
    return;
  }
  if (copyToNewName(asWide(source), asWide(destination))) return;
  int answer = MessageBoxW(NULL, L"File already exists. Overwrite?", asWide(destination),
                           MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
  if (answer != IDYES) return;
  // The old file stays as it was unless the new copy is complete.
  if (!replaceWithCopy(asWide(source), asWide(destination), (LPCWSTR)folder)) {
    showDropError("Operation Failed!");
  }
}

void copyDroppedFiles(HDROP drop) {
  HMODULE held = holdModuleForDrop();
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
  if (count > 0) {
    // The setting is 8-bit text in the ANSI code page, as the host gives it; each unit it
    // needs comes from at least one byte, so it fits the same number of units.
    DropChar folder[DropPathSize];
    int converted = MultiByteToWideChar(CP_ACP, 0, TheSettings.desktopFolder, -1, asWide(folder),
                                        DropPathSize);
    for (UINT index = 0; index < count; ++index) {
      copyOneItem(drop, index, converted > 0 ? folder : NULL);
    }
  }
  DragFinish(drop);
  releaseModuleAfterDrop(held);
}
