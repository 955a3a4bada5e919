// The wallpaper's part of the text and JSON outputs, only when a wallpaper key is present.
#include <string.h>

#include "checker/check_output.h"
#include "checker/check_report.h"
#include "checker/check_wallpaper.h"

static void writeOrigin(FILE* out, const CheckReport* report, CheckPlace at) {
  char place[CheckPlaceTextSize];
  fprintf(out, "(%s)", at.line != 0 ? checkPlaceText(report, at, place, sizeof place)
                                    : "default (no key)");
}

// Writes the sides as the header record holds them, without swapping them for a turned picture;
// the orientation is told beside them instead.
static void writeHeader(FILE* out, const ImageHeader* header) {
  fprintf(out, "a %dx%d %s", (int)header->width, (int)header->height,
          imageFormatName(header->format));
  // EXIF orientations 5 to 8 exchange width and height, while 2 to 4 mirror or turn by half and
  // keep the sides. 1 is the normal position and is not told.
  if (header->orientation >= 5) {
    fprintf(out, " (turned a quarter by its EXIF orientation %d)", header->orientation);
  } else if (header->orientation != 1) {
    fprintf(out, " (EXIF orientation %d)", header->orientation);
  }
}

// Finishes a line that the caller began, so it writes no line break. A kind without a case, such
// as WallpaperNoPath, adds nothing.
static void writeImage(FILE* out, const CheckWallpaperReport* w, int number) {
  const CheckWallpaperImage* image = &w->images[number];
  char reason[CheckReasonTextSize];
  switch (image->kind) {
    case WallpaperImage: writeHeader(out, &image->header); break;
    case WallpaperUnsized:
      fprintf(out, "an image the checker does not size (it reads PNG, JPEG, BMP and GIF "
                   "headers): the module decodes it with the system's decoders");
      break;
    case WallpaperUnchecked:
      fprintf(out, image->unchecked == 2
                       ? "whether it can be shown is checked when the module starts (no --drive "
                         "maps its drive)"
                       : "a relative path: whether it can be shown is checked when the module "
                         "starts (on Windows, from the host's current folder)");
      break;
    case WallpaperFolder:
      // The number includes the broken images: "a folder of 12 images, 2 of them cannot be shown"
      // leaves ten to show.
      fprintf(out, "a folder of %d%s image%s", image->imageCount, image->countCapped ? " or more" : "",
              image->imageCount == 1 ? "" : "s");
      if (image->brokenCount > 0) fprintf(out, ", %d of them cannot be shown", image->brokenCount);
      fprintf(out, ", one every %d minute%s %s; the first by name: \"%s\", ", w->interval,
              w->interval == 1 ? "" : "s", w->shuffle ? "shuffled" : "in name order",
              image->firstName);
      // firstKind is either WallpaperImage or WallpaperUnsized here: a folder without a showable
      // image has become WallpaperBroken.
      if (image->firstKind == WallpaperImage) {
        writeHeader(out, &image->firstHeader);
      } else {
        fprintf(out, "an image the checker does not size");
      }
      break;
    case WallpaperBroken:
      describeWallpaperReason(image, reason, sizeof reason);
      fprintf(out, "cannot be shown: %s", reason);
      break;
    default: break;
  }
}

// Writes one line for a monitor. The tests run from the least known to the most: not covered, no
// path, broken, size unknown, placed. Each returns after its line, so the later ones can rely on
// what the earlier ones ruled out.
static void writeRow(FILE* out, const CheckReport* report, const CheckWallpaperMonitor* row) {
  const CheckWallpaperReport* w = &report->wallpaper;
  int width = row->rect.right - row->rect.left, height = row->rect.bottom - row->rect.top;
  if (w->asScreens) {
    fprintf(out, "  screen %dx%d: ", width, height);
  } else if (row->number == 0) {
    // Number 0 marks a monitor without a number of its own.
    fprintf(out, "  beyond the ninth %dx%d: ", width, height);
  } else {
    fprintf(out, "  monitor %d%s %dx%d: ", row->number, row->number == 1 ? " (the primary)" : "",
            width, height);
  }
  if (!row->covered) {
    fprintf(out, "not covered by the window (%s off): no wallpaper\n", KeyAllMonitors);
    return;
  }
  // The key is looked up after the test for coverage, since a monitor outside the window shows no
  // key's picture.
  const CheckWallpaperImage* image = &w->images[row->keyNumber];
  const char* key = WallpaperImageKeys[row->keyNumber];
  if (image->kind == WallpaperNoPath) {
    if (w->colorGiven) {
      // Six digits with leading zeros keep the colour readable as RRGGBB: the value 255 is written
      // #0000FF.
      fprintf(out, "no image: the colour #%06X over the whole monitor\n", w->color);
    } else {
      fprintf(out, "no wallpaper: the desktop as without one\n");
    }
    return;
  }
  if (image->kind == WallpaperBroken) {
    if (w->colorGiven) {
      fprintf(out, "%s cannot be shown: the colour #%06X instead\n", key, w->color);
    } else {
      fprintf(out, "%s cannot be shown: the desktop as without a wallpaper\n", key);
    }
    return;
  }
  if (image->kind == WallpaperFolder) {
    fprintf(out, "%s (a folder of %d image%s; the first by name), ", key, image->imageCount,
            image->imageCount == 1 ? "" : "s");
  } else {
    fprintf(out, "%s, ", key);
  }
  // Without a size there is no placement to describe, so the line ends with the style's name.
  if (!row->placed) {
    fprintf(out, "%s: the image's size is not known here\n",
            wallpaperStyleName((WallpaperStyle)row->style));
    return;
  }
  char text[CheckWarningTextSize];
  // The window and the monitor's rectangle go along for the span style alone. Null pointers make
  // describePlacement leave out the sentences about them.
  int span = row->style == WallpaperSpan;
  describePlacement(row->style, row->imageWidth, row->imageHeight,
                    row->area.right - row->area.left, row->area.bottom - row->area.top,
                    &row->placement, span ? &row->area : 0, span ? &row->unitRect : 0, text,
                    sizeof text);
  fprintf(out, "%s", text);
  if (row->hostPercent != 0) {
    fprintf(out, " (in host units at %d %%, %s off: the system stretches the picture to the "
                 "monitor's real pixels)",
            row->hostPercent, KeyDpiAware);
  }
  fprintf(out, "\n");
}

// Writes the keys first and then a line for each monitor. Key 1 is shown even when it is absent,
// with its default as the origin; the higher numbers appear when they are set.
void writeCheckWallpaperText(FILE* out, const CheckReport* report) {
  const CheckWallpaperReport* w = &report->wallpaper;
  if (!w->shown) return;
  fprintf(out, "\nWallpaper\n");
  for (int number = 1; number < WallpaperKeyNumbers; ++number) {
    // Path and style are tested separately, so a style key that stands without its path key still
    // gets its line.
    if (number == 1 || w->pathAt[number].line != 0) {
      fprintf(out, "  %-24s ", WallpaperImageKeys[number]);
      if (w->paths[number][0] == 0) {
        fprintf(out, "none ");
      } else {
        fprintf(out, "\"%s\" ", w->paths[number]);
      }
      writeOrigin(out, report, w->pathAt[number]);
      // An empty path has been told as "none" already and has no image to describe.
      if (w->paths[number][0] != 0) {
        fprintf(out, ": ");
        writeImage(out, w, number);
      }
      fprintf(out, "\n");
    }
    if (number == 1 || w->styleAt[number].line != 0) {
      fprintf(out, "  %-24s %s ", WallpaperStyleKeys[number],
              wallpaperStyleName((WallpaperStyle)w->style[number]));
      writeOrigin(out, report, w->styleAt[number]);
      fprintf(out, "\n");
    }
    // The colour belongs to no number, so it is written once, after the first pair of keys.
    if (number == 1) {
      fprintf(out, "  %-24s ", KeyWallpaperColor);
      if (w->colorGiven) {
        fprintf(out, "#%06X ", w->color);
      } else {
        fprintf(out, "the system's desktop colour ");
      }
      writeOrigin(out, report, w->colorAt);
      fprintf(out, "\n");
    }
  }
  fprintf(out, "  %-24s %d minute%s ", KeyWallpaperInterval, w->interval,
          w->interval == 1 ? "" : "s");
  writeOrigin(out, report, w->intervalAt);
  fprintf(out, "\n  %-24s %s ", KeyWallpaperShuffle, w->shuffle ? "on" : "off");
  writeOrigin(out, report, w->shuffleAt);
  fprintf(out, "\n");
  for (int i = 0; i < w->rowCount; ++i) writeRow(out, report, &w->rows[i]);
}

// Gives the four edges, not a width and height: a 1920x1080 rectangle at the origin is [0, 0,
// 1920, 1080].
static void jsonRect(FILE* out, const PlaceRect* r) {
  fprintf(out, "[%d, %d, %d, %d]", r->left, r->top, r->right, r->bottom);
}

static const char* kindName(int kind) {
  // The names stand in the order of the kinds' values, so a new kind needs its name at the same
  // position. A value outside the range reads as "none" instead of reaching past the table.
  static const char* const Names[] = {"none", "unchecked", "image", "unsized", "folder", "broken"};
  return kind >= 0 && kind <= WallpaperBroken ? Names[kind] : "none";
}

static const char* reasonName(int reason) {
  // Indexed by the reason's value in the same way; 0, for no reason, gives the empty string.
  static const char* const Names[] = {"",          "missing",   "cannot-open", "empty",
                                      "not-image", "truncated", "corrupt",     "too-large",
                                      "no-images"};
  return reason >= 0 && reason <= WallpaperNoImages ? Names[reason] : "";
}

// Writes the "wallpaper" member of an object that the caller has open, or nothing at all when the
// wallpaper is not shown.
void writeCheckWallpaperJson(FILE* out, const CheckReport* report) {
  const CheckWallpaperReport* w = &report->wallpaper;
  if (!w->shown) return;
  fprintf(out, "  \"wallpaper\": {\n    \"keys\": [");
  int first = 1;
  for (int number = 1; number < WallpaperKeyNumbers; ++number) {
    // Path and style share one object here, so a number is left out when neither key is set.
    // Number 1 stays in, as in the text output.
    if (number != 1 && w->pathAt[number].line == 0 && w->styleAt[number].line == 0) continue;
    const CheckWallpaperImage* image = &w->images[number];
    // The comma goes before each object but the first. A comma after each would leave one behind
    // the last, which JSON does not allow.
    fprintf(out, "%s\n      {\"number\": %d, \"path\": ", first ? "" : ",", number);
    first = 0;
    writeJsonString(out, w->paths[number]);
    fprintf(out, ", ");
    writeJsonPlace(out, report, w->pathAt[number], "");
    fprintf(out, ", \"kind\": \"%s\", \"reason\": \"%s\"", kindName(image->kind),
            reasonName(image->reason));
    // A picture that is too large is broken, yet its header was read in full, so its size can be
    // given. For the other broken reasons the size is left out.
    if (image->kind == WallpaperImage || image->reason == WallpaperTooLarge) {
      fprintf(out, ", \"format\": \"%s\", \"size\": [%d, %d], \"orientation\": %d",
              imageFormatName(image->header.format), (int)image->header.width,
              (int)image->header.height, image->header.orientation);
    }
    if (image->kind == WallpaperFolder) {
      fprintf(out, ", \"images\": %d, \"cannotBeShown\": %d, \"first\": ", image->imageCount,
              image->brokenCount);
      writeJsonString(out, image->firstName);
    }
    fprintf(out, ", \"style\": \"%s\", ", wallpaperStyleName((WallpaperStyle)w->style[number]));
    writeJsonPlace(out, report, w->styleAt[number], "style");
    fprintf(out, "}");
  }
  fprintf(out, "],\n    \"color\": ");
  // null tells a missing colour apart from black, which would be "#000000".
  if (w->colorGiven) {
    fprintf(out, "\"#%06X\"", w->color);
  } else {
    fprintf(out, "null");
  }
  fprintf(out, ", \"interval\": %d, \"shuffle\": %s,\n    \"monitors\": [", w->interval,
          w->shuffle ? "true" : "false");
  for (int i = 0; i < w->rowCount; ++i) {
    const CheckWallpaperMonitor* row = &w->rows[i];
    fprintf(out, "%s\n      {\"number\": %d, \"rect\": [%d, %d, %d, %d], \"covered\": %s", i ? "," : "",
            row->number, (int)row->rect.left, (int)row->rect.top, (int)row->rect.right,
            (int)row->rect.bottom, row->covered ? "true" : "false");
    // key and style are left out for a monitor that the window does not cover, so a reader has to
    // look at "covered" first.
    if (row->covered) {
      fprintf(out, ", \"key\": \"%s\", \"style\": \"%s\"", WallpaperImageKeys[row->keyNumber],
              wallpaperStyleName((WallpaperStyle)row->style));
    }
    if (wallpaperRowShowsColour(w, row)) fprintf(out, ", \"colorAlone\": \"#%06X\"", w->color);
    // The rectangles and the text appear together or not at all.
    if (row->placed) {
      fprintf(out, ", \"image\": ");
      jsonRect(out, &row->placement.image);
      fprintf(out, ", \"source\": ");
      jsonRect(out, &row->placement.source);
      fprintf(out, ", \"dest\": ");
      jsonRect(out, &row->placement.dest);
      fprintf(out, ", \"tiled\": %s, \"text\": ", row->placement.tiled ? "true" : "false");
      char text[CheckWarningTextSize];
      // The same arguments as in writeRow, so both outputs describe a placement in the same words.
      int span = row->style == WallpaperSpan;
      describePlacement(row->style, row->imageWidth, row->imageHeight,
                        row->area.right - row->area.left, row->area.bottom - row->area.top,
                        &row->placement, span ? &row->area : 0, span ? &row->unitRect : 0, text,
                        sizeof text);
      writeJsonString(out, text);
    }
    fprintf(out, "}");
  }
  // The member ends with a comma, so the caller has to write another member after it for the JSON
  // to stay valid.
  fprintf(out, "%s]\n  },\n", w->rowCount > 0 ? "\n    " : "");
}
