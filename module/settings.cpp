#include "module/settings.h"

#include <string.h>

#include "desktop/desktop_window.h"
#include "drop/drop_settings.h"
#include "host/lsapi.h"
#include "icons/icon_settings.h"
#include "module/dpi_window.h"
#include "module/module_state.h"
#include "module/setting_keys.h"
#include "mouse/binding_table.h"
#include "wallpaper/wallpaper_settings.h"
#include "workarea/monitor_areas.h"
#include "workarea/workarea.h"

// The keys for several monitors come last, after the primary's work-area start-up; without them
// nothing here asks the system anything.
static void readMonitorSettings() {
  ZeroMemory(MonitorAreas, sizeof MonitorAreas);
  MonitorAreasInUse = FALSE;
  AllMonitorsOn = GetRCBool(KeyAllMonitors, TRUE);
  for (int number = FirstMonitorAreaKey; number <= LastMonitorAreaKey; ++number) {
    char* line = MonitorAreas[number].line;
    GetRCLine(MonitorWorkAreaKeys[number], line, WorkAreaLineSize, MonitorAreaDefaultLine);
    line[WorkAreaLineSize - 1] = 0;
  }
  if (AllMonitorsOn) {
    readVirtualScreen();
    // The window, still hidden, is only moved and sized over the virtual screen: the start's own
    // push to the bottom follows.
    SetWindowPos(DesktopWindow, NULL, VirtualRect.left, VirtualRect.top,
                 VirtualRect.right - VirtualRect.left, VirtualRect.bottom - VirtualRect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  }
  startMonitorAreas();
}

static void loadSource(int source) {
  if (GetRCBool(SourceKeys[source].disableKey, TRUE)) return;
  BindingTable* table = &BindingTables[source];
  table->entries = loadBindingTable(SourceKeys[source].bindingKey, &table->count);
}

// The sideways scroll's keys come after every other key of the module, the disable key first as
// for the other sources.
static void readTiltSettings() { loadSource(SourceTilt); }

ModuleSettings loadSettings() {
  ModuleSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.disableDoubleClick = GetRCBool(KeyDisableDoubleClick, TRUE);
  for (int source = 0; source < FirstReadSources; ++source) loadSource(source);
  GetRCString(KeyDesktopFolder, settings.desktopFolder, "", DesktopFolderSize);
  settings.desktopFolder[DesktopFolderSize - 1] = 0;  // whatever the host did with the bound
  settings.recycleOnRezChange = GetRCBool(KeyRecycleOnRezChange, TRUE);
  settings.doubleClickTime = GetRCInt(KeyDoubleClickTime, (int)GetDoubleClickTime());
  settings.clearWorkAreaOnExit = GetRCBool(KeyClearWorkAreaOnExit, TRUE);
  settings.workAreaEnabled = GetRCBool(KeyWorkArea, TRUE);
  char line[WorkAreaLineSize];
  line[0] = 0;
  GetRCLine(KeyWorkArea, line, WorkAreaLineSize, WorkAreaDefaultLine);
  line[WorkAreaLineSize - 1] = 0;
  startWorkArea(line);
  readMonitorSettings();
  readDpiAwareSetting();
  readDropSettings();
  readWallpaperSettings();
  readTiltSettings();  // the last of the keys of before
  readIconSettings();  // keep last
  return settings;
}
