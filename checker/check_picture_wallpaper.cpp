// Each monitor's wallpaper in the picture, placed as the module places it: an SVG <image> of the
// file itself over the area placed into (the monitor, or the window for span), scaled by the
// renderer as the style scales it (preserveAspectRatio), a <pattern> for tile, and the colour
// around a fit or a center; all clipped to the monitor. A monitor with no image to show is the
// colour alone.
#include "checker/check_picture.h"
#include "checker/check_scale.h"
#include "checker/check_wallpaper.h"

static const char* aspectFor(int style) {
  switch (style) {
    case WallpaperFill:
    case WallpaperSpan: return "xMidYMid slice";
    case WallpaperFit: return "xMidYMid meet";
    default: return "none";  // stretch; center and tile at the image's own size
  }
}

static void rectAttributes(FILE* out, int64_t x, int64_t y, int64_t width, int64_t height) {
  fprintf(out, "x=\"%lld\" y=\"%lld\" width=\"%lld\" height=\"%lld\"", (long long)x, (long long)y,
          (long long)width, (long long)height);
}

void writeWallpaperPicture(FILE* out, int index, const WorkRect* monitor,
                           const CheckWallpaperReport* wallpaper, const CheckDrives* drives,
                           int64_t line) {
  if (wallpaper == 0 || !wallpaper->shown) return;
  const CheckWallpaperMonitor* row = 0;
  for (int i = 0; i < wallpaper->rowCount && row == 0; ++i) {
    const WorkRect* r = &wallpaper->rows[i].rect;
    if (r->left == monitor->left && r->top == monitor->top && r->right == monitor->right &&
        r->bottom == monitor->bottom) {
      row = &wallpaper->rows[i];
    }
  }
  if (row == 0) return;
  int64_t width = (int64_t)monitor->right - monitor->left;
  int64_t height = (int64_t)monitor->bottom - monitor->top;
  if (wallpaperRowShowsColour(wallpaper, row)) {
    // No image to show: the module fills the monitor with the colour.
    fprintf(out, "<rect class=\"wallpaper-colour\" data-number=\"%d\" ", row->number);
    rectAttributes(out, monitor->left, monitor->top, width, height);
    fprintf(out, " fill=\"#%06X\"/>\n<rect class=\"wallpaper-outline\" data-number=\"%d\" ",
            wallpaper->color, row->number);
    rectAttributes(out, monitor->left, monitor->top, width, height);
    fprintf(out, " fill=\"none\" stroke=\"#34495e\" stroke-width=\"%lld\"/>\n", (long long)line);
    return;
  }
  static char uri[3 * CheckPathSize + 16];
  if (!row->covered || !row->placed ||
      !wallpaperImageUri(wallpaper, row->keyNumber, drives, uri, sizeof uri)) {
    return;
  }
  fprintf(out, "<clipPath id=\"wallpaper-clip-%d\"><rect ", index);
  rectAttributes(out, monitor->left, monitor->top, width, height);
  fprintf(out, "/></clipPath>\n<g class=\"wallpaper\" data-number=\"%d\" data-style=\"%s\" "
               "clip-path=\"url(#wallpaper-clip-%d)\">\n",
          row->number, wallpaperStyleName((WallpaperStyle)row->style), index);
  if (wallpaper->colorGiven &&
      !placementCoversArea(&row->placement, row->area.right - row->area.left,
                           row->area.bottom - row->area.top)) {
    fprintf(out, "<rect class=\"wallpaper-colour\" data-number=\"%d\" ", row->number);
    rectAttributes(out, monitor->left, monitor->top, width, height);
    fprintf(out, " fill=\"#%06X\"/>\n", wallpaper->color);
  }
  const WorkRect* area = &row->drawnArea;
  int64_t areaWidth = (int64_t)area->right - area->left;
  int64_t areaHeight = (int64_t)area->bottom - area->top;
  if (row->style == WallpaperTile) {
    int percent = row->hostPercent != 0 ? row->hostPercent : 100;
    int64_t tileWidth = toPixels(row->imageWidth, percent);
    int64_t tileHeight = toPixels(row->imageHeight, percent);
    fprintf(out, "<pattern id=\"wallpaper-tile-%d\" patternUnits=\"userSpaceOnUse\" ", index);
    rectAttributes(out, area->left, area->top, tileWidth, tileHeight);
    fprintf(out, "><image ");
    rectAttributes(out, 0, 0, tileWidth, tileHeight);
    fprintf(out, " preserveAspectRatio=\"none\" href=\"%s\"/></pattern>\n", uri);
    fprintf(out, "<rect class=\"wallpaper-tiles\" data-number=\"%d\" ", row->number);
    rectAttributes(out, monitor->left, monitor->top, width, height);
    fprintf(out, " fill=\"url(#wallpaper-tile-%d)\"/>\n", index);
  } else {
    fprintf(out, "<image class=\"wallpaper\" data-number=\"%d\" ", row->number);
    if (row->style == WallpaperCenter) {
      // At its own size in the window's units: in host units the system stretches it.
      const PlaceRect* r = &row->placement.image;
      int percent = row->hostPercent != 0 ? row->hostPercent : 100;
      rectAttributes(out, (int64_t)area->left + toPixels(r->left, percent),
                     (int64_t)area->top + toPixels(r->top, percent),
                     toPixels(r->right, percent) - toPixels(r->left, percent),
                     toPixels(r->bottom, percent) - toPixels(r->top, percent));
    } else {
      rectAttributes(out, area->left, area->top, areaWidth, areaHeight);
    }
    fprintf(out, " preserveAspectRatio=\"%s\" href=\"%s\"/>\n", aspectFor(row->style), uri);
  }
  fprintf(out, "</g>\n<rect class=\"wallpaper-outline\" data-number=\"%d\" ", row->number);
  rectAttributes(out, monitor->left, monitor->top, width, height);
  fprintf(out, " fill=\"none\" stroke=\"#34495e\" stroke-width=\"%lld\"/>\n", (long long)line);
}
