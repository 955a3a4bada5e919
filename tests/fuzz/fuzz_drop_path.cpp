// The dropped item's file name and its destination in the desktop folder.
//
// Input: byte 0 picks the destination buffer size (below 0x80 the module's 260 bytes, otherwise
// (byte - 0x80) * 4, 0 included); the rest is the desktop folder, a zero byte, and the source
// path, each cut to 259 characters as the module's 260-byte buffers hold them.
//
// Properties: the file name is what follows the last '\' or '/'; the destination buffer gets
// nothing past its size (the buffer is a heap block of exactly that size); a built destination is
// the folder, one backslash unless the folder ends in one, and the name, terminated inside the
// buffer, and never leaves the folder: the name holds no separator and is not made of dots and
// blanks only (which would name the folder itself or its parent once Windows drops trailing dots
// and blanks); a refused destination is an empty text, refused exactly when it would not fit or
// the name would step out.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "drop/drop_path.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const size_t MaxPathChars = DropPathSize - 1;

size_t destinationSize(uint8_t selector) {
  return selector < 0x80 ? (size_t)DropPathSize : (size_t)(selector - 0x80) * 4;
}

std::string modelFileName(const std::string& source) {
  size_t separator = source.find_last_of("\\/");
  return separator == std::string::npos ? source : source.substr(separator + 1);
}

bool isDotsAndBlanks(const std::string& name) {
  return !name.empty() && name.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t destSize = destinationSize(data[0]);
  std::string rest((const char*)data + 1, size - 1);
  size_t split = rest.find('\0');
  std::string folder = rest.substr(0, split).substr(0, MaxPathChars);
  std::string source;
  if (split != std::string::npos)
    source = std::string(rest.c_str() + split + 1).substr(0, MaxPathChars);

  // Both texts in heap blocks of exactly their size, so a read past a terminator is caught.
  std::vector<char> folderText(folder.begin(), folder.end());
  folderText.push_back(0);
  std::vector<char> sourceText(source.begin(), source.end());
  sourceText.push_back(0);

  const char* name = dropFileName(sourceText.data());
  FUZZ_CHECK(name >= sourceText.data() && name <= sourceText.data() + source.size());
  std::string expectedName = modelFileName(source);
  FUZZ_CHECK(expectedName == name);

  std::vector<char> dest(destSize, 0x5a);
  DropPathResult result =
      buildDropDestination(folderText.data(), sourceText.data(), dest.data(), destSize);
  FUZZ_CHECK(folder == folderText.data() && source == sourceText.data());  // only read

  bool separatorNeeded = folder.empty() || folder[folder.size() - 1] != '\\';
  size_t total = folder.size() + (separatorNeeded ? 1 : 0) + expectedName.size();
  DropPathResult expected = DropPathBuilt;
  if (destSize == 0) {
    expected = DropPathTooLong;
  } else if (isDotsAndBlanks(expectedName)) {
    expected = DropPathBadName;
  } else if (total >= destSize) {
    expected = DropPathTooLong;
  }
  FUZZ_CHECK(result == expected);
  if (result != DropPathBuilt) {
    if (destSize > 0) FUZZ_CHECK(dest[0] == 0);
    return 0;
  }

  const char* built = dest.data();
  FUZZ_CHECK(memchr(built, 0, destSize) != 0);
  size_t length = strlen(built);
  FUZZ_CHECK(length == total && length < destSize);
  FUZZ_CHECK(length <= MaxPathChars || destSize > (size_t)DropPathSize);

  // Inside the folder: the folder, then exactly one separator of our own, then a plain name.
  FUZZ_CHECK(memcmp(built, folder.data(), folder.size()) == 0);
  const char* inFolder = built + folder.size();
  if (separatorNeeded) FUZZ_CHECK(*inFolder++ == '\\');
  FUZZ_CHECK(inFolder[-1] == '\\');
  FUZZ_CHECK(strpbrk(inFolder, "\\/") == 0);
  std::string leaf(inFolder);
  FUZZ_CHECK(leaf == expectedName);
  std::string resolved = leaf.substr(0, leaf.find_last_not_of(". ") + 1);
  FUZZ_CHECK(leaf.empty() || (!resolved.empty() && resolved != "." && resolved != ".."));
  return 0;
}
