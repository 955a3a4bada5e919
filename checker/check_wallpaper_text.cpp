// The wallpaper's texts: a placement in plain words, and the reason a path cannot be shown.
#include <stdarg.h>
#include <string.h>

#include "checker/check_wallpaper.h"
#include "wallpaper/wallpaper_limits.h"

// A text that grows by add and is cut at the buffer's end instead of overflowing.
struct TextBuffer {
  char* text;
  int size;
  // Characters written so far without the terminator, or -1 after a format failure, which turns
  // the later calls of add into no-ops.
  int used;
};

static void add(TextBuffer* b, const char* format, ...) {
  if (b->used < 0 || b->used >= b->size) return;
  va_list args;
  va_start(args, format);
  int wrote = vsnprintf(b->text + b->used, (size_t)(b->size - b->used), format, args);
  va_end(args);
  if (wrote < 0) {
    b->used = -1;
  } else {
    // vsnprintf gives the length it wanted, not what fitted. With size 10, used 6 and a piece of
    // 8, three characters and the terminator fit; 14 is past the end, so used becomes 9 and later
    // pieces add nothing.
    b->used = b->used + wrote < b->size ? b->used + wrote : b->size - 1;
  }
}

// One side pair (left and right, or top and bottom) of what overflows (cropped) or is left over
// (the colour). Amounts of 0 are not told.
struct SidePair {
  int64_t first, second;
  const char* firstName;
  const char* secondName;
};

// "180 px WORD at the top and at the bottom" for the first pair told, "240 px at the left" for
// the next, joined by " and ". Gives how many pairs were told.
static int tellPairs(TextBuffer* b, const SidePair* pairs, int count, const char* word) {
  int told = 0;
  for (int i = 0; i < count; ++i) {
    const SidePair* p = &pairs[i];
    // A pair without any amount leaves told alone, so the word goes to the first pair that is
    // really told: (0, 0) and (180, 180) give ", 180 px cropped at the top and at the bottom".
    if (p->first <= 0 && p->second <= 0) continue;
    add(b, "%s", told == 0 ? ", " : " and ");
    const char* w = told == 0 ? word : "";
    const char* gap = told == 0 ? " " : "";
    // Equal amounts are above 0 here, since a pair of zeros was skipped, and so one number serves
    // both sides.
    if (p->first == p->second) {
      add(b, "%lld px%s%s at the %s and at the %s", (long long)p->first, gap, w, p->firstName,
          p->secondName);
    } else if (p->first > 0 && p->second > 0) {
      add(b, "%lld px%s%s at the %s and %lld px at the %s", (long long)p->first, gap, w,
          p->firstName, (long long)p->second, p->secondName);
    } else {
      add(b, "%lld px%s%s at the %s", (long long)(p->first > 0 ? p->first : p->second), gap, w,
          p->first > 0 ? p->firstName : p->secondName);
    }
    ++told;
  }
  return told;
}

static int64_t positive(int64_t v) { return v > 0 ? v : 0; }

// Puts a placement into words. iw and ih are the picture's size and have to be above 0, because
// the tile style divides by them; aw and ah are the size of the area it is placed in. window and
// monitor may be null. A text that does not fit is cut.
void describePlacement(int style, int32_t iw, int32_t ih, int32_t aw, int32_t ah,
                       const WallpaperPlacement* p, const WorkRect* window,
                       const WorkRect* monitor, char* buffer, int size) {
  TextBuffer b = {buffer, size, 0};
  // Tested before the first write, as a buffer without room cannot even take the terminator.
  if (size <= 0) return;
  buffer[0] = 0;
  add(&b, "%s: ", wallpaperStyleName((WallpaperStyle)style));
  const PlaceRect* r = &p->image;
  int64_t placedWidth = (int64_t)r->right - r->left, placedHeight = (int64_t)r->bottom - r->top;
  if (style == WallpaperTile) {
    // Rounds up, so a cut tile counts: 1920 across with tiles of 500 is (1920 + 499) / 500 = 4,
    // three whole ones and one cut to 420. The sum is taken in 64 bits so that it cannot overflow.
    int64_t across = ((int64_t)aw + iw - 1) / iw, down = ((int64_t)ah + ih - 1) / ih;
    int cutColumn = aw % iw != 0, cutRow = ah % ih != 0;
    add(&b, "%dx%d at its own size from the top-left corner, %lld across and %lld down", (int)iw,
        (int)ih, (long long)across, (long long)down);
    if (cutColumn || cutRow) {
      add(&b, " (the last %s cut)",
          cutColumn && cutRow ? "column and row" : cutColumn ? "column" : "row");
    }
    return;
  }
  // A scaling style can also end at the picture's own size, and then it is not called scaled.
  if (style == WallpaperCenter || (placedWidth == iw && placedHeight == ih)) {
    add(&b, "%dx%d at its own size", (int)iw, (int)ih);
  } else {
    add(&b, "%dx%d %s to %lldx%lld", (int)iw, (int)ih,
        style == WallpaperStretch ? "stretched" : "scaled", (long long)placedWidth,
        (long long)placedHeight);
  }
  if (style == WallpaperStretch) {
    // Multiplying crosswise avoids the rounding of a division: 1600x900 on 1920x1080 gives 1728000
    // on both sides, the same ratio.
    add(&b, (int64_t)iw * ah == (int64_t)ih * aw ? " (the same aspect ratio)"
                                                 : " (the aspect ratio changes)");
    return;
  }
  if (style == WallpaperSpan && window != 0) {
    add(&b, " across the window (%d, %d, %d, %d)", (int)window->left, (int)window->top,
        (int)window->right, (int)window->bottom);
  }
  // The rectangle is relative to the area, so a negative left or top, or an edge past aw or ah, is
  // cut away. 1920x1200 centred on 1920x1080 runs from -60 to 1140: 60 px cropped at the top and
  // 60 at the bottom.
  const SidePair cropped[2] = {{positive(-(int64_t)r->left), positive((int64_t)r->right - aw),
                                "left", "right"},
                               {positive(-(int64_t)r->top), positive((int64_t)r->bottom - ah),
                                "top", "bottom"}};
  // The same differences with the opposite sign, so one side is not both cropped and framed.
  // 800x600 centred on 1920x1080 leaves 560 px at the left and right and 240 at the top and
  // bottom.
  const SidePair framed[2] = {{positive(r->left), positive((int64_t)aw - r->right), "left",
                               "right"},
                              {positive(r->top), positive((int64_t)ah - r->bottom), "top",
                               "bottom"}};
  int told = tellPairs(&b, cropped, 2, "cropped");
  told += tellPairs(&b, framed, 2, "of the colour");
  if (told == 0) {
    add(&b, style == WallpaperFit || style == WallpaperCenter ? ", exactly the monitor"
                                                              : ", nothing cropped");
  }
  if (style == WallpaperSpan && window != 0 && monitor != 0) {
    // The monitor's corner measured from the placed picture's corner, in pixels of the scaled
    // picture. With the window at 0, the picture at -100 and the monitor at 1920, its part begins
    // at 2020.
    int64_t left = (int64_t)monitor->left - window->left - r->left;
    int64_t top = (int64_t)monitor->top - window->top - r->top;
    add(&b, "; this monitor shows its part (%lld, %lld, %lld, %lld) of it", (long long)left,
        (long long)top, (long long)(left + monitor->right - monitor->left),
        (long long)(top + monitor->bottom - monitor->top));
  }
}

void describeWallpaperReason(const CheckWallpaperImage* image, char* buffer, int size) {
  const ImageHeader* h = &image->header;
  // Looked up for every reason, so the header has to be filled or zeroed even when no file was
  // read.
  const char* format = imageFormatName(h->format);
  switch (image->reason) {
    case WallpaperMissing: snprintf(buffer, (size_t)size, "no such file or folder"); break;
    case WallpaperCannotOpen: snprintf(buffer, (size_t)size, "it cannot be opened"); break;
    case WallpaperEmpty: snprintf(buffer, (size_t)size, "the file is empty"); break;
    case WallpaperNotImage:
      snprintf(buffer, (size_t)size, "not an image (no PNG, JPEG, BMP or GIF header)");
      break;
    case WallpaperTruncated:
      snprintf(buffer, (size_t)size, "truncated: the %s file ends inside its header", format);
      break;
    case WallpaperCorrupt:
      snprintf(buffer, (size_t)size, "corrupt: its %s header is broken", format);
      break;
    case WallpaperTooLarge:
      // The side is tested first, so a picture that breaks both limits is told by its side.
      if (h->width > WallpaperMaxSide || h->height > WallpaperMaxSide) {
        snprintf(buffer, (size_t)size, "too large: %dx%d has a side longer than the %d pixels the "
                 "module decodes", (int)h->width, (int)h->height, (int)WallpaperMaxSide);
        break;
      }
      // The products are taken in 64 bits, and an MB is a million bytes here: 20000x20000 is
      // 400000000 pixels, which makes 1600 MB.
      snprintf(buffer, (size_t)size,
               "too large: %dx%d is %lld pixels, more than the %d the module decodes (memory: 4 "
               "bytes a pixel, %lld MB for this one)",
               (int)h->width, (int)h->height, (long long)h->width * h->height,
               (int)WallpaperMaxPixels, (long long)h->width * h->height * 4 / 1000000);
      break;
    case WallpaperNoImages:
      snprintf(buffer, (size_t)size, "a folder without images: the slideshow has nothing to show");
      break;
    default: snprintf(buffer, (size_t)size, "it cannot be shown"); break;
  }
}
