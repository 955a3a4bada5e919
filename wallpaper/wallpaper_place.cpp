/*
 * Computes where an image lands on an area and which of its pixels show, and reads the style and
 * colour texts. placeWallpaper checks the sizes and lets the style's branch fill image, source and
 * dest together; placementPart later cuts such a result down to a piece of the area, with the same
 * rounding through sourceSpan. The arithmetic runs in 64 bits and is narrowed to int at the end.
 * Nothing is kept between calls.
 */
#include "wallpaper/wallpaper_place.h"

namespace {

// Edges inside this bound fit an int, and so does the distance between two of them: at most 2^31 -
// 2.
const long long PlaceLimit = 1LL << 30;

int isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// The text between surrounding blanks: [*begin, *end).
void trimmed(const char* text, const char** begin, const char** end) {
  const char* b = text;
  while (*b && isBlank(*b)) ++b;
  const char* e = b;
  while (*e) ++e;
  while (e > b && isBlank(e[-1])) --e;
  *begin = b;
  *end = e;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

PlaceRect rectAt(long long left, long long top, long long width, long long height) {
  PlaceRect r = {(int)left, (int)top, (int)(left + width), (int)(top + height)};
  return r;
}

int fitsLimit(long long left, long long top, long long width, long long height) {
  return left > -PlaceLimit && top > -PlaceLimit && left + width < PlaceLimit &&
         top + height < PlaceLimit;
}

// a * b / c rounded to nearest, all positive, at least 1.
long long scaledSide(long long a, long long b, long long c) {
  // Adding half the divisor makes the division round to nearest: 3 * 100 / 7 is (300 + 3) / 7 =
  // 43. A very flat image could round to 0, which the next line raises to 1.
  long long v = (a * b + c / 2) / c;
  return v < 1 ? 1 : v;
}

// The part [from, from + length) of a side scaled from `own` to `scaled` pixels, in the image's
// own pixels: widened to whole pixels, at least one.
void sourceSpan(long long from, long long length, long long own, long long scaled, int* begin,
                int* end) {
  // The start rounds down and the end rounds up, so partly covered pixels are included. From 1,
  // length 2, own 10 and scaled 4 give 10 / 4 = 2 and (30 + 3) / 4 = 8.
  long long b = from * own / scaled;
  long long e = ((from + length) * own + scaled - 1) / scaled;
  if (e > own) e = own;
  if (b >= e) b = e - 1;
  if (b < 0) b = 0;
  *begin = (int)b;
  *end = (int)e;
}

// Covers the area keeping the aspect ratio; the overflow is cropped, its odd pixel at the far side.
int placeCover(long long iw, long long ih, long long aw, long long ah, WallpaperPlacement* out) {
  long long sw, sh;
  // Compares aw / iw with ah / ih by cross-multiplying, which loses no fraction. For 1000 x 1000
  // on 1920 x 1080, 1920000 >= 1080000, so the image becomes 1920 x 1920 and 840 rows are cropped,
  // 420 of them at the top.
  if (aw * ih >= ah * iw) {  // the area is relatively wider: the width decides
    sw = aw;
    sh = scaledSide(ih, aw, iw);
    if (sh < ah) sh = ah;
  } else {
    sh = ah;
    sw = scaledSide(iw, ah, ih);
    if (sw < aw) sw = aw;
  }
  long long cropX = (sw - aw) / 2, cropY = (sh - ah) / 2;
  // Must come before rectAt, which narrows to int unchecked, and before sourceSpan, whose products
  // fit 64 bits once the scaled size is bounded.
  if (!fitsLimit(-cropX, -cropY, sw, sh)) return 0;
  out->image = rectAt(-cropX, -cropY, sw, sh);
  sourceSpan(cropX, aw, iw, sw, &out->source.left, &out->source.right);
  sourceSpan(cropY, ah, ih, sh, &out->source.top, &out->source.bottom);
  out->dest = rectAt(0, 0, aw, ah);
  return 1;
}

// The whole image as large as fits, centred.
void placeFit(long long iw, long long ih, long long aw, long long ah, WallpaperPlacement* out) {
  long long sw, sh;
  // The reverse of placeCover's test: 1000 x 1000 on 1920 x 1080 fails it, so the height decides,
  // and the 1080 wide image starts at (1920 - 1080) / 2 = 420.
  if (aw * ih <= ah * iw) {  // the area is relatively taller: the width decides
    sw = aw;
    sh = scaledSide(ih, aw, iw);
    if (sh > ah) sh = ah;
  } else {
    sh = ah;
    sw = scaledSide(iw, ah, ih);
    if (sw > aw) sw = aw;
  }
  // No limit check is needed, as the placed image is no larger than the area.
  out->image = rectAt((aw - sw) / 2, (ah - sh) / 2, sw, sh);
  out->source = rectAt(0, 0, iw, ih);
  out->dest = out->image;
}

// One side of a centred image at its own size: where it starts and the part inside the area.
void centreSide(long long own, long long area, int* imageBegin, int* sourceBegin, int* sourceEnd,
                int* destBegin, int* destEnd) {
  long long begin;
  if (own <= area) {
    begin = (area - own) / 2;  // framed: the odd pixel of frame at the far side
  } else {
    // A side of 105 on an area of 100 begins at -2, so source pixels 2 to 102 show: two are lost
    // at the near side and three at the far side.
    begin = -((own - area) / 2);  // cropped: the odd pixel cropped at the far side
  }
  *imageBegin = (int)begin;
  // The image is clamped to the area first; subtracting begin then gives its own pixels, one to
  // one because nothing is scaled.
  long long db = begin < 0 ? 0 : begin;
  long long de = begin + own > area ? area : begin + own;
  *destBegin = (int)db;
  *destEnd = (int)de;
  *sourceBegin = (int)(db - begin);
  *sourceEnd = (int)(de - begin);
}

}  // namespace

int parseWallpaperStyle(const char* text, WallpaperStyle* style) {
  if (!text) return 0;
  static const WallpaperStyle styles[] = {WallpaperFill, WallpaperFit,    WallpaperStretch,
                                          WallpaperTile, WallpaperCenter, WallpaperSpan};
  const char *begin, *end;
  trimmed(text, &begin, &end);
  for (WallpaperStyle candidate : styles) {
    const char* name = wallpaperStyleName(candidate);
    const char* p = begin;
    while (p < end && *name && lowerAscii(*p) == *name) {
      ++p;
      ++name;
    }
    // Both texts must end together, so neither a prefix such as fil nor a longer word such as
    // fills matches.
    if (p == end && !*name) {
      *style = candidate;
      return 1;
    }
  }
  return 0;
}

const char* wallpaperStyleName(WallpaperStyle style) {
  switch (style) {
    case WallpaperFill: return "fill";
    case WallpaperFit: return "fit";
    case WallpaperStretch: return "stretch";
    case WallpaperTile: return "tile";
    case WallpaperCenter: return "center";
    case WallpaperSpan: return "span";
  }
  // Reached for a value outside the enum.
  return "fill";
}

int parseWallpaperColor(const char* text, unsigned* rgb) {
  if (!text) return 0;
  const char *begin, *end;
  trimmed(text, &begin, &end);
  // One # is dropped at most. A blank after it counts as one of the six characters and then fails
  // as a digit.
  if (begin < end && *begin == '#') ++begin;
  if (end - begin != 6) return 0;
  unsigned value = 0;
  for (const char* p = begin; p < end; ++p) {
    int digit = hexDigit(*p);
    if (digit < 0) return 0;
    value = value << 4 | (unsigned)digit;
  }
  *rgb = value;
  return 1;
}

int placeWallpaper(int imageWidth, int imageHeight, int areaWidth, int areaHeight,
                   WallpaperStyle style, WallpaperPlacement* out) {
  if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return 0;
  long long iw = imageWidth, ih = imageHeight, aw = areaWidth, ah = areaHeight;
  // Filled in a local, so *out stays untouched when a style is refused.
  WallpaperPlacement p = {};
  switch (style) {
    case WallpaperFill:
    case WallpaperSpan:
      if (!placeCover(iw, ih, aw, ah, &p)) return 0;
      break;
    case WallpaperFit:
      placeFit(iw, ih, aw, ah, &p);
      break;
    case WallpaperStretch:
      p.image = p.dest = rectAt(0, 0, aw, ah);
      p.source = rectAt(0, 0, iw, ih);
      break;
    case WallpaperTile:
      p.image = rectAt(0, 0, iw, ih);
      p.source = p.dest = rectAt(0, 0, iw < aw ? iw : aw, ih < ah ? ih : ah);
      p.tiled = 1;
      break;
    case WallpaperCenter:
      centreSide(iw, aw, &p.image.left, &p.source.left, &p.source.right, &p.dest.left,
                 &p.dest.right);
      centreSide(ih, ah, &p.image.top, &p.source.top, &p.source.bottom, &p.dest.top,
                 &p.dest.bottom);
      // centreSide gives the near edge alone; the far edge follows from the unscaled size and may
      // lie past the area.
      p.image.right = p.image.left + imageWidth;
      p.image.bottom = p.image.top + imageHeight;
      break;
    default:
      return 0;
  }
  *out = p;
  return 1;
}

int placementCoversArea(const WallpaperPlacement* placement, int areaWidth, int areaHeight) {
  // For tiles dest is just the first one, often smaller than the area, so the edge test below
  // would give the wrong answer.
  if (placement->tiled) return 1;
  const PlaceRect& d = placement->dest;
  return d.left <= 0 && d.top <= 0 && d.right >= areaWidth && d.bottom >= areaHeight;
}

int placementPart(const WallpaperPlacement* whole, int imageWidth, int imageHeight,
                  PlaceRect part, PlaceRect* source, PlaceRect* dest) {
  const PlaceRect& im = whole->image;
  long long left = im.left > part.left ? im.left : part.left;
  long long top = im.top > part.top ? im.top : part.top;
  long long right = im.right < part.right ? im.right : part.right;
  long long bottom = im.bottom < part.bottom ? im.bottom : part.bottom;
  // A part that overlaps the image also proves the placed image has a positive size, which
  // sourceSpan divides by.
  if (left >= right || top >= bottom || imageWidth <= 0 || imageHeight <= 0) return 0;
  long long sw = (long long)im.right - im.left, sh = (long long)im.bottom - im.top;
  PlaceRect s;
  // An image 1000 wide placed from 0 to 3000 gives the part from 1000 to 2000 its pixels 333 to
  // 667. The next part starts at 666, so neighbouring parts can share a source pixel.
  sourceSpan(left - im.left, right - left, imageWidth, sw, &s.left, &s.right);
  sourceSpan(top - im.top, bottom - top, imageHeight, sh, &s.top, &s.bottom);
  *source = s;
  *dest = rectAt(left - part.left, top - part.top, right - left, bottom - top);
  return 1;
}
