// Where a dropped file goes: its file name, the folder join, names that would leave the folder,
// and the 260-byte limit with nothing written past the buffer.
#include "drop/drop_path.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/native/exact_text.h"

namespace {

struct NameCase {
  std::string source;
  size_t offset;  // where the file name starts in source
};

const NameCase NameCases[] = {
    {"C:\\a\\b.txt", 5},     {"C:/a/b.txt", 5},     {"a\\b/c", 4},   {"a/b\\c", 4},
    {"name.txt", 0},         {"C:name", 0},         {"dir\\", 4},    {"dir/", 4},
    {"", 0},                 {"\\\\srv\\share\\f", 12},  {"\\", 1},  {"x\\\\\\y", 4},
};

TEST(DropFileName, IsWhatFollowsTheLastSeparatorOfEitherKind) {
  for (const NameCase& c : NameCases) {
    ExactText source(c.source);
    EXPECT_EQ(source.get() + c.offset, dropFileName(source.get())) << "source: " << c.source;
  }
}

const size_t CanarySize = 16;
const char Canary = '\x5a';

// Builds into a destSize-byte window followed by a canary, checks the canary, gives dest.
DropPathResult buildGuarded(const std::string& folder, const std::string& source, size_t destSize,
                            std::string* dest) {
  ExactText folderText(folder);
  ExactText sourceText(source);
  std::vector<char> buffer(destSize + CanarySize, Canary);
  DropPathResult result =
      buildDropDestination(folderText.get(), sourceText.get(), buffer.data(), destSize);
  for (size_t i = destSize; i < buffer.size(); ++i) {
    EXPECT_EQ(Canary, buffer[i]) << "written past the buffer at " << i << " for " << folder
                                 << " + " << source;
  }
  if (destSize > 0) {
    EXPECT_NE(nullptr, memchr(buffer.data(), 0, destSize)) << "unterminated";
    *dest = std::string(buffer.data(), strnlen(buffer.data(), destSize));
  }
  return result;
}

struct BuildCase {
  std::string folder;
  std::string source;
  DropPathResult result;
  std::string dest;  // checked when built
};

const BuildCase BuildCases[] = {
    {"C:\\Desk", "D:\\x\\a.txt", DropPathBuilt, "C:\\Desk\\a.txt"},
    {"C:\\Desk\\", "D:\\x\\a.txt", DropPathBuilt, "C:\\Desk\\a.txt"},
    {"C:\\Desk", "a.txt", DropPathBuilt, "C:\\Desk\\a.txt"},
    {"C:\\Desk", "D:/x/a.txt", DropPathBuilt, "C:\\Desk\\a.txt"},
    {"C:\\Desk/", "a", DropPathBuilt, "C:\\Desk/\\a"},  // only a backslash is taken as the end
    {"", "a", DropPathBuilt, "\\a"},
    {"C:\\Desk", "D:\\x\\", DropPathBuilt, "C:\\Desk\\"},  // no name: the folder path itself
    {"C:\\Desk", ".a", DropPathBuilt, "C:\\Desk\\.a"},
    {"C:\\Desk", "a.", DropPathBuilt, "C:\\Desk\\a."},
    {"C:\\Desk", "..a", DropPathBuilt, "C:\\Desk\\..a"},
    {"C:\\Desk", "D:\\x\\ a b ", DropPathBuilt, "C:\\Desk\\ a b "},
    {"C:\\Desk", ".", DropPathBadName, ""},
    {"C:\\Desk", "..", DropPathBadName, ""},
    {"C:\\Desk", "...", DropPathBadName, ""},
    {"C:\\Desk", ". .", DropPathBadName, ""},
    {"C:\\Desk", " ", DropPathBadName, ""},
    {"C:\\Desk", " .", DropPathBadName, ""},
    {"C:\\Desk", "D:\\x\\..", DropPathBadName, ""},
    {"C:\\Desk", "D:/x/.", DropPathBadName, ""},
    {"C:\\Desk\\", "x\\..", DropPathBadName, ""},
};

TEST(DropDestination, JoinsFolderAndFileName) {
  for (const BuildCase& c : BuildCases) {
    std::string dest;
    DropPathResult result = buildGuarded(c.folder, c.source, DropPathSize, &dest);
    EXPECT_EQ(c.result, result) << c.folder << " + " << c.source;
    if (c.result == DropPathBuilt) EXPECT_EQ(c.dest, dest) << c.folder << " + " << c.source;
  }
}

// Paths of 258 to 261 characters with and without a separator to add: up to 259 fit in 260 bytes.
TEST(DropDestination, FitsUpTo259CharactersIn260Bytes) {
  for (size_t total = 250; total <= 262; ++total) {
    for (int folderEndsInSeparator = 0; folderEndsInSeparator < 2; ++folderEndsInSeparator) {
      std::string folder = "C:\\" + std::string(100, 'f') + (folderEndsInSeparator ? "\\" : "");
      size_t nameLength = total - folder.size() - (folderEndsInSeparator ? 0 : 1);
      std::string name(nameLength, 'n');
      std::string expected = folder + (folderEndsInSeparator ? "" : "\\") + name;
      ASSERT_EQ(total, expected.size());
      std::string dest = "unset";
      DropPathResult result = buildGuarded(folder, "D:\\src\\" + name, DropPathSize, &dest);
      if (total <= 259) {
        EXPECT_EQ(DropPathBuilt, result) << "total " << total;
        EXPECT_EQ(expected, dest) << "total " << total;
      } else {
        EXPECT_EQ(DropPathTooLong, result) << "total " << total;
        EXPECT_EQ("", dest) << "total " << total;
      }
    }
  }
}

// Other buffer sizes: the same rule, total < size, and the canary after each.
TEST(DropDestination, SmallBuffersNeverOverflow) {
  const std::string folder = "C:\\D";
  const std::string source = "x\\abc";  // builds "C:\D\abc": 8 characters
  for (size_t size = 1; size <= 12; ++size) {
    std::string dest = "unset";
    DropPathResult result = buildGuarded(folder, source, size, &dest);
    if (size > 8) {
      EXPECT_EQ(DropPathBuilt, result) << "size " << size;
      EXPECT_EQ("C:\\D\\abc", dest) << "size " << size;
    } else {
      EXPECT_EQ(DropPathTooLong, result) << "size " << size;
      EXPECT_EQ("", dest) << "size " << size;
    }
  }
}

TEST(DropDestination, ZeroSizeWritesNothing) {
  std::string dest;
  EXPECT_EQ(DropPathTooLong, buildGuarded("C:\\D", "a", 0, &dest));
}

// Both inputs as long as a path can be: only the name part of the source counts.
TEST(DropDestination, LongSourceDirectoryDoesNotCount) {
  std::string source = std::string(250, 'd') + "\\" + "file.txt";
  std::string dest;
  EXPECT_EQ(DropPathBuilt, buildGuarded("C:\\Desk", source, DropPathSize, &dest));
  EXPECT_EQ("C:\\Desk\\file.txt", dest);
}

}  // namespace
