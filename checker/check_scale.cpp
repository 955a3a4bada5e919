#include "checker/check_scale.h"

#include <stdlib.h>
#include <string.h>

#include "checker/check_lines.h"
#include "checker/check_report.h"
#include "module/setting_keys.h"

int readScalePercent(const char* text) {
  char* end;
  long value = strtol(text, &end, 10);
  if (end == text || *end != 0 || value < MinScalePercent || value > MaxScalePercent) return 0;
  return (int)value;
}

int splitMonitorScale(const char* text, char* head, int size, int* percent) {
  const char* slash = strchr(text, '/');
  size_t length = slash != 0 ? (size_t)(slash - text) : strlen(text);
  if (length + 1 > (size_t)size) return 0;
  memcpy(head, text, length);
  head[length] = 0;
  *percent = 0;
  if (slash == 0) return 1;
  *percent = readScalePercent(slash + 1);
  return *percent != 0;
}

static int32_t scaleRounded(int32_t value, int times, int by) {
  long long n = (long long)value * times;
  long long result = n >= 0 ? (n + by / 2) / by : -((-n + by / 2) / by);
  return (int32_t)result;
}

int32_t toHostUnits(int32_t pixels, int percent) { return scaleRounded(pixels, 100, percent); }
int32_t toPixels(int32_t hostUnits, int percent) { return scaleRounded(hostUnits, percent, 100); }

static WorkRect scaledRect(const WorkRect* r, int percent, int32_t (*scale)(int32_t, int)) {
  WorkRect result = {scale(r->left, percent), scale(r->top, percent), scale(r->right, percent),
                     scale(r->bottom, percent)};
  return result;
}

static void widen(WorkRect* all, const WorkRect* r) {
  if (r->left < all->left) all->left = r->left;
  if (r->top < all->top) all->top = r->top;
  if (r->right > all->right) all->right = r->right;
  if (r->bottom > all->bottom) all->bottom = r->bottom;
}

// Everything the module computes is computed on the host's view of the monitors: their
// numbering, the primary's area against the primary's size, each other monitor's against its own.
static void checkScaledLayout(CheckReport* report, const int32_t* screens, int screenCount) {
  CheckScaleReport* scale = &report->scale;
  const CheckMonitorReport* monitors = &report->monitors;
  WorkRect pixels[CheckScaleMonitors];
  int percents[CheckScaleMonitors];
  int count = monitors->given;
  if (count > CheckScaleMonitors) count = CheckScaleMonitors;
  for (int i = 0; i < count; ++i) pixels[i] = monitors->rects[i];
  if (count == 0) {
    WorkRect primary = {0, 0, screenCount > 0 ? screens[0] : 1024, screenCount > 0 ? screens[1] : 768};
    pixels[0] = primary;
    count = 1;
  }
  MonitorFacts facts[CheckScaleMonitors];
  for (int i = 0; i < count; ++i) {
    percents[i] = scale->monitorPercent[i] != 0 ? scale->monitorPercent[i] : scale->percent;
    facts[i].rect = scaledRect(&pixels[i], percents[i], toHostUnits);
    facts[i].work = facts[i].rect;
    facts[i].primary = i == 0;
  }
  int order[MaxNumberedMonitors];
  scale->numbered = numberMonitors(facts, count, order);
  WorkRect hostWindow = facts[0].rect, pixelWindow = pixels[0];
  for (int number = 1; number <= scale->numbered; ++number) {
    int index = order[number - 1];
    const WorkRect* host = &facts[index].rect;
    scale->scaleOf[number] = percents[index];
    scale->hostRect[number] = *host;
    scale->pixelRect[number] = pixels[index];
    WorkRect work = *host;
    if (number == 1) {
      WorkRect area = *host;
      mergeWorkAreaValues(&area, report->settings[CheckWorkAreaLine].text);
      if (normaliseWorkArea(&area, host->right, host->bottom)) work = area;
    } else if (monitors->areaAt[number].line != 0) {
      // .none and values not given keep the sides of the whole monitor, as the monitor section.
      WorkRect relative = {0, 0, host->right - host->left, host->bottom - host->top};
      mergeWorkAreaValues(&relative, monitors->lines[number]);
      placeMonitorWorkArea(&relative, 1, host, &work);
    }
    scale->hostWork[number] = work;
    scale->pixelWork[number] = scaledRect(&work, percents[index], toPixels);
  }
  if (monitors->allMonitors) {
    for (int i = 1; i < count; ++i) {
      widen(&hostWindow, &facts[i].rect);
      widen(&pixelWindow, &pixels[i]);
    }
  }
  scale->hostWindow = hostWindow;
  scale->pixelWindow = pixelWindow;
}

void checkScaleKey(CheckReport* report, const ConfigText* config, const int32_t* screens,
                   int screenCount) {
  recordQuestion(report, AskBool, KeyDpiAware);
  report->scale.dpiAware = configReadBool(config, KeyDpiAware, 1);
  CheckPlace at = {0, 0};
  int index = configFindLine(config, KeyDpiAware, 0);
  if (index >= 0) {
    at.file = config->lines[index].file;
    at.line = config->lines[index].number;
  }
  report->scale.dpiAwareAt = at;
  if (report->scale.percent == 0) report->scale.percent = 100;
  if (report->scale.shown) checkScaledLayout(report, screens, screenCount);
}

static void writeRect(FILE* out, const WorkRect* r) {
  fprintf(out, "(%d, %d, %d, %d)", (int)r->left, (int)r->top, (int)r->right, (int)r->bottom);
}

void writeCheckScaleText(FILE* out, const CheckReport* report) {
  const CheckScaleReport* scale = &report->scale;
  if (!scale->shown) return;
  char place[CheckPlaceTextSize];
  fprintf(out, "\nScreen scale: host units of a host that is not DPI aware | real pixels\n");
  for (int number = 1; number <= scale->numbered; ++number) {
    fprintf(out, "  monitor %d%s at %d %%: ", number, number == 1 ? " (the primary)" : "",
            scale->scaleOf[number]);
    writeRect(out, &scale->hostRect[number]);
    fprintf(out, " | ");
    writeRect(out, &scale->pixelRect[number]);
    fprintf(out, "\n    work area ");
    writeRect(out, &scale->hostWork[number]);
    fprintf(out, " | ");
    writeRect(out, &scale->pixelWork[number]);
    fprintf(out, "\n");
  }
  fprintf(out, "  window ");
  if (scale->dpiAware) {
    writeRect(out, &scale->pixelWindow);
    fprintf(out, " in real pixels, sharp (%s on, %s)\n", KeyDpiAware,
            checkPlaceText(report, scale->dpiAwareAt, place, sizeof place));
  } else {
    writeRect(out, &scale->hostWindow);
    fprintf(out, " in host units, stretched by the system to ");
    writeRect(out, &scale->pixelWindow);
    fprintf(out, " (%s off)\n", KeyDpiAware);
  }
  fprintf(out, "  (the work-area values count in host units at any scale; a host that is DPI "
               "aware counts in real pixels)\n");
}
