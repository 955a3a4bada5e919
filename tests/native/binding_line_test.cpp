// The binding-line syntax: the bracketed inside, ';'-separated runs, trimming, skipping.
#include "mouse/binding_line.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/native/exact_text.h"

namespace {

// A rejected row leaves `fields` empty, since the test goes on to the next row before it reads
// them. An accepted row has to spell out every field, the fourth too, because the loop indexes up
// to BindingFieldCount.
struct LineCase {
  std::string line;
  int accepted;
  std::vector<std::string> fields;  // the four fields when accepted
};

// Two adjacent semicolons make no run, but blanks between two of them do: "[M;P;;C]" is accepted
// as M, P, C, C, while "[M; ;P;C]" is rejected. A blank last run after three full ones counts as
// missing, so "[M;P;C; ]" gives C twice; with a D behind it the line is rejected.
const LineCase LineCases[] = {
    {"[M; P; C; D]", 1, {"M", "P", "C", "D"}},
    {"[M;P;C]", 1, {"M", "P", "C", "C"}},
    {"[M;P;;C]", 1, {"M", "P", "C", "C"}},
    {"[;M;P;C;]", 1, {"M", "P", "C", "C"}},
    {"[;;;M;;;P;;;C;;;D;;;]", 1, {"M", "P", "C", "D"}},
    {"[M; ;P;C]", 0, {}},
    {"[M;P;C; ;D]", 0, {}},
    {"[M;P;C; ]", 1, {"M", "P", "C", "C"}},
    {"[M;P;C;D;E]", 1, {"M", "P", "C", "D"}},
    {"[M;P;C;D; ;]", 1, {"M", "P", "C", "D"}},  // after the fourth run nothing is examined
    {"[M;P]", 0, {}},
    {"[M]", 0, {}},
    {"[]", 0, {}},
    {"[   ]", 0, {}},
    {"[ ; ; ; ]", 0, {}},
    {"[;;;;]", 0, {}},
    {"KeyName junk [M;P;C;D] trailing text", 1, {"M", "P", "C", "D"}},
    {"*Key ; text [M;P;C] ; more", 1, {"M", "P", "C", "C"}},
    {"[M;P [x];C]", 1, {"M", "P [x]", "C", "C"}},
    {"[M;P;C] [N;Q;R]", 1, {"M", "P", "C] [N", "Q"}},
    {"[[M;P;C]]", 1, {"[M", "P", "C]", "C]"}},
    {"]x[", 0, {}},
    {"] [M;P;C]", 1, {"M", "P", "C", "C"}},  // an earlier ']' does not matter: the last one does
    {"[M;P;C", 0, {}},
    {"M;P;C]", 0, {}},
    {"M;P;C;D", 0, {}},
    {"", 0, {}},
    {"[M;P x;C]", 1, {"M", "P x", "C", "C"}},
    {"[ \tCTRL+SHIFT\t ;\r\n!run a.exe \f; \v!b ;\t!c\t]", 1, {"CTRL+SHIFT", "!run a.exe", "!b", "!c"}},
    {"[\xa0;\xa0;\xa0]", 1, {"\xa0", "\xa0", "\xa0", "\xa0"}},  // high bytes are text
    {"\t[M;P;C;D]\t", 1, {"M", "P", "C", "D"}},
};

TEST(BindingLine, AcceptsAndSplitsAsTheSyntaxSays) {
  for (const LineCase& c : LineCases) {
    ExactText line(c.line);
    BindingFields fields;
    // Zeroed so that a field the parser leaves unset reaches the checks below as null and not as
    // whatever the stack held.
    memset(&fields, 0, sizeof fields);
    int accepted = parseBindingLine(line.get(), &fields);
    ASSERT_EQ(c.accepted, accepted) << "line: " << c.line;
    if (!accepted) continue;
    for (int i = 0; i < BindingFieldCount; ++i) {
      // Fatal, because the next line builds a std::string from the pointer and needs a valid text
      // behind it.
      ASSERT_TRUE(line.holds(fields.field[i])) << "line: " << c.line << " field " << i;
      EXPECT_EQ(c.fields[i], std::string(fields.field[i])) << "line: " << c.line << " field " << i;
    }
  }
}

// Without a fourth run the double-click field is the click field's very text, not another cut.
TEST(BindingLine, ThreeRunsShareTheClickTextForTheFourthField) {
  ExactText line(std::string("[a;b;c]"));
  BindingFields fields;
  ASSERT_EQ(1, parseBindingLine(line.get(), &fields));
  // Both are char pointers, so this compares addresses; equal text in two places would fail.
  EXPECT_EQ(fields.field[2], fields.field[3]);
}

TEST(BindingLine, FourRunsGiveFourDistinctTexts) {
  ExactText line(std::string("[a;b;c;d]"));
  BindingFields fields;
  ASSERT_EQ(1, parseBindingLine(line.get(), &fields));
  for (int i = 0; i < BindingFieldCount; ++i) {
    // Addresses again; starting j at i + 1 checks each pair once.
    for (int j = i + 1; j < BindingFieldCount; ++j) EXPECT_NE(fields.field[i], fields.field[j]);
  }
}

TEST(BindingLine, NullArgumentsAreSkipped) {
  BindingFields fields;
  EXPECT_EQ(0, parseBindingLine(nullptr, &fields));
  ExactText line(std::string("[a;b;c;d]"));
  EXPECT_EQ(0, parseBindingLine(line.get(), nullptr));
}

// A line as long as the loader's buffer allows, with fields that fill it.
TEST(BindingLine, LongestLineKeepsLongFields) {
  std::string press(2000, 'p');
  std::string click(2090, 'c');
  // 3 + 2000 + 1 + 2090 + 1 = 4095 characters, which with the terminator fill 4096 bytes; if one
  // length changes, the other has to give way.
  std::string text = "[M;" + press + ";" + click + "]";
  ASSERT_EQ(4095u, text.size());
  ExactText line(text);
  BindingFields fields;
  ASSERT_EQ(1, parseBindingLine(line.get(), &fields));
  EXPECT_EQ(press, std::string(fields.field[1]));
  EXPECT_EQ(click, std::string(fields.field[2]));
  EXPECT_EQ(click, std::string(fields.field[3]));
}

}  // namespace
