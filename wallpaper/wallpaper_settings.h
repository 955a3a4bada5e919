// The wallpaper's keys as read at the start. With none of the image keys set, nothing else of
// the wallpaper runs: no thread, no COM, no bang, and the erase step stays PaintDesktop.
#ifndef KVALE_WALLPAPER_WALLPAPER_SETTINGS_H
#define KVALE_WALLPAPER_WALLPAPER_SETTINGS_H

#include <windows.h>

#include "module/setting_keys.h"
#include "wallpaper/wallpaper_place.h"
#include "workarea/monitor_layout.h"

struct WallpaperConfig {
  char path[WallpaperPathSize];  // the image or folder; empty: monitor 1's
  WallpaperStyle style;
};

// Index = monitor number, 1 (kValeWallpaper) to 9; 0 unused.
extern WallpaperConfig WallpaperConfigs[MaxNumberedMonitors + 1];
extern BOOL WallpaperConfigured;   // some kValeWallpaper or kValeWallpaperN names a path
extern BOOL WallpaperColorSet;     // kValeWallpaperColor was given (and read)
extern COLORREF WallpaperColor;    // the colour around the picture
extern int WallpaperIntervalMs;    // the slideshow's step
extern BOOL WallpaperShuffleOn;

// Reads every wallpaper key in its fixed order.
void readWallpaperSettings();

// A fact about the wallpaper for whoever watches the module's debug output (the stand-in host's
// --trace shows it): "kvale: wallpaper: " and the parts, as one line. Wide parts in UTF-8.
void noteWallpaper(const char* a, const char* b = "", const char* c = "");
void noteWallpaperPath(const char* before, const WCHAR* path, const char* after);

#endif
