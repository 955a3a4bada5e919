// The settings record, read once from the host configuration at start.
#ifndef KVALE_MODULE_SETTINGS_H
#define KVALE_MODULE_SETTINGS_H

#include <windows.h>

#include "module/setting_keys.h"

struct ModuleSettings {
  BOOL disableDoubleClick;
  BOOL clearWorkAreaOnExit;
  BOOL recycleOnRezChange;
  BOOL workAreaEnabled;
  INT32 doubleClickTime;
  char desktopFolder[DesktopFolderSize];
};

// Reads every setting in its fixed order, loads the enabled binding tables and applies the
// configured work area for the first time.
ModuleSettings loadSettings();

#endif
