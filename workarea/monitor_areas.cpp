#include "workarea/monitor_areas.h"

#include "workarea/workarea_values.h"

MonitorAreaState MonitorAreas[MaxNumberedMonitors + 1];
BOOL MonitorAreasInUse;

namespace {

struct MonitorList {
  MonitorFacts facts[MaxListedMonitors];
  int count;
};

WorkRect toWork(const RECT* rect) {
  WorkRect result = {(int32_t)rect->left, (int32_t)rect->top, (int32_t)rect->right,
                     (int32_t)rect->bottom};
  return result;
}

void fromWork(RECT* rect, const WorkRect* source) {
  SetRect(rect, source->left, source->top, source->right, source->bottom);
}

BOOL CALLBACK listMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MonitorList* list = (MonitorList*)data;
  if (list->count >= MaxListedMonitors) return FALSE;
  MONITORINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  MonitorFacts* facts = &list->facts[list->count++];
  facts->rect = toWork(&info.rcMonitor);
  facts->work = toWork(&info.rcWork);
  facts->primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return TRUE;
}

// Looks at the monitors now and numbers them; a monitor first seen keeps its work area of now as
// its start area.
void lookAtMonitors() {
  MonitorAreasInUse = TRUE;
  MonitorList list;
  list.count = 0;
  EnumDisplayMonitors(NULL, NULL, listMonitor, (LPARAM)&list);
  int order[MaxNumberedMonitors];
  int numbered = numberMonitors(list.facts, list.count, order);
  for (int number = 2; number <= MaxNumberedMonitors; ++number) {
    MonitorAreaState* area = &MonitorAreas[number];
    area->present = number <= numbered;
    if (!area->present) continue;
    const MonitorFacts* facts = &list.facts[order[number - 1]];
    fromWork(&area->monitorRect, &facts->rect);
    if (!area->started) {
      WorkRect work = relativeToMonitor(&facts->work, &facts->rect);
      fromWork(&area->startWork, &work);
    }
  }
}

// The monitor's start-up, the first time it is there: its start area with its line's values,
// normalised, becomes the area to go back to.
void startMonitor(MonitorAreaState* area) {
  if (area->started) return;
  WorkRect custom = toWork(&area->startWork);
  mergeWorkAreaValues(&custom, area->line);
  WorkRect monitor = toWork(&area->monitorRect);
  WorkRect target;
  area->customAreaFlag = placeMonitorWorkArea(&custom, 1, &monitor, &target);
  fromWork(&area->customRect, &custom);
  CopyRect(&area->resetRect, &area->customRect);
  area->started = TRUE;
}

void applyMonitorArea(MonitorAreaState* area, UINT uiParam) {
  WorkRect custom = toWork(&area->customRect);
  WorkRect monitor = toWork(&area->monitorRect);
  WorkRect target;
  // As for the primary: the normalised sides replace the stored ones whenever they were used.
  BOOL used = area->customAreaFlag;
  area->customAreaFlag = placeMonitorWorkArea(&custom, used, &monitor, &target);
  if (used) fromWork(&area->customRect, &custom);
  RECT rect;
  fromWork(&rect, &target);
  SystemParametersInfoA(SPI_SETWORKAREA, uiParam, &rect, SPIF_SENDCHANGE);
  area->applied = TRUE;
}

BOOL anyLine() {
  for (int number = 2; number <= MaxNumberedMonitors; ++number) {
    if (MonitorAreas[number].line[0] != 0) return TRUE;
  }
  return FALSE;
}

}  // namespace

void startMonitorAreas() {
  if (!anyLine()) return;
  lookAtMonitors();
  for (int number = 2; number <= MaxNumberedMonitors; ++number) {
    MonitorAreaState* area = &MonitorAreas[number];
    if (area->line[0] == 0 || !area->present) continue;
    startMonitor(area);
    applyMonitorArea(area, 0);
  }
}

void followMonitorChange() {
  if (!MonitorAreasInUse) return;
  lookAtMonitors();
  for (int number = 2; number <= MaxNumberedMonitors; ++number) {
    MonitorAreaState* area = &MonitorAreas[number];
    if (!area->present || (!area->started && area->line[0] == 0)) continue;
    // A configured monitor that was not there at the start has its start-up now.
    startMonitor(area);
    applyMonitorArea(area, 1);
  }
}

void setMonitorWorkArea(int number, const char* values) {
  lookAtMonitors();
  MonitorAreaState* area = &MonitorAreas[number];
  if (!area->present) return;  // no size to count its values against
  startMonitor(area);
  area->customAreaFlag = TRUE;
  WorkRect custom = toWork(&area->customRect);
  mergeWorkAreaValues(&custom, values);
  fromWork(&area->customRect, &custom);
  applyMonitorArea(area, 1);
}

void resetMonitorWorkArea(int number) {
  lookAtMonitors();
  MonitorAreaState* area = &MonitorAreas[number];
  if (!area->present) return;
  startMonitor(area);
  area->customAreaFlag = TRUE;
  CopyRect(&area->customRect, &area->resetRect);
  applyMonitorArea(area, 1);
}

void clearMonitorAreas() {
  BOOL anyApplied = FALSE;
  for (int number = 2; number <= MaxNumberedMonitors; ++number) {
    anyApplied |= MonitorAreas[number].applied;
  }
  if (!anyApplied) return;
  // Looked at anew: a monitor gone since is left alone, one moved gets its rectangle of now.
  lookAtMonitors();
  for (int number = 2; number <= MaxNumberedMonitors; ++number) {
    MonitorAreaState* area = &MonitorAreas[number];
    if (!area->applied || !area->present) continue;
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &area->monitorRect, SPIF_SENDCHANGE);
  }
}
