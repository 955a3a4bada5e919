#include "module/dpi_window.h"

#include "host/lsapi.h"
#include "module/desktop_create.h"
#include "module/dpi_context.h"
#include "module/module_state.h"
#include "module/setting_keys.h"

void readDpiAwareSetting() {
  if (!GetRCBool(KeyDpiAware, TRUE)) return;
  DpiContext hostContext = enterAwareContextFirst();
  if (hostContext == NULL) return;  // no per-monitor context here: the window stays as it is
  AwareWindowOn = TRUE;
  measureAwareCover();
  // While neither window is DesktopWindow, the position rewrite during the creation and the
  // destruction writes each window's own handle into its record.
  HWND hidden = DesktopWindow;
  DesktopWindow = NULL;
  HWND aware = createDesktopWindow(&AwareCoverRect);
  leaveDpiContext(hostContext);
  if (aware == NULL) {
    AwareWindowOn = FALSE;
    DesktopWindow = hidden;
    return;
  }
  DestroyWindow(hidden);
  DesktopWindow = aware;
}
