#include "icons/icon_tip.h"

#include <string.h>
#include <wchar.h>

#include "icons/icon_view_state.h"
#include "icons/icon_worker.h"
#include "module/module_state.h"

namespace {

enum { HoverFallbackMs = 400, TipWidest = 320, TipInset = 4, BelowCursor = 20 };

const WCHAR TipClass[] = L"KValeIconTip";

struct IconTip {
  UINT hoverMs;
  BOOL classMade;
  HWND window;
  int slot;         // the icon under the mouse, -1: none
  DWORD id;
  BOOL done;        // shown or refused for this icon: not again until the mouse leaves it
  BOOL nameCut;     // the label of `slot` is cut: the tip starts with its full name
  POINT at;         // where the hover was, screen coordinates
  RECT client;      // the window's inside, as sized for the text
  HFONT font;       // the label font of the icon's monitor, which the tip is written in
  WCHAR text[IconTipUnits + IconTipUnits];
};

IconTip TheTip;

void drawTip(HDC dc) {
  RECT client = TheTip.client;
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  int saved = SaveDC(dc);
  SelectObject(dc, TheTip.font != NULL ? TheTip.font : TheIconView.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  InflateRect(&client, -TipInset, -TipInset / 2);
  DrawTextW(dc, TheTip.text, -1, &client, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  RestoreDC(dc, saved);
}

LRESULT CALLBACK tipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    drawTip((HDC)wParam);
    return 1;
  }
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;  // the mouse goes through to the desktop
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

BOOL makeWindow() {
  IconTip* tip = &TheTip;
  if (tip->window != NULL) return TRUE;
  if (!tip->classMade) {
    WNDCLASSW type;
    ZeroMemory(&type, sizeof type);
    type.lpfnWndProc = tipProc;
    type.hInstance = ModuleInstance;
    type.lpszClassName = TipClass;
    tip->classMade = RegisterClassW(&type) != 0;
    if (!tip->classMade) return FALSE;
  }
  tip->window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, TipClass, L"",
                                WS_POPUP | WS_BORDER, 0, 0, 1, 1, NULL, NULL, ModuleInstance, NULL);
  return tip->window != NULL;
}

// Shows the text below the hover's point, inside that monitor's work area.
void showText() {
  IconTip* tip = &TheTip;
  if (tip->text[0] == 0 || !makeWindow()) {
    hideIconTip();
    return;
  }
  SetWindowTextW(tip->window, tip->text);
  // At the scale of the icon's monitor, in its labels' font.
  int dpi = 96;
  tip->font = TheIconView.font;
  IconStore* store = TheIconView.store;
  EnterCriticalSection(&store->lock);
  IconItem* item = iconItemById(store, tip->slot, tip->id);
  if (item != NULL) {
    const IconLook* look = iconLookOf(item);
    if (look->dpi > 0) dpi = look->dpi;
    if (look->font != NULL) tip->font = look->font;
  }
  LeaveCriticalSection(&store->lock);
  int scale = dpi * 100 / 96;
  RECT room = {0, 0, TipWidest * scale / 100, 0};
  HDC dc = TheIconView.pictureDc;  // a memory DC of the view's: the same font's metrics
  HGDIOBJ before = SelectObject(dc, tip->font);
  DrawTextW(dc, tip->text, -1, &room,
            DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  SelectObject(dc, before);
  SetRect(&tip->client, 0, 0, room.right - room.left + 2 * TipInset, room.bottom - room.top + TipInset);
  int width = tip->client.right + 2, height = tip->client.bottom + 2;  // and the border
  int x = tip->at.x, y = tip->at.y + BelowCursor * scale / 100;
  MONITORINFO monitor;
  ZeroMemory(&monitor, sizeof monitor);
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromPoint(tip->at, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    if (x + width > work.right) x = work.right - width;
    if (x < work.left) x = work.left;
    if (y + height > work.bottom) y = tip->at.y - height - 2;  // above the point instead
    if (y < work.top) y = work.top;
  }
  SetWindowPos(tip->window, HWND_TOPMOST, x, y, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip->window, NULL, TRUE);
}

// The item's full name while its label is cut, then the shell's tip, one line apart.
void composeText(const WCHAR* name, const WCHAR* shellTip) {
  IconTip* tip = &TheTip;
  const size_t room = sizeof tip->text / sizeof tip->text[0];
  tip->text[0] = 0;
  if (tip->nameCut) wcsncat(tip->text, name, room - 1);
  if (shellTip != NULL && shellTip[0] != 0) {
    size_t used = wcslen(tip->text);
    if (used > 0 && used + 2 < room) wcscat(tip->text, L"\r\n");
    wcsncat(tip->text, shellTip, room - 1 - wcslen(tip->text));
  }
}

// The hover's wait is over: the name at once when it is cut, the shell's tip once it comes.
void hovered(POINT p) {
  IconTip* tip = &TheTip;
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  if (tip->slot < 0 || tip->done) return;
  WCHAR name[MAX_PATH];
  WCHAR fileName[MAX_PATH];
  int folder = 0;
  EnterCriticalSection(&store->lock);
  IconItem* item = iconItemById(store, tip->slot, tip->id);
  BOOL there = item != NULL && !item->gone && item->placed && iconSlotAt(p) == tip->slot;
  if (there) {
    tip->nameCut = iconLabelCut(item);
    wcsncpy(name, item->displayName, MAX_PATH - 1);
    name[MAX_PATH - 1] = 0;
    wcsncpy(fileName, item->fileName, MAX_PATH - 1);
    fileName[MAX_PATH - 1] = 0;
    folder = item->folder;
  }
  LeaveCriticalSection(&store->lock);
  if (!there) return;
  tip->done = TRUE;
  tip->at = p;
  ClientToScreen(DesktopWindow, &tip->at);
  composeText(name, NULL);
  if (tip->text[0] != 0) showText();
  requestIconTip(tip->slot, tip->id, folder, fileName);
}

void answered() {
  IconTip* tip = &TheTip;
  int slot = -1;
  DWORD id = 0;
  WCHAR shellTip[IconTipUnits];
  if (!takeIconTip(&slot, &id, shellTip)) return;
  if (slot != tip->slot || id != tip->id || !tip->done) return;  // the mouse moved on
  IconStore* store = TheIconView.store;
  WCHAR name[MAX_PATH];
  EnterCriticalSection(&store->lock);
  IconItem* item = iconItemById(store, slot, id);
  if (item != NULL) {
    wcsncpy(name, item->displayName, MAX_PATH - 1);
    name[MAX_PATH - 1] = 0;
  }
  LeaveCriticalSection(&store->lock);
  if (item == NULL) return;
  composeText(name, shellTip);
  if (tip->text[0] != 0) showText();
}

}  // namespace

void startIconTip() {
  IconTip* tip = &TheTip;
  ZeroMemory(tip, sizeof *tip);
  tip->slot = -1;
  if (!SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &tip->hoverMs, 0) || tip->hoverMs == 0) {
    tip->hoverMs = HoverFallbackMs;
  }
}

void stopIconTip() {
  IconTip* tip = &TheTip;
  if (tip->window != NULL) DestroyWindow(tip->window);
  if (tip->classMade) UnregisterClassW(TipClass, ModuleInstance);
  ZeroMemory(tip, sizeof *tip);
  tip->slot = -1;
}

void hideIconTip() {
  IconTip* tip = &TheTip;
  if (tip->slot >= 0) tip->done = TRUE;
  if (tip->window != NULL && IsWindowVisible(tip->window)) ShowWindow(tip->window, SW_HIDE);
}

void iconTipMoved(int slot, DWORD id) {
  IconTip* tip = &TheTip;
  if (slot == tip->slot && id == tip->id) return;
  // Another icon or none: what was shown goes; over an icon, the hover's wait begins.
  if (tip->window != NULL && IsWindowVisible(tip->window)) ShowWindow(tip->window, SW_HIDE);
  tip->slot = slot;
  tip->id = id;
  tip->done = FALSE;
  if (slot < 0) return;
  TRACKMOUSEEVENT track;
  ZeroMemory(&track, sizeof track);
  track.cbSize = sizeof track;
  track.dwFlags = TME_HOVER | TME_LEAVE;
  track.hwndTrack = DesktopWindow;
  track.dwHoverTime = tip->hoverMs;
  TrackMouseEvent(&track);
}

BOOL iconTipMessage(UINT msg, LPARAM lParam) {
  if (msg == WM_MOUSEHOVER) {
    POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    hovered(p);
    return TRUE;
  }
  if (msg == WM_MOUSELEAVE) {
    hideIconTip();
    TheTip.slot = -1;
    TheTip.id = 0;
    return TRUE;
  }
  if (msg == IconsTipMessage) {
    answered();
    return TRUE;
  }
  return FALSE;
}

void iconTipItemGone(int slot) {
  if (slot == TheTip.slot) hideIconTip();
}
