#include "desktop/desktop_picture.h"

#include "desktop/desktop_erase.h"
#include "icons/icon_view.h"
#include "module/module_state.h"

namespace {

// A frame's share of composing on the host's thread, and the strips it is cut into so that it
// can stop within that share: a whole screen is composed over a few frames.
const double ComposeBudgetMs = 5.0, FrameMs = 16.0;
enum { StripHeight = 256, ComposeTimerMs = USER_TIMER_MINIMUM };

struct DesktopPicture {
  HDC dc;  // null: no picture
  HBITMAP bitmap;
  HGDIOBJ before;
  int width, height;
  HRGN dirty;  // to be composed again
  HRGN work;   // scratch: the dirty part of a paint's clip
  HRGN strip;  // scratch: one strip of it
  BOOL timerOn;
  double frameBegan, spentMs;  // of the frame composing now
};

DesktopPicture Picture;
HRGN Held;  // invalidations gathered while held, or null
BOOL HeldAll;
int Holding;

double nowMs() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// The picture at the window's size, its background drawn whole and every pixel still to be
// composed; false when the memory or the GDI objects are not there (the paint then draws as
// before).
BOOL havePicture() {
  DesktopPicture* p = &Picture;
  RECT client;
  if (!GetClientRect(DesktopWindow, &client) || client.right <= 0 || client.bottom <= 0) return FALSE;
  if (p->dc != NULL && p->width == client.right && p->height == client.bottom) return TRUE;
  dropDesktopPicture();
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  p->bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  p->dc = CreateCompatibleDC(NULL);
  p->dirty = CreateRectRgn(0, 0, client.right, client.bottom);
  p->work = CreateRectRgn(0, 0, 0, 0);
  p->strip = CreateRectRgn(0, 0, 0, 0);
  if (p->bitmap == NULL || p->dc == NULL || p->dirty == NULL || p->work == NULL || p->strip == NULL) {
    dropDesktopPicture();
    return FALSE;
  }
  p->before = SelectObject(p->dc, p->bitmap);
  p->width = client.right;
  p->height = client.bottom;
  // What a paint copies before its part is composed: the background, never stale memory.
  eraseDesktopBackground(p->dc);
  return TRUE;
}

void startComposeTimer() {
  if (Picture.timerOn) return;
  Picture.timerOn = SetTimer(DesktopWindow, DesktopComposeTimer, ComposeTimerMs, NULL) != 0;
}

// Composes what is dirty within `clip`, strip by strip, until the frame's share is spent; the
// rest stays dirty for the timer's turn, and shows meanwhile as it was.
void composeWithin(const RECT* clip) {
  DesktopPicture* p = &Picture;
  SetRectRgn(p->work, clip->left, clip->top, clip->right, clip->bottom);
  if (CombineRgn(p->work, p->work, p->dirty, RGN_AND) == NULLREGION) return;
  RECT box;
  GetRgnBox(p->work, &box);
  double now = nowMs();
  if (now - p->frameBegan >= FrameMs) {
    p->frameBegan = now;
    p->spentMs = 0;
  }
  BOOL left = FALSE;
  for (int top = box.top; top < box.bottom; top += StripHeight) {
    if (p->spentMs >= ComposeBudgetMs) {
      left = TRUE;
      break;
    }
    int bottom = top + StripHeight < box.bottom ? top + StripHeight : box.bottom;
    SetRectRgn(p->strip, box.left, top, box.right, bottom);
    if (CombineRgn(p->strip, p->strip, p->work, RGN_AND) == NULLREGION) continue;
    double began = nowMs();
    SelectClipRgn(p->dc, p->strip);
    eraseDesktopBackground(p->dc);
    paintIcons(p->dc);
    CombineRgn(p->dirty, p->dirty, p->strip, RGN_DIFF);
    p->spentMs += nowMs() - began;
  }
  SelectClipRgn(p->dc, NULL);
  if (left) startComposeTimer();
}

}  // namespace

void invalidateDesktop(const RECT* rect) {
  DesktopPicture* p = &Picture;
  if (p->dc != NULL) {
    if (rect == NULL) {
      SetRectRgn(p->dirty, 0, 0, p->width, p->height);
    } else {
      HRGN part = CreateRectRgnIndirect(rect);
      if (part != NULL) {
        CombineRgn(p->dirty, p->dirty, part, RGN_OR);
        DeleteObject(part);
      } else {
        SetRectRgn(p->dirty, 0, 0, p->width, p->height);
      }
    }
  }
  if (Holding > 0 && !HeldAll) {
    HRGN part = rect != NULL ? CreateRectRgnIndirect(rect) : NULL;
    if (part == NULL || Held == NULL) {
      HeldAll = TRUE;
    } else {
      CombineRgn(Held, Held, part, RGN_OR);
    }
    if (part != NULL) DeleteObject(part);
  }
  if (Holding == 0) InvalidateRect(DesktopWindow, rect, TRUE);
}

void holdDesktopInvalidations() {
  if (Holding++ > 0) return;
  Held = CreateRectRgn(0, 0, 0, 0);
  HeldAll = FALSE;
}

void releaseDesktopInvalidations() {
  if (Holding == 0 || --Holding > 0) return;
  if (HeldAll || Held == NULL) {
    InvalidateRect(DesktopWindow, NULL, TRUE);
  } else {
    RECT box;
    if (GetRgnBox(Held, &box) != NULLREGION) InvalidateRgn(DesktopWindow, Held, TRUE);
  }
  if (Held != NULL) DeleteObject(Held);
  Held = NULL;
  HeldAll = FALSE;
}

void eraseDesktop(HDC dc) {
  if (!iconsRunning()) {
    eraseDesktopBackground(dc);
    return;
  }
  if (!havePicture()) {
    eraseDesktopBackground(dc);
    paintIcons(dc);
    paintIconBand(dc);
    return;
  }
  RECT clip;
  if (GetClipBox(dc, &clip) == NULLREGION) return;
  composeWithin(&clip);
  BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, Picture.dc,
         clip.left, clip.top, SRCCOPY);
  paintIconBand(dc);
}

BOOL desktopPictureTimer(WPARAM timer) {
  if (timer != DesktopComposeTimer) return FALSE;
  KillTimer(DesktopWindow, DesktopComposeTimer);
  Picture.timerOn = FALSE;
  if (Picture.dc != NULL) InvalidateRgn(DesktopWindow, Picture.dirty, TRUE);
  return TRUE;
}

void dropDesktopPicture() {
  DesktopPicture* p = &Picture;
  if (p->timerOn) KillTimer(DesktopWindow, DesktopComposeTimer);
  if (p->dc != NULL) {
    if (p->before != NULL) SelectObject(p->dc, p->before);
    DeleteDC(p->dc);
  }
  if (p->bitmap != NULL) DeleteObject(p->bitmap);
  if (p->dirty != NULL) DeleteObject(p->dirty);
  if (p->work != NULL) DeleteObject(p->work);
  if (p->strip != NULL) DeleteObject(p->strip);
  ZeroMemory(p, sizeof *p);
}
