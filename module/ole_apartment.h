// OLE on the host's thread for drag and drop (kValeDragDrop or kValeIcons). The module starts it only where the
// thread has no COM apartment or a single-threaded one, and the stop undoes exactly what the
// start did. A multi-threaded thread cannot take OLE drops: the start says why in a debug note
// ("kvale: drag and drop: ...") and the drops keep coming as WM_DROPFILES.
#ifndef KVALE_MODULE_OLE_APARTMENT_H
#define KVALE_MODULE_OLE_APARTMENT_H

#include <windows.h>

// True when OLE is ready on this thread (started here; the stop must then call stopOleApartment).
BOOL startOleApartment();
// Balances a start that succeeded; does nothing otherwise. While a drag out of the desktop is
// held (a stop from inside its loop), OLE is undone when the drag lets go instead.
void stopOleApartment();
// Around DoDragDrop on the host's thread: OLE stays until the drag has returned.
void holdOleApartment();
void letGoOleApartment();

// Writes "kvale: drag and drop: TEXT" as a debug note: the module's only trace of a refusal.
void noteDragDrop(const char* text);

#endif
