// Files for the icon tests, made by the test program itself: a one-colour .ico, shortcuts with a
// given target and icon location (through the shell's own link object), .url files and folders
// with a desktop.ini.
#ifndef KVALE_TESTS_WINE_ICON_FILES_H
#define KVALE_TESTS_WINE_ICON_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

// A 32 x 32 icon of one opaque colour (0xRRGGBB).
bool writeColourIcon(const std::string& path, uint32_t rgb);
// An icon with an opaque image of one colour at each size given (up to 256).
struct IconImage {
  int size;
  uint32_t rgb;
};
bool writeSizedIcon(const std::string& path, const std::vector<IconImage>& images);
// A shortcut to `target` whose icon is iconPath,0 (none when empty), saved at `path`.
bool writeShortcut(const std::string& path, const std::string& target, const std::string& iconPath);
// An internet shortcut with IconFile= iconPath (none when empty).
bool writeUrlFile(const std::string& path, const std::string& url, const std::string& iconPath);
// A folder whose desktop.ini gives IconResource=iconPath,0.
bool writeIconFolder(const std::string& path, const std::string& iconPath);

#endif
