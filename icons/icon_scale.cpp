// The icons' numbers at each monitor's scale.
#include "icons/icon_scale.h"

#include <stdint.h>

#include "icons/icon_grid.h"

namespace {

// a * b / c rounded half away from zero, c > 0, in 64 bits.
int64_t mulDivRound(int64_t a, int64_t b, int64_t c) {
  // The product is taken in 64 bits before the division, so only the final quotient is rounded.
  int64_t p = a * b;
  // Integer division truncates towards zero, so a negative product is negated, rounded and negated
  // back: -5 * 1 / 2 gives -((5 + 1) / 2) = -3, the mirror of 5 * 1 / 2 = 3.
  return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

int clampToInt(int64_t value) {
  if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  // The lower bound is one above the smallest int, which keeps the range symmetric: a clamped
  // result can be negated without overflow.
  if (value < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<int>(value);
}

}  // namespace

int iconDpi(int dpi) {
  if (dpi <= 0) return IconScaleDefaultDpi;
  if (dpi < IconScaleMinDpi) return IconScaleMinDpi;
  return dpi > IconScaleMaxDpi ? IconScaleMaxDpi : dpi;
}

int iconScaledValue(int value, int dpi) {
  // For example, 5 at 144 DPI is (720 + 48) / 96 = 8, the 7.5 rounded up.
  return clampToInt(mulDivRound(value, iconDpi(dpi), IconScaleDefaultDpi));
}

int iconFromHostUnits(int value, int coverWidth, int hostWidth, int primaryDpi, int monitorDpi) {
  // With either width unknown the ratio becomes 1, which leaves only the dpi scaling and keeps the
  // divisor above zero.
  if (coverWidth <= 0 || hostWidth <= 0) coverWidth = hostWidth = 1;
  // value * cover / host is the primary's pixels; times monitor / primary, this monitor's.
  int64_t over = static_cast<int64_t>(coverWidth) * iconDpi(monitorDpi);
  // Both ratios go into one fraction so that rounding happens once. With cover 1920, host 1280,
  // primary 144 and monitor 96, over and under are both 184320 and a value of 16 stays 16.
  int64_t under = static_cast<int64_t>(hostWidth) * iconDpi(primaryDpi);
  return clampToInt(mulDivRound(value, over, under));
}

int iconDpiFromWidths(int coverWidth, int hostWidth) {
  if (coverWidth <= 0 || hostWidth <= 0) return IconScaleDefaultDpi;
  // 1920 real pixels against 1280 host units give 1920 * 96 / 1280 = 144.
  return iconDpi(clampToInt(mulDivRound(coverWidth, IconScaleDefaultDpi, hostWidth)));
}

int iconSizeAtDpi(int iconSize, int dpi) {
  int size = iconScaledValue(iconSize, dpi);
  // The bounds are applied after scaling, because a size within them at 96 DPI can leave them at
  // another dpi.
  if (size < IconSizeMin) return IconSizeMin;
  return size > IconSizeMax ? IconSizeMax : size;
}

int groupIconLooks(const int* dpis, int count, int* looks, int* lookOfMonitor) {
  int kept = 0;
  for (int m = 0; m < count; ++m) {
    int dpi = iconDpi(dpis[m]);
    int found = -1;
    for (int l = 0; l < kept && found < 0; ++l) found = looks[l] == dpi ? l : -1;
    if (found < 0 && kept < IconScaleMaxLooks) {
      looks[kept] = dpi;
      found = kept++;
    }
    // -1 marks a monitor that found the table full; the second loop settles it once the kept looks
    // are final.
    lookOfMonitor[m] = found;
  }
  // The monitors left without room: the nearest look, the lower dpi of two as near.
  for (int m = 0; m < count; ++m) {
    if (lookOfMonitor[m] >= 0) continue;
    int dpi = iconDpi(dpis[m]), best = 0;
    for (int l = 1; l < kept; ++l) {
      int d = looks[l] > dpi ? looks[l] - dpi : dpi - looks[l];
      int b = looks[best] > dpi ? looks[best] - dpi : dpi - looks[best];
      // With looks 96, 120, 144 and 192, a monitor of 168 is 24 away from both 144 and 192 and
      // takes 144.
      if (d < b || (d == b && looks[l] < looks[best])) best = l;
    }
    lookOfMonitor[m] = best;
  }
  return kept;
}

// Looks of different dpi can end at the same picture size and then share a slot: sizes 48, 72, 48
// keep 48 and 72, with slots 0, 1, 0. A size that finds no room falls back to slot 0.
int iconPictureSizes(const int* lookSizes, int count, int* sizes, int* slotOfLook) {
  int kept = 0;
  for (int l = 0; l < count; ++l) {
    int found = -1;
    for (int s = 0; s < kept && found < 0; ++s) found = sizes[s] == lookSizes[l] ? s : -1;
    if (found < 0 && kept < IconScaleMaxLooks) {
      sizes[kept] = lookSizes[l];
      found = kept++;
    }
    slotOfLook[l] = found < 0 ? 0 : found;
  }
  return kept;
}

// With sizes 16, 32, 48, a wanted 40 picks index 2 drawn at 40, and a wanted 64 picks index 2
// drawn at 48. The first of equal sizes wins, and *drawn is left alone when the result is -1.
int chooseIconImage(const int* sizes, int count, int wanted, int* drawn) {
  int atLeast = -1, largest = -1;
  for (int i = 0; i < count; ++i) {
    if (sizes[i] <= 0) continue;
    if (sizes[i] >= wanted && (atLeast < 0 || sizes[i] < sizes[atLeast])) atLeast = i;
    if (largest < 0 || sizes[i] > sizes[largest]) largest = i;
  }
  if (atLeast >= 0) {
    *drawn = wanted;
    return atLeast;
  }
  if (largest >= 0) *drawn = sizes[largest];
  return largest;
}

int iconFileImage(const unsigned char* bytes, unsigned length, int wanted, unsigned* offset,
                  unsigned* size, int* imageSize, int* drawn) {
  // ICONDIR: reserved 0, type 1, count; then 16 bytes per image: width, height, colours,
  // reserved, planes, bits, its size and its offset (little-endian).
  if (bytes == 0 || length < 6) return 0;
  unsigned count = bytes[4] | (bytes[5] << 8);
  if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0 || count == 0) return 0;
  if (count > IconFileMaxImages) count = IconFileMaxImages;
  // The whole directory that will be walked must be present before an entry is read; the count is
  // capped first, so entries past the cap are not required.
  if (length < 6 + 16 * count) return 0;
  int widths[IconFileMaxImages];
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = bytes + 6 + 16 * i;
    uint32_t bytesIn = entry[8] | (entry[9] << 8) | (entry[10] << 16) | ((uint32_t)entry[11] << 24);
    // The inside test below checks at <= length before it subtracts, so length - at cannot wrap
    // around.
    uint32_t at = entry[12] | (entry[13] << 8) | (entry[14] << 16) | ((uint32_t)entry[15] << 24);
    // An image whose bytes do not lie whole inside the file counts as none.
    bool inside = bytesIn > 0 && at >= 6 + 16 * count && at <= length && bytesIn <= length - at;
    // Width 0 makes chooseIconImage skip the entry while the array index still matches the
    // directory's.
    widths[i] = inside ? (entry[0] == 0 ? 256 : entry[0]) : 0;
  }
  int chosen = chooseIconImage(widths, static_cast<int>(count), wanted, drawn);
  if (chosen < 0) return 0;
  const unsigned char* entry = bytes + 6 + 16 * chosen;
  *size = entry[8] | (entry[9] << 8) | (entry[10] << 16) | ((uint32_t)entry[11] << 24);
  *offset = entry[12] | (entry[13] << 8) | (entry[14] << 16) | ((uint32_t)entry[15] << 24);
  *imageSize = widths[chosen];
  return 1;
}
