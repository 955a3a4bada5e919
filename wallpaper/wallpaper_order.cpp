/*
 * Shuffles a slideshow's indices and splits a bang's argument text into an action, a monitor
 * number and a path. Both work on the caller's buffers, and the random state lives in the caller's
 * seed, so the same seed gives the same order.
 */
#include "wallpaper/wallpaper_order.h"

#include "workarea/monitor_target.h"

namespace {

unsigned nextRandom(unsigned* seed) {
  // xorshift32: never 0 once seeded with a nonzero value.
  unsigned x = *seed ? *seed : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *seed = x;
  return x;
}

int isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

int sameWord(const char* begin, const char* end, const char* word) {
  while (begin < end && *word && lowerAscii(*begin) == *word) {
    ++begin;
    ++word;
  }
  return begin == end && !*word;
}

}  // namespace

void shuffleOrder(int* order, int count, unsigned* seed, int avoidFirst) {
  for (int i = 0; i < count; ++i) order[i] = i;
  for (int i = count - 1; i > 0; --i) {
    int j = (int)(nextRandom(seed) % (unsigned)(i + 1));
    int t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
  if (count > 1 && order[0] == avoidFirst) {
    // Swapping with a slot from 1 to count - 1 takes avoidFirst off the front and keeps the order
    // a permutation.
    int j = 1 + (int)(nextRandom(seed) % (unsigned)(count - 1));
    order[0] = order[j];
    order[j] = avoidFirst;
  }
}

WallpaperBangAction parseWallpaperBang(const char* args, int* monitor, char* path, int pathSize) {
  if (path && pathSize > 0) path[0] = 0;
  const char* rest = args ? args : "";
  int target = readMonitorTarget(rest, &rest);
  if (target == MonitorTargetNone) return WallpaperBangInvalid;
  *monitor = target;  // MonitorTargetPrimaryAsBefore (0): every monitor
  while (*rest && isBlank(*rest)) ++rest;
  const char* end = rest;
  while (*end) ++end;
  while (end > rest && isBlank(end[-1])) --end;
  if (rest == end) return WallpaperBangInvalid;
  // The words are compared before quotes are stripped, so next in quotes is taken as a path.
  if (sameWord(rest, end, "next")) return WallpaperBangNext;
  if (sameWord(rest, end, "previous")) return WallpaperBangPrevious;
  if (sameWord(rest, end, ".none")) return WallpaperBangNone;
  if (*rest == '"') {
    // A lone quote is its own first and last character, hence the length test; an empty pair
    // passes here and is refused below.
    if (end - rest < 2 || end[-1] != '"') return WallpaperBangInvalid;
    ++rest;
    --end;
    if (rest == end) return WallpaperBangInvalid;
  }
  // Equality is refused too, since the terminator needs a byte: 260 bytes hold 259 characters.
  if (!path || end - rest >= pathSize) return WallpaperBangInvalid;
  int n = 0;
  for (const char* p = rest; p < end; ++p) path[n++] = *p;
  path[n] = 0;
  return WallpaperBangPath;
}
