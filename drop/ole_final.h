// How an OLE drop's new files come to their names: each is written whole under a temporary name
// of its folder (kvlXXXX.tmp), marked as downloaded when its data came from another program, and
// only then renamed to its final name: at once when the name is free, after the overwrite
// question otherwise (the old file replaced in one step). Nothing half written ever carries a
// final name.
#ifndef KVALE_DROP_OLE_FINAL_H
#define KVALE_DROP_OLE_FINAL_H

#include <windows.h>

#include "drop/drop_control.h"

// A new, empty temporary file in `folder` (MAX_PATH units in temp); false when none could be made.
BOOL makeTemporaryFile(LPCWSTR folder, WCHAR* temp);

// Removes the temporary file and a stream the platform kept beside it.
void dropTemporaryFile(LPCWSTR temp);

// Renames the complete temporary file to `final`, asking before an overwrite as every drop does.
// True when `final` now holds it; otherwise the temporary file is removed, and a failure other
// than a No is shown in the drop's box (none once the module stops).
BOOL putUnderFinalName(DropControl* control, LPCWSTR temp, LPCWSTR final);

// Marks `path` (whose final name ends in `finalName`) as downloaded from another program: the
// platform's attachment services where they exist (with `source`, the address it came from,
// when known), else a Zone.Identifier stream with ZoneId=3. A destination that cannot hold a
// stream is left unmarked; the failed open of PATH:Zone.Identifier is the trace of it.
void markAsDownloaded(LPCWSTR path, LPCWSTR finalName, LPCWSTR source);

// The drop's error box (none once the module is stopping), with the item's name as its caption
// when given.
void showOleDropError(const DropControl* control, const WCHAR* text, const WCHAR* name);

#endif
