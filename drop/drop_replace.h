// Copies that never leave a destination half written: a copy to a new name removes what it made
// when it fails part way, and an overwrite is built beside the old file and put in its place in
// one step once complete.
#ifndef KVALE_DROP_DROP_REPLACE_H
#define KVALE_DROP_DROP_REPLACE_H

#include <windows.h>

#include "drop/drop_control.h"

// Both copy through copyFileUnder: control is null for a copy on the host's thread, else the
// worker's control of the item, and a copy it ended counts as failed.

// CopyFileW(source, destination, TRUE). When it fails after it began to write a destination that
// was not there before (a full disk, a source that went away), the fragment is removed. True
// when copied; false otherwise, with the destination as it was.
BOOL copyToNewName(DropControl* control, LPCWSTR source, LPCWSTR destination);

// MoveFileExW(from, to, flags | MOVEFILE_WRITE_THROUGH), tried again while a file there is
// held open for a moment elsewhere (moveWhileHeld): on the worker (control not null) up to 20
// tries 50 ms apart, ended early with ERROR_REQUEST_ABORTED by Cancel or the stop unless
// `endable` is false (a move that puts back what the user had); on the host's thread 3 tries
// 20 ms apart. False with the last error when it did not move.
BOOL moveFileUnder(DropControl* control, LPCWSTR from, LPCWSTR to, DWORD flags, BOOL endable);

// Moves temp over destination: moveFileUnder with MOVEFILE_REPLACE_EXISTING, endable.
BOOL moveOverHeldFile(DropControl* control, LPCWSTR temp, LPCWSTR destination);

// Copies source into a temporary file of `folder` (the destination's folder), then moves it over
// destination (moveOverHeldFile). True when the destination now holds the copy; false
// otherwise, with the destination byte for byte as it was and no temporary file left.
BOOL replaceWithCopy(DropControl* control, LPCWSTR source, LPCWSTR destination,
                     LPCWSTR folder);

#endif
