// Text forms of call arguments and results for trace lines. The rules match the stand-in host's
// trace: strings quoted with C escapes, null pointers as NULL, handles and other pointers as
// 0x-lowercase-hex without padding (so that known handles can be named when the trace is read),
// plain numbers in decimal. Message numbers, flags and styles are written in hex. Wide strings
// are L"..." with every UTF-16 unit outside printable ASCII as \uXXXX, so that a surrogate pair
// or a replacement '?' shows as exactly what was passed.
#ifndef KVALE_TESTS_HARNESS_FORMAT_H
#define KVALE_TESTS_HARNESS_FORMAT_H

#include <windows.h>

#include <stdint.h>

#include <string>

namespace fmt {

// "text" with escapes; NULL; #n for an integer resource or atom given in place of a string.
std::string str(const char* text);
// At most `size` bytes of text (stops at a terminator), quoted like str().
std::string strn(const char* text, size_t size);
// L"text" as described above; NULL. At most `size` units for wstrn.
std::string wstr(const wchar_t* text);
std::string wstrn(const wchar_t* text, size_t size);
std::string ptr(const void* pointer);  // NULL or 0x..
std::string hex(uint64_t value);       // 0x..
std::string num(int64_t value);        // decimal
std::string rect(const RECT* r);       // NULL or {left, top, right, bottom}
// NULL or {after 0x.., x, y, cx, cy, flags 0x..}
std::string windowPos(const WINDOWPOS* pos);
// A 0-terminated list of 32-bit numbers, read up to `max` entries: {9265, 0}.
std::string numberList(const UINT32* list, int max);

// Joins parts with ", ".
std::string join(std::initializer_list<std::string> parts);

}  // namespace fmt

#endif
