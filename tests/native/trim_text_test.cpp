// Trimming: exactly six white-space characters, high bytes kept, the result flag.
#include "mouse/trim_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/native/exact_text.h"

namespace {

struct TrimCase {
  std::string text;
  std::string trimmed;
  int result;
};

const TrimCase TrimCases[] = {
    {"abc", "abc", 1},
    {"x", "x", 1},
    {"  abc  ", "abc", 1},
    {" x", "x", 1},
    {"x ", "x", 1},
    {"\t\n\v\f\r abc \r\f\v\n\t", "abc", 1},
    {"a b\tc", "a b\tc", 1},                       // inner white space stays
    {"  a  b  ", "a  b", 1},
    {"", "", 0},
    {" ", "", 0},
    {" \t\n\v\f\r", "", 0},
    {"\xa0" "abc" "\xa0", "\xa0" "abc" "\xa0", 1},  // no-break space in Latin-1 is not white space
    {"\x85", "\x85", 1},                            // nor is the Latin-1 next-line byte
    {"\xff x \x80", "\xff x \x80", 1},
    {"\x1c\x1d\x1e\x1f", "\x1c\x1d\x1e\x1f", 1},    // the C library's isspace does not count these
    {std::string("\0 abc", 5), "", 0},              // the text ends at its terminator
};

TEST(TrimText, TrimsOnlyTheSixAsciiWhiteSpaceCharacters) {
  for (const TrimCase& c : TrimCases) {
    ExactText text(c.text);
    int result = trimInPlace(text.get());
    EXPECT_EQ(c.result, result) << "text: \"" << c.text << "\"";
    EXPECT_EQ(c.trimmed, std::string(text.get())) << "text: \"" << c.text << "\"";
  }
}

TEST(TrimText, NullTextGivesZero) { EXPECT_EQ(0, trimInPlace(nullptr)); }

TEST(TrimText, ExactlySixByteValuesAreWhiteSpace) {
  std::string found;
  for (int value = 0; value < 256; ++value) {
    if (isBindingSpace((char)value)) found += (char)value;
  }
  EXPECT_EQ(std::string(" \t\n\v\f\r").size(), found.size());
  for (char c : std::string(" \t\n\v\f\r")) {
    EXPECT_NE(std::string::npos, found.find(c)) << "missing " << (int)c;
  }
}

// A long text of white space around one character, to catch off-by-one moves on either side.
TEST(TrimText, LongPaddingIsRemovedFromBothEnds) {
  for (size_t pad : {1u, 2u, 63u, 64u, 4094u}) {
    std::string text = std::string(pad, ' ') + "q" + std::string(pad, '\t');
    ExactText copy(text);
    EXPECT_EQ(1, trimInPlace(copy.get()));
    EXPECT_EQ("q", std::string(copy.get())) << "padding " << pad;
  }
}

}  // namespace
