/*
 * Paints the background within the clip of the DC it is given. With the wallpaper in use it works
 * in two passes: first the colour or PaintDesktop goes where no ready picture lies, then each
 * picture is copied over its own rectangle. Pixels under a picture thus never show the fill first.
 */
#include "desktop/desktop_erase.h"

#include "wallpaper/wallpaper.h"
#include "workarea/monitor_layout.h"

namespace {

void fillColour(HDC dc, const RECT* rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == NULL) return;
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

}  // namespace

void eraseDesktopBackground(HDC dc) {
  if (!wallpaperInUse()) {
    // A colour without an image: that colour wherever the window shows, nothing else started.
    COLORREF colour;
    RECT clip;
    if (!wallpaperFillColour(&colour)) {
      PaintDesktop(dc);
    } else if (GetClipBox(dc, &clip) != NULLREGION) {
      fillColour(dc, &clip, colour);
    }
    return;
  }
  RECT clip;
  if (GetClipBox(dc, &clip) == NULLREGION) return;
  // What no ready picture covers first, the pictures kept out of the clip meanwhile.
  int saved = SaveDC(dc);
  RECT rect;
  HBITMAP picture;
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    if (wallpaperPicture(number, &rect, &picture))
      ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
  RECT rest;
  if (GetClipBox(dc, &rest) != NULLREGION) {
    COLORREF colour;
    if (wallpaperFillColour(&colour)) {
      fillColour(dc, &rest, colour);
    } else {
      PaintDesktop(dc);
    }
  }
  // Brings the caller's clip back; with the pictures still excluded, the copies below would draw
  // nothing.
  RestoreDC(dc, saved);
  HDC source = NULL;
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    RECT part;
    if (!wallpaperPicture(number, &rect, &picture) || !IntersectRect(&part, &clip, &rect)) continue;
    if (source == NULL) source = CreateCompatibleDC(dc);
    if (source == NULL) break;
    HGDIOBJ before = SelectObject(source, picture);
    // The source offset counts from the picture's own corner: for a monitor whose left is 1024 and
    // a part starting at 1100, copying starts at column 76.
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, source,
           part.left - rect.left, part.top - rect.top, SRCCOPY);
    SelectObject(source, before);
  }
  if (source != NULL) DeleteDC(source);
}
