// The wallpaper's thread: one request slot per monitor (a newer request replaces one not yet
// begun and cancels one in flight), pictures made and sources looked at (a slideshow's folder
// listed) one after the other, each posted back to the desktop window as ready. COM is
// initialised on this thread only, and every disk access of the wallpaper is made here.
#ifndef KVALE_WALLPAPER_WALLPAPER_WORKER_H
#define KVALE_WALLPAPER_WALLPAPER_WORKER_H

#include <windows.h>

#include "wallpaper/wallpaper_decode.h"
#include "wallpaper/wallpaper_folder.h"
#include "workarea/monitor_layout.h"

// Posted to the window when a request ended: wParam the monitor number, lParam the request's
// number. The result is then taken with takeWallpaperResult.
enum { WallpaperReadyMessage = WM_APP + 0x5750 };

// Hands monitor `number` (1..9) a request numbered `generation` (the thread starts with the first
// request). False when no thread could be had.
BOOL requestWallpaper(HWND window, int number, LONG generation, const WallpaperRequest* request);

struct WallpaperResult {
  HBITMAP picture;  // WallpaperMakePicture: null when it failed, and then the reason
  char reason[WallpaperReasonSize];
  BOOL folder;      // WallpaperReadSource: the path is a folder (a file or nothing otherwise),
  WallpaperName* names;  // with these images (null when none), freed by the taker with free()
  int count;
};

// The result of the request `generation` of monitor `number`: true, the result the taker's,
// when it is that request's; false when it was replaced since.
BOOL takeWallpaperResult(int number, LONG generation, WallpaperResult* result);

// The stop, in two halves (module/module_thread.h): the first cancels the work in flight and
// forgets the requests, the second waits for the thread until the stop's deadline. A thread that
// outlives it holds its own reference on the module and frees what it shares once it ends.
void askWallpaperWorkerToStop();
void waitForWallpaperWorker(DWORD deadline);

#endif
