#include "wallpaper/wallpaper_orient.h"

namespace {

// Where the displayed pixel (x, y) comes from in the stored image of size w x h.
void storedPixel(int orientation, int x, int y, int w, int h, int* sx, int* sy) {
  switch (orientation) {
    case 2: *sx = w - 1 - x; *sy = y; break;            // mirrored left to right
    case 3: *sx = w - 1 - x; *sy = h - 1 - y; break;    // turned by a half
    case 4: *sx = x; *sy = h - 1 - y; break;            // mirrored top to bottom
    case 5: *sx = y; *sy = x; break;                    // transposed
    case 6: *sx = y; *sy = h - 1 - x; break;            // to be turned a quarter clockwise
    case 7: *sx = w - 1 - y; *sy = h - 1 - x; break;    // transversed
    case 8: *sx = w - 1 - y; *sy = x; break;            // to be turned a quarter anticlockwise
    default: *sx = x; *sy = y; break;
  }
}

}  // namespace

PlaceRect orientedToStored(PlaceRect shown, int orientation, int rawWidth, int rawHeight) {
  int x0, y0, x1, y1;
  storedPixel(orientation, shown.left, shown.top, rawWidth, rawHeight, &x0, &y0);
  storedPixel(orientation, shown.right - 1, shown.bottom - 1, rawWidth, rawHeight, &x1, &y1);
  PlaceRect r;
  r.left = x0 < x1 ? x0 : x1;
  r.right = (x0 < x1 ? x1 : x0) + 1;
  r.top = y0 < y1 ? y0 : y1;
  r.bottom = (y0 < y1 ? y1 : y0) + 1;
  return r;
}

void orientPixels(const uint32_t* from, int width, int height, int orientation, uint32_t* to,
                  int toStride) {
  int swapped = orientation >= 5 && orientation <= 8;
  int outWidth = swapped ? height : width, outHeight = swapped ? width : height;
  for (int y = 0; y < outHeight; ++y) {
    uint32_t* row = to + (long long)y * toStride;
    for (int x = 0; x < outWidth; ++x) {
      int sx, sy;
      storedPixel(orientation, x, y, width, height, &sx, &sy);
      row[x] = from[(long long)sy * width + sx];
    }
  }
}
