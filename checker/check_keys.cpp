#include "checker/check_keys.h"

#include <string.h>

#include "module/setting_keys.h"

enum {
  MonitorKeyCount = 1 + LastMonitorAreaKey - FirstMonitorAreaKey + 1,
  DropKeyCount = 2,
  ModuleKeyCount = 6 + 2 * BindingSourceCount + MonitorKeyCount + DropKeyCount,
  CompareLimit = 64
};

static const char* moduleKey(int index) {
  static const char* const Settings[] = {KeyDisableDoubleClick, KeyDesktopFolder,
                                         KeyRecycleOnRezChange, KeyDoubleClickTime,
                                         KeyClearWorkAreaOnExit, KeyWorkArea};
  if (index < 6) return Settings[index];
  index -= 6;
  if (index >= 2 * BindingSourceCount + MonitorKeyCount) {
    index -= 2 * BindingSourceCount + MonitorKeyCount;
    return index == 0 ? KeyCopyInBackground : KeyCopyFolders;
  }
  if (index >= 2 * BindingSourceCount) {
    index -= 2 * BindingSourceCount;
    return index == 0 ? KeyAllMonitors : MonitorWorkAreaKeys[FirstMonitorAreaKey + index - 1];
  }
  return index % 2 == 0 ? SourceKeys[index / 2].disableKey : SourceKeys[index / 2].bindingKey;
}

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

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
    if ((int)strlen(known) == length && samePrefix(key, length, known)) return known;
  }
  return 0;
}

// Levenshtein distance over at most CompareLimit characters of each text, one row at a time.
static int editDistance(const char* a, int aLength, const char* b, int bLength) {
  if (aLength > CompareLimit) aLength = CompareLimit;
  if (bLength > CompareLimit) bLength = CompareLimit;
  int row[CompareLimit + 1];
  for (int j = 0; j <= bLength; ++j) row[j] = j;
  for (int i = 1; i <= aLength; ++i) {
    int diagonal = row[0];
    row[0] = i;
    for (int j = 1; j <= bLength; ++j) {
      int above = row[j];
      int cost = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]) ? 0 : 1;
      int best = diagonal + cost;
      if (above + 1 < best) best = above + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      row[j] = best;
      diagonal = above;
    }
  }
  return row[bLength];
}

const char* nearestModuleKey(const char* key, int length) {
  const char* nearest = moduleKey(0);
  int best = -1;
  for (int i = 0; i < ModuleKeyCount; ++i) {
    const char* known = moduleKey(i);
    int distance = editDistance(key, length, known, (int)strlen(known));
    if (best < 0 || distance < best) {
      best = distance;
      nearest = known;
    }
  }
  return nearest;
}
