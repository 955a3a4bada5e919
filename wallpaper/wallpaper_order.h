// The slideshow's order and the wallpaper bang's words. Free of platform headers.
#ifndef KVALE_WALLPAPER_WALLPAPER_ORDER_H
#define KVALE_WALLPAPER_WALLPAPER_ORDER_H

// order[0..count) becomes a shuffled permutation of 0..count-1 (Fisher-Yates on a small
// generator of *seed, which it advances). When avoidFirst is one of them and count > 1, it is not
// put first, so no image shows twice in a row across two rounds.
void shuffleOrder(int* order, int count, unsigned* seed, int avoidFirst);

enum WallpaperBangAction {
  WallpaperBangInvalid,
  WallpaperBangNext,
  WallpaperBangPrevious,
  WallpaperBangPath,  // show the path until the next start
  WallpaperBangNone   // ".none": back to the configured wallpaper
};

// "[@N] next|previous|PATH|.none" (words case-insensitive, blanks around ignored, PATH possibly
// in double quotes). *monitor: 0 for every monitor, else N (1..9). For a path, it is copied into
// path[0..pathSize) (a path that does not fit is invalid).
WallpaperBangAction parseWallpaperBang(const char* args, int* monitor, char* path, int pathSize);

#endif
