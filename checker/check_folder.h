// Whether the desktop folder exists, asked the way the module asks at its start. A Windows build
// asks for the path as it stands; the native one only for a path on a drive that --drive maps
// (`drives`), and otherwise answers CheckFolderUnchecked.
#ifndef KVALE_CHECKER_CHECK_FOLDER_H
#define KVALE_CHECKER_CHECK_FOLDER_H

#include "checker/check_paths.h"

int desktopFolderState(const char* path, const CheckDrives* drives);

// As desktopFolderState, with how the path was found in `lookup` (the native build: a folder
// found in another letter case exists, as on Windows; one that two names match in other cases is
// CheckFolderUnchecked). The Windows build gives CheckCaseAsWritten.
int desktopFolderLookUp(const char* path, const CheckDrives* drives, CheckCaseLookup* lookup);

#endif
