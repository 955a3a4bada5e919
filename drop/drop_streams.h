// The alternate data streams of a copied file: the mark of the web (Zone.Identifier) and any
// other named stream go with every copy the module makes, piece by piece like the file itself.
// Where the platform lists a file's streams each is copied; where it cannot (it keeps a stream
// `NAME:STREAM` as a plain file beside NAME), Zone.Identifier is copied by its name.
//
// A stream the destination cannot take (a file system without streams) is left out and the
// copy still counts as made; the failed open or write of the destination's stream is the trace
// of it. The module never writes a stream the source does not have, nor removes one.
#ifndef KVALE_DROP_DROP_STREAMS_H
#define KVALE_DROP_DROP_STREAMS_H

#include <windows.h>

#include "drop/drop_control.h"

// Copies the named streams of source to destination, a file this copy has just made. With
// afterSystemCopy, destination came from the system's copy, and only streams it lacks are
// written. control as for copyFileUnder (null: on the host's thread, not cancelled); mainSize
// is the main stream's size, for the progress. False when the item was ended
// (ERROR_REQUEST_ABORTED) or a stream of the source could not be read: the copy then fails,
// and the caller removes the destination with removeStreamsLeft.
BOOL copyStreams(DropControl* control, LPCWSTR source, LPCWSTR destination, LONGLONG mainSize,
                 BOOL afterSystemCopy);

// After `path` was deleted: a stream the platform kept as a file beside it is deleted too.
void removeStreamsLeft(LPCWSTR path);

// After `from` was moved to `to`: a stream the platform kept as a file beside `from` goes to
// `to` as well, replacing the one there.
void moveStreamsLeft(LPCWSTR from, LPCWSTR to);

// True when `name`, found in a folder listing of `folder`, is such a beside-file of a stream
// that copyStreams carries with its file (NAME:Zone.Identifier next to the file NAME): a folder
// copy leaves it out as an item of its own. `folder` is restored on return.
BOOL isStreamOfListedFile(WCHAR* folder, const WCHAR* name);

#endif
