/*
 * Checks and rewrites names and addresses that come from another program, with no platform call
 * and no state kept. buildVirtualDestination refuses a bad file name and otherwise joins it to the
 * folder, while makeSafeTitle repairs a title instead of refusing it. For a link, checkLinkAddress
 * finds the address within the text, titleFromAddress can make a title out of it and
 * buildShortcutText writes the shortcut file's text. That last step relies on the check having
 * been made, since it copies ASCII units as they are.
 */
#include "drop/ole_names.h"

#include <stdint.h>
#include <string.h>

// The colon matters beyond the naming rules: it would name a drive or a stream of a file.
static bool isNameForbidden(DropChar c) {
  return c < 0x20 || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' ||
         c == u'?' || c == u'*';
}

static bool isSeparator(DropChar c) { return c == u'\\' || c == u'/'; }

static DropChar upper(DropChar c) { return (c >= u'a' && c <= u'z') ? (DropChar)(c - 32) : c; }

// The part's stem (up to its first dot, blanks before it ignored) is a device's name.
static bool isDeviceName(const DropChar* part, size_t length) {
  static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  // An extension does not free a device's name: "nul .txt" has the stem "nul" and is refused by
  // checkPart.
  size_t stem = 0;
  while (stem < length && part[stem] != u'.') ++stem;
  while (stem > 0 && part[stem - 1] == u' ') --stem;
  for (const char* device : Devices) {
    size_t size = strlen(device);
    if (stem != size) continue;
    size_t i = 0;
    while (i < size && upper(part[i]) == (DropChar)device[i]) ++i;
    if (i == size) return true;
  }
  // COM1..COM9 and LPT1..LPT9 (the superscript digits count as well).
  if (stem == 4) {
    DropChar a = upper(part[0]), b = upper(part[1]), c = upper(part[2]), digit = part[3];
    bool com = a == u'C' && b == u'O' && c == u'M';
    bool lpt = a == u'L' && b == u'P' && c == u'T';
    bool number = (digit >= u'1' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 ||
                  digit == 0xB3;
    if ((com || lpt) && number) return true;
  }
  return false;
}

static VirtualNameResult checkPart(const DropChar* part, size_t length) {
  if (length == 0) return VirtualNameEmpty;
  bool dotsOnly = true;
  for (size_t i = 0; i < length; ++i) {
    if (part[i] != u'.' && part[i] != u' ') dotsOnly = false;
  }
  // Tested before the other rules so that ".." is reported as a traversal and not as a bad ending;
  // a lone "." or a part of blanks counts as well.
  if (dotsOnly) return VirtualNameTraversal;
  for (size_t i = 0; i < length; ++i) {
    if (isNameForbidden(part[i])) return VirtualNameBadUnit;
  }
  // The platform drops a trailing dot or blank, so the file would get another name than the one
  // checked.
  if (part[length - 1] == u'.' || part[length - 1] == u' ') return VirtualNameBadUnit;
  if (isDeviceName(part, length)) return VirtualNameDevice;
  return VirtualNameOk;
}

VirtualNameResult buildVirtualDestination(const DropChar* folder, const DropChar* name,
                                          DropChar* dest, size_t destSize) {
  if (destSize > 0) dest[0] = 0;
  if (name[0] == 0) return VirtualNameEmpty;
  // Every part is checked before the length: a traversal is refused as such however long.
  const DropChar* part = name;
  for (;;) {
    size_t length = 0;
    while (part[length] != 0 && !isSeparator(part[length])) ++length;
    // An empty part is refused, so a leading, doubled or trailing separator fails here, and "C:"
    // fails for its colon. No absolute path gets through.
    VirtualNameResult result = checkPart(part, length);
    if (result != VirtualNameOk) return result;
    if (part[length] == 0) break;
    part += length + 1;
  }
  size_t folderLength = 0;
  while (folder[folderLength] != 0) ++folderLength;
  size_t nameLength = 0;
  while (name[nameLength] != 0) ++nameLength;
  bool separator = folderLength == 0 || folder[folderLength - 1] != u'\\';
  size_t total = folderLength + (separator ? 1 : 0) + nameLength;
  // For "D:\Desk" and "a/b" the total is 7 + 1 + 3 = 11, and the 12 units with the terminator must
  // fit both limits.
  if (total + 1 > destSize || total + 1 > DropPathSize) return VirtualNameTooLong;
  memcpy(dest, folder, folderLength * sizeof(DropChar));
  size_t at = folderLength;
  if (separator) dest[at++] = u'\\';
  for (size_t i = 0; i < nameLength; ++i) dest[at++] = isSeparator(name[i]) ? u'\\' : name[i];
  dest[at] = 0;
  return VirtualNameOk;
}

static bool isBlank(DropChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

static bool startsWithScheme(const DropChar* text, size_t count, const char* scheme) {
  size_t size = strlen(scheme);
  if (count <= size) return false;
  for (size_t i = 0; i < size; ++i) {
    DropChar c = text[i];
    if (c >= u'A' && c <= u'Z') c = (DropChar)(c + 32);
    if (c != (DropChar)scheme[i]) return false;
  }
  return true;
}

LinkAddressResult checkLinkAddress(const DropChar* text, size_t length, size_t* start,
                                   size_t* count) {
  size_t first = 0;
  while (first < length && isBlank(text[first])) ++first;
  size_t end = length;
  while (end > first && isBlank(text[end - 1])) --end;
  // A text may come with its terminator counted.
  while (end > first && text[end - 1] == 0) --end;
  while (end > first && isBlank(text[end - 1])) --end;
  if (end == first) return LinkAddressEmpty;
  if (end - first > LinkAddressMax) return LinkAddressTooLong;
  for (size_t i = first; i < end; ++i) {
    // Blanks and controls inside are refused, above all line breaks, which would start a new line
    // in the shortcut file. Units above 0x7F pass and are escaped later by buildShortcutText.
    if (text[i] < 0x21 || text[i] == 0x7F) return LinkAddressBadUnit;
  }
  const char* const Schemes[] = {"http://", "https://", "ftp://", "mailto:"};
  bool known = false;
  for (const char* scheme : Schemes) {
    if (startsWithScheme(text + first, end - first, scheme)) known = true;
  }
  if (!known) return LinkAddressNoScheme;
  *start = first;
  *count = end - first;
  return LinkAddressOk;
}

static bool isTitleForbidden(DropChar c) {
  return isNameForbidden(c) || c == u'\\' || c == u'/';
}

void makeSafeTitle(const DropChar* title, size_t length, DropChar* out, size_t outSize) {
  if (outSize == 0) return;
  size_t limit = outSize - 1 < (size_t)LinkTitleMax ? outSize - 1 : (size_t)LinkTitleMax;
  size_t at = 0;
  for (size_t i = 0; i < length && title[i] != 0 && at < limit; ++i) {
    DropChar c = title[i];
    if (c < 0x20 || c == 0x7F) continue;
    // A high surrogate that its low one cannot follow within the limit is left out.
    if (c >= 0xD800 && c < 0xDC00 && at + 1 >= limit) break;
    out[at++] = isTitleForbidden(c) ? u'_' : c;
  }
  // Trimmed after the replacement: "..\a" has become ".._a" by now and ends as "_a".
  size_t begin = 0;
  while (begin < at && (out[begin] == u' ' || out[begin] == u'.')) ++begin;
  while (at > begin && (out[at - 1] == u' ' || out[at - 1] == u'.')) --at;
  memmove(out, out + begin, (at - begin) * sizeof(DropChar));
  at -= begin;
  if (at == 0) {
    const char16_t fallback[] = u"Link";
    memcpy(out, fallback, sizeof fallback);
    return;
  }
  if (isDeviceName(out, at)) {
    if (at >= limit) --at;
    out[at++] = u'_';
  }
  out[at] = 0;
}

// When "host/a/?q" follows the scheme, the text ends before the "?", loses its last slash and
// becomes "host_a" in makeSafeTitle.
void titleFromAddress(const DropChar* address, size_t count, DropChar* out, size_t outSize) {
  size_t begin = 0;
  // After "scheme://" or "scheme:".
  for (size_t i = 0; i < count; ++i) {
    if (address[i] == u':') {
      begin = i + 1;
      while (begin < count && address[begin] == u'/') ++begin;
      break;
    }
  }
  size_t end = begin;
  while (end < count && address[end] != u'?' && address[end] != u'#') ++end;
  while (end > begin && address[end - 1] == u'/') --end;
  makeSafeTitle(address + begin, end - begin, out, outSize);
}

static bool put(char* out, size_t outSize, size_t* at, char c) {
  // Keeps one unit free for the terminator, so the closing out[at] = 0 of buildShortcutText stays
  // in bounds.
  if (*at + 1 >= outSize) return false;
  out[(*at)++] = c;
  return true;
}

static bool putEscaped(char* out, size_t outSize, size_t* at, unsigned byte) {
  static const char Hex[] = "0123456789ABCDEF";
  return put(out, outSize, at, '%') && put(out, outSize, at, Hex[byte >> 4]) &&
         put(out, outSize, at, Hex[byte & 15]);
}

static bool putText(char* out, size_t outSize, size_t* at, const char* text) {
  for (; *text != 0; ++text) {
    if (!put(out, outSize, at, *text)) return false;
  }
  return true;
}

// Returns 0 when the text does not fit, and out is then not terminated. A unit takes at most 9
// characters (three bytes as %XX), so 9 * count + 27 is enough: 24 for the opening, 2 for the line
// end and 1 for the terminator.
size_t buildShortcutText(const DropChar* address, size_t count, char* out, size_t outSize) {
  size_t at = 0;
  if (!putText(out, outSize, &at, "[InternetShortcut]\r\nURL=")) return 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = address[i];
    if (c < 0x80) {
      if (!put(out, outSize, &at, (char)c)) return 0;
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && address[i + 1] >= 0xDC00 &&
        address[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i takes the low half so
      // that the loop does not meet it again.
      c = 0x10000 + ((c - 0xD800) << 10) + (address[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    unsigned bytes[4];
    int n;
    // UTF-8, its length chosen by the value: 0xE9 becomes C3 A9 and is written %C3%A9.
    if (c < 0x800) {
      bytes[0] = 0xC0 | c >> 6, bytes[1] = 0x80 | (c & 0x3F), n = 2;
    } else if (c < 0x10000) {
      bytes[0] = 0xE0 | c >> 12, bytes[1] = 0x80 | (c >> 6 & 0x3F), bytes[2] = 0x80 | (c & 0x3F);
      n = 3;
    } else {
      bytes[0] = 0xF0 | c >> 18, bytes[1] = 0x80 | (c >> 12 & 0x3F);
      bytes[2] = 0x80 | (c >> 6 & 0x3F), bytes[3] = 0x80 | (c & 0x3F), n = 4;
    }
    for (int k = 0; k < n; ++k) {
      if (!putEscaped(out, outSize, &at, bytes[k])) return 0;
    }
  }
  if (!putText(out, outSize, &at, "\r\n")) return 0;
  out[at] = 0;
  return at;
}
