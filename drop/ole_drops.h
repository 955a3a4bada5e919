// kValeDragDrop, or kValeIcons: the desktop window takes OLE drops (the drag and drop of today's
// programs) as well as WM_DROPFILES. Its drop target is registered at the start, on the host's thread with
// OLE started there (module/ole_apartment.h), and revoked at the stop.
#ifndef KVALE_DROP_OLE_DROPS_H
#define KVALE_DROP_OLE_DROPS_H

#include <windows.h>

// Starts OLE and registers the window; false (WM_DROPFILES alone, the reason in a debug note)
// when either cannot be done.
BOOL startOleDrops(HWND window);
// The stop's first step: no drop is taken after it.
void revokeOleDrops();
// The stop's last step, after the drop worker has ended: OLE undone as it was started.
void stopOleDrops();

#endif
