/*
 * Keeps one wallpaper for each numbered monitor: where it shows, which file or folder it comes
 * from, and a bitmap ready for painting. Work goes out as numbered requests to a worker and comes
 * back as WallpaperReadyMessage: the source is looked at first, takeSource then asks for a
 * picture, and takeResult swaps that in and invalidates the monitor. Timer ticks, the bang and
 * display changes use the same request path, and an answer whose generation is no longer the
 * monitor's current one is ignored. Stopping takes two steps, askWallpaperToStop and then
 * finishWallpaperStop, which releases the pictures and lists.
 */
#include "wallpaper/wallpaper.h"

#include <stdlib.h>
#include <string.h>

#include "desktop/desktop_picture.h"
#include "module/dpi_context.h"
#include "module/module_state.h"
#include "wallpaper/wallpaper_order.h"
#include "wallpaper/wallpaper_settings.h"
#include "wallpaper/wallpaper_worker.h"

namespace {

enum { SlideTimerBase = 0x5750 };  // + monitor number; the mouse's timers are 1 to 4

// Owns its bitmap, name list and order array; dropPicture and forgetFolder release them. One
// request per monitor counts at a time, the one whose number is in generation, and reading tells
// which kind of answer it will bring.
struct MonitorWallpaper {
  BOOL present;
  RECT rect;  // in the window's client coordinates
  WallpaperStyle style;
  WCHAR configured[WallpaperPathSize];
  WCHAR overridden[WallpaperPathSize];  // the bang's PATH until the next start; empty: none
  // A folder: its images and the order they show in.
  BOOL sourceRead;  // whether the source was looked at (file or folder) since the start
  BOOL reading;     // the request in flight looks at the source (on the wallpaper's thread)
  BOOL folder;
  WallpaperName* names;
  // A permutation of 0 to count - 1: the current image is names[order[position]], so a reshuffle
  // leaves names as it is.
  int* order;
  int count;
  int position;
  int failures;  // images that failed one after the other
  // 1 or -1, kept from the last step so that skipping failed images goes on the same way.
  int direction;
  BOOL timerOn;
  LONG generation;  // of the request in flight, 0 when none
  HBITMAP picture;  // the cache, at rect's size
  int pictureWidth, pictureHeight;
};

MonitorWallpaper Monitors[MaxNumberedMonitors + 1];
BOOL WallpaperRunning;
BOOL WallpaperStopping;  // asked to stop, the thread not yet waited for
BOOL BangAdded;
LONG Generations;
unsigned ShuffleSeed;
COLORREF AroundColour;

template <typename Char>
void copyText(Char* to, const Char* from, int size) {
  int n = 0;
  while (from[n] && n + 1 < size) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
}

const WCHAR* sourcePath(const MonitorWallpaper* m) {
  return m->overridden[0] != 0 ? m->overridden : m->configured;
}

// A text that cannot be converted or does not fit leaves `wide` empty, which sourcePath and
// picturable read as no path.
void wideFromHost(const char* text, WCHAR* wide) {
  wide[0] = 0;
  if (text[0] == 0) return;
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, WallpaperPathSize) <= 0) wide[0] = 0;
}

struct MonitorList {
  MonitorFacts facts[MaxListedMonitors];
  int count;
};

BOOL CALLBACK listMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MonitorList* list = (MonitorList*)data;
  if (list->count >= MaxListedMonitors) return FALSE;
  MONITORINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  MonitorFacts* facts = &list->facts[list->count++];
  WorkRect r = {(int32_t)info.rcMonitor.left, (int32_t)info.rcMonitor.top,
                (int32_t)info.rcMonitor.right, (int32_t)info.rcMonitor.bottom};
  facts->rect = r;
  facts->work = r;
  facts->primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return TRUE;
}

// Each numbered monitor's rectangle in the window, in the window's own pixels. Without
// kValeAllMonitors the window is the primary's alone: monitor 1, no system call.
void lookAtMonitors() {
  const RECT* covered = desktopRect();
  RECT window = {0, 0, covered->right - covered->left, covered->bottom - covered->top};
  for (int number = 1; number <= MaxNumberedMonitors; ++number) Monitors[number].present = FALSE;
  if (!AllMonitorsOn) {
    Monitors[1].present = TRUE;
    Monitors[1].rect = window;
    return;
  }
  MonitorList list;
  list.count = 0;
  DpiContext previous = enterWindowUnits();
  EnumDisplayMonitors(NULL, NULL, listMonitor, (LPARAM)&list);
  leaveDpiContext(previous);
  int order[MaxNumberedMonitors];
  int numbered = numberMonitors(list.facts, list.count, order);
  for (int number = 1; number <= numbered; ++number) {
    const WorkRect& r = list.facts[order[number - 1]].rect;
    // Screen coordinates become window ones: with the window starting at x = -1920, a monitor at 0
    // to 1920 lands at 1920 to 3840.
    RECT onWindow = {r.left - covered->left, r.top - covered->top, r.right - covered->left,
                     r.bottom - covered->top};
    RECT cut;
    if (!IntersectRect(&cut, &onWindow, &window)) continue;
    Monitors[number].present = TRUE;
    Monitors[number].rect = cut;
  }
}

BOOL picturable(const MonitorWallpaper* m) { return m->present && sourcePath(m)[0] != 0; }

void dropPicture(MonitorWallpaper* m) {
  if (m->picture != NULL) DeleteObject(m->picture);
  m->picture = NULL;
}

void forgetFolder(MonitorWallpaper* m) {
  free(m->names);
  free(m->order);
  m->names = NULL;
  m->order = NULL;
  m->count = 0;
  m->position = 0;
  m->folder = FALSE;
}

// Needs m->order already allocated for m->count entries. `avoidFirst` is the index of an image
// that should not open the new order; takeSource passes -1, having none to avoid. Without
// shuffling it is not used.
void newOrder(MonitorWallpaper* m, int avoidFirst) {
  if (WallpaperShuffleOn) {
    shuffleOrder(m->order, m->count, &ShuffleSeed, avoidFirst);
  } else {
    for (int i = 0; i < m->count; ++i) m->order[i] = i;
  }
}

// Copies the path, so the request does not point into m->names, which forgetFolder may free while
// the request is under way. The span fields give the whole window's size and the monitor's place
// in it.
void fillRequest(const MonitorWallpaper* m, const WCHAR* file, WallpaperRequest* request) {
  ZeroMemory(request, sizeof *request);
  copyText(request->path, file, WallpaperPathSize);
  request->style = m->style;
  request->width = m->rect.right - m->rect.left;
  request->height = m->rect.bottom - m->rect.top;
  const RECT* covered = desktopRect();
  request->spanWidth = covered->right - covered->left;
  request->spanHeight = covered->bottom - covered->top;
  request->spanX = m->rect.left;
  request->spanY = m->rect.top;
  request->colour = AroundColour;
}

void send(int number, const WallpaperRequest* request) {
  MonitorWallpaper* m = &Monitors[number];
  // Taking a new number is what cancels an earlier request: its answer no longer matches in
  // takeResult. The number is set before the request goes out and cleared again if that fails, so
  // nothing is waited for.
  m->generation = ++Generations;
  m->reading = request->work == WallpaperReadSource;
  if (!requestWallpaper(DesktopWindow, number, m->generation, request)) {
    m->generation = 0;
    m->reading = FALSE;
    noteWallpaper("no thread could be started for the pictures");
  }
}

// The source looked at on the wallpaper's thread, a folder listed there: the host's thread never
// waits on a disk. Its picture is asked for when the answer comes (takeSource).
void requestSource(int number) {
  MonitorWallpaper* m = &Monitors[number];
  forgetFolder(m);
  m->sourceRead = TRUE;
  if (!m->present || sourcePath(m)[0] == 0) return;
  WallpaperRequest request;
  fillRequest(m, sourcePath(m), &request);
  request.work = WallpaperReadSource;
  send(number, &request);
}

// NULL for a folder without images. The pointer leads into m->names or the path buffers, so it
// must not be kept past forgetFolder.
const WCHAR* currentFile(const MonitorWallpaper* m) {
  if (!m->folder) return sourcePath(m);
  if (m->count == 0) return NULL;
  return m->names[m->order[m->position]];
}

void requestPicture(int number) {
  MonitorWallpaper* m = &Monitors[number];
  const WCHAR* file = currentFile(m);
  if (!m->present || file == NULL) return;
  WallpaperRequest request;
  fillRequest(m, file, &request);
  request.work = WallpaperMakePicture;
  send(number, &request);
}

void step(int number, int direction) {
  MonitorWallpaper* m = &Monitors[number];
  if (!m->folder || m->count == 0) return;
  m->direction = direction;
  if (direction > 0) {
    if (++m->position >= m->count) {
      // Read before newOrder overwrites the array.
      int last = m->order[m->count - 1];
      newOrder(m, last);  // a new round: reshuffled, the last image not first again
      m->position = 0;
    }
  } else {
    // Going back past the first image wraps to the last of the same order, without a reshuffle:
    // with 5 images, position 0 becomes 4.
    m->position = m->position == 0 ? m->count - 1 : m->position - 1;
  }
}

// Brings the timer in line with the monitor's state, on or off. A running timer is left alone, so
// its interval does not start over; a single image needs none.
void startTimer(int number) {
  MonitorWallpaper* m = &Monitors[number];
  BOOL wanted = m->present && m->folder && m->count > 1;
  if (wanted && !m->timerOn) {
    m->timerOn = SetTimer(DesktopWindow, SlideTimerBase + number, (UINT)WallpaperIntervalMs, NULL) != 0;
  } else if (!wanted && m->timerOn) {
    KillTimer(DesktopWindow, SlideTimerBase + number);
    m->timerOn = FALSE;
  }
}

void restartMonitor(int number) {
  MonitorWallpaper* m = &Monitors[number];
  m->failures = 0;
  m->direction = 1;
  requestSource(number);
  startTimer(number);  // off until the folder's images are known
  if (!m->present || sourcePath(m)[0] == 0) {
    // With a new source the old picture stays up until its successor arrives; with no source
    // nothing would replace it, so it goes now.
    dropPicture(m);
    invalidateDesktop(&m->rect);
  }
}

// The source's answer: a folder's images put in order, then the first picture asked for.
void takeSource(int number, WallpaperResult* result) {
  MonitorWallpaper* m = &Monitors[number];
  m->folder = result->folder;
  if (result->folder) {
    m->names = result->names;
    m->count = result->count;
    // The list now belongs to the monitor; clearing the result's pointer leaves a single owner.
    result->names = NULL;
    if (m->names != NULL) m->order = (int*)malloc((size_t)m->count * sizeof(int));
    // names and order are kept both or not at all. The folder then has count 0, which keeps step
    // and startTimer idle and makes currentFile give NULL.
    if (m->names == NULL || m->order == NULL) {
      free(m->names);
      m->names = NULL;
      m->count = 0;
      noteWallpaperPath("the folder ", sourcePath(m), " holds no image");
    } else {
      newOrder(m, -1);
    }
  }
  requestPicture(number);
  startTimer(number);
}

void takeResult(int number, LONG generation) {
  if (number < 1 || number > MaxNumberedMonitors) return;
  MonitorWallpaper* m = &Monitors[number];
  if (generation != m->generation) return;
  WallpaperResult result;
  if (!takeWallpaperResult(number, generation, &result)) return;
  // Cleared before the answer is used, because takeSource sends the next request and so sets a new
  // generation that must survive.
  m->generation = 0;
  if (m->reading) {
    m->reading = FALSE;
    takeSource(number, &result);
    return;
  }
  HBITMAP picture = result.picture;
  const char* reason = result.reason;
  const WCHAR* file = currentFile(m);
  if (picture == NULL) {
    char monitor[] = "monitor 0: ";
    monitor[8] = (char)('0' + number);
    char tail[WallpaperReasonSize + 4] = ": ";
    copyText(tail + 2, reason, WallpaperReasonSize);
    noteWallpaperPath(monitor, file != NULL ? file : L"", tail);
    // A slideshow skips the image that fails, until every one of them failed in a row.
    if (m->folder && m->count > 1 && ++m->failures < m->count) {
      // With 3 images the first and second failure in a row each move on; the third makes 3 < 3
      // false and ends the tries until something such as a timer tick resets the count.
      step(number, m->direction);
      requestPicture(number);
    }
    return;
  }
  m->failures = 0;
  // The old bitmap is deleted with the new one in hand, so the monitor kept its picture while this
  // one was made, unless its size changed.
  dropPicture(m);
  m->picture = picture;
  m->pictureWidth = m->rect.right - m->rect.left;
  m->pictureHeight = m->rect.bottom - m->rect.top;
  invalidateDesktop(&m->rect);
}

}  // namespace

void startWallpaper() {
  if (!WallpaperConfigured) return;
  WallpaperRunning = TRUE;
  ShuffleSeed = GetTickCount() | 1;
  AroundColour = WallpaperColorSet ? WallpaperColor : GetSysColor(COLOR_DESKTOP);
  // Comes before the loop, which needs to know which monitors are present, and before the first
  // requests, which carry each monitor's size.
  lookAtMonitors();
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    const WallpaperConfig& own = WallpaperConfigs[number];
    const WallpaperConfig& first = WallpaperConfigs[1];
    // A monitor without a path of its own takes monitor 1's, but keeps its own style.
    wideFromHost(own.path[0] != 0 ? own.path : first.path, m->configured);
    m->style = own.style;
    m->overridden[0] = 0;
    m->generation = 0;
    if (number > 1 && own.path[0] != 0 && !Monitors[number].present) {
      noteWallpaper(MonitorWallpaperKeys[number],
                    ": the window does not cover that monitor (kValeAllMonitors), unused");
    }
    if (m->present) restartMonitor(number);
  }
  BangAdded = AddBangCommand("!KVALEWALLPAPER", wallpaperBang);
}

void askWallpaperToStop() {
  if (!WallpaperRunning) return;
  // From here on wallpaperMessage and wallpaperPicture refuse, so late answers and ticks are not
  // acted on; WallpaperStopping lets finishWallpaperStop do its work once.
  WallpaperRunning = FALSE;
  WallpaperStopping = TRUE;
  if (BangAdded) RemoveBangCommand("!KVALEWALLPAPER");
  BangAdded = FALSE;
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    if (m->timerOn) KillTimer(DesktopWindow, SlideTimerBase + number);
    m->timerOn = FALSE;
  }
  askWallpaperWorkerToStop();
}

void finishWallpaperStop(DWORD deadline) {
  if (!WallpaperStopping) return;
  WallpaperStopping = FALSE;
  waitForWallpaperWorker(deadline);
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    dropPicture(m);
    forgetFolder(m);
    // Left set, it would make followWallpaperChange skip looking at the source of a monitor that
    // first appears after the next start.
    m->sourceRead = FALSE;
    m->reading = FALSE;
    m->generation = 0;
    m->present = FALSE;
  }
}

BOOL wallpaperInUse() { return WallpaperRunning; }

// Lends the bitmap: it stays owned here and may be deleted by a later result or display change, so
// a caller must neither delete nor keep it.
BOOL wallpaperPicture(int number, RECT* rect, HBITMAP* picture) {
  if (!WallpaperRunning || number < 1 || number > MaxNumberedMonitors) return FALSE;
  const MonitorWallpaper* m = &Monitors[number];
  if (!m->present || m->picture == NULL) return FALSE;
  *rect = m->rect;
  *picture = m->picture;
  return TRUE;
}

// FALSE when no colour is configured, even though picture requests then carry the system's desktop
// colour.
BOOL wallpaperFillColour(COLORREF* colour) {
  if (!WallpaperColorSet) return FALSE;
  *colour = WallpaperColor;
  return TRUE;
}

BOOL wallpaperMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!WallpaperRunning) return FALSE;
  if (msg == WallpaperReadyMessage) {
    takeResult((int)wParam, (LONG)lParam);
    return TRUE;
  }
  if (msg == WM_TIMER && wParam > SlideTimerBase && wParam <= SlideTimerBase + MaxNumberedMonitors) {
    int number = (int)(wParam - SlideTimerBase);
    // A tick gives the images a fresh round of tries, even after all of them failed.
    Monitors[number].failures = 0;
    step(number, 1);
    requestPicture(number);
    return TRUE;
  }
  return FALSE;
}

void followWallpaperChange() {
  if (!WallpaperRunning) return;
  lookAtMonitors();
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    int width = m->rect.right - m->rect.left, height = m->rect.bottom - m->rect.top;
    // Never the old picture stretched: made again from the file at the new size.
    if (m->picture != NULL && (!m->present || width != m->pictureWidth || height != m->pictureHeight)) {
      dropPicture(m);
    }
    if (!picturable(m)) {
      startTimer(number);
      continue;
    }
    m->failures = 0;
    // A monitor first there now has its source looked at now, as has one whose source's answer
    // was still to come (a newer request replaces that one).
    if (!m->sourceRead || m->reading) {
      requestSource(number);
    } else {
      // Asked for even when the size held, since the request also carries the monitor's place in
      // the window and the window's size, which may have changed.
      requestPicture(number);
    }
    startTimer(number);
  }
  invalidateDesktop(NULL);
}

void LSAPI_CALL wallpaperBang(HWND, LPCSTR args) {
  if (!WallpaperRunning) return;
  int target = 0;
  char path[WallpaperPathSize];
  WallpaperBangAction action = parseWallpaperBang(args, &target, path, WallpaperPathSize);
  if (action == WallpaperBangInvalid) {
    noteWallpaper("!KVALEWALLPAPER: not understood: ", args != NULL ? args : "");
    return;
  }
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    if (target != 0 && number != target) continue;
    MonitorWallpaper* m = &Monitors[number];
    if (!m->present) continue;
    switch (action) {
      case WallpaperBangNext:
      case WallpaperBangPrevious:
        if (!m->folder || m->count == 0) break;
        m->failures = 0;
        step(number, action == WallpaperBangNext ? 1 : -1);
        requestPicture(number);
        break;
      case WallpaperBangPath:
        // Must come before restartMonitor, which reads the path through sourcePath; an empty
        // result falls back to the configured path.
        wideFromHost(path, m->overridden);
        restartMonitor(number);
        break;
      case WallpaperBangNone:
        // Nothing to undo, so the source is not looked at again and a slideshow keeps its place.
        if (m->overridden[0] == 0) break;
        m->overridden[0] = 0;
        restartMonitor(number);
        break;
      default:
        break;
    }
  }
}
