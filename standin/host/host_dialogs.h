// For scripts that answer no dialog: a watch over the host process's top-level windows that,
// when a dialog box (class "#32770", such as a message box) is shown by any thread, prints its
// caption and text and ends the process with HostDialogExitCode. A script that would otherwise
// wait for its timeout on a box nobody answers fails at once and says why.
#ifndef KVALE_STANDIN_HOST_DIALOGS_H
#define KVALE_STANDIN_HOST_DIALOGS_H

enum { HostDialogExitCode = 3 };

// Starts the watching thread; false when it could not be started.
bool dialogWatchStart();

// For scripts that answer the boxes themselves (--answer-dialogs): the watch prints each box
// once as it comes up and leaves it open; dialogAnswer presses one of its buttons.
bool dialogPrintStart();
// Presses the button `id` (IDYES, IDNO, IDOK, IDCANCEL) of a dialog box of this process that is
// shown now, and prints which; false, printing why, when none is shown.
bool dialogAnswer(int id);

#endif
