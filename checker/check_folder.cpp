#include "checker/check_folder.h"

#include "checker/check_report.h"

#if defined(_WIN32)
#include <windows.h>

int desktopFolderState(const char* path, const CheckDrives*) {
  // The module accepts drops when anything exists at the path.
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? CheckFolderExists
                                                              : CheckFolderMissing;
}
#else
#include <sys/stat.h>

// A relative path is the host's business (its current folder on Windows): not asked here.
int desktopFolderState(const char* path, const CheckDrives* drives) {
  static char mapped[CheckPathSize];
  if (drives == 0 || pathDriveLetter(path) == 0 ||
      !nativeThemePath(drives, path, mapped, sizeof mapped)) {
    return CheckFolderUnchecked;
  }
  struct stat facts;
  return stat(mapped, &facts) == 0 ? CheckFolderExists : CheckFolderMissing;
}
#endif
