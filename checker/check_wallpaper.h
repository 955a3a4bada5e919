// kvale-check and the desktop's own wallpaper: the module's reads of the wallpaper keys (after
// the drop's), what each path holds (an image's size from its header, or a folder's images),
// and for each monitor the window covers the placement the module's own arithmetic gives, told
// in plain words and drawn in the picture.
#ifndef KVALE_CHECKER_CHECK_WALLPAPER_H
#define KVALE_CHECKER_CHECK_WALLPAPER_H

#include <stdio.h>

#include "checker/check_monitors.h"
#include "checker/check_place.h"
#include "checker/check_paths.h"
#include "config/config_text.h"
#include "module/setting_keys.h"
#include "wallpaper/image_header.h"
#include "wallpaper/wallpaper_place.h"

// The module's keys by monitor number: [1] kValeWallpaper and kValeWallpaperStyle, [2..9]
// monitor N's. The buffers are the module's.
enum {
  WallpaperKeyNumbers = LastMonitorWallpaperKey + 1,
  CheckWallpaperPathSize = WallpaperPathSize,
  CheckWallpaperWordSize = WallpaperWordSize
};
extern const char* const WallpaperImageKeys[WallpaperKeyNumbers];
extern const char* const WallpaperStyleKeys[WallpaperKeyNumbers];

// What a path holds.
enum CheckWallpaperKind {
  WallpaperNoPath,     // the key is absent or empty
  WallpaperUnchecked,  // not looked at here (see CheckWallpaperImage.unchecked)
  WallpaperImage,      // a file whose size was read
  WallpaperUnsized,    // a file named as an image of a format the checker does not size
  WallpaperFolder,     // a folder: a slideshow
  WallpaperBroken      // a file or folder the module cannot show: see reason
};

enum CheckWallpaperReason {
  WallpaperReasonNone,
  WallpaperMissing,
  WallpaperCannotOpen,
  WallpaperEmpty,
  WallpaperNotImage,
  WallpaperTruncated,
  WallpaperCorrupt,
  WallpaperTooLarge,
  WallpaperNoImages  // a folder without images
};

struct CheckWallpaperImage {
  int kind;
  int reason;
  int unchecked;       // 1: a relative path (the host's current folder); 2: no --drive maps it
  ImageHeader header;  // WallpaperImage, WallpaperTooLarge: the size read
  // WallpaperFolder: its images by extension, those that cannot be shown, the first shown.
  int imageCount;
  int brokenCount;
  int countCapped;  // the folder holds more entries than are looked at
  char firstName[CheckWallpaperPathSize];
  int firstKind;  // WallpaperImage or WallpaperUnsized
  ImageHeader firstHeader;
};

struct CheckWallpaperMonitor {
  int number;    // 1..9; 0 beyond the ninth
  WorkRect rect;
  int covered;   // the window covers it
  int keyNumber;    // whose image it shows: 1 or its own number
  int styleNumber;  // whose style
  int style;        // WallpaperStyle
  WorkRect area;    // the rectangle placed into (the monitor, or the window for span), in the
                    // window's own units: host units at a scale without kValeDpiAware
  WorkRect drawnArea;  // the same in real pixels
  WorkRect unitRect;   // the monitor in the window's own units
  int hostPercent;     // not 0: area is in host units, and the system stretches the picture
  int placed;       // placement holds the module's placement of the image into area
  WallpaperPlacement placement;
  int32_t imageWidth, imageHeight;  // the image placed
};

enum { CheckWallpaperRows = 16 };

struct CheckWallpaperReport {
  int shown;  // a wallpaper key is present
  char paths[WallpaperKeyNumbers][CheckWallpaperPathSize];
  CheckPlace pathAt[WallpaperKeyNumbers];
  int pathCut[WallpaperKeyNumbers];
  CheckWallpaperImage images[WallpaperKeyNumbers];
  char styleText[WallpaperKeyNumbers][CheckWallpaperWordSize];
  CheckPlace styleAt[WallpaperKeyNumbers];
  int style[WallpaperKeyNumbers];  // as read: fill when absent or not a style
  char colorText[CheckWallpaperWordSize];
  CheckPlace colorAt;
  int colorGiven;  // the key reads as a colour
  unsigned color;  // 0x00RRGGBB
  int interval;    // minutes, as the module uses it
  CheckPlace intervalAt;
  int shuffle;
  CheckPlace shuffleAt;
  // The rows: the monitors of the layout, or each screen size as the one monitor (asScreens).
  int asScreens;
  CheckWallpaperMonitor rows[CheckWallpaperRows];
  int rowCount;
};

struct CheckReport;
// The module's reads, then what every path holds and every monitor shows, into
// report->wallpaper; warnings into the report.
void checkWallpaper(CheckReport* report, const ConfigText* config, const int32_t* screens,
                    int screenCount);

void writeCheckWallpaperText(FILE* out, const CheckReport* report);
void writeCheckWallpaperJson(FILE* out, const CheckReport* report);

// The placement in plain words: "fill: 4000x3000 scaled to 1920x1440, 180 px cropped at the top
// and at the bottom". For span, `window` is the rectangle placed into and `monitor` the part one
// monitor shows, both in virtual-screen pixels (else both null). Cut to fit `size` bytes.
void describePlacement(int style, int32_t imageWidth, int32_t imageHeight, int32_t areaWidth,
                       int32_t areaHeight, const WallpaperPlacement* placement,
                       const WorkRect* window, const WorkRect* monitor, char* buffer, int size);

// Why a path cannot be shown, as the report says it ("no such file or folder").
void describeWallpaperReason(const CheckWallpaperImage* image, char* buffer, int size);

// What is at `path` (given as the theme names it), as a native or Windows build can look.
void lookAtWallpaperPath(const char* path, const CheckDrives* drives, CheckWallpaperImage* image);

// The colour alone fills the row's monitor: the window covers it, kValeWallpaperColor is given
// and the monitor has no image to show (no path, or one that cannot be shown).
int wallpaperRowShowsColour(const CheckWallpaperReport* wallpaper, const CheckWallpaperMonitor* row);

// "file:///..." for the image the row shows, escaped for a URI and for XML; 0 when there is none
// to draw (the path not checked, not sized, or the folder's first image not known).
int wallpaperImageUri(const CheckWallpaperReport* wallpaper, int keyNumber,
                      const CheckDrives* drives, char* buffer, int size);

#endif
