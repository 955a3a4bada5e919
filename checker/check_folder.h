// Whether the desktop folder exists, asked the way the module asks at its start. A Windows build
// asks for the path as it stands; the native one only for a path on a drive that --drive maps
// (`drives`), and otherwise answers CheckFolderUnchecked.
#ifndef KVALE_CHECKER_CHECK_FOLDER_H
#define KVALE_CHECKER_CHECK_FOLDER_H

#include "checker/check_paths.h"

int desktopFolderState(const char* path, const CheckDrives* drives);

#endif
