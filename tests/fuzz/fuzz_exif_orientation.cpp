// The EXIF orientation reader on any bytes, as read from the head of a wallpaper file.
//
// Input: the bytes themselves, given in a heap block of exactly their size (so a read past them
// is caught).
//
// Properties: the result is 0..8; it never depends on bytes past a found orientation (the same
// bytes with more appended give the same nonzero value); the input is only read.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "wallpaper/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> exact(data, data + size);
  exact.shrink_to_fit();
  int orientation = exifOrientation(exact.empty() ? nullptr : exact.data(), exact.size());
  FUZZ_CHECK(orientation >= 0 && orientation <= 8);
  FUZZ_CHECK(size == 0 || memcmp(exact.data(), data, size) == 0);
  if (orientation != 0) {
    std::vector<unsigned char> longer(exact);
    longer.resize(size + 16, 0xFF);
    FUZZ_CHECK(exifOrientation(longer.data(), longer.size()) == orientation);
    FUZZ_CHECK(orientationSwapsSides(orientation) == (orientation >= 5));
  }
  return 0;
}
