// Whether the desktop folder exists, asked the way the module asks at its start. Only a Windows
// build can ask; elsewhere the answer is CheckFolderUnchecked.
#ifndef KVALE_CHECKER_CHECK_FOLDER_H
#define KVALE_CHECKER_CHECK_FOLDER_H

int desktopFolderState(const char* path);

#endif
