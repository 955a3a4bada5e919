#include "wallpaper/wallpaper.h"

#include <stdlib.h>
#include <string.h>

#include "module/dpi_context.h"
#include "module/module_state.h"
#include "wallpaper/wallpaper_folder.h"
#include "wallpaper/wallpaper_order.h"
#include "wallpaper/wallpaper_settings.h"
#include "wallpaper/wallpaper_worker.h"

namespace {

enum { SlideTimerBase = 0x5750 };  // + monitor number; the mouse's timers are 1 to 4

struct MonitorWallpaper {
  BOOL present;
  RECT rect;  // in the window's client coordinates
  WallpaperStyle style;
  WCHAR configured[WallpaperPathSize];
  WCHAR overridden[WallpaperPathSize];  // the bang's PATH until the next start; empty: none
  // A folder: its images and the order they show in.
  BOOL folder;
  WallpaperName* names;
  int* order;
  int count;
  int position;
  int failures;  // images that failed one after the other
  int direction;
  BOOL timerOn;
  LONG generation;  // of the request in flight, 0 when none
  HBITMAP picture;  // the cache, at rect's size
  int pictureWidth, pictureHeight;
};

MonitorWallpaper Monitors[MaxNumberedMonitors + 1];
BOOL WallpaperRunning;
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

void newOrder(MonitorWallpaper* m, int avoidFirst) {
  if (WallpaperShuffleOn) {
    shuffleOrder(m->order, m->count, &ShuffleSeed, avoidFirst);
  } else {
    for (int i = 0; i < m->count; ++i) m->order[i] = i;
  }
}

// The source as a folder (its listing) or a file.
void readSource(int number) {
  MonitorWallpaper* m = &Monitors[number];
  forgetFolder(m);
  const WCHAR* path = sourcePath(m);
  if (path[0] == 0) return;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  m->folder = TRUE;
  m->names = listWallpaperFolder(path, &m->count);
  if (m->names != NULL) m->order = (int*)malloc((size_t)m->count * sizeof(int));
  if (m->names == NULL || m->order == NULL) {
    free(m->names);
    m->names = NULL;
    m->count = 0;
    noteWallpaperPath("the folder ", path, " holds no image");
    return;
  }
  newOrder(m, -1);
}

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
  ZeroMemory(&request, sizeof request);
  copyText(request.path, file, WallpaperPathSize);
  request.style = m->style;
  request.width = m->rect.right - m->rect.left;
  request.height = m->rect.bottom - m->rect.top;
  const RECT* covered = desktopRect();
  request.spanWidth = covered->right - covered->left;
  request.spanHeight = covered->bottom - covered->top;
  request.spanX = m->rect.left;
  request.spanY = m->rect.top;
  request.colour = AroundColour;
  m->generation = ++Generations;
  if (!requestWallpaper(DesktopWindow, number, m->generation, &request)) {
    m->generation = 0;
    noteWallpaper("no thread could be started for the pictures");
  }
}

void step(int number, int direction) {
  MonitorWallpaper* m = &Monitors[number];
  if (!m->folder || m->count == 0) return;
  m->direction = direction;
  if (direction > 0) {
    if (++m->position >= m->count) {
      int last = m->order[m->count - 1];
      newOrder(m, last);  // a new round: reshuffled, the last image not first again
      m->position = 0;
    }
  } else {
    m->position = m->position == 0 ? m->count - 1 : m->position - 1;
  }
}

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
  readSource(number);
  if (!m->present || sourcePath(m)[0] == 0) {
    dropPicture(m);
    InvalidateRect(DesktopWindow, &m->rect, TRUE);
    startTimer(number);
    return;
  }
  requestPicture(number);
  startTimer(number);
}

void takeResult(int number, LONG generation) {
  MonitorWallpaper* m = &Monitors[number];
  if (number < 1 || number > MaxNumberedMonitors || generation != m->generation) return;
  HBITMAP picture;
  char reason[WallpaperReasonSize];
  if (!takeWallpaperResult(number, generation, &picture, reason)) return;
  m->generation = 0;
  const WCHAR* file = currentFile(m);
  if (picture == NULL) {
    char monitor[] = "monitor 0: ";
    monitor[8] = (char)('0' + number);
    char tail[WallpaperReasonSize + 4] = ": ";
    copyText(tail + 2, reason, WallpaperReasonSize);
    noteWallpaperPath(monitor, file != NULL ? file : L"", tail);
    // A slideshow skips the image that fails, until every one of them failed in a row.
    if (m->folder && m->count > 1 && ++m->failures < m->count) {
      step(number, m->direction);
      requestPicture(number);
    }
    return;
  }
  m->failures = 0;
  dropPicture(m);
  m->picture = picture;
  m->pictureWidth = m->rect.right - m->rect.left;
  m->pictureHeight = m->rect.bottom - m->rect.top;
  InvalidateRect(DesktopWindow, &m->rect, TRUE);
}

void fillColour(HDC dc, const RECT* rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == NULL) return;
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

}  // namespace

void startWallpaper() {
  if (!WallpaperConfigured) return;
  WallpaperRunning = TRUE;
  ShuffleSeed = GetTickCount() | 1;
  AroundColour = WallpaperColorSet ? WallpaperColor : GetSysColor(COLOR_DESKTOP);
  lookAtMonitors();
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    const WallpaperConfig& own = WallpaperConfigs[number];
    const WallpaperConfig& first = WallpaperConfigs[1];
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

void stopWallpaper() {
  if (!WallpaperRunning) return;
  WallpaperRunning = FALSE;
  if (BangAdded) RemoveBangCommand("!KVALEWALLPAPER");
  BangAdded = FALSE;
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    if (m->timerOn) KillTimer(DesktopWindow, SlideTimerBase + number);
    m->timerOn = FALSE;
  }
  stopWallpaperWorker();
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    MonitorWallpaper* m = &Monitors[number];
    dropPicture(m);
    forgetFolder(m);
    m->generation = 0;
    m->present = FALSE;
  }
}

BOOL paintWallpaper(HDC dc) {
  if (!WallpaperRunning) return FALSE;
  RECT clip;
  if (GetClipBox(dc, &clip) == NULLREGION) return TRUE;
  // What no ready picture covers: PaintDesktop, or the colour when one is set.
  int saved = SaveDC(dc);
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    const MonitorWallpaper* m = &Monitors[number];
    if (m->present && m->picture != NULL) {
      ExcludeClipRect(dc, m->rect.left, m->rect.top, m->rect.right, m->rect.bottom);
    }
  }
  RECT rest;
  if (GetClipBox(dc, &rest) != NULLREGION) {
    if (WallpaperColorSet) {
      fillColour(dc, &rest, WallpaperColor);
    } else {
      PaintDesktop(dc);
    }
  }
  RestoreDC(dc, saved);
  HDC source = NULL;
  for (int number = 1; number <= MaxNumberedMonitors; ++number) {
    const MonitorWallpaper* m = &Monitors[number];
    RECT part;
    if (!m->present || m->picture == NULL || !IntersectRect(&part, &clip, &m->rect)) continue;
    if (source == NULL) source = CreateCompatibleDC(dc);
    if (source == NULL) break;
    HGDIOBJ before = SelectObject(source, m->picture);
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, source,
           part.left - m->rect.left, part.top - m->rect.top, SRCCOPY);
    SelectObject(source, before);
  }
  if (source != NULL) DeleteDC(source);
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
    if (m->folder && m->names == NULL) readSource(number);
    m->failures = 0;
    requestPicture(number);
    startTimer(number);
  }
  InvalidateRect(DesktopWindow, NULL, TRUE);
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
        wideFromHost(path, m->overridden);
        restartMonitor(number);
        break;
      case WallpaperBangNone:
        if (m->overridden[0] == 0) break;
        m->overridden[0] = 0;
        restartMonitor(number);
        break;
      default:
        break;
    }
  }
}
