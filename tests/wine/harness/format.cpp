/*
 * Turns values and Win32 structures into short readable text. The quoting functions for narrow and
 * wide text share one escaping helper and one length limit, and the structure printers are put
 * together from the number, pointer and list helpers. Null pointers come out as an unquoted NULL,
 * which keeps them apart from empty text. Each public function returns a new string and keeps no
 * state between calls.
 */
#include "harness/format.h"

#include <stdio.h>

namespace fmt {

// Counts characters read, not written: one escaped byte takes up to four characters in the result.
enum { LongestQuotedText = 4096 };

static void appendEscaped(std::string* out, unsigned char c) {
  switch (c) {
    case '\\': *out += "\\\\"; return;
    case '"': *out += "\\\""; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default: break;
  }
  if (c < 0x20 || c >= 0x7f) {
    char code[8];
    snprintf(code, sizeof code, "\\x%02x", c);
    *out += code;
    return;
  }
  *out += (char)c;
}

std::string strn(const char* text, size_t size) {
  if (text == nullptr) return "NULL";
  // Must come before any read: such a pointer is a small integer identifier, not an address. The
  // value 5 gives #5.
  if (IS_INTRESOURCE(text)) return "#" + std::to_string((unsigned)(uintptr_t)text);
  std::string out = "\"";
  size_t i = 0;
  // The limits are tested before text[i], so a buffer without a terminator is not read past
  // `size`.
  for (; i < size && i < LongestQuotedText && text[i] != 0; ++i) {
    appendEscaped(&out, (unsigned char)text[i]);
  }
  out += "\"";
  // Text of exactly 4096 characters gets no dots, since its terminator follows.
  if (i == LongestQuotedText && i < size && text[i] != 0) out += "...";
  return out;
}

std::string str(const char* text) { return strn(text, (size_t)-1); }

std::string wstrn(const wchar_t* text, size_t size) {
  if (text == nullptr) return "NULL";
  std::string out = "L\"";
  size_t i = 0;
  for (; i < size && i < LongestQuotedText && text[i] != 0; ++i) {
    unsigned unit = (unsigned)(uint16_t)text[i];
    if ((unit >= 0x20 && unit < 0x7f) || unit == '\n' || unit == '\r' || unit == '\t') {
      appendEscaped(&out, (unsigned char)unit);
    } else {
      char code[8];
      snprintf(code, sizeof code, "\\u%04x", unit);
      out += code;
    }
  }
  out += "\"";
  if (i == LongestQuotedText && i < size && text[i] != 0) out += "...";
  return out;
}

std::string wstr(const wchar_t* text) { return wstrn(text, (size_t)-1); }

std::string hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%llx", (unsigned long long)value);
  return text;
}

std::string ptr(const void* pointer) {
  if (pointer == nullptr) return "NULL";
  return hex((uint64_t)(uintptr_t)pointer);
}

std::string num(int64_t value) { return std::to_string((long long)value); }

std::string rect(const RECT* r) {
  if (r == nullptr) return "NULL";
  return "{" + join({num(r->left), num(r->top), num(r->right), num(r->bottom)}) + "}";
}

std::string windowPos(const WINDOWPOS* pos) {
  if (pos == nullptr) return "NULL";
  return "{after " + ptr(pos->hwndInsertAfter) + ", " +
         join({num(pos->x), num(pos->y), num(pos->cx), num(pos->cy)}) + ", flags " +
         hex(pos->flags) + "}";
}

// The closing zero is printed too: 5, 0 gives {5, 0}. Dots mean that no zero came within `max`
// entries.
std::string numberList(const UINT32* list, int max) {
  if (list == nullptr) return "NULL";
  std::string out = "{";
  for (int i = 0; i < max; ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(list[i]);
    if (list[i] == 0) return out + "}";
  }
  return out + ", ...}";
}

std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  bool first = true;
  for (const std::string& part : parts) {
    if (!first) out += ", ";
    out += part;
    first = false;
  }
  return out;
}

}  // namespace fmt
