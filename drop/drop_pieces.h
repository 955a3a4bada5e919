// The worker's own copy of one file, piece by piece, so that it can be ended between any two
// pieces and its progress shown. (A copy routine's progress callback is not called on every
// platform this runs on, so it could not be ended there.)
#ifndef KVALE_DROP_DROP_PIECES_H
#define KVALE_DROP_DROP_PIECES_H

#include <windows.h>

#include "drop/drop_control.h"

// Copies source to destination (CREATE_NEW when failIfExists, so an existing one fails it with
// ERROR_FILE_EXISTS), then gives it the source's attributes and times, as the system's copy
// does. On any failure, or when the control ends the item (ERROR_REQUEST_ABORTED), what it wrote
// is removed and the destination is as it was.
BOOL copyInPieces(DropControl* control, LPCWSTR source, LPCWSTR destination, BOOL failIfExists);

#endif
