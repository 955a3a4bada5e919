#include "checker/check_folder.h"

#include "checker/check_report.h"

#if defined(_WIN32)
#include <windows.h>

int desktopFolderState(const char* path) {
  // The module accepts drops when anything exists at the path.
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? CheckFolderExists
                                                              : CheckFolderMissing;
}
#else
int desktopFolderState(const char*) { return CheckFolderUnchecked; }
#endif
