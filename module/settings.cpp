#include "module/settings.h"

#include <string.h>

#include "host/lsapi.h"
#include "mouse/binding_table.h"
#include "workarea/workarea.h"

struct BindingSourceKeys {
  const char* disableKey;
  const char* bindingKey;
};

// In BindingSource order, which is also the reading order.
static const BindingSourceKeys SourceKeys[BindingSourceCount] = {
    {"kValeDisableMButton1", "*kValeMButton1"},
    {"kValeDisableMButton2", "*kValeMButton2"},
    {"kValeDisableMButton3", "*kValeMButton3"},
    {"kValeDisableMButtonX1", "*kValeMButtonX1"},
    {"kValeDisableMButtonX2", "*kValeMButtonX2"},
    {"kValeDisableMWheelScroll", "*kValeMWheelScroll"},
};

ModuleSettings loadSettings() {
  ModuleSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.disableDoubleClick = GetRCBool("kValeDisableDoubleClick", TRUE);
  for (int source = 0; source < BindingSourceCount; ++source) {
    if (GetRCBool(SourceKeys[source].disableKey, TRUE)) continue;
    BindingTable* table = &BindingTables[source];
    table->entries = loadBindingTable(SourceKeys[source].bindingKey, &table->count);
  }
  GetRCString("kValeDesktopFolder", settings.desktopFolder, "", DesktopFolderSize);
  settings.desktopFolder[DesktopFolderSize - 1] = 0;  // whatever the host did with the bound
  settings.recycleOnRezChange = GetRCBool("kValeRecycleOnRezChange", TRUE);
  settings.doubleClickTime = GetRCInt("kValeDoubleClickTime", (int)GetDoubleClickTime());
  settings.clearWorkAreaOnExit = GetRCBool("kValeClearWorkAreaOnExit", TRUE);
  settings.workAreaEnabled = GetRCBool("kValeWorkArea", TRUE);
  char line[WorkAreaLineSize];
  line[0] = 0;
  GetRCLine("kValeWorkArea", line, WorkAreaLineSize, "0,0,0,0");
  line[WorkAreaLineSize - 1] = 0;
  startWorkArea(line);
  return settings;
}
