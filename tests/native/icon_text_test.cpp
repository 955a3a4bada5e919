// The icon keys' value texts: the spacing "W H" and the font "Face" SIZE, as tables of lines with
// what each must give, and every face cut to a buffer of exactly its size.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "icons/icon_text.h"

namespace {

struct SpacingCase {
  const char* text;
  int ok;
  int width, height;
};

TEST(IconSpacing, ReadsTwoNumbersOrNothing) {
  const SpacingCase cases[] = {
      {"75 70", 1, 75, 70},       {"  75   70  ", 1, 75, 70}, {"75,70", 1, 75, 70},
      {"75 , 70 x", 1, 75, 70},   {"100\t120", 1, 100, 120}, {"75", 0, 0, 0},
      {"", 0, 0, 0},              {"x 70", 0, 0, 0},        {"75 y", 0, 0, 0},
      {"0 70", 0, 0, 0},          {"75 0", 0, 0, 0},        {"-75 70", 0, 0, 0},
      {"1234567 70", 0, 0, 0},    {"100000 100000", 1, 100000, 100000},
      {"100001 5", 0, 0, 0},
  };
  for (const SpacingCase& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(c.ok, parseIconSpacing(c.text, &w, &h)) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(c.width, w) << c.text;
      EXPECT_EQ(c.height, h) << c.text;
    } else {
      EXPECT_EQ(-1, w) << "written on a refusal: " << c.text;
      EXPECT_EQ(-1, h) << "written on a refusal: " << c.text;
    }
  }
}

struct FontCase {
  const char* text;
  int ok;
  const char* face;
  int points;
};

TEST(IconFont, ReadsAFaceAndAnOptionalSize) {
  const FontCase cases[] = {
      {"\"Segoe UI\" 9", 1, "Segoe UI", 9},
      {"Tahoma 8", 1, "Tahoma", 8},
      {"Verdana", 1, "Verdana", 0},
      {"DejaVu Sans 10", 1, "DejaVu Sans", 10},
      {"  DejaVu   Sans  ", 1, "DejaVu   Sans", 0},
      {"\"MS Shell Dlg 2\"", 1, "MS Shell Dlg 2", 0},  // digits inside quotes are the face's
      {"\"Arial\"12", 1, "Arial", 12},
      {"Arial 0", 1, "Arial", 0},      // no size of 0 points
      {"Arial 201", 1, "Arial", 0},    // nor beyond 200
      {"Arial 9pt", 1, "Arial 9pt", 0},  // a word that is not a number is part of the face
      {"12", 0, "", 0},                // a size alone names no face
      {"", 0, "", 0},
      {"\"\" 9", 0, "", 0},
      {"\"Unclosed 9", 1, "Unclosed 9", 0},
  };
  for (const FontCase& c : cases) {
    char face[32];
    memset(face, 'x', sizeof face);
    int points = -1;
    EXPECT_EQ(c.ok, parseIconFont(c.text, face, sizeof face, &points)) << '"' << c.text << '"';
    EXPECT_STREQ(c.face, face) << c.text;
    EXPECT_EQ(c.points, points) << c.text;
  }
}

TEST(IconFont, CutsTheFaceToTheBuffer) {
  const std::string text = "\"A Very Long Face Name Indeed\" 11";
  for (int size = 1; size <= 32; ++size) {
    char* face = new char[size];  // exactly that many bytes, for the sanitizer to watch
    int points = 0;
    int ok = parseIconFont(text.c_str(), face, size, &points);
    std::string expected = std::string("A Very Long Face Name Indeed").substr(0, size - 1);
    EXPECT_EQ(expected, std::string(face)) << size;
    EXPECT_EQ(size > 1 ? 1 : 0, ok) << size;
    EXPECT_EQ(size > 1 ? 11 : 0, points) << size;
    delete[] face;
  }
}

}  // namespace
