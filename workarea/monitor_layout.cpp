#include "workarea/monitor_layout.h"

// Whether monitor a comes before monitor b among the others: left edge, then top edge.
static int comesBefore(const WorkRect* a, const WorkRect* b) {
  if (a->left != b->left) return a->left < b->left;
  return a->top < b->top;
}

int numberMonitors(const MonitorFacts* monitors, int count, int* order) {
  if (count <= 0) return 0;
  if (count > MaxListedMonitors) count = MaxListedMonitors;
  int primary = 0;
  for (int i = 0; i < count; ++i) {
    if (monitors[i].primary) {
      primary = i;
      break;
    }
  }
  int sorted[MaxListedMonitors];
  int sortedCount = 0;
  for (int i = 0; i < count; ++i) {
    if (i == primary) continue;
    // Insertion keeps listing order among equal edges.
    int j = sortedCount++;
    while (j > 0 && comesBefore(&monitors[i].rect, &monitors[sorted[j - 1]].rect)) {
      sorted[j] = sorted[j - 1];
      --j;
    }
    sorted[j] = i;
  }
  int numbered = 0;
  order[numbered++] = primary;
  for (int i = 0; i < sortedCount && numbered < MaxNumberedMonitors; ++i) {
    order[numbered++] = sorted[i];
  }
  return numbered;
}

WorkRect relativeToMonitor(const WorkRect* area, const WorkRect* monitor) {
  WorkRect result = {area->left - monitor->left, area->top - monitor->top,
                     area->right - monitor->left, area->bottom - monitor->top};
  return result;
}

int placeMonitorWorkArea(WorkRect* relative, int custom, const WorkRect* monitor,
                         WorkRect* target) {
  if (custom) {
    custom = normaliseWorkArea(relative, monitor->right - monitor->left,
                               monitor->bottom - monitor->top);
  }
  *target = *monitor;
  if (!custom) return 0;
  // The system gives the area to the monitor that holds the rectangle: sides that lie beyond
  // this monitor are cut to its edges, so the rectangle never reaches into another one.
  int64_t left = (int64_t)relative->left + monitor->left;
  int64_t top = (int64_t)relative->top + monitor->top;
  int64_t right = (int64_t)relative->right + monitor->left;
  int64_t bottom = (int64_t)relative->bottom + monitor->top;
  if (left > monitor->left) target->left = (int32_t)(left < monitor->right ? left : monitor->right);
  if (top > monitor->top) target->top = (int32_t)(top < monitor->bottom ? top : monitor->bottom);
  if (right < monitor->right) target->right = (int32_t)(right > monitor->left ? right : monitor->left);
  if (bottom < monitor->bottom) {
    target->bottom = (int32_t)(bottom > monitor->top ? bottom : monitor->top);
  }
  if (target->right <= target->left || target->bottom <= target->top) *target = *monitor;
  return custom;
}
