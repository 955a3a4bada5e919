// A slideshow's folder: the images in it, by extension, in name order.
#ifndef KVALE_WALLPAPER_WALLPAPER_FOLDER_H
#define KVALE_WALLPAPER_WALLPAPER_FOLDER_H

#include <windows.h>

#include "module/setting_keys.h"
#include "wallpaper/wallpaper_decode.h"

// At most this many images of a folder are shown.
enum { WallpaperFolderMax = 4096 };

typedef WCHAR WallpaperName[WallpaperPathSize];

// The image files directly in `folder` (by their extension: the formats the system's imaging
// component decodes, those a user installs included), as whole paths, in name order
// (case-insensitive), in a block the caller frees with free(). Null with *count 0 when there is
// none, no memory, or `cancelled` said so between two entries (a slow share lists slowly). On
// the wallpaper's thread only: a listing can wait on a disk.
WallpaperName* listWallpaperFolder(const WCHAR* folder, int* count, WallpaperCancelled cancelled,
                                   void* context);

#endif
