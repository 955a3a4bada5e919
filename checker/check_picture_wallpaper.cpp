// Each monitor's wallpaper in the picture, placed as the module places it: an SVG <image> of the
// file itself over the area placed into (the monitor, or the window for span), scaled by the
// renderer as the style scales it (preserveAspectRatio), a <pattern> for tile, and the colour
// around a fit or a center; all clipped to the monitor.
#include "checker/check_picture.h"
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
                           const CheckWallpaperReport* wallpaper, const CheckDrives* drives) {
  if (wallpaper == 0 || !wallpaper->shown) return;
  const CheckWallpaperMonitor* row = 0;
  for (int i = 0; i < wallpaper->rowCount && row == 0; ++i) {
    const WorkRect* r = &wallpaper->rows[i].rect;
    if (r->left == monitor->left && r->top == monitor->top && r->right == monitor->right &&
        r->bottom == monitor->bottom) {
      row = &wallpaper->rows[i];
    }
  }
  static char uri[3 * CheckPathSize + 16];
  if (row == 0 || !row->covered || !row->placed ||
      !wallpaperImageUri(wallpaper, row->keyNumber, drives, uri, sizeof uri)) {
    return;
  }
  int64_t width = (int64_t)monitor->right - monitor->left;
  int64_t height = (int64_t)monitor->bottom - monitor->top;
  fprintf(out, "<clipPath id=\"wallpaper-clip-%d\"><rect ", index);
  rectAttributes(out, monitor->left, monitor->top, width, height);
  fprintf(out, "/></clipPath>\n<g class=\"wallpaper\" data-number=\"%d\" data-style=\"%s\" "
               "clip-path=\"url(#wallpaper-clip-%d)\">\n",
          row->number, wallpaperStyleName((WallpaperStyle)row->style), index);
  if (wallpaper->colorGiven && !placementCoversArea(&row->placement, width, height)) {
    fprintf(out, "<rect class=\"wallpaper-colour\" data-number=\"%d\" ", row->number);
    rectAttributes(out, monitor->left, monitor->top, width, height);
    fprintf(out, " fill=\"#%06X\"/>\n", wallpaper->color);
  }
  const WorkRect* area = &row->area;
  int64_t areaWidth = (int64_t)area->right - area->left;
  int64_t areaHeight = (int64_t)area->bottom - area->top;
  if (row->style == WallpaperTile) {
    fprintf(out, "<pattern id=\"wallpaper-tile-%d\" patternUnits=\"userSpaceOnUse\" ", index);
    rectAttributes(out, area->left, area->top, row->imageWidth, row->imageHeight);
    fprintf(out, "><image ");
    rectAttributes(out, 0, 0, row->imageWidth, row->imageHeight);
    fprintf(out, " preserveAspectRatio=\"none\" href=\"%s\"/></pattern>\n", uri);
    fprintf(out, "<rect class=\"wallpaper-tiles\" data-number=\"%d\" ", row->number);
    rectAttributes(out, monitor->left, monitor->top, width, height);
    fprintf(out, " fill=\"url(#wallpaper-tile-%d)\"/>\n", index);
  } else {
    fprintf(out, "<image class=\"wallpaper\" data-number=\"%d\" ", row->number);
    if (row->style == WallpaperCenter) {
      const PlaceRect* r = &row->placement.image;
      rectAttributes(out, (int64_t)area->left + r->left, (int64_t)area->top + r->top,
                     (int64_t)r->right - r->left, (int64_t)r->bottom - r->top);
    } else {
      rectAttributes(out, area->left, area->top, areaWidth, areaHeight);
    }
    fprintf(out, " preserveAspectRatio=\"%s\" href=\"%s\"/>\n", aspectFor(row->style), uri);
  }
  fprintf(out, "</g>\n");
}
