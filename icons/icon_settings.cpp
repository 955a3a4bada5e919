/*
 * Reads the icon keys into a local copy, corrects or defaults what does not parse, and publishes
 * the copy to the global settings in one assignment at the end. Rejected values are reported
 * through noteIcons and do not stop the reading.
 */
#include "icons/icon_settings.h"

#include <string.h>

#include "host/lsapi.h"
#include "icons/icon_grid.h"
#include "icons/icon_note.h"
#include "icons/icon_text.h"
#include "wallpaper/wallpaper_place.h"

IconSettings TheIconSettings;

namespace {

void readLine(const char* key, char* line) {
  // `line` must hold IconLineSize characters. It is emptied first and terminated last, so callers
  // can test line[0] for a missing value.
  line[0] = 0;
  GetRCLine(key, line, IconLineSize, "");
  line[IconLineSize - 1] = 0;
}

}  // namespace

void readIconSettings() {
  IconSettings s;
  ZeroMemory(&s, sizeof s);
  s.on = GetRCBool(KeyIcons, TRUE);
  s.iconSize = GetRCInt(KeyIconSize, IconSizeDefault);
  if (s.iconSize < IconSizeMin) s.iconSize = IconSizeMin;
  if (s.iconSize > IconSizeMax) s.iconSize = IconSizeMax;
  char line[IconLineSize];
  readLine(KeyIconSpacing, line);
  if (line[0] != 0 && !parseIconSpacing(line, &s.spacingX, &s.spacingY)) {
    noteIcons(KeyIconSpacing, ": not two numbers W H, the system's spacing kept: ", line);
  }
  s.autoArrange = GetRCBool(KeyIconsAutoArrange, TRUE);
  s.freePlacement = GetRCBool(KeyIconsFreePlacement, TRUE);
  s.textColor = RGB(255, 255, 255);
  char colour[IconLineSize];
  colour[0] = 0;
  GetRCString(KeyIconTextColor, colour, "", IconLineSize);
  colour[IconLineSize - 1] = 0;
  unsigned rgb = 0;
  if (colour[0] != 0) {
    if (parseWallpaperColor(colour, &rgb)) {
      // The parsed number is 0xRRGGBB while a COLORREF keeps red in the low byte, so the channels
      // are taken apart: FF8000 becomes RGB(255, 128, 0), which is 0x0080FF.
      s.textColor = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    } else {
      noteIcons(KeyIconTextColor, ": not RRGGBB, white kept: ", colour);
    }
  }
  readLine(KeyIconFont, line);
  if (line[0] != 0 && !parseIconFont(line, s.fontFace, IconFaceSize, &s.fontPoints)) {
    noteIcons(KeyIconFont, ": no face name, the system's icon font kept: ", line);
  }
  GetRCString(KeyIconsLayoutFile, s.layoutFile, "", IconPathSize);
  s.layoutFile[IconPathSize - 1] = 0;
  TheIconSettings = s;
}
