// The icon layout file's reader and writer (icons/icon_layout.*).
//
// Input: the file's bytes, served from a heap block of exactly their size.
//
// Properties: reading ends and returns a status; the reason is terminated in its buffer, empty
// when the file was read and not empty when it was refused; a refused file leaves the store
// empty. What was read (whole or up to the store's bound) holds only positions on monitors of
// their own layout, names of 1..255 units and at most the store's layouts; it writes out within
// iconLayoutTextBound, and that text reads back whole with the same layouts and positions and
// writes out as the very same bytes. A text cut one byte short of what the writer made is never
// read as whole.
//
// This file holds only checks: it builds without coverage (CMakeLists.txt).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "icons/icon_layout.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Two stores of about 2.8 MB each: made once, reset by every read.
IconLayoutStore* storeA() {
  static IconLayoutStore* store = static_cast<IconLayoutStore*>(malloc(sizeof(IconLayoutStore)));
  return store;
}
IconLayoutStore* storeB() {
  static IconLayoutStore* store = static_cast<IconLayoutStore*>(malloc(sizeof(IconLayoutStore)));
  return store;
}

void checkReason(const char* reason, int size, IconLayoutStatus status) {
  FUZZ_CHECK(memchr(reason, 0, size) != 0);
  if (status == IconLayoutRead || status == IconLayoutEmpty) {
    FUZZ_CHECK(reason[0] == 0);
  } else {
    FUZZ_CHECK(reason[0] != 0);
  }
}

void checkContents(const IconLayoutStore* store) {
  FUZZ_CHECK(store->layoutCount >= 0 && store->layoutCount <= IconLayoutMaxLayouts);
  FUZZ_CHECK(store->entryCount >= 0 && store->entryCount <= IconLayoutMaxEntries);
  FUZZ_CHECK(store->poolUsed >= 0 && store->poolUsed <= IconLayoutPoolUnits);
  for (int l = 0; l < store->layoutCount; ++l) {
    const IconMonitorLayout& layout = store->layouts[l];
    FUZZ_CHECK(layout.count >= 1 && layout.count <= IconLayoutMaxMonitors);
    for (int m = 0; m < layout.count; ++m) {
      FUZZ_CHECK(layout.monitors[m].right > layout.monitors[m].left);
      FUZZ_CHECK(layout.monitors[m].bottom > layout.monitors[m].top);
    }
  }
  for (int i = 0; i < store->entryCount; ++i) {
    const IconLayoutEntry& e = store->entries[i];
    FUZZ_CHECK(e.layout >= 0 && e.layout < store->layoutCount);  // nothing forgotten by a read
    FUZZ_CHECK(e.nameLength >= 1 && e.nameLength <= IconNameMaxUnits);
    FUZZ_CHECK(e.nameStart >= 0 && e.nameStart + e.nameLength <= store->poolUsed);
    FUZZ_CHECK(e.position.monitor >= 0 && e.position.monitor < store->layouts[e.layout].count);
    FUZZ_CHECK(e.position.column >= 0 && e.position.row >= 0);
    // Found again by its own name, in its own layout, at this very entry.
    const IconPosition* found =
        findIconPosition(store, e.layout, store->pool + e.nameStart, e.nameLength);
    FUZZ_CHECK(found == &e.position);
  }
}

void checkSameContents(const IconLayoutStore* a, const IconLayoutStore* b) {
  FUZZ_CHECK(countIconPositions(a, -1) == countIconPositions(b, -1));
  for (int i = 0; i < a->entryCount; ++i) {
    const IconLayoutEntry& e = a->entries[i];
    int l = findIconMonitorLayout(b, &a->layouts[e.layout]);
    FUZZ_CHECK(l >= 0);
    const IconPosition* p = findIconPosition(b, l, a->pool + e.nameStart, e.nameLength);
    FUZZ_CHECK(p != 0);
    FUZZ_CHECK(memcmp(p, &e.position, sizeof *p) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(malloc(size == 0 ? 1 : size));
  memcpy(text, data, size);
  char reason[80];
  IconLayoutStore* a = storeA();
  IconLayoutStatus status = readIconLayout(a, text, size, reason, sizeof reason);
  free(text);
  checkReason(reason, sizeof reason, status);
  if (status != IconLayoutRead && status != IconLayoutFull) {
    FUZZ_CHECK(a->layoutCount == 0 && a->entryCount == 0);
    return 0;
  }
  checkContents(a);

  size_t bound = iconLayoutTextBound(a);
  char* written = static_cast<char*>(malloc(bound));
  size_t n = writeIconLayout(a, written, bound);
  FUZZ_CHECK(n > 0 && n <= bound);
  IconLayoutStore* b = storeB();
  FUZZ_CHECK(readIconLayout(b, written, n, reason, sizeof reason) == IconLayoutRead);
  checkContents(b);
  checkSameContents(a, b);
  checkSameContents(b, a);
  char* again = static_cast<char*>(malloc(n));
  FUZZ_CHECK(writeIconLayout(b, again, n) == n);
  FUZZ_CHECK(memcmp(written, again, n) == 0);
  // Cut short by its last line's end and one more byte.
  if (n >= 2) FUZZ_CHECK(readIconLayout(b, written, n - 2, reason, sizeof reason) != IconLayoutRead);
  free(again);
  free(written);
  return 0;
}
