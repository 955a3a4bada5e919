/*
 * Shows the menu of a right-button drag and waits until a choice is made or the menu closes. The
 * effects not offered are greyed, and the choice is turned back into an effect through the same
 * table that built the items.
 */
#include "drop/ole_menu.h"

#include "drop/ole_effect.h"

struct MenuItem {
  UINT id;
  DWORD effect;
  const WCHAR* text;
};

static const MenuItem Items[] = {{MenuCopyId, EffectCopy, L"&Copy here"},
                                 {MenuMoveId, EffectMove, L"&Move here"},
                                 {MenuLinkId, EffectLink, L"Create &shortcuts here"}};

DWORD askDropEffect(HWND window, POINTL point, DWORD offered, DWORD preferred) {
  HMENU menu = CreatePopupMenu();
  if (menu == NULL) return EffectNone;
  for (const MenuItem& item : Items) {
    UINT state = (offered & item.effect) ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | state, item.id, item.text);
    if (item.effect == preferred && (offered & item.effect)) SetMenuDefaultItem(menu, item.id, FALSE);
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
  AppendMenuW(menu, MF_STRING, MenuCancelId, L"Cancel");
  // The menu takes the keyboard only from the foreground window, and closes when it loses it.
  SetForegroundWindow(window);
  // TPM_RETURNCMD makes the result the item's id, or 0 when the menu closes without a choice.
  // Neither 0 nor Cancel's 4 is in Items, so both end as EffectNone.
  UINT chosen = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                     point.x, point.y, 0, window, NULL);
  DestroyMenu(menu);
  PostMessageA(window, WM_NULL, 0, 0);
  for (const MenuItem& item : Items) {
    if (item.id == chosen && (offered & item.effect)) return item.effect;
  }
  return EffectNone;
}
