// The names OLE drops bring, on any UTF-16 text: a program's file name under the desktop folder,
// a link's address, the title a shortcut is named after and the shortcut's text.
//
// Input: byte 0 picks the function (its value modulo 4) and byte 1 the output buffer's size; the
// rest is read as UTF-16LE units (an odd last byte left out), for the virtual name as the folder,
// a zero unit and the name. Every input and output lives in a heap block of exactly its size.
//
// Properties: nothing is written past an output buffer; a built destination is the folder, a
// backslash and the name's parts, shorter than DropPathSize, none of its parts "." or ".." or of
// dots and blanks, no ':' after the folder; an address taken lies inside the text, has at most
// LinkAddressMax units and none below '!'; a safe title is 1 to LinkTitleMax units with no unit a
// file name cannot hold and no dot or blank at either end; a shortcut's text is ASCII, begins
// with its section and URL=, ends in CR LF and fits its buffer with the terminator.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "drop/ole_names.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

typedef std::basic_string<DropChar> Text;

Text unitsOf(const uint8_t* data, size_t size) {
  Text units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back((DropChar)(data[i] | data[i + 1] << 8));
  return units;
}

// A terminated copy in a heap block of exactly its size.
std::vector<DropChar> exact(const Text& text) {
  std::vector<DropChar> copy(text.begin(), text.end());
  copy.push_back(0);
  return copy;
}

bool forbiddenInName(DropChar c) {
  return c < 0x20 || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' ||
         c == u'?' || c == u'*' || c == u'\\' || c == u'/';
}

void checkVirtual(const Text& units, size_t outSize) {
  size_t zero = units.find(u'\0');
  Text folder = units.substr(0, zero == Text::npos ? units.size() : zero);
  Text name = zero == Text::npos ? Text() : units.substr(zero + 1);
  name = name.substr(0, name.find(u'\0'));
  std::vector<DropChar> f = exact(folder), n = exact(name);
  std::vector<DropChar> out(outSize);
  VirtualNameResult result = buildVirtualDestination(f.data(), n.data(), out.data(), outSize);
  if (result != VirtualNameOk) {
    if (outSize > 0) FUZZ_CHECK(out[0] == 0);
    return;
  }
  Text built(out.data());
  FUZZ_CHECK(built.size() < outSize && built.size() < DropPathSize);
  FUZZ_CHECK(built.compare(0, folder.size(), folder) == 0);
  Text rest = built.substr(folder.size());
  if (!rest.empty() && rest[0] == u'\\') rest = rest.substr(1);
  FUZZ_CHECK(rest.find(u':') == Text::npos);
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find(u'\\', at);
    if (end == Text::npos) end = rest.size();
    Text part = rest.substr(at, end - at);
    FUZZ_CHECK(!part.empty());
    FUZZ_CHECK(part.find_first_not_of(u". ") != Text::npos);
    at = end + 1;
  }
}

void checkAddress(const Text& units) {
  std::vector<DropChar> text(units.begin(), units.end());
  size_t start = 0, count = 0;
  if (checkLinkAddress(text.data(), text.size(), &start, &count) != LinkAddressOk) return;
  FUZZ_CHECK(start + count <= text.size() && count > 0 && count <= LinkAddressMax);
  for (size_t i = start; i < start + count; ++i) FUZZ_CHECK(text[i] >= 0x21 && text[i] != 0x7F);
}

void checkTitle(const Text& units, size_t outSize) {
  if (outSize < LinkTitleMax + 1) outSize = LinkTitleMax + 1;
  std::vector<DropChar> text(units.begin(), units.end()), out(outSize);
  makeSafeTitle(text.data(), text.size(), out.data(), outSize);
  Text title(out.data());
  FUZZ_CHECK(!title.empty() && title.size() <= LinkTitleMax);
  for (DropChar c : title) FUZZ_CHECK(!forbiddenInName(c) && c != 0x7F);
  FUZZ_CHECK(title.front() != u'.' && title.front() != u' ');
  FUZZ_CHECK(title.back() != u' ' && title.back() != u'.');
}

void checkShortcut(const Text& units, size_t outSize) {
  Text address = units.substr(0, units.size() < 4096 ? units.size() : 4096);
  std::vector<DropChar> text(address.begin(), address.end());
  std::vector<char> out(outSize);
  size_t size = buildShortcutText(text.data(), text.size(), out.data(), outSize);
  if (size == 0) return;
  FUZZ_CHECK(size < outSize && out[size] == 0);
  std::string written(out.data(), size);
  FUZZ_CHECK(written.compare(0, 24, "[InternetShortcut]\r\nURL=") == 0);
  FUZZ_CHECK(written.size() >= 26 && written.compare(written.size() - 2, 2, "\r\n") == 0);
  for (char c : written) FUZZ_CHECK((unsigned char)c < 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Text units = unitsOf(data + 2, size - 2);
  size_t outSize = data[1] < 0x80 ? (size_t)DropPathSize : (size_t)(data[1] - 0x80) * 8;
  switch (data[0] % 4) {
    case 0: checkVirtual(units, outSize); break;
    case 1: checkAddress(units); break;
    case 2: checkTitle(units, outSize); break;
    default: checkShortcut(units, outSize * 16); break;
  }
  return 0;
}
