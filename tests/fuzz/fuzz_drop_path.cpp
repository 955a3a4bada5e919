// The dropped item's file name and its destination in the desktop folder, on UTF-16 text.
//
// Input: byte 0 picks the destination buffer size in units (below 0x80 the module's 260,
// otherwise (byte - 0x80) * 4, 0 included); the rest is read as UTF-16LE units (an odd last byte
// is left out): the desktop folder, a zero unit, and the source path, each cut to 259 units as
// the module's 260-unit buffers hold them. Any unit may appear: surrogate pairs, lone surrogates,
// look-alikes of the separators.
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

typedef std::basic_string<DropChar> Text;

const size_t MaxPathUnits = DropPathSize - 1;

size_t destinationSize(uint8_t selector) {
  return selector < 0x80 ? (size_t)DropPathSize : (size_t)(selector - 0x80) * 4;
}

Text unitsOf(const uint8_t* data, size_t size) {
  Text units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back((DropChar)(data[i] | data[i + 1] << 8));
  return units;
}

Text modelFileName(const Text& source) {
  size_t separator = source.find_last_of(u"\\/");
  return separator == Text::npos ? source : source.substr(separator + 1);
}

bool isDotsAndBlanks(const Text& name) {
  return !name.empty() && name.find_first_not_of(u". ") == Text::npos;
}

// A terminated copy in a heap block of exactly its size, so a read past the terminator is caught.
std::vector<DropChar> exactCopy(const Text& text) {
  std::vector<DropChar> copy(text.begin(), text.end());
  copy.push_back(0);
  copy.shrink_to_fit();
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t destSize = destinationSize(data[0]);
  Text rest = unitsOf(data + 1, size - 1);
  size_t split = rest.find((DropChar)0);
  Text folder = rest.substr(0, split).substr(0, MaxPathUnits);
  Text source;
  if (split != Text::npos) source = Text(rest.c_str() + split + 1).substr(0, MaxPathUnits);

  std::vector<DropChar> folderText = exactCopy(folder);
  std::vector<DropChar> sourceText = exactCopy(source);

  const DropChar* name = dropFileName(sourceText.data());
  FUZZ_CHECK(name >= sourceText.data() && name <= sourceText.data() + source.size());
  Text expectedName = modelFileName(source);
  FUZZ_CHECK(expectedName == name);

  std::vector<DropChar> dest(destSize, (DropChar)0x5a5a);
  DropPathResult result =
      buildDropDestination(folderText.data(), sourceText.data(), dest.data(), destSize);
  FUZZ_CHECK(folder == folderText.data() && source == sourceText.data());  // only read

  bool separatorNeeded = folder.empty() || folder[folder.size() - 1] != u'\\';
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

  const DropChar* end = std::char_traits<DropChar>::find(dest.data(), destSize, 0);
  FUZZ_CHECK(end != 0);
  Text built(dest.data(), (size_t)(end - dest.data()));
  FUZZ_CHECK(built.size() == total && built.size() < destSize);
  FUZZ_CHECK(built.size() <= MaxPathUnits || destSize > (size_t)DropPathSize);

  // Inside the folder: the folder, then exactly one separator of our own, then a plain name.
  FUZZ_CHECK(built.compare(0, folder.size(), folder) == 0);
  size_t inFolder = folder.size();
  if (separatorNeeded) FUZZ_CHECK(built[inFolder++] == u'\\');
  FUZZ_CHECK(built[inFolder - 1] == u'\\');
  Text leaf = built.substr(inFolder);
  FUZZ_CHECK(leaf.find_first_of(u"\\/") == Text::npos);
  FUZZ_CHECK(leaf == expectedName);
  Text resolved = leaf.substr(0, leaf.find_last_not_of(u". ") + 1);
  FUZZ_CHECK(leaf.empty() || (!resolved.empty() && resolved != u"." && resolved != u".."));
  return 0;
}
