// The icon keys as read at the start (after every other key of the module).
#ifndef KVALE_ICONS_ICON_SETTINGS_H
#define KVALE_ICONS_ICON_SETTINGS_H

#include <windows.h>

#include "module/setting_keys.h"

enum { IconFaceSize = LF_FACESIZE };

struct IconSettings {
  BOOL on;              // kValeIcons
  int iconSize;         // pixels at 96 DPI, within IconSizeMin..IconSizeMax
  int spacingX;         // 0: the system's icon spacing
  int spacingY;
  BOOL autoArrange;
  BOOL freePlacement;
  COLORREF textColor;   // default white
  char fontFace[IconFaceSize];  // empty: the system's icon title font
  int fontPoints;       // 0: the face's size from the system's font
  char layoutFile[IconPathSize];  // empty: the default in the local application data folder
};

extern IconSettings TheIconSettings;

// Reads every icon key in its fixed order; a value that does not read keeps its default and the
// reason goes to the debug output.
void readIconSettings();

#endif
