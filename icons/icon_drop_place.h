// Where a file dropped on the desktop appears: under the point it was let go at. The drop engine
// tells the icons, on the host's thread and before its copy starts, the point and the final name
// of each file it will put in the desktop folder; each name gets a cell then (icon_place.h:
// iconDropCell), held so that no other item takes it, until the folder shows the file, which
// then takes that cell and keeps it as if the user had put it there (icon_drop_table.h says how
// long a cell waits). A name shown already (an overwrite) keeps its icon where it is. Nothing
// while the icons are off or auto arranged, nor for a drop onto an icon, nor for a paste.
#ifndef KVALE_ICONS_ICON_DROP_PLACE_H
#define KVALE_ICONS_ICON_DROP_PLACE_H

#include <windows.h>

#include "icons/icon_place.h"
#include "icons/icon_store.h"

// The drop engine's side. A drop onto the desktop, at `point` in the desktop window's client
// pixels, is bracketed by begin and end; between them each of its final names (a file name in
// the desktop folder, no path) is added once, all before the first is written.
void beginIconDropPlaces(POINT point);
void addIconDropName(const WCHAR* name);
void endIconDropPlaces();
// True when a drop would be placed (the icons run, not auto arranged): whether to find the point.
BOOL iconDropPlacesWanted();
// True between begin and end of a placed drop while it takes names: whether to read them (a drop
// whose cells or table ran out takes no more).
BOOL iconDropPlacing();

// The view's side, on the host's thread.
// Forgets every held cell: at the start, the stop and after the placement was made anew (its
// cells are all free then).
void clearIconDropPlaces();
// Under the store's lock, for an item about to be placed: when its name is held, the cell is let
// go and `place` is aimed at it (dropped at its centre, so the placement takes it while free).
void aimAtIconDropPlace(const IconItem* item, IconPlaceItem* place);
// The timer that gives back the cells of files that never came; true when the message was its.
BOOL iconDropPlaceTimer(WPARAM timer);

#endif
