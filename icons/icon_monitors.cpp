// The monitors the icons stand on, in the window's pixels: the primary alone, or with
// kValeAllMonitors every numbered monitor, each with its work area (the module's own where it set
// one, else the system's) cut to the window.
#include "icons/icon_view.h"
#include "icons/icon_view_state.h"
#include "module/dpi_context.h"
#include "module/module_state.h"
#include "workarea/monitor_areas.h"
#include "workarea/monitor_layout.h"

namespace {

struct Listed {
  int count;
  MonitorFacts facts[MaxListedMonitors];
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
  MonitorFacts* facts = &list->facts[list->count++];
  facts->rect = toWork(info.rcMonitor);
  facts->work = toWork(info.rcWork);
  facts->primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return TRUE;
}

// `work` (virtual-screen coordinates) as a grid over the window's pixels.
void gridOver(IconPlaceMonitor* m, const RECT& monitor, RECT work) {
  const RECT* cover = desktopRect();
  RECT cut;
  if (!IntersectRect(&cut, &work, &monitor)) cut = monitor;
  WorkRect area = {cut.left - cover->left, cut.top - cover->top, cut.right - cover->left,
                   cut.bottom - cover->top};
  m->rect = toWork(monitor);
  makeIconGrid(&area, TheIconView.cellWidth, TheIconView.cellHeight, &m->grid);
}

// The host's work area of the primary, as the process reads it.
RECT primaryWork(const RECT& screen) {
  RECT work = screen;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

int readIconMonitors(IconPlaceMonitor* monitors) {
  if (!AllMonitorsOn) {
    ZeroMemory(&monitors[0], sizeof monitors[0]);
    RECT screen = AwareWindowOn ? AwareCoverRect : ScreenRect;
    RECT work = primaryWork(ScreenRect);
    if (AwareWindowOn) {
      // The host's units to the window's pixels.
      int scale = TheIconView.scalePercent;
      SetRect(&work, work.left * scale / 100, work.top * scale / 100, work.right * scale / 100,
              work.bottom * scale / 100);
    }
    gridOver(&monitors[0], screen, work);
    return 1;
  }
  Listed list;
  list.count = 0;
  DpiContext previous = enterWindowUnits();
  EnumDisplayMonitors(NULL, NULL, listMonitor, (LPARAM)&list);
  leaveDpiContext(previous);
  int order[MaxNumberedMonitors];
  int numbered = numberMonitors(list.facts, list.count, order);
  if (numbered > IconLayoutMaxMonitors) numbered = IconLayoutMaxMonitors;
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
    ZeroMemory(&monitors[number - 1], sizeof monitors[number - 1]);
    gridOver(&monitors[number - 1], monitor, work);
  }
  return numbered;
}
