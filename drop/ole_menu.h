// The menu of a right-button drag, shown where the button was let go: Copy here, Move here,
// Create shortcuts here (each only when the drop can do it), then Cancel.
#ifndef KVALE_DROP_OLE_MENU_H
#define KVALE_DROP_OLE_MENU_H

#include <windows.h>

enum { MenuCopyId = 1, MenuMoveId = 2, MenuLinkId = 3, MenuCancelId = 4 };

// The effect chosen (EffectCopy, EffectMove, EffectLink), EffectNone for Cancel or a menu closed
// without a choice. `offered` is a set of effects; `preferred` is the default item.
DWORD askDropEffect(HWND window, POINTL point, DWORD offered, DWORD preferred);

#endif
