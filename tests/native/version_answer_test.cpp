// The version answer: short and long forms, nothing for other forms, never more than the buffer.
#include "desktop/version_answer.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct VersionCase {
  uintptr_t form;
  std::string answer;
};

std::vector<VersionCase> versionCases() {
  std::vector<VersionCase> cases = {
      {0, "kvale.dll: 0.70"},
      {1, "kvale.dll: 0.70 - 2000.09.04 - tolm"},
      {2, ""},
      {3, ""},
      {0x7FFFFFFF, ""},
      {0xFFFFFFFF, ""},
      {UINTPTR_MAX, ""},
  };
  if (sizeof(uintptr_t) > 4) {
    // A form cut to 32 bits would read these as 0 and 1.
    cases.push_back({(uintptr_t)1 << 32, ""});
    cases.push_back({((uintptr_t)1 << 32) | 1, ""});
  }
  return cases;
}

TEST(VersionAnswer, GivesTheFormAskedForWithinTheBuffer) {
  for (const VersionCase& c : versionCases()) {
    // Exactly VersionAnswerMaxSize bytes on the heap: one byte more and the sanitizer stops us.
    char* buffer = (char*)malloc(VersionAnswerMaxSize);
    memset(buffer, '#', VersionAnswerMaxSize);
    int length = buildVersionAnswer(c.form, buffer);
    EXPECT_EQ((int)c.answer.size(), length) << "form " << c.form;
    EXPECT_EQ(c.answer, std::string(buffer, strnlen(buffer, VersionAnswerMaxSize)))
        << "form " << c.form;
    EXPECT_LT(strnlen(buffer, VersionAnswerMaxSize), (size_t)VersionAnswerMaxSize)
        << "unterminated, form " << c.form;
    free(buffer);
  }
}

TEST(VersionAnswer, LongFormFillsTheBufferExactly) {
  EXPECT_EQ(36, VersionAnswerMaxSize);
  char buffer[VersionAnswerMaxSize + 8];
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(35, buildVersionAnswer(1, buffer));
  EXPECT_EQ(0, buffer[35]);
  for (size_t i = VersionAnswerMaxSize; i < sizeof buffer; ++i) EXPECT_EQ('#', buffer[i]) << i;
}

TEST(VersionAnswer, NullBufferGetsNothing) {
  for (uintptr_t form : {(uintptr_t)0, (uintptr_t)1, (uintptr_t)2}) {
    EXPECT_EQ(0, buildVersionAnswer(form, nullptr)) << "form " << form;
  }
}

}  // namespace
