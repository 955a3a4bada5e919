// The picture's texts. Sizes are in virtual-screen pixels, so a label keeps its place when the
// picture is scaled; a text's width is reckoned at 0.6 of its size a character, about what a
// sans-serif face needs.
#include <stdio.h>
#include <string.h>

#include "checker/check_picture.h"

static void textElement(FILE* out, const char* kind, int number, int64_t x, int64_t y,
                        int64_t size, const char* anchor, const char* text) {
  fprintf(out,
          "<text class=\"%s\" data-number=\"%d\" x=\"%lld\" y=\"%lld\" font-size=\"%lld\" "
          "font-family=\"sans-serif\" text-anchor=\"%s\" dominant-baseline=\"central\" "
          "fill=\"#22313f\">%s</text>\n",
          kind, number, (long long)x, (long long)y, (long long)size, anchor, text);
}

static int64_t textWidth(const char* text, int64_t size) {
  return (int64_t)strlen(text) * size * 6 / 10;
}

void writeMonitorLabel(FILE* out, int number, const WorkRect* m, const PictureStyle* style,
                       const WorkRect* host, int percent) {
  char label[64];
  snprintf(label, sizeof label, "%dx%d%s%s", (int)(m->right - m->left), (int)(m->bottom - m->top),
           percent != 0 ? " px" : "", number == 1 ? ", the primary" : number == 0 ? ", no number" : "");
  int64_t x = ((int64_t)m->left + m->right) / 2;
  int64_t y = ((int64_t)m->top + m->bottom) / 2 + style->fontSize * 3 / 4;
  textElement(out, number == 1 ? "size primary" : "size", number, x, y, style->textSize, "middle",
              label);
  if (percent == 0 || host == NULL) return;
  snprintf(label, sizeof label, "%dx%d host units at %d %%", (int)(host->right - host->left),
           (int)(host->bottom - host->top), percent);
  textElement(out, "host-size", number, x, y + style->textSize * 3 / 2, style->textSize, "middle",
              label);
}

void writeStripLabel(FILE* out, int number, const WorkRect* s, const WorkRect* m,
                     const PictureStyle* style, int64_t hostWidth) {
  int64_t width = (int64_t)s->right - s->left, height = (int64_t)s->bottom - s->top;
  // A strip across the whole monitor is a top or bottom one: its width is its height.
  int across = s->left == m->left && s->right == m->right;
  char label[64];
  if (hostWidth < 0) {
    snprintf(label, sizeof label, "%lld px", (long long)(across ? height : width));
  } else {
    snprintf(label, sizeof label, "%lld px = %lld units", (long long)(across ? height : width),
             (long long)hostWidth);
  }
  int64_t size = style->textSize;
  int64_t x = ((int64_t)s->left + s->right) / 2, y = ((int64_t)s->top + s->bottom) / 2;
  const char* anchor = "middle";
  if (across && height < size * 3 / 2) {
    // Beside the strip, toward the monitor's middle.
    y = s->top == m->top ? s->bottom + size : s->top - size;
  } else if (!across && width < textWidth(label, size) + size / 2) {
    int left = s->left == m->left;
    x = left ? s->right + size / 3 : s->left - size / 3;
    anchor = left ? "start" : "end";
  }
  textElement(out, "strip", number, x, y, size, anchor, label);
}

int64_t legendHeight(const PictureStyle* style, int scaled) {
  return (scaled ? 5 : 4) * style->legendSize * 3 / 2;
}

void writeLegend(FILE* out, int64_t left, int64_t top, int allMonitors, const PictureStyle* style,
                 int scaled) {
  const char* const names[4] = {
      "monitor (its number and size)", "work area", "strip left free (its width)",
      allMonitors ? "the window with kValeAllMonitors" : "the window with kValeAllMonitors (off: not drawn)"};
  int64_t size = style->legendSize, row = size * 3 / 2;
  // The outlines thinner than on the monitors, to suit the small swatches.
  int64_t line = style->line / 3 + 1;
  char monitorStyle[96], windowStyle[128];
  snprintf(monitorStyle, sizeof monitorStyle,
           "fill=\"#dfe6ee\" stroke=\"#34495e\" stroke-width=\"%lld\"", (long long)line);
  snprintf(windowStyle, sizeof windowStyle,
           "fill=\"none\" stroke=\"#c0392b\" stroke-width=\"%lld\" stroke-dasharray=\"%lld %lld\"",
           (long long)line, (long long)(4 * line), (long long)(2 * line));
  const char* const styles[4] = {monitorStyle, style->workStyle, style->freeStyle, windowStyle};
  for (int i = 0; i < 4; ++i) {
    int64_t y = top + i * row;
    // The swatch under the work area's and the strip's shows them over a monitor, as drawn.
    if (i == 1 || i == 2) {
      fprintf(out,
              "<rect class=\"legend\" data-number=\"0\" x=\"%lld\" y=\"%lld\" width=\"%lld\" "
              "height=\"%lld\" fill=\"#dfe6ee\"/>\n",
              (long long)left, (long long)y, (long long)(2 * size), (long long)size);
    }
    fprintf(out,
            "<rect class=\"legend\" data-number=\"0\" x=\"%lld\" y=\"%lld\" width=\"%lld\" "
            "height=\"%lld\" %s/>\n",
            (long long)left, (long long)y, (long long)(2 * size), (long long)size, styles[i]);
    textElement(out, "legend", 0, left + 2 * size + size / 2, y + size / 2, size, "start",
                names[i]);
  }
  if (scaled) {
    textElement(out, "legend units", 0, left, top + 4 * row + size / 2, size, "start",
                "px: real pixels; units: a host that is not DPI aware");
  }
}
