// The icons' paint: from the ready pictures only, within the DC's clip.
#include "icons/icon_settings.h"
#include "icons/icon_view.h"
#include "icons/icon_view_state.h"

namespace {

enum { LabelGap = 2, Margin = 2 };

const UINT LabelFormat = DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EDITCONTROL;

void drawPicture(HDC dc, IconView* view, const IconPicture* picture, int x, int y) {
  if (picture == NULL || picture->size != view->iconSize) return;
  memcpy(view->pictureBits, picture->pixels, sizeof(DWORD) * picture->size * picture->size);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, x, y, picture->size, picture->size, view->pictureDc, 0, 0, picture->size,
                picture->size, blend);
}

void drawLabel(HDC dc, const IconItem* item, const RECT* box, int iconSize) {
  RECT text = {box->left + Margin, box->top + Margin + iconSize + LabelGap, box->right - Margin,
               box->bottom - Margin};
  RECT shadow = text;
  OffsetRect(&shadow, 1, 1);
  // A dark copy one pixel down and right keeps the label readable on any wallpaper.
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, item->displayName, item->displayLength, &shadow, LabelFormat);
  SetTextColor(dc, TheIconSettings.textColor);
  DrawTextW(dc, item->displayName, item->displayLength, &text, LabelFormat);
}

}  // namespace

void paintIcons(HDC dc) {
  IconView* view = &TheIconView;
  if (!view->running) return;
  RECT clip;
  if (GetClipBox(dc, &clip) == NULLREGION) return;
  int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, view->font);
  IconStore* store = view->store;
  EnterCriticalSection(&store->lock);
  for (int slot = 0; slot < store->used; ++slot) {
    const IconItem* item = &store->items[slot];
    if (item->id == 0 || item->gone || !item->placed) continue;
    RECT box, part;
    iconBox(item, &box);
    if (!IntersectRect(&part, &box, &clip)) continue;
    const IconPicture* picture = item->picture;
    if (picture == NULL) picture = item->genericFolder ? store->genericFolder : store->genericFile;
    drawPicture(dc, view, picture, box.left + (view->cellWidth - view->iconSize) / 2,
                box.top + Margin);
    drawLabel(dc, item, &box, view->iconSize);
  }
  LeaveCriticalSection(&store->lock);
  RestoreDC(dc, saved);
}
