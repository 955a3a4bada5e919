#include "drop/drop_copy.h"

#include "drop/drop_path.h"
#include "module/module_state.h"

static const char DropErrorTitle[] = "kVale - ERROR!";

static void showDropError(const char* text) {
  MessageBoxA(NULL, text, DropErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
}

static void copyOneItem(HDROP drop, UINT index) {
  char source[DropPathSize];
  char destination[DropPathSize];
  source[0] = 0;
  UINT length = DragQueryFileA(drop, index, source, DropPathSize);
  source[DropPathSize - 1] = 0;
  if (length == 0 || source[0] == 0) {
    showDropError("File does not exist!");
    return;
  }
  // A full buffer may hold a longer path cut short, which could name another file: such an
  // item is refused rather than copied from the wrong place.
  if (length >= DropPathSize - 1 && DragQueryFileA(drop, index, NULL, 0) >= DropPathSize) {
    showDropError("Operation Failed!");
    return;
  }
  if (buildDropDestination(TheSettings.desktopFolder, source, destination, DropPathSize) !=
      DropPathBuilt) {
    showDropError("Operation Failed!");
    return;
  }
  if (GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES) {
    showDropError("File does not exist!");
    return;
  }
  if (CopyFileA(source, destination, TRUE)) return;
  int answer = MessageBoxA(NULL, "File already exists. Overwrite?", destination,
                           MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
  if (answer != IDYES) return;
  if (!CopyFileA(source, destination, FALSE)) showDropError("Operation Failed!");
}

void copyDroppedFiles(HDROP drop) {
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, NULL, 0);
  for (UINT index = 0; index < count; ++index) copyOneItem(drop, index);
  DragFinish(drop);
}
