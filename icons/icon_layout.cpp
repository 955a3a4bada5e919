// The layout file's reader and writer (format in icon_layout.h).
#include "icons/icon_layout.h"

#include <string.h>

namespace {

// Converts between an icon layout store and its text form. The reader goes through the text once,
// line by line: a layout line opens a group, the item lines after it join the newest layout, and
// the end line's counts are checked against what was read. A failure in the text empties the store
// again, so a caller sees no half-read file; running out of room is the exception. The writer
// sends its output through an Out, which notes overflow once, so the single check at the end is
// enough.
const char Magic[] = "kvale-icon-layout";
enum { MaxOffset = IconLayoutMaxOffset, MaxCell = IconLayoutMaxCell };

// A view into the caller's text, without the line end and not terminated, so each helper must
// respect length.
struct Line {
  const char* text;
  int length;
  int number;  // 1-based, for reasons
};

// Decimal digits of a value into text (room for 21 bytes, terminated); gives their count. The
// module's texts are made without the C runtime's formatting, which brings imports of its own.
int formatNumber(long long value, char* text) {
  // The digits come out lowest first and are then copied in reverse: -42 gives '2', '4' here and
  // "-42" in text. A 64-bit magnitude has at most 20 digits.
  char digits[20];
  int n = 0;
  // Negated as unsigned, because the lowest long long has no positive counterpart and negating it
  // directly would overflow.
  unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value);
  // Runs at least once, so 0 gives "0" and not an empty text.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int length = 0;
  if (value < 0) text[length++] = '-';
  while (n > 0) text[length++] = digits[--n];
  text[length] = 0;
  return length;
}

// Appends text to out[0..size), cut to fit and terminated.
void appendText(char* out, int size, int* used, const char* text) {
  while (*text != 0 && *used + 1 < size) out[(*used)++] = *text++;
  out[*used] = 0;
}

void appendNumber(char* out, int size, int* used, long long value) {
  char text[24];
  formatNumber(value, text);
  appendText(out, size, used, text);
}

// A line of 0 leaves out the "line N: " prefix, for reasons that concern the whole file. A null or
// zero-sized reason is allowed and ignored.
void setReason(char* reason, int reasonSize, int line, const char* what) {
  if (reason == 0 || reasonSize <= 0) return;
  int used = 0;
  reason[0] = 0;
  if (line > 0) {
    appendText(reason, reasonSize, &used, "line ");
    appendNumber(reason, reasonSize, &used, line);
    appendText(reason, reasonSize, &used, ": ");
  }
  appendText(reason, reasonSize, &used, what);
}

// Reads "[-]digits" at *at (at most 9 digits); 0 when there is none.
int readNumber(const char* text, int length, int* at, int* value) {
  int i = *at;
  int negative = 0;
  if (i < length && text[i] == '-') negative = 1, ++i;
  int digits = 0;
  long long v = 0;
  // Takes up to ten digits so that a number that is too long is seen and refused, not split after
  // the ninth. Nine digits, at most 999999999, fit an int. On failure *at and *value stay as they
  // were.
  while (i < length && text[i] >= '0' && text[i] <= '9' && digits < 10) {
    v = v * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0 || digits > 9) return 0;
  *value = static_cast<int>(negative ? -v : v);
  *at = i;
  return 1;
}

// Moves past c when it is there; otherwise *at stays, so the caller can test for something else.
int expect(const char* text, int length, int* at, char c) {
  if (*at < length && text[*at] == c) {
    ++*at;
    return 1;
  }
  return 0;
}

int startsWith(const Line& line, const char* word) {
  int n = static_cast<int>(strlen(word));
  // The length is tested first, so memcmp does not read past a short line.
  return line.length >= n && memcmp(line.text, word, n) == 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the escaped UTF-8 name text[0..length) into out (room for IconNameMaxUnits); 0 with a
// reason when it does not read.
int decodeName(const char* text, int length, IconChar* out, int* units, const char** why) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  int n = 0;
  int i = 0;
  while (i < length) {
    uint32_t code;
    unsigned char c = s[i];
    if (c == '\\') {
      if (i + 1 < length && s[i + 1] == '\\') {
        code = '\\';
        i += 2;
      } else if (i + 5 < length && s[i + 1] == 'u') {
        int v = 0;
        for (int k = 2; k < 6; ++k) {
          int h = hexValue(text[i + k]);
          if (h < 0) {
            *why = "bad escape in the name";
            return 0;
          }
          v = v * 16 + h;
        }
        code = static_cast<uint32_t>(v);
        i += 6;
        // An escape stands for exactly one UTF-16 unit and skips the code point checks below. That
        // is how an unpaired surrogate, which raw UTF-8 may not hold, gets through.
        if (n == IconNameMaxUnits) {
          *why = "name longer than 255 units";
          return 0;
        }
        out[n++] = static_cast<IconChar>(code);
        continue;
      } else {
        *why = "bad escape in the name";
        return 0;
      }
    } else if (c < 0x20 || c == 0x7F) {
      *why = "control character in the name";
      return 0;
    } else if (c < 0x80) {
      code = c;
      ++i;
    } else {
      int extra;
      uint32_t low;
      // The lead byte gives the count of bytes to follow and low, the smallest code that needs
      // that length. C0, C1 and F5 upwards start no valid sequence, nor does a continuation byte.
      if (c >= 0xC2 && c <= 0xDF) extra = 1, code = c & 0x1F, low = 0x80;
      else if (c >= 0xE0 && c <= 0xEF) extra = 2, code = c & 0x0F, low = 0x800;
      else if (c >= 0xF0 && c <= 0xF4) extra = 3, code = c & 0x07, low = 0x10000;
      else {
        *why = "not UTF-8";
        return 0;
      }
      for (int k = 1; k <= extra; ++k) {
        // A sequence cut off by the line's end fails here before a byte beyond it is read.
        if (i + k >= length || (s[i + k] & 0xC0) != 0x80) {
          *why = "not UTF-8";
          return 0;
        }
        code = code << 6 | (s[i + k] & 0x3F);
      }
      // Refuses overlong forms, surrogates and codes past Unicode's end. E0 80 AF decodes to 0x2F,
      // below its low of 0x800, so it is not taken for '/'.
      if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        *why = "not UTF-8";
        return 0;
      }
      i += extra + 1;
    }
    int need = code >= 0x10000 ? 2 : 1;
    // Tested for both halves at once, so a pair is never stored in part.
    if (n + need > IconNameMaxUnits) {
      *why = "name longer than 255 units";
      return 0;
    }
    if (need == 2) {
      // Splits the code into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits
      // 0x3D give D83D and lower bits 0x200 give DE00.
      code -= 0x10000;
      out[n++] = static_cast<IconChar>(0xD800 + (code >> 10));
      out[n++] = static_cast<IconChar>(0xDC00 + (code & 0x3FF));
    } else {
      out[n++] = static_cast<IconChar>(code);
    }
  }
  if (n == 0) {
    *why = "empty name";
    return 0;
  }
  *units = n;
  return 1;
}

// "layout l,t,r,b ..." into the store's next layout.
int readLayoutLine(IconLayoutStore* store, const Line& line, const char** why) {
  if (store->layoutCount == IconLayoutMaxLayouts) {
    *why = "too many layouts";
    return 0;
  }
  // Built aside and copied into the store after the last check, so a bad line adds no layout.
  IconMonitorLayout layout;
  layout.count = 0;
  int at = 6;  // after "layout"
  while (at < line.length) {
    // Any other character ends the loop early; the test of at against the line's length then
    // refuses the line.
    if (!expect(line.text, line.length, &at, ' ')) break;
    if (layout.count == IconLayoutMaxMonitors) {
      *why = "too many monitors";
      return 0;
    }
    int v[4];
    for (int k = 0; k < 4; ++k) {
      if ((k > 0 && !expect(line.text, line.length, &at, ',')) ||
          !readNumber(line.text, line.length, &at, &v[k])) {
        *why = "bad monitor rectangle";
        return 0;
      }
    }
    // Right and bottom are exclusive and must lie beyond left and top: 1024,0,1824,600 is 800 wide
    // and 600 high.
    if (v[2] <= v[0] || v[3] <= v[1]) {
      *why = "empty monitor rectangle";
      return 0;
    }
    WorkRect& r = layout.monitors[layout.count++];
    r.left = v[0];
    r.top = v[1];
    r.right = v[2];
    r.bottom = v[3];
  }
  if (at != line.length || layout.count == 0) {
    *why = "bad monitor rectangle";
    return 0;
  }
  // Each set of monitors may have one group of items, so a repeat makes the file corrupt.
  if (findIconMonitorLayout(store, &layout) >= 0) {
    *why = "layout given twice";
    return 0;
  }
  store->layouts[store->layoutCount++] = layout;
  return 1;
}

enum ItemResult { ItemBad, ItemKept, ItemNoRoom };

ItemResult readItemLine(IconLayoutStore* store, const Line& line, const char** why) {
  if (store->layoutCount == 0) {
    *why = "item before any layout";
    return ItemBad;
  }
  int v[5];
  int at = 4;  // after "item"
  for (int k = 0; k < 5; ++k) {
    if (!expect(line.text, line.length, &at, ' ') || !readNumber(line.text, line.length, &at, &v[k])) {
      *why = "bad item numbers";
      return ItemBad;
    }
  }
  // Takes exactly one blank; whatever follows, further blanks included, belongs to the name.
  if (!expect(line.text, line.length, &at, ' ')) {
    *why = "item without a name";
    return ItemBad;
  }
  // Items carry no layout number; they belong to the layout line read last.
  int layout = store->layoutCount - 1;
  // The index must name a rectangle of that very layout: with two monitors, 0 and 1 pass.
  if (v[0] < 0 || v[0] >= store->layouts[layout].count) {
    *why = "item on a monitor the layout does not have";
    return ItemBad;
  }
  if (v[1] < 0 || v[1] >= MaxCell || v[2] < 0 || v[2] >= MaxCell ||
      v[3] < -MaxOffset || v[3] > MaxOffset || v[4] < -MaxOffset || v[4] > MaxOffset) {
    *why = "item position out of range";
    return ItemBad;
  }
  IconChar name[IconNameMaxUnits];
  int units = 0;
  if (!decodeName(line.text + at, line.length - at, name, &units, why)) return ItemBad;
  IconPosition position = {v[0], v[1], v[2], v[3], v[4]};
  // Running out of room is kept apart from a bad line, as the reader then keeps what it has.
  return setIconPosition(store, layout, name, units, &position) ? ItemKept : ItemNoRoom;
}

}  // namespace

IconLayoutStatus readIconLayout(IconLayoutStore* store, const char* text, size_t length,
                                char* reason, int reasonSize) {
  // Done before the first test, so the early returns also leave the store empty.
  resetIconLayoutStore(store);
  setReason(reason, reasonSize, 0, "");
  if (text == 0 || length == 0) return IconLayoutEmpty;
  if (length > IconLayoutMaxFileBytes) {
    setReason(reason, reasonSize, 0, "larger than 4 MB");
    return IconLayoutTooLarge;
  }
  size_t at = 0;
  // Skips a UTF-8 byte order mark, which would otherwise hide the format's name. A file of just
  // those three bytes ends up as cut short, for want of an end line.
  if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3;
  int lineNumber = 0;
  int items = 0;
  int ended = 0;
  const char* why = 0;
  IconLayoutStatus status = IconLayoutRead;
  while (at < length) {
    const char* start = text + at;
    const char* newline = static_cast<const char*>(memchr(start, '\n', length - at));
    // A last line without a newline still counts, reaching to the end of the text.
    size_t size = newline != 0 ? static_cast<size_t>(newline - start) : length - at;
    at += size + (newline != 0 ? 1 : 0);
    ++lineNumber;
    // Done after at has moved on, so trimming the CR does not shift the start of the next line.
    if (size > 0 && start[size - 1] == '\r') --size;
    if (size > IconLayoutMaxLineBytes) {
      // An overlong first line, as in a binary file without newlines, means another format; later
      // on it means damage.
      if (lineNumber == 1) {
        setReason(reason, reasonSize, 0, "not an icon layout file");
        resetIconLayoutStore(store);
        return IconLayoutForeign;
      }
      why = "line too long";
      break;
    }
    Line line = {start, static_cast<int>(size), lineNumber};
    if (lineNumber == 1) {
      int m = static_cast<int>(sizeof Magic - 1);
      int version = 0;
      // The version starts after the name and one blank: for "kvale-icon-layout 1", m is 17, p is
      // 18 and the line's length 19. The length test must come first, as line.text[m] is read.
      int p = m + 1;
      if (line.length <= m || memcmp(line.text, Magic, m) != 0 || line.text[m] != ' ') {
        setReason(reason, reasonSize, 0, "not an icon layout file");
        resetIconLayoutStore(store);
        return IconLayoutForeign;
      }
      if (!readNumber(line.text, line.length, &p, &version) || p != line.length || version < 1) {
        why = "bad version";
        break;
      }
      // Values below 1 were refused above and 1 is the version known here, so any other is a later
      // one. Raising IconLayoutVersion would let older files in here too.
      if (version != IconLayoutVersion) {
        char what[64];
        int used = 0;
        appendText(what, sizeof what, &used, "version ");
        appendNumber(what, sizeof what, &used, version);
        appendText(what, sizeof what, &used, " is newer than this module's ");
        appendNumber(what, sizeof what, &used, IconLayoutVersion);
        setReason(reason, reasonSize, 0, what);
        resetIconLayoutStore(store);
        return IconLayoutNewer;
      }
      continue;
    }
    // Applies from the second line on, also after the end line; a '#' line at the very top makes
    // the file foreign.
    if (line.length == 0 || line.text[0] == '#') continue;
    if (ended) {
      why = "text after the end line";
      break;
    }
    if (startsWith(line, "layout ")) {
      if (!readLayoutLine(store, line, &why)) break;
    } else if (startsWith(line, "item ")) {
      ItemResult result = readItemLine(store, line, &why);
      if (result == ItemBad) break;
      // Returns at once with the store kept, so the remaining lines and the end line's counts are
      // not checked.
      if (result == ItemNoRoom) {
        setReason(reason, reasonSize, lineNumber, "more positions than are kept; the rest left out");
        return IconLayoutFull;
      }
      ++items;
    } else if (startsWith(line, "end ")) {
      int p = 4, layouts = 0, count = 0;
      if (!readNumber(line.text, line.length, &p, &layouts) || !expect(line.text, line.length, &p, ' ') ||
          !readNumber(line.text, line.length, &p, &count) || p != line.length) {
        why = "bad end line";
        break;
      }
      // Also finds whole lines missing from the middle, which each remaining line on its own would
      // not show.
      if (layouts != store->layoutCount || count != items) {
        setReason(reason, reasonSize, lineNumber, "the counts differ from the end line's");
        resetIconLayoutStore(store);
        return IconLayoutCutShort;
      }
      ended = 1;
    } else {
      why = "unknown line";
      break;
    }
  }
  // Each break out of the loop has set why, and lineNumber still names the line that failed.
  if (why != 0) {
    setReason(reason, reasonSize, lineNumber, why);
    resetIconLayoutStore(store);
    return IconLayoutCorrupt;
  }
  if (!ended) {
    setReason(reason, reasonSize, 0, "no end line");
    resetIconLayoutStore(store);
    return IconLayoutCutShort;
  }
  return status;
}

const char* iconLayoutStatusName(IconLayoutStatus status) {
  switch (status) {
    case IconLayoutRead: return "read";
    case IconLayoutEmpty: return "empty";
    case IconLayoutForeign: return "foreign";
    case IconLayoutNewer: return "newer";
    case IconLayoutCorrupt: return "corrupt";
    case IconLayoutCutShort: return "cut short";
    case IconLayoutTooLarge: return "too large";
    case IconLayoutFull: return "full";
  }
  // Reached for a value outside the enumeration.
  return "?";
}

namespace {

// used never exceeds size, and overflow, once set, stays set.
struct Out {
  char* buffer;
  size_t size;
  size_t used;
  int overflow;
};

void put(Out* out, const char* bytes, size_t n) {
  // Compared by subtraction, so a large n cannot wrap the sum. After one piece did not fit, later
  // ones are refused too; a shorter one would otherwise land behind a gap.
  if (out->overflow || n > out->size - out->used) {
    out->overflow = 1;
    return;
  }
  memcpy(out->buffer + out->used, bytes, n);
  out->used += n;
}

void putText(Out* out, const char* text) { put(out, text, strlen(text)); }

void putNumber(Out* out, long long value) {
  char text[24];
  int n = formatNumber(value, text);
  put(out, text, static_cast<size_t>(n));
}

void putEscape(Out* out, unsigned unit) {
  static const char Hex[] = "0123456789ABCDEF";
  char text[6] = {'\\', 'u', Hex[unit >> 12 & 15], Hex[unit >> 8 & 15], Hex[unit >> 4 & 15],
                  Hex[unit & 15]};
  put(out, text, sizeof text);
}

// Must mirror decodeName: what is written here has to read back as the same units.
void putName(Out* out, const IconChar* name, int length) {
  for (int i = 0; i < length; ++i) {
    unsigned u = name[i];
    char bytes[4];
    if (u == '\\') {
      // Doubled, so that the reader does not take it for the start of an escape.
      put(out, "\\\\", 2);
    } else if (u < 0x20 || u == 0x7F || (u == ' ' && (i == 0 || i == length - 1))) {
      putEscape(out, u);
    } else if (u < 0x80) {
      bytes[0] = static_cast<char>(u);
      put(out, bytes, 1);
    } else if (u < 0x800) {
      // Two bytes: 0xE9 becomes C3 A9.
      bytes[0] = static_cast<char>(0xC0 | u >> 6);
      bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
      put(out, bytes, 2);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && name[i + 1] >= 0xDC00 &&
               name[i + 1] <= 0xDFFF) {
      // Joins the two halves: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0
      // 9F 98 80. The extra step of i passes the second half.
      unsigned code = 0x10000 + ((u - 0xD800) << 10) + (name[i + 1] - 0xDC00u);
      ++i;
      bytes[0] = static_cast<char>(0xF0 | code >> 18);
      bytes[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
      put(out, bytes, 4);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      putEscape(out, u);  // a surrogate without its other half
    } else {
      // The other units take three bytes: 0x20AC becomes E2 82 AC.
      bytes[0] = static_cast<char>(0xE0 | u >> 12);
      bytes[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
      put(out, bytes, 3);
    }
  }
}

}  // namespace

size_t writeIconLayout(const IconLayoutStore* store, char* buffer, size_t size) {
  Out out = {buffer, size, 0, 0};
  if (buffer == 0) return 0;
  putText(&out, Magic);
  putText(&out, " ");
  putNumber(&out, IconLayoutVersion);
  putText(&out, "\n");
  // Counts what is really written, since the store's own totals may include skipped layouts and
  // entries and the reader would then refuse the file.
  int layouts = 0, items = 0;
  for (int l = 0; l < store->layoutCount; ++l) {
    int count = countIconPositions(store, l);
    // Layout 0, the most recently used, is written even without items.
    if (count == 0 && l > 0) continue;
    const IconMonitorLayout& layout = store->layouts[l];
    putText(&out, "layout");
    for (int m = 0; m < layout.count && m < IconLayoutMaxMonitors; ++m) {
      const WorkRect& r = layout.monitors[m];
      putText(&out, " ");
      putNumber(&out, r.left);
      putText(&out, ",");
      putNumber(&out, r.top);
      putText(&out, ",");
      putNumber(&out, r.right);
      putText(&out, ",");
      putNumber(&out, r.bottom);
    }
    putText(&out, "\n");
    ++layouts;
    // Entries are not grouped by layout in the store, so all are scanned for each layout; within a
    // layout they keep the store's order.
    for (int i = 0; i < store->entryCount; ++i) {
      const IconLayoutEntry& e = store->entries[i];
      if (e.layout != l) continue;
      putText(&out, "item ");
      const int numbers[5] = {e.position.monitor, e.position.column, e.position.row, e.position.dx,
                              e.position.dy};
      for (int k = 0; k < 5; ++k) {
        putNumber(&out, numbers[k]);
        // The blank after the fifth number is the one that the reader expects before the name.
        putText(&out, " ");
      }
      putName(&out, store->pool + e.nameStart, e.nameLength);
      putText(&out, "\n");
      ++items;
    }
  }
  putText(&out, "end ");
  putNumber(&out, layouts);
  putText(&out, " ");
  putNumber(&out, items);
  putText(&out, "\n");
  // On overflow the buffer may hold the beginning of the text, but 0 tells the caller not to use
  // it.
  return out.overflow ? 0 : out.used;
}

size_t iconLayoutTextBound(const IconLayoutStore* store) {
  // Header and end line; each layout line: a word and 9 rectangles of 4 numbers of up to 11
  // characters with their separators; each item: 5 numbers with blanks and a name of at most 6
  // bytes per unit.
  size_t bound = 64 + 16;
  // The 12 is a number of up to 11 characters and its separator. Layouts and entries that the
  // writer would skip are counted as well, so the result can be more than is written.
  bound += static_cast<size_t>(store->layoutCount) * (8 + IconLayoutMaxMonitors * 4 * 12);
  bound += static_cast<size_t>(store->entryCount) * (8 + 5 * 12);
  // Six bytes per unit is the escaped form, the longest; the 1 is the newline. An entry with a
  // name of 10 units adds 68 + 61 = 129 bytes in all.
  for (int i = 0; i < store->entryCount; ++i) bound += 6u * store->entries[i].nameLength + 1;
  return bound;
}
