#include "checker/check_folder.h"

#include "checker/check_report.h"

#if defined(_WIN32)
#include <windows.h>

int desktopFolderLookUp(const char* path, const CheckDrives*, CheckCaseLookup* lookup) {
  lookup->kind = CheckCaseAsWritten;
  // The module accepts drops when anything exists at the path.
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? CheckFolderExists
                                                              : CheckFolderMissing;
}
#else
// A relative path is the host's business (its current folder on Windows): not asked here.
int desktopFolderLookUp(const char* path, const CheckDrives* drives, CheckCaseLookup* lookup) {
  lookup->kind = CheckCaseAsWritten;
  static char mapped[CheckPathSize];
  if (drives == 0 || pathDriveLetter(path) == 0 ||
      !nativeThemePath(drives, path, mapped, sizeof mapped)) {
    return CheckFolderUnchecked;
  }
  switch (lookUpThemePath(drives, path, lookup)) {
    case CheckCaseAsWritten:
    case CheckCaseFolded: return CheckFolderExists;
    case CheckCaseAmbiguous: return CheckFolderUnchecked;
    default: return CheckFolderMissing;
  }
}
#endif

int desktopFolderState(const char* path, const CheckDrives* drives) {
  static CheckCaseLookup lookup;
  return desktopFolderLookUp(path, drives, &lookup);
}
