// The configuration keys the module reads, with the sizes and defaults of its reads. Free of
// platform headers, so tools that explain a configuration use the very same names.
#ifndef KVALE_MODULE_SETTING_KEYS_H
#define KVALE_MODULE_SETTING_KEYS_H

#include "mouse/binding_table.h"

enum { DesktopFolderSize = 260, WorkAreaLineSize = 256 };

inline constexpr char KeyDisableDoubleClick[] = "kValeDisableDoubleClick";
inline constexpr char KeyDesktopFolder[] = "kValeDesktopFolder";
inline constexpr char KeyRecycleOnRezChange[] = "kValeRecycleOnRezChange";
inline constexpr char KeyDoubleClickTime[] = "kValeDoubleClickTime";
inline constexpr char KeyClearWorkAreaOnExit[] = "kValeClearWorkAreaOnExit";
inline constexpr char KeyWorkArea[] = "kValeWorkArea";  // read as a truth value, then as a line
inline constexpr char WorkAreaDefaultLine[] = "0,0,0,0";

// Several monitors, read after all the keys above: the window over the whole virtual screen, and
// the work areas of monitors 2 to 9 (index = monitor number; 0 and 1 have none).
inline constexpr char KeyAllMonitors[] = "kValeAllMonitors";
inline constexpr char MonitorAreaDefaultLine[] = "";
enum { FirstMonitorAreaKey = 2, LastMonitorAreaKey = 9 };
inline constexpr const char* MonitorWorkAreaKeys[LastMonitorAreaKey + 1] = {
    0, 0, "kValeWorkArea2", "kValeWorkArea3", "kValeWorkArea4", "kValeWorkArea5",
    "kValeWorkArea6", "kValeWorkArea7", "kValeWorkArea8", "kValeWorkArea9"};

// Read after the keys for several monitors: the window per-monitor DPI aware (dpi_context.h).
inline constexpr char KeyDpiAware[] = "kValeDpiAware";
// The drop's keys, read after all the keys above: copies on a worker thread of the module, and
// dropped folders copied whole.
inline constexpr char KeyCopyInBackground[] = "kValeCopyInBackground";
inline constexpr char KeyCopyFolders[] = "kValeCopyFolders";
// Read right after them: the desktop window takes OLE drops as well (drop/ole_drops.h).
inline constexpr char KeyDragDrop[] = "kValeDragDrop";

// The wallpaper's keys, read after the drop's: the image (or folder) of monitor 1 and of every
// monitor without its own, its placement and colour, monitors 2 to 9's own (index = monitor
// number), then the slideshow's interval in minutes and its order.
enum { WallpaperPathSize = 260, WallpaperWordSize = 32 };
inline constexpr char KeyWallpaper[] = "kValeWallpaper";
inline constexpr char KeyWallpaperStyle[] = "kValeWallpaperStyle";
inline constexpr char KeyWallpaperColor[] = "kValeWallpaperColor";
enum { FirstMonitorWallpaperKey = 2, LastMonitorWallpaperKey = 9 };
inline constexpr const char* MonitorWallpaperKeys[LastMonitorWallpaperKey + 1] = {
    0, 0, "kValeWallpaper2", "kValeWallpaper3", "kValeWallpaper4", "kValeWallpaper5",
    "kValeWallpaper6", "kValeWallpaper7", "kValeWallpaper8", "kValeWallpaper9"};
inline constexpr const char* MonitorWallpaperStyleKeys[LastMonitorWallpaperKey + 1] = {
    0, 0, "kValeWallpaperStyle2", "kValeWallpaperStyle3", "kValeWallpaperStyle4",
    "kValeWallpaperStyle5", "kValeWallpaperStyle6", "kValeWallpaperStyle7",
    "kValeWallpaperStyle8", "kValeWallpaperStyle9"};
inline constexpr char KeyWallpaperInterval[] = "kValeWallpaperInterval";
inline constexpr char KeyWallpaperShuffle[] = "kValeWallpaperShuffle";
enum { WallpaperIntervalDefault = 30, WallpaperIntervalMin = 1, WallpaperIntervalMax = 1440 };

// The icons' keys, read after every other key of the module (the sideways scroll's included):
// the folder's items shown as icons, their size, cell spacing, order, grid, label colour and
// font, and the file that keeps their positions.
enum { IconLineSize = 128, IconPathSize = 260 };
inline constexpr char KeyIcons[] = "kValeIcons";
inline constexpr char KeyIconSize[] = "kValeIconSize";
inline constexpr char KeyIconSpacing[] = "kValeIconSpacing";
inline constexpr char KeyIconsAutoArrange[] = "kValeIconsAutoArrange";
inline constexpr char KeyIconsFreePlacement[] = "kValeIconsFreePlacement";
inline constexpr char KeyIconTextColor[] = "kValeIconTextColor";
inline constexpr char KeyIconFont[] = "kValeIconFont";
inline constexpr char KeyIconsLayoutFile[] = "kValeIconsLayoutFile";
enum { IconSizeDefault = 48 };

struct BindingSourceKeys {
  const char* disableKey;
  const char* bindingKey;
};

// In BindingSource order, which is also the reading order (the tilt's last of all).
inline constexpr BindingSourceKeys SourceKeys[BindingSourceCount] = {
    {"kValeDisableMButton1", "*kValeMButton1"},
    {"kValeDisableMButton2", "*kValeMButton2"},
    {"kValeDisableMButton3", "*kValeMButton3"},
    {"kValeDisableMButtonX1", "*kValeMButtonX1"},
    {"kValeDisableMButtonX2", "*kValeMButtonX2"},
    {"kValeDisableMWheelScroll", "*kValeMWheelScroll"},
    // Read at the very end, after every key above and after the drop's.
    {"kValeDisableMWheelTilt", "*kValeMWheelTilt"},
};

#endif
