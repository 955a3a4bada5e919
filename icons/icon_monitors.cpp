// The monitors the icons stand on, in the window's pixels: the primary alone, or with
// kValeAllMonitors every numbered monitor, each with its work area (the module's own where it set
// one, else the system's) cut to the window, and its scale. With kValeDpiAware each monitor's
// scale is the platform's (GetDpiForMonitor, looked up at run time: systems before Windows 8.1
// lack it, and then the primary's scale is the ratio of its real width to the host's, for every
// monitor); without the key, or without the aware window, everything is at 96 DPI.
#include "icons/icon_scale.h"
#include "icons/icon_view.h"
#include "icons/icon_view_state.h"
#include "module/dpi_context.h"
#include "module/module_state.h"
#include "workarea/monitor_areas.h"
#include "workarea/monitor_layout.h"

namespace {

typedef HRESULT(WINAPI* DpiForMonitorFunction)(HMONITOR, int, UINT*, UINT*);
enum { EffectiveDpi = 0 };  // MDT_EFFECTIVE_DPI

HMODULE ScaleLibrary;
DpiForMonitorFunction DpiForMonitor;

struct Listed {
  int count;
  MonitorFacts facts[MaxListedMonitors];
  HMONITOR handles[MaxListedMonitors];
};

WorkRect toWork(const RECT& r) {
  WorkRect w = {r.left, r.top, r.right, r.bottom};
  return w;
}

BOOL CALLBACK listMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  Listed* list = (Listed*)data;
  if (list->count >= MaxListedMonitors) return FALSE;
  MONITORINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  list->handles[list->count] = monitor;
  MonitorFacts* facts = &list->facts[list->count++];
  facts->rect = toWork(info.rcMonitor);
  facts->work = toWork(info.rcWork);
  facts->primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return TRUE;
}

// `work` (virtual-screen coordinates) as the area of a grid over the window's pixels; the grid's
// cells come with the monitor's look (layoutIconMonitors).
void areaOver(IconPlaceMonitor* m, const RECT& monitor, RECT work) {
  const RECT* cover = desktopRect();
  RECT cut;
  if (!IntersectRect(&cut, &work, &monitor)) cut = monitor;
  WorkRect area = {cut.left - cover->left, cut.top - cover->top, cut.right - cover->left,
                   cut.bottom - cover->top};
  ZeroMemory(m, sizeof *m);
  m->rect = toWork(monitor);
  m->grid.area = area;
}

// The host's work area of the primary, as the process reads it.
RECT primaryWork(const RECT& screen) {
  RECT work = screen;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// A monitor's dpi in the window's context (the thread is in it); 0 when the platform cannot tell.
int dpiOf(HMONITOR monitor) {
  UINT x = 0, y = 0;
  if (DpiForMonitor == NULL || monitor == NULL || FAILED(DpiForMonitor(monitor, EffectiveDpi, &x, &y))) {
    return 0;
  }
  return (int)x;
}

// Monitors whose dpi the platform did not tell take the primary's, which is, when unknown too,
// the ratio of the real pixels to the host's units.
void fillUnknownDpis(int* dpis, int count, int primaryWidth) {
  int primary = dpis[0] > 0 ? dpis[0] : iconDpiFromWidths(primaryWidth, ScreenRect.right - ScreenRect.left);
  for (int m = 0; m < count; ++m) {
    if (dpis[m] <= 0) dpis[m] = primary;
  }
}

}  // namespace

void openIconScales() {
  if (!AwareWindowOn || ScaleLibrary != NULL) return;
  ScaleLibrary = LoadLibraryA("shcore.dll");
  DpiForMonitor = ScaleLibrary == NULL
                      ? NULL
                      : (DpiForMonitorFunction)(void*)GetProcAddress(ScaleLibrary, "GetDpiForMonitor");
}

void closeIconScales() {
  DpiForMonitor = NULL;
  if (ScaleLibrary != NULL) FreeLibrary(ScaleLibrary);
  ScaleLibrary = NULL;
}

int readIconMonitors(IconPlaceMonitor* monitors, int* dpis) {
  if (!AllMonitorsOn) {
    RECT screen = AwareWindowOn ? AwareCoverRect : ScreenRect;
    RECT work = primaryWork(ScreenRect);
    dpis[0] = IconScaleDefaultDpi;
    if (AwareWindowOn) {
      Listed list;
      list.count = 0;
      DpiContext previous = enterWindowUnits();
      EnumDisplayMonitors(NULL, NULL, listMonitor, (LPARAM)&list);
      dpis[0] = 0;
      for (int i = 0; i < list.count; ++i) {
        if (list.facts[i].primary) dpis[0] = dpiOf(list.handles[i]);
      }
      leaveDpiContext(previous);
      int coverWidth = screen.right - screen.left, hostWidth = ScreenRect.right - ScreenRect.left;
      fillUnknownDpis(dpis, 1, coverWidth);
      // The host's units to the window's pixels.
      SetRect(&work, iconFromHostUnits(work.left, coverWidth, hostWidth, 96, 96),
              iconFromHostUnits(work.top, coverWidth, hostWidth, 96, 96),
              iconFromHostUnits(work.right, coverWidth, hostWidth, 96, 96),
              iconFromHostUnits(work.bottom, coverWidth, hostWidth, 96, 96));
    }
    areaOver(&monitors[0], screen, work);
    return 1;
  }
  Listed list;
  list.count = 0;
  DpiContext previous = enterWindowUnits();
  EnumDisplayMonitors(NULL, NULL, listMonitor, (LPARAM)&list);
  int order[MaxNumberedMonitors];
  int numbered = numberMonitors(list.facts, list.count, order);
  if (numbered > IconLayoutMaxMonitors) numbered = IconLayoutMaxMonitors;
  for (int number = 1; number <= numbered; ++number) {
    dpis[number - 1] = AwareWindowOn ? dpiOf(list.handles[order[number - 1]]) : IconScaleDefaultDpi;
  }
  leaveDpiContext(previous);
  for (int number = 1; number <= numbered; ++number) {
    const MonitorFacts& f = list.facts[order[number - 1]];
    RECT monitor = {f.rect.left, f.rect.top, f.rect.right, f.rect.bottom};
    RECT work = {f.work.left, f.work.top, f.work.right, f.work.bottom};
    if (number == 1 && !AwareWindowOn) {
      // The process keeps one work area: the primary's unless a bar's strip was set elsewhere.
      RECT own = primaryWork(monitor), cut;
      if (IntersectRect(&cut, &own, &monitor)) work = cut;
    } else if (number >= 2 && MonitorAreas[number].applied && MonitorAreas[number].customAreaFlag) {
      const RECT& c = MonitorAreas[number].customRect;
      SetRect(&work, monitor.left + c.left, monitor.top + c.top, monitor.left + c.right,
              monitor.top + c.bottom);
    }
    areaOver(&monitors[number - 1], monitor, work);
  }
  if (numbered > 0) {
    fillUnknownDpis(dpis, numbered, monitors[0].rect.right - monitors[0].rect.left);
  }
  return numbered;
}
