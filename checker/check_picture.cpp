// The layout as an SVG picture, in virtual-screen pixels (the viewBox), so every rectangle
// stands where the module puts it; drawn 960 pixels wide whatever the layout's size, on white,
// with a legend below the layout.
#include <stdint.h>

#include "checker/check_icons.h"
#include "checker/check_monitors.h"
#include "checker/check_picture.h"
#include "checker/check_scale.h"

enum { PictureWidth = 960 };

static void rectElement(FILE* out, const char* kind, int number, const WorkRect* r,
                        const char* style) {
  fprintf(out, "<rect class=\"%s\" data-number=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" %s/>\n",
          kind, number, (int)r->left, (int)r->top, (int)(r->right - r->left),
          (int)(r->bottom - r->top), style);
}

static int32_t most(int32_t a, int32_t b) { return a > b ? a : b; }
static int32_t least(int32_t a, int32_t b) { return a < b ? a : b; }

// The strips of the monitor that its work area leaves free: above and below it across the whole
// monitor, left and right of it beside the area. Parts of the area beyond the monitor are cut.
// Gives 0 when the area leaves nothing of the monitor.
static int stripsOf(const WorkRect* m, const WorkRect* work, WorkRect strips[4]) {
  WorkRect w = {most(work->left, m->left), most(work->top, m->top), least(work->right, m->right),
                least(work->bottom, m->bottom)};
  if (w.right <= w.left || w.bottom <= w.top) return 0;
  strips[0] = {m->left, m->top, m->right, w.top};
  strips[1] = {m->left, w.bottom, m->right, m->bottom};
  strips[2] = {m->left, w.top, w.left, w.bottom};
  strips[3] = {w.right, w.top, m->right, w.bottom};
  return 1;
}

static int64_t stripWidth(const WorkRect* s, const WorkRect* m) {
  int across = s->left == m->left && s->right == m->right;
  return across ? (int64_t)s->bottom - s->top : (int64_t)s->right - s->left;
}

// host and hostWork: the same monitor and area in host units, or null without a scale; each
// strip's width is then also given as the host counts it.
static void freeStrips(FILE* out, int number, const WorkRect* m, const WorkRect* work,
                       const PictureStyle* style, const WorkRect* host, const WorkRect* hostWork) {
  WorkRect strips[4], hostStrips[4];
  if (!stripsOf(m, work, strips)) return;
  int scaled = host != NULL && stripsOf(host, hostWork, hostStrips);
  for (const WorkRect& strip : strips) {
    if (strip.right > strip.left && strip.bottom > strip.top) {
      rectElement(out, "free", number, &strip, style->freeStyle);
    }
  }
  // The labels after all strips, so that no strip covers one.
  for (int i = 0; i < 4; ++i) {
    const WorkRect* strip = &strips[i];
    if (strip->right > strip->left && strip->bottom > strip->top) {
      writeStripLabel(out, number, strip, m, style,
                      scaled ? stripWidth(&hostStrips[i], host) : -1);
    }
  }
}

// The scale's number of the monitor drawn at `pixels`: 0 when the scale does not know it.
static int scaledNumber(const CheckScaleReport* scale, const WorkRect* pixels) {
  for (int n = 1; n <= scale->numbered; ++n) {
    const WorkRect* r = &scale->pixelRect[n];
    if (r->left == pixels->left && r->top == pixels->top && r->right == pixels->right &&
        r->bottom == pixels->bottom) {
      return n;
    }
  }
  return 0;
}

void writeMonitorPicture(FILE* out, const CheckMonitorReport* monitors,
                         const CheckScaleReport* scale) {
  writeMonitorPictureWith(out, monitors, scale, NULL, NULL);
}

void writeMonitorPictureWith(FILE* out, const CheckMonitorReport* monitors,
                             const CheckScaleReport* scale, const CheckWallpaperReport* wallpaper,
                             const CheckDrives* drives) {
  writeMonitorPictureWithIcons(out, monitors, scale, wallpaper, drives, NULL);
}

void writeMonitorPictureWithIcons(FILE* out, const CheckMonitorReport* monitors,
                                  const CheckScaleReport* scale,
                                  const CheckWallpaperReport* wallpaper, const CheckDrives* drives,
                                  const CheckIconsReport* icons) {
  const int scaled = scale != NULL;
  WorkRect all = monitors->rects[0];
  for (int i = 1; i < monitors->count; ++i) {
    const WorkRect* r = &monitors->rects[i];
    all.left = least(all.left, r->left);
    all.top = least(all.top, r->top);
    all.right = most(all.right, r->right);
    all.bottom = most(all.bottom, r->bottom);
  }
  int64_t width = (int64_t)all.right - all.left, height = (int64_t)all.bottom - all.top;
  int64_t margin = (width > height ? width : height) / 40 + 1;
  int64_t line = margin / 4 + 1;
  int64_t fontSize = (height < width ? height : width) / 8 + 1;
  char monitorStyle[96], freeStyle[96], windowStyle[128];
  snprintf(monitorStyle, sizeof monitorStyle, "fill=\"#dfe6ee\" stroke=\"#34495e\" stroke-width=\"%lld\"",
           (long long)line);
  snprintf(freeStyle, sizeof freeStyle, "fill=\"#e67e22\" fill-opacity=\"0.55\"");
  snprintf(windowStyle, sizeof windowStyle,
           "fill=\"none\" stroke=\"#c0392b\" stroke-width=\"%lld\" stroke-dasharray=\"%lld %lld\"",
           (long long)line, (long long)(4 * line), (long long)(2 * line));
  // The legend's longest entry is a swatch and 49 characters: about 32 text sizes wide.
  int64_t textSize = fontSize / 3 + 1, legendSize = width / 34 + 1;
  const PictureStyle style = {line,
                              fontSize,
                              textSize,
                              legendSize < textSize ? legendSize : textSize,
                              monitorStyle,
                              "fill=\"#2ecc71\" fill-opacity=\"0.35\"",
                              freeStyle,
                              windowStyle};
  int64_t legendTop = all.bottom + margin;
  int64_t shownWidth = width + 2 * margin;
  int64_t shownHeight = height + 3 * margin + legendHeight(&style, scaled);
  fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  fprintf(out,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%lld %lld %lld %lld\" "
          "width=\"%d\" height=\"%lld\">\n",
          (long long)(all.left - margin), (long long)(all.top - margin), (long long)shownWidth,
          (long long)shownHeight, PictureWidth,
          (long long)(shownHeight * PictureWidth / (shownWidth > 0 ? shownWidth : 1)));
  fprintf(out, "<title>kvale-check: monitors, work areas and the strips they leave free</title>\n");
  const WorkRect shown = {(int32_t)(all.left - margin), (int32_t)(all.top - margin),
                          (int32_t)(all.left - margin + shownWidth),
                          (int32_t)(all.top - margin + shownHeight)};
  rectElement(out, "background", 0, &shown, "fill=\"#ffffff\"");
  for (int i = 0; i < monitors->count; ++i) {
    int number = 0;
    for (int n = 0; n < monitors->numbered; ++n) {
      if (monitors->order[n] == i) number = n + 1;
    }
    const WorkRect* m = &monitors->rects[i];
    rectElement(out, "monitor", number, m, monitorStyle);
    writeWallpaperPicture(out, i, m, wallpaper, drives, line);
    int s = scaled ? scaledNumber(scale, m) : 0;
    const WorkRect* host = s != 0 ? &scale->hostRect[s] : NULL;
    int percent = s != 0 ? scale->scaleOf[s] : 0;
    if (number == 0) {  // beyond the ninth: no work area of its own
      writeMonitorLabel(out, number, m, &style, host, percent);
      continue;
    }
    // At a scale the area is the one the module gives in host units, drawn in real pixels.
    const WorkRect* work = s != 0 ? &scale->pixelWork[s] : &monitors->work[number];
    rectElement(out, "work", number, work, style.workStyle);
    freeStrips(out, number, m, work, &style, host, s != 0 ? &scale->hostWork[s] : NULL);
    fprintf(out,
            "<text class=\"number\" data-number=\"%d\" x=\"%lld\" y=\"%lld\" font-size=\"%lld\" "
            "font-family=\"sans-serif\" text-anchor=\"middle\" dominant-baseline=\"central\" "
            "fill=\"#34495e\">%d</text>\n",
            number, (long long)(((int64_t)m->left + m->right) / 2),
            (long long)(((int64_t)m->top + m->bottom) / 2), (long long)fontSize, number);
    writeMonitorLabel(out, number, m, &style, host, percent);
  }
  writeIconCellsPicture(out, icons, (long long)line);
  if (monitors->allMonitors) {
    rectElement(out, "window", 0, scaled ? &scale->pixelWindow : &monitors->window, windowStyle);
  }
  writeLegend(out, all.left, legendTop, monitors->allMonitors, &style, scaled);
  fprintf(out, "</svg>\n");
}
