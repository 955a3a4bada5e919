// The work-area value text (left right top bottom) and the normalisation against the screen.
#include "workarea/workarea_values.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <ostream>
#include <string>

#include "tests/native/exact_text.h"

bool operator==(const WorkRect& a, const WorkRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::ostream& operator<<(std::ostream& out, const WorkRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// Every side different, so that a value stored into the wrong side shows.
const WorkRect Start = {11, 22, 33, 44};

struct MergeCase {
  std::string text;
  WorkRect rect;  // left, top, right, bottom after merging into Start
  int read;
};

const MergeCase MergeCases[] = {
    // The text order is left, right, top, bottom.
    {"1 2 3 4", {1, 3, 2, 4}, 4},
    {"", Start, 0},
    {" ,\t'\"", Start, 0},
    {"5", {5, 22, 33, 44}, 1},
    {"5,6", {5, 22, 6, 44}, 2},
    {"5,6,7", {5, 7, 6, 44}, 3},
    {"1 2 3 4 5 6", {1, 3, 2, 4}, 4},  // values after the fourth are ignored
    {"'1' \"2\"\t3,,,  4", {1, 3, 2, 4}, 4},
    {"'10'", {10, 22, 33, 44}, 1},
    {"\"-10\"", {-10, 22, 33, 44}, 1},
    {".none .none 20", {11, 20, 33, 44}, 3},
    {".NONE, .none, 20", {11, 20, 33, 44}, 3},
    {".None .nOnE .NONE .none", Start, 4},
    {".none 1 .none 2", {11, 22, 1, 2}, 4},
    {".nonex 1", {0, 22, 1, 44}, 2},   // not ".none": a number that reads as 0
    {".non 1", {0, 22, 1, 44}, 2},
    {"abc", {0, 22, 33, 44}, 1},
    {"-5 +7", {-5, 22, 7, 44}, 2},
    {"12abc 3x4", {12, 22, 3, 44}, 2},  // digits stop at the first other character
    {"1-2", {1, 22, 33, 44}, 1},
    {"--5 +-5 - +", {0, 0, 0, 0}, 4},
    {"\r\n\v\f12", {12, 22, 33, 44}, 1},  // leading white space inside a value is skipped
    {"0000000000000000000000042", {42, 22, 33, 44}, 1},
    {"2147483647 -2147483648", {INT32_MAX, 22, INT32_MIN, 44}, 2},
    {"2147483648 -2147483649", {INT32_MAX, 22, INT32_MIN, 44}, 2},
    {"99999999999999999999999999 -99999999999999999999999999", {INT32_MAX, 22, INT32_MIN, 44}, 2},
    {"4294967296 4294967297", {INT32_MAX, 22, INT32_MAX, 44}, 2},  // not wrapped to 0 and 1
    {"\xb9\xb2 1", {0, 22, 1, 44}, 2},  // high bytes are not digits
};

TEST(WorkAreaValues, MergesLeftRightTopBottomIntoTheRect) {
  for (const MergeCase& c : MergeCases) {
    ExactText text(c.text);
    WorkRect rect = Start;
    EXPECT_EQ(c.read, mergeWorkAreaValues(&rect, text.get())) << "text: " << c.text;
    EXPECT_EQ(c.rect, rect) << "text: " << c.text;
  }
}

TEST(WorkAreaValues, NullTextChangesNothing) {
  WorkRect rect = Start;
  EXPECT_EQ(0, mergeWorkAreaValues(&rect, nullptr));
  EXPECT_EQ(Start, rect);
}

struct NumberCase {
  std::string text;
  int length;
  int32_t value;
};

const NumberCase NumberCases[] = {
    {"123", 3, 123},   {"123", 2, 12},   {"123", 0, 0},   {"-", 1, 0},  {"   ", 3, 0},
    {"  -7", 4, -7},   {"  -7", 3, 0},   {"+0", 2, 0},    {"-0", 2, 0}, {"\t\r9", 3, 9},
    {"2147483647", 10, INT32_MAX},       {"21474836470", 11, INT32_MAX},
    {"-2147483648", 11, INT32_MIN},      {"-21474836480", 12, INT32_MIN},
};

// The number is given unterminated in a buffer of exactly `length` bytes: no read past it.
TEST(WorkAreaValues, ReadsANumberWithinItsLength) {
  for (const NumberCase& c : NumberCases) {
    ExactText text(c.text.data(), (size_t)c.length, 0);
    EXPECT_EQ(c.value, readWorkAreaNumber(text.get(), c.length))
        << "text: \"" << c.text << "\" length " << c.length;
  }
}

struct NormaliseCase {
  std::string text;  // merged into (0,0,0,0)
  WorkRect rect;
  int custom;
};

const NormaliseCase Normalise1024x768[] = {
    {"0,0,0,0", {0, 0, 1024, 768}, 0},
    {"0 0 0 -30", {0, 0, 1024, 738}, 1},
    {"-300,0,0,0", {724, 0, 1024, 768}, 1},
    {"900,0,0,0", {0, 0, 1024, 768}, 0},
    {"100,301,0,0", {100, 0, 301, 768}, 1},
    {"100,300,0,0", {100, 0, 1024, 768}, 1},
    {"823,0,0,0", {823, 0, 1024, 768}, 1},  // left leaves 201 pixels: kept
    {"824,0,0,0", {0, 0, 1024, 768}, 0},    // 200 pixels: dropped
    {"-201,0,0,0", {823, 0, 1024, 768}, 1},
    {"-200,0,0,0", {0, 0, 1024, 768}, 0},
    {"0,201,0,0", {0, 0, 201, 768}, 1},
    {"0,200,0,0", {0, 0, 1024, 768}, 0},
    {"500,701,0,0", {500, 0, 701, 768}, 1},
    {"500,700,0,0", {500, 0, 1024, 768}, 1},
    {"0,-24,0,0", {0, 0, 1000, 768}, 1},
    {"0,-1024,0,0", {0, 0, 1024, 768}, 0},  // counts back to 0, then falls to the edge
    {"0,2000,0,0", {0, 0, 2000, 768}, 1},   // beyond the screen is kept
    {"0,0,567,0", {0, 567, 1024, 768}, 1},
    {"0,0,568,0", {0, 0, 1024, 768}, 0},
    {"0,0,-201,0", {0, 567, 1024, 768}, 1},
    {"0,0,-200,0", {0, 0, 1024, 768}, 0},
    {"0,0,100,301", {0, 100, 1024, 301}, 1},
    {"0,0,100,300", {0, 100, 1024, 768}, 1},
    {"0,0,0,-1", {0, 0, 1024, 767}, 1},
    {"10,-10,20,-20", {10, 20, 1014, 748}, 1},
    {".none .none .none .none", {0, 0, 1024, 768}, 0},
    {"2147483647 2147483647 2147483647 2147483647", {0, 0, INT32_MAX, INT32_MAX}, 1},
    {"0 -2147483648 0 0", {0, 0, 1024, 768}, 0},
};

TEST(WorkAreaNormalise, On1024x768) {
  for (const NormaliseCase& c : Normalise1024x768) {
    WorkRect rect = {0, 0, 0, 0};
    mergeWorkAreaValues(&rect, c.text.c_str());
    EXPECT_EQ(c.custom, normaliseWorkArea(&rect, 1024, 768)) << "text: " << c.text;
    EXPECT_EQ(c.rect, rect) << "text: " << c.text;
  }
}

// Screens so small that every near side falls to 0 and every far side to the edge, and screens of
// no size at all, whose areas are empty.
TEST(WorkAreaNormalise, TinyAndEmptyScreens) {
  const struct {
    WorkRect in;
    int32_t width, height;
    WorkRect out;
    int custom;
  } cases[] = {
      {{50, 50, 150, 150}, 150, 150, {0, 0, 150, 150}, 0},
      {{50, 50, 300, 150}, 150, 150, {0, 0, 300, 150}, 1},  // right more than 200 past left
      {{0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, 0},
      {{100, 100, 0, 0}, 0, 768, {0, 100, 0, 768}, 0},       // zero width: empty
      {{0, 100, 500, 0}, 0, 768, {0, 100, 500, 768}, 1},
  };
  for (const auto& c : cases) {
    WorkRect rect = c.in;
    EXPECT_EQ(c.custom, normaliseWorkArea(&rect, c.width, c.height)) << c.in << " on " << c.width
                                                                      << "x" << c.height;
    EXPECT_EQ(c.out, rect) << c.in << " on " << c.width << "x" << c.height;
  }
}

}  // namespace
