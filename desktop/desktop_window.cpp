#include "desktop/desktop_window.h"

#include <shellapi.h>

#include "desktop/desktop_picture.h"
#include "desktop/version_answer.h"
#include "drop/drop_copy.h"
#include "host/lsapi.h"
#include "icons/icon_view.h"
#include "module/dpi_context.h"
#include "module/module_state.h"
#include "mouse/binding_table.h"
#include "mouse/click_classifier.h"
#include "mouse/wheel_dispatch.h"
#include "wallpaper/wallpaper.h"
#include "workarea/monitor_areas.h"
#include "workarea/workarea.h"

void pinToBottom() { SetWindowPos(DesktopWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE); }

// Whoever moves, sizes, raises or activates the window, it ends at the origin, screen-sized, at
// the bottom and inactive. Flags that keep position or size are respected.
static void rewritePositionChange(HWND hwnd, WINDOWPOS* change) {
  // During creation the handle is not yet kept; the record's own window is ours then.
  change->hwnd = DesktopWindow != NULL ? DesktopWindow : hwnd;
  change->hwndInsertAfter = HWND_BOTTOM;
  const RECT* covered = desktopRect();  // ScreenRect unless kValeAllMonitors
  change->x = covered->left;
  change->y = covered->top;
  change->cx = covered->right - covered->left;
  change->cy = covered->bottom - covered->top;
  change->flags = (change->flags & ~SWP_NOZORDER) | SWP_NOACTIVATE | SWP_NOSENDCHANGING;
}

static void postShellRequest(WPARAM request) {
  PostMessageA(HostWindow, HM_SHELLREQUEST, request, 0);
}

static void followAwareDisplayChange();

static void followDisplayChange(LPARAM lParam) {
  if (TheSettings.recycleOnRezChange) {
    postShellRequest(SHELLREQUEST_RECYCLE);
    return;
  }
  if (AwareWindowOn) {
    followAwareDisplayChange();
    return;
  }
  // The screen size is replaced first: the pin's position rewrite reads it.
  SetRect(&ScreenRect, 0, 0, LOWORD(lParam), HIWORD(lParam));
  // The message gives the primary's size only; the virtual screen is read anew.
  if (AllMonitorsOn) readVirtualScreen();
  pinToBottom();
  applyWorkArea();
  followMonitorChange();
  followWallpaperChange();
  followIconsDisplayChange();
}

// The message's size is in the window's pixels, while the work areas count in the host's units:
// both are measured anew, each in its own context. The window procedure runs in the window's.
static void followAwareDisplayChange() {
  DpiContext previous = enterHostUnits();
  int width, height;
  readScreenSize(&width, &height);
  SetRect(&ScreenRect, 0, 0, width, height);
  leaveDpiContext(previous);
  readAwareCover();
  pinToBottom();
  previous = enterHostUnits();
  applyWorkArea();
  followMonitorChange();
  leaveDpiContext(previous);
  followWallpaperChange();
  followIconsDisplayChange();
}

// A new scale changes no pixel of the screen: the window keeps covering it, whatever rectangle
// the message suggests.
static void followDpiChange() {
  readAwareCover();
  pinToBottom();
  followWallpaperChange();  // the pictures made again for the new pixels
  followIconsDisplayChange();
}

LRESULT CALLBACK desktopWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT iconAnswer = 0;
  if (iconsWindowMessage(hwnd, msg, wParam, lParam, &iconAnswer)) return iconAnswer;
  switch (msg) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP:
    case WM_CHILDACTIVATE:
    case WM_NCACTIVATE:
    case WM_PARENTNOTIFY:
      pinToBottom();
      break;
    case WM_CLOSE:
      postShellRequest(SHELLREQUEST_CLOSE);
      return 0;
    case WM_ERASEBKGND:
      eraseDesktop((HDC)wParam);  // PaintDesktop unless a wallpaper key is set
      return 1;
    case WM_WINDOWPOSCHANGING:
      if (lParam != 0) rewritePositionChange(hwnd, (WINDOWPOS*)lParam);
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // A new highlight colour or system wallpaper: the composed desktop made again.
      if (iconsRunning() && (msg == WM_SYSCOLORCHANGE || wParam == SPI_SETDESKWALLPAPER)) {
        invalidateDesktop(NULL);
      }
      break;
    case WM_DISPLAYCHANGE:
      followDisplayChange(lParam);
      break;
    case WM_DPICHANGED:
      if (!AwareWindowOn) break;
      followDpiChange();
      return 0;
    case WM_SYSCOMMAND:
      if (wParam == SC_CLOSE) {
        postShellRequest(SHELLREQUEST_CLOSE);
        return 0;
      }
      break;
    case WM_TIMER:
      if (desktopPictureTimer(wParam)) return 0;
      if (wallpaperMessage(msg, wParam, lParam)) return 0;
      if (classifyMouseMessage(msg, wParam)) return 0;
      break;
    case WM_DROPFILES:
      takeWindowDrop((HDROP)wParam);
      return 0;
    case MessageTilt:
      // Unbound, the sideways scroll goes on to the default handling as it always did.
      if (BindingTables[SourceTilt].count == 0) break;
      classifyMouseMessage(msg, wParam);
      return 0;
    case HM_QUERYVERSION:
      return buildVersionAnswer(wParam, (char*)lParam);
    default:
      if (wallpaperMessage(msg, wParam, lParam)) return 0;
      if (msg >= WM_LBUTTONDOWN && msg <= WM_XBUTTONDBLCLK) {
        classifyMouseMessage(msg, wParam);
        return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
