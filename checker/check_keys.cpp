/*
 * Lists the module's configuration keys by number and compares a given key with them, to find an
 * exact match or name the ones probably meant. moduleKey turns an index into a key by walking
 * consecutive blocks; knownModuleKey searches it for equality, nearestModuleKeys scores it with
 * keySlipDistance, and describeNearestKeys puts the result into words. The block sizes in the enum
 * and the order of the blocks in moduleKey must agree, since each block subtracts its size and
 * passes the remaining index on.
 */
#include "checker/check_keys.h"

#include <stdio.h>
#include <string.h>

#include "checker/check_wallpaper.h"
#include "module/setting_keys.h"

enum {
  // KeyAllMonitors, then the area keys from FirstMonitorAreaKey to LastMonitorAreaKey with both
  // ends included, hence the second 1.
  MonitorKeyCount = 1 + LastMonitorAreaKey - FirstMonitorAreaKey + 1,
  DropKeyCount = 3,
  WallpaperKeyCount = 3 + 2 * (WallpaperKeyNumbers - 2) + 2,
  TiltKeyCount = 2 * (BindingSourceCount - FirstReadSources),
  IconKeyCount = 8,
  // + kValeDpiAware; the tilt's two keys (BindingSourceCount - FirstReadSources sources), then
  // the icons' keys last
  ModuleKeyCount = 6 + 2 * BindingSourceCount + MonitorKeyCount + 1 + DropKeyCount +
                   WallpaperKeyCount + IconKeyCount,
  CompareLimit = 64
};

// After the three fixed keys come image and style pairs for the numbers from 2 to
// WallpaperKeyNumbers - 1, then interval and shuffle. Index 5 becomes 2, which gives number 3 and
// its image key.
static const char* wallpaperKey(int index) {
  static const char* const First[3] = {WallpaperImageKeys[1], WallpaperStyleKeys[1],
                                       KeyWallpaperColor};
  if (index < 3) return First[index];
  index -= 3;
  if (index < 2 * (WallpaperKeyNumbers - 2)) {
    int number = 2 + index / 2;
    return index % 2 == 0 ? WallpaperImageKeys[number] : WallpaperStyleKeys[number];
  }
  return index == 2 * (WallpaperKeyNumbers - 2) ? KeyWallpaperInterval : KeyWallpaperShuffle;
}

// The index must lie from 0 to ModuleKeyCount - 1: nothing checks it, and a larger one would run
// past IconKeys. The order also decides which of two equally near keys is named first.
static const char* moduleKey(int index) {
  static const char* const Settings[] = {KeyDisableDoubleClick, KeyDesktopFolder,
                                         KeyRecycleOnRezChange, KeyDoubleClickTime,
                                         KeyClearWorkAreaOnExit, KeyWorkArea};
  if (index < 6) return Settings[index];
  index -= 6;
  if (index < 2 * FirstReadSources) {
    return index % 2 == 0 ? SourceKeys[index / 2].disableKey : SourceKeys[index / 2].bindingKey;
  }
  index -= 2 * FirstReadSources;
  if (index < MonitorKeyCount) {
    return index == 0 ? KeyAllMonitors : MonitorWorkAreaKeys[FirstMonitorAreaKey + index - 1];
  }
  index -= MonitorKeyCount;
  // The keys read last: kValeDpiAware, the drop's two, the wallpaper's, the sideways scroll's two.
  if (index == 0) return KeyDpiAware;
  if (index <= DropKeyCount) {
    const char* const DropKeys[DropKeyCount] = {KeyCopyInBackground, KeyCopyFolders, KeyDragDrop};
    return DropKeys[index - 1];
  }
  index -= 1 + DropKeyCount;
  if (index < WallpaperKeyCount) return wallpaperKey(index);
  index -= WallpaperKeyCount;
  // The icons' keys follow the tilt's, so only an index below TiltKeyCount falls through to the
  // source pairs at the end.
  if (index >= TiltKeyCount) {
    static const char* const IconKeys[IconKeyCount] = {
        KeyIcons,         KeyIconSize,      KeyIconSpacing, KeyIconsAutoArrange,
        KeyIconsFreePlacement, KeyIconTextColor, KeyIconFont, KeyIconsLayoutFile};
    return IconKeys[index - TiltKeyCount];
  }
  int source = FirstReadSources + index / 2;
  return index % 2 == 0 ? SourceKeys[source].disableKey : SourceKeys[source].bindingKey;
}

// Folds A to Z only, so the result does not depend on the locale and other bytes stay as they are.
static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// The length test comes first because `key` is bounded by `length` and need not end in a zero
// there.
static int samePrefix(const char* key, int length, const char* prefix) {
  int size = (int)strlen(prefix);
  if (length < size) return 0;
  for (int i = 0; i < size; ++i) {
    if (lowerAscii(key[i]) != lowerAscii(prefix[i])) return 0;
  }
  return 1;
}

int looksLikeModuleKey(const char* key, int length) {
  return samePrefix(key, length, "kVale") || samePrefix(key, length, "*kVale");
}

const char* knownModuleKey(const char* key, int length) {
  for (int i = 0; i < ModuleKeyCount; ++i) {
    const char* known = moduleKey(i);
    // Equal lengths turn the prefix test into equality. The result is the module's own spelling,
    // not the caller's.
    if ((int)strlen(known) == length && samePrefix(key, length, known)) return known;
  }
  return 0;
}

// Needs no length: where `text` ends first, its closing zero differs from the prefix character and
// stops the loop.
static int startsWithIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    if (lowerAscii(*text) != lowerAscii(*prefix)) return 0;
  }
  return 1;
}

// Where the word after "Wheel" begins in `known` ("Scroll", "Tilt"), or -1.
static int wheelWordStart(const char* known) {
  const char* wheel = strstr(known, "Wheel");
  if (wheel == 0 || wheel[5] == 0) return -1;
  return (int)(wheel - known) + 5;
}

// What leaving out character `j` of `known` costs. A key that stops short of the word after
// "Wheel" is as near to one wheel key as to the other: of that word, the characters after its
// fourth cost nothing.
static int missingCost(const char* known, int j, int atEnd) {
  if (j == 0 && known[0] == '*') return 1;
  int word = atEnd ? wheelWordStart(known) : -1;
  // A key that ends right after "Wheel" pays 4 * 3 = 12 for "Tilt" and also 12 for "Scroll", whose
  // last two letters are free.
  if (word >= 0 && j >= word + 4) return 0;
  if (known[j] == 'M' && j > 0 &&
      (startsWithIgnoringCase(known + j + 1, "Button") ||
       startsWithIgnoringCase(known + j + 1, "Wheel"))) {
    return 1;
  }
  return atEnd ? 3 : 4;
}

// Weighted edit distance over at most CompareLimit characters of each text, one row at a time:
// row[j] is the cost of turning the first i characters of `key` into the first j of `known`.
int keySlipDistance(const char* key, int length, const char* known) {
  int knownLength = (int)strlen(known);
  if (length > CompareLimit) length = CompareLimit;
  if (knownLength > CompareLimit) knownLength = CompareLimit;
  int row[CompareLimit + 1];
  row[0] = 0;
  // Row 0 is the empty key, which is already at its end only when `length` is 0. Otherwise
  // characters skipped here count as missing from the front or middle.
  for (int j = 1; j <= knownLength; ++j) row[j] = row[j - 1] + missingCost(known, j - 1, length == 0);
  for (int i = 1; i <= length; ++i) {
    int diagonal = row[0];
    row[0] += i == 1 && key[0] == '*' ? 1 : 4;  // an extra character of the key
    for (int j = 1; j <= knownLength; ++j) {
      int above = row[j];
      // `diagonal` is the previous row's value one column to the left, saved before row[j - 1] was
      // overwritten. For "kValeButton1" against "*kValeMButton1" the star and the M cost 1 each,
      // so the distance is 2.
      int best = diagonal + (lowerAscii(key[i - 1]) == lowerAscii(known[j - 1]) ? 0 : 4);
      int extra = above + (i == 1 && key[0] == '*' ? 1 : 4);
      int missing = row[j - 1] + missingCost(known, j - 1, i == length);
      if (extra < best) best = extra;
      if (missing < best) best = missing;
      row[j] = best;
      diagonal = above;
    }
  }
  return row[knownLength];
}

// `nearest` must have room for NearestKeyCount pointers.
int nearestModuleKeys(const char* key, int length, const char** nearest) {
  int distances[ModuleKeyCount];
  int best = -1;
  for (int i = 0; i < ModuleKeyCount; ++i) {
    distances[i] = keySlipDistance(key, length, moduleKey(i));
    if (best < 0 || distances[i] < best) best = distances[i];
  }
  int count = 0;
  // Going up one distance at a time sorts the results without a sort. With distances 3, 5 and 6
  // the first two are taken, as the limit is 3 + 2 = 5.
  for (int distance = best; distance <= best + 2 && count < NearestKeyCount; ++distance) {
    for (int i = 0; i < ModuleKeyCount && count < NearestKeyCount; ++i) {
      if (distances[i] == distance) nearest[count++] = moduleKey(i);
    }
  }
  return count;
}

void describeNearestKeys(const char* key, int length, char* buffer, int size) {
  const char* nearest[NearestKeyCount];
  int count = nearestModuleKeys(key, length, nearest);
  int used = snprintf(buffer, (size_t)size, "nearest:");
  // snprintf returns the length it wanted to write, so after a cut `used` reaches `size` and both
  // the loop and the star hint stop.
  for (int i = 0; i < count && used >= 0 && used < size; ++i) {
    used += snprintf(buffer + used, (size_t)(size - used), "%s %s", i == 0 ? "" : ",", nearest[i]);
  }
  const char* first = count > 0 ? nearest[0] : "";
  int onlyTheStar = first[0] == '*' && (int)strlen(first) == length + 1 &&
                    samePrefix(key, length, first + 1);
  if (onlyTheStar && used >= 0 && used < size) {
    snprintf(buffer + used, (size_t)(size - used), " (binding keys begin with *)");
  }
}
