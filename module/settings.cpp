#include "module/settings.h"

#include <string.h>

#include "host/lsapi.h"
#include "module/setting_keys.h"
#include "mouse/binding_table.h"
#include "workarea/workarea.h"

ModuleSettings loadSettings() {
  ModuleSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.disableDoubleClick = GetRCBool(KeyDisableDoubleClick, TRUE);
  for (int source = 0; source < BindingSourceCount; ++source) {
    if (GetRCBool(SourceKeys[source].disableKey, TRUE)) continue;
    BindingTable* table = &BindingTables[source];
    table->entries = loadBindingTable(SourceKeys[source].bindingKey, &table->count);
  }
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
  return settings;
}
