// Case folding of names for the desktop's order and for kept positions.
#include "icons/icon_name.h"

namespace {

// Pairs of capital (even or odd, as given) and small letter next to each other.
IconChar foldPair(IconChar unit, int capitalsOdd) {
  // With even capitals 0x100 becomes 0x101 and 0x101 stays; with odd ones 0x139 becomes 0x13A.
  return (unit & 1) == (capitalsOdd ? 1 : 0) ? static_cast<IconChar>(unit + 1) : unit;
}

}  // namespace

// Works on one unit at a time and never changes a name's length; surrogate halves match no range
// and pass through unchanged.
IconChar foldIconChar(IconChar u) {
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<IconChar>(u + 32) : u;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<IconChar>(u + 32);
  if (u >= 0x100 && u <= 0x17F) {
    // The dotted and dotless I fold differently per language: left alone.
    if (u == 0x130 || u == 0x131) return u;
    // The small form of this letter lies outside the block, in Latin-1.
    if (u == 0x178) return 0xFF;
    if (u <= 0x137 || (u >= 0x14A && u <= 0x177)) return foldPair(u, 0);
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) return foldPair(u, 1);
    return u;
  }
  if (u >= 0x386 && u <= 0x3AB) {
    if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return static_cast<IconChar>(u + 32);
    if (u == 0x386) return 0x3AC;
    // The accented Greek capitals lie at irregular distances from their small letters, hence the
    // separate offsets: 0x388 + 37 is 0x3AD.
    if (u >= 0x388 && u <= 0x38A) return static_cast<IconChar>(u + 37);
    if (u == 0x38C) return 0x3CC;
    if (u == 0x38E || u == 0x38F) return static_cast<IconChar>(u + 63);
    return u;
  }
  if (u >= 0x400 && u <= 0x52F) {
    if (u <= 0x40F) return static_cast<IconChar>(u + 80);
    if (u <= 0x42F) return static_cast<IconChar>(u + 32);
    if ((u >= 0x460 && u <= 0x481) || (u >= 0x48A && u <= 0x4BF) || u >= 0x4D0) {
      return foldPair(u, 0);
    }
    if (u >= 0x4C1 && u <= 0x4CE) return foldPair(u, 1);
    return u;
  }
  if (u >= 0x531 && u <= 0x556) return static_cast<IconChar>(u + 48);
  if (u >= 0xFF21 && u <= 0xFF3A) return static_cast<IconChar>(u + 32);
  return u;
}

// A null name counts as empty. The order is by folded unit value, not by any language's rules:
// "File" and "file2" agree for four units, then the shorter comes first.
int compareIconNames(const IconChar* a, int aLength, const IconChar* b, int bLength) {
  if (a == 0) aLength = 0;
  if (b == 0) bLength = 0;
  int n = aLength < bLength ? aLength : bLength;
  for (int i = 0; i < n; ++i) {
    IconChar x = foldIconChar(a[i]), y = foldIconChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

// Must fold exactly as compareIconNames does, because the store compares hashes before names and
// would miss an equal name with another hash. A null or empty name gives the starting value.
uint64_t hashIconName(const IconChar* name, int length) {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; name != 0 && i < length; ++i) {
    IconChar unit = foldIconChar(name[i]);
    hash = (hash ^ (unit & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (unit >> 8)) * 1099511628211ull;
  }
  return hash;
}
