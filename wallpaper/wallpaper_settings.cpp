/*
 * Loads the wallpaper's settings into globals and writes notes to the debug output.
 * readWallpaperSettings clears the configs and flags, then reads monitor 1 before the numbered
 * monitors, because its style is their fallback. A bad style or colour is noted and reading goes
 * on.
 */
#include "wallpaper/wallpaper_settings.h"

#include <string.h>

#include "host/lsapi.h"

WallpaperConfig WallpaperConfigs[MaxNumberedMonitors + 1];
BOOL WallpaperConfigured;
BOOL WallpaperColorSet;
COLORREF WallpaperColor;
int WallpaperIntervalMs;
BOOL WallpaperShuffleOn;

namespace {

enum { NoteSize = 1024 };

// Text that does not fit is cut, keeping a byte for the terminator, so a note has at most 1023
// characters.
void append(char* note, size_t* used, const char* text) {
  while (*text && *used + 1 < NoteSize) note[(*used)++] = *text++;
  note[*used] = 0;
}

// A style key's word; an unreadable one keeps `fallback` and is noted.
WallpaperStyle readStyle(const char* key, WallpaperStyle fallback) {
  char word[WallpaperWordSize];
  word[0] = 0;
  GetRCString(key, word, "", WallpaperWordSize);
  word[WallpaperWordSize - 1] = 0;
  if (word[0] == 0) return fallback;
  WallpaperStyle style = fallback;
  if (!parseWallpaperStyle(word, &style)) {
    noteWallpaper(key, ": not a style, kept: ", wallpaperStyleName(fallback));
  }
  return style;
}

void readPath(const char* key, char* path) {
  path[0] = 0;
  GetRCString(key, path, "", WallpaperPathSize);
  path[WallpaperPathSize - 1] = 0;
  // This flag is raised here for whichever key names a path, so the reset in readWallpaperSettings
  // must come before the first call.
  if (path[0] != 0) WallpaperConfigured = TRUE;
}

}  // namespace

void noteWallpaper(const char* a, const char* b, const char* c) {
  char note[NoteSize];
  size_t used = 0;
  note[0] = 0;
  append(note, &used, "kvale: wallpaper: ");
  append(note, &used, a);
  append(note, &used, b);
  append(note, &used, c);
  OutputDebugStringA(note);
}

void noteWallpaperPath(const char* before, const WCHAR* path, const char* after) {
  char utf8[NoteSize / 2];
  int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, (int)sizeof utf8, NULL, NULL);
  // The conversion gives 0 when the path needs more than the 512 bytes, and the note then shows a
  // question mark.
  if (n <= 0) strcpy(utf8, "?");
  noteWallpaper(before, utf8, after);
}

void readWallpaperSettings() {
  ZeroMemory(WallpaperConfigs, sizeof WallpaperConfigs);
  WallpaperConfigured = FALSE;
  WallpaperColorSet = FALSE;
  readPath(KeyWallpaper, WallpaperConfigs[1].path);
  WallpaperConfigs[1].style = readStyle(KeyWallpaperStyle, WallpaperFill);
  char colour[WallpaperWordSize];
  colour[0] = 0;
  GetRCString(KeyWallpaperColor, colour, "", WallpaperWordSize);
  colour[WallpaperWordSize - 1] = 0;
  unsigned rgb = 0;
  if (colour[0] != 0) {
    if (parseWallpaperColor(colour, &rgb)) {
      WallpaperColorSet = TRUE;
      // COLORREF keeps red in the low byte, so the parsed value is reordered: FF8000 becomes
      // 0x000080FF. Without a readable colour the old value stays, so WallpaperColorSet must be
      // checked first.
      WallpaperColor = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    } else {
      noteWallpaper(KeyWallpaperColor, ": not RRGGBB: ", colour);
    }
  }
  for (int number = FirstMonitorWallpaperKey; number <= LastMonitorWallpaperKey; ++number) {
    readPath(MonitorWallpaperKeys[number], WallpaperConfigs[number].path);
    WallpaperConfigs[number].style =
        readStyle(MonitorWallpaperStyleKeys[number], WallpaperConfigs[1].style);
  }
  int minutes = GetRCInt(KeyWallpaperInterval, WallpaperIntervalDefault);
  if (minutes < WallpaperIntervalMin) minutes = WallpaperIntervalMin;
  if (minutes > WallpaperIntervalMax) minutes = WallpaperIntervalMax;
  // The upper limit has to stay at or below 35791 minutes for the milliseconds to fit an int.
  WallpaperIntervalMs = minutes * 60000;
  WallpaperShuffleOn = GetRCBool(KeyWallpaperShuffle, TRUE);
}
