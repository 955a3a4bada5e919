// The icons' paint: from the ready pictures only, within the DC's clip.
#include "icons/icon_settings.h"
#include "icons/icon_view.h"
#include "icons/icon_view_state.h"

namespace {

enum { LabelGap = 2, Margin = 2 };

const UINT LabelFormat = DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EDITCONTROL;

enum { CutAlpha = 128 };  // a cut icon is drawn at half its strength, as the shell's are

void drawPicture(HDC dc, IconView* view, const IconPicture* picture, int size, int x, int y,
                 BOOL cut) {
  if (picture == NULL || picture->size != size || size > IconSizeMax) return;
  for (int row = 0; row < size; ++row) {
    memcpy(view->pictureBits + row * IconSizeMax, picture->pixels + row * size,
           sizeof(DWORD) * size);
  }
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, (BYTE)(cut ? CutAlpha : 255), AC_SRC_ALPHA};
  GdiAlphaBlend(dc, x, y, picture->size, picture->size, view->pictureDc, 0, 0, picture->size,
                picture->size, blend);
}

// A label that fits on one line is drawn as one run of text, centred; a longer one is broken
// into two lines, the second cut with an ellipsis.
void drawLabel(HDC dc, IconItem* item, BOOL marked, const RECT* box, const IconLook* look) {
  int iconSize = look->iconSize;
  RECT text = {box->left + Margin, box->top + Margin + iconSize + LabelGap, box->right - Margin,
               box->bottom - Margin};
  int room = text.right - text.left;
  if (item->labelWidth == 0 || item->labelDpi != look->dpi) {
    item->labelDpi = look->dpi;
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, item->displayName, item->displayLength, &size);
    item->labelWidth = size.cx > 0 ? (int)size.cx : 1;
  }
  BOOL oneLine = item->labelWidth <= room;
  if (marked) {
    // The label's own lines on the highlight, as the shell's desktop marks a selected icon.
    RECT used = text;
    int width = item->labelWidth;
    if (!oneLine) {
      DrawTextW(dc, item->displayName, item->displayLength, &used, LabelFormat | DT_CALCRECT);
      width = used.right - used.left;
    } else {
      TEXTMETRICW metrics;
      GetTextMetricsW(dc, &metrics);
      used.bottom = used.top + metrics.tmHeight;
    }
    used.left = text.left + (room - width) / 2 - 1;
    used.right = used.left + width + 2;
    if (used.bottom > text.bottom) used.bottom = text.bottom;
    FillRect(dc, &used, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  if (oneLine) {
    int x = text.left + (room - item->labelWidth) / 2;
    RECT shadow = text;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutW(dc, x + 1, text.top + 1, ETO_CLIPPED, &shadow, item->displayName,
                item->displayLength, NULL);
    SetTextColor(dc, TheIconSettings.textColor);
    ExtTextOutW(dc, x, text.top, ETO_CLIPPED, &text, item->displayName, item->displayLength, NULL);
    return;
  }
  RECT shadow = text;
  OffsetRect(&shadow, 1, 1);
  // A dark copy one pixel down and right keeps the label readable on any wallpaper.
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, item->displayName, item->displayLength, &shadow, LabelFormat);
  SetTextColor(dc, TheIconSettings.textColor);
  DrawTextW(dc, item->displayName, item->displayLength, &text, LabelFormat);
}

}  // namespace

BOOL iconLabelCut(IconItem* item) {
  IconView* view = &TheIconView;
  HDC dc = view->pictureDc;
  HGDIOBJ before = SelectObject(dc, view->font);
  RECT box;
  iconBox(item, &box);  // where the paint draws it, so a trace shows the same rectangle
  RECT text = {box.left + Margin, box.top + Margin + view->iconSize + LabelGap, box.right - Margin,
               box.bottom - Margin};
  TEXTMETRICW metrics;
  ZeroMemory(&metrics, sizeof metrics);
  GetTextMetricsW(dc, &metrics);
  int lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
  // The lines the label shows: a line only partly in its band is not drawn.
  int shown = (text.bottom - text.top) / lineHeight * lineHeight;
  RECT need = text;
  DrawTextW(dc, item->displayName, item->displayLength, &need,
            (LabelFormat & ~DT_END_ELLIPSIS) | DT_CALCRECT);
  SelectObject(dc, before);
  return need.bottom - need.top > shown || need.right - need.left > text.right - text.left;
}

void paintIcons(HDC dc) {
  IconView* view = &TheIconView;
  if (!view->running) return;
  RECT clip;
  if (GetClipBox(dc, &clip) == NULLREGION) return;
  int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  IconStore* store = view->store;
  EnterCriticalSection(&store->lock);
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || item->gone || !item->placed) continue;
    RECT box, part;
    iconBox(item, &box);
    if (!IntersectRect(&part, &box, &clip)) continue;
    const IconLook* look = iconLookOf(item);
    int k = look->pictureSlot;
    const IconPicture* picture = item->picture[k];
    if (picture == NULL) picture = item->genericFolder ? store->genericFolder[k] : store->genericFile[k];
    drawPicture(dc, view, picture, look->iconSize,
                box.left + (look->cellWidth - look->iconSize) / 2, box.top + Margin, item->cut);
    SelectObject(dc, look->font);
    // The icon taking a drop is marked as a selected one, and framed.
    BOOL aimed = slot == view->dropSlot && item->id == view->dropId;
    drawLabel(dc, item, item->selected || aimed, &box, look);
    if (aimed) FrameRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (slot == view->focusSlot && item->id == view->focusId) DrawFocusRect(dc, &box);
  }
  LeaveCriticalSection(&store->lock);
  RestoreDC(dc, saved);
}

void paintIconBand(HDC dc) {
  IconView* view = &TheIconView;
  // The selection rectangle: a frame in the highlight colour.
  if (view->running && view->selecting) FrameRect(dc, &view->band, GetSysColorBrush(COLOR_HIGHLIGHT));
}
