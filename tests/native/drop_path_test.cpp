// Where a dropped file goes: its file name, the folder join, names that would leave the folder,
// and the 260-unit limit with nothing written past the buffer. Paths are UTF-16: names from any
// script, surrogate pairs counted as the two units they take.
#include "drop/drop_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

typedef std::u16string Text;

// UTF-8 for failure messages; a lone surrogate shows as U+FFFD.
std::string shown(const Text& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | c >> 6);
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | c >> 12);
      out += (char)(0x80 | (c >> 6 & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | c >> 18);
      out += (char)(0x80 | (c >> 12 & 0x3F));
      out += (char)(0x80 | (c >> 6 & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A terminated heap copy of exactly text.size() + 1 units, so that AddressSanitizer reports a
// read one unit past the terminator.
class ExactUnits {
 public:
  explicit ExactUnits(const Text& text) : units_(new DropChar[text.size() + 1]) {
    text.copy(units_.get(), text.size());
    units_[text.size()] = 0;
  }
  const DropChar* get() const { return units_.get(); }

 private:
  std::unique_ptr<DropChar[]> units_;
};

struct NameCase {
  Text source;
  size_t offset;  // where the file name starts in source, in units
};

const NameCase NameCases[] = {
    {u"C:\\a\\b.txt", 5},  {u"C:/a/b.txt", 5},          {u"a\\b/c", 4},  {u"a/b\\c", 4},
    {u"name.txt", 0},      {u"C:name", 0},              {u"dir\\", 4},   {u"dir/", 4},
    {u"", 0},              {u"\\\\srv\\share\\f", 12},  {u"\\", 1},      {u"x\\\\\\y", 4},
    {u"D:\\фото\\😀 photo.png", 8},   // the emoji is two units
    {u"日本/語\\テキスト.txt", 5},
    {u"a\uff0fb\u2215c", 0},          // look-alikes of a slash do not separate
    {u"x\\\xd83d", 2},                // a lone surrogate is a unit like another
};

TEST(DropFileName, IsWhatFollowsTheLastSeparatorOfEitherKind) {
  for (const NameCase& c : NameCases) {
    ExactUnits source(c.source);
    EXPECT_EQ(source.get() + c.offset, dropFileName(source.get())) << "source: " << shown(c.source);
  }
}

const size_t CanaryUnits = 16;
const DropChar Canary = 0x5a5a;

// Builds into a destSize-unit window followed by a canary, checks the canary, gives dest.
DropPathResult buildGuarded(const Text& folder, const Text& source, size_t destSize, Text* dest) {
  ExactUnits folderText(folder);
  ExactUnits sourceText(source);
  Text buffer(destSize + CanaryUnits, Canary);
  DropPathResult result =
      buildDropDestination(folderText.get(), sourceText.get(), &buffer[0], destSize);
  for (size_t i = destSize; i < buffer.size(); ++i) {
    EXPECT_EQ(Canary, buffer[i]) << "written past the buffer at " << i << " for "
                                 << shown(folder) << " + " << shown(source);
  }
  if (destSize > 0) {
    size_t end = buffer.find((DropChar)0);
    EXPECT_TRUE(end < destSize) << "unterminated";
    *dest = buffer.substr(0, end < destSize ? end : destSize);
  }
  return result;
}

struct BuildCase {
  Text folder;
  Text source;
  DropPathResult result;
  Text dest;  // checked when built
};

const BuildCase BuildCases[] = {
    {u"C:\\Desk", u"D:\\x\\a.txt", DropPathBuilt, u"C:\\Desk\\a.txt"},
    {u"C:\\Desk\\", u"D:\\x\\a.txt", DropPathBuilt, u"C:\\Desk\\a.txt"},
    {u"C:\\Desk", u"a.txt", DropPathBuilt, u"C:\\Desk\\a.txt"},
    {u"C:\\Desk", u"D:/x/a.txt", DropPathBuilt, u"C:\\Desk\\a.txt"},
    {u"C:\\Desk/", u"a", DropPathBuilt, u"C:\\Desk/\\a"},  // only a backslash is taken as the end
    {u"", u"a", DropPathBuilt, u"\\a"},
    {u"C:\\Desk", u"D:\\x\\", DropPathBuilt, u"C:\\Desk\\"},  // no name: the folder path itself
    {u"C:\\Desk", u".a", DropPathBuilt, u"C:\\Desk\\.a"},
    {u"C:\\Desk", u"a.", DropPathBuilt, u"C:\\Desk\\a."},
    {u"C:\\Desk", u"..a", DropPathBuilt, u"C:\\Desk\\..a"},
    {u"C:\\Desk", u"D:\\x\\ a b ", DropPathBuilt, u"C:\\Desk\\ a b "},
    {u"C:\\Desk", u".", DropPathBadName, u""},
    {u"C:\\Desk", u"..", DropPathBadName, u""},
    {u"C:\\Desk", u"...", DropPathBadName, u""},
    {u"C:\\Desk", u". .", DropPathBadName, u""},
    {u"C:\\Desk", u" ", DropPathBadName, u""},
    {u"C:\\Desk", u" .", DropPathBadName, u""},
    {u"C:\\Desk", u"D:\\x\\..", DropPathBadName, u""},
    {u"C:\\Desk", u"D:/x/.", DropPathBadName, u""},
    {u"C:\\Desk\\", u"x\\..", DropPathBadName, u""},
    // Names from any script keep every unit, and the same rules hold around them.
    {u"C:\\Desk", u"D:\\x\\Grüße.txt", DropPathBuilt, u"C:\\Desk\\Grüße.txt"},
    {u"C:\\Desk", u"D:\\x\\Привет мир.txt", DropPathBuilt, u"C:\\Desk\\Привет мир.txt"},
    {u"C:\\Рабочий стол", u"日本語.txt", DropPathBuilt, u"C:\\Рабочий стол\\日本語.txt"},
    {u"C:\\😀\\", u"D:/фото/😀 photo.png", DropPathBuilt, u"C:\\😀\\😀 photo.png"},
    {u"C:\\Desk", u"D:\\日本\\..\\..\\Windows/日本語.txt", DropPathBuilt, u"C:\\Desk\\日本語.txt"},
    {u"C:\\Desk", u"D:\\日本語/..", DropPathBadName, u""},
    {u"C:\\Desk", u"D:\\😀/. . .", DropPathBadName, u""},
    {u"C:\\Desk", u"\u3000", DropPathBuilt, u"C:\\Desk\\\u3000"},  // an ideographic blank is a name
    {u"C:\\Desk", u".\uff0e", DropPathBuilt, u"C:\\Desk\\.\uff0e"},  // so is a full-width dot
    {u"C:\\Desk", u"a\uff0f..", DropPathBuilt, u"C:\\Desk\\a\uff0f.."},
};

TEST(DropDestination, JoinsFolderAndFileName) {
  for (const BuildCase& c : BuildCases) {
    Text dest;
    DropPathResult result = buildGuarded(c.folder, c.source, DropPathSize, &dest);
    EXPECT_EQ(c.result, result) << shown(c.folder) << " + " << shown(c.source);
    if (c.result == DropPathBuilt) {
      EXPECT_EQ(shown(c.dest), shown(dest)) << shown(c.folder) << " + " << shown(c.source);
      EXPECT_TRUE(c.dest == dest) << "units differ: " << shown(c.folder) << " + "
                                  << shown(c.source);
    }
  }
}

// Paths of 250 to 262 units with and without a separator to add: up to 259 fit in 260 units.
// The name is plain letters, or emoji (two units each, with one letter to make up an odd
// count), or Cyrillic: the limit counts units, not characters.
TEST(DropDestination, FitsUpTo259UnitsIn260) {
  const Text fillers[] = {u"n", u"😀", u"ж"};
  for (const Text& filler : fillers) {
    for (size_t total = 250; total <= 262; ++total) {
      for (int folderEndsInSeparator = 0; folderEndsInSeparator < 2; ++folderEndsInSeparator) {
        Text folder = u"C:\\" + Text(100, u'f') + (folderEndsInSeparator ? u"\\" : u"");
        size_t nameUnits = total - folder.size() - (folderEndsInSeparator ? 0 : 1);
        Text name;
        while (name.size() + filler.size() <= nameUnits) name += filler;
        name += Text(nameUnits - name.size(), u'n');
        Text expected = folder + (folderEndsInSeparator ? u"" : u"\\") + name;
        ASSERT_EQ(total, expected.size());
        Text dest = u"unset";
        DropPathResult result = buildGuarded(folder, u"D:\\src\\" + name, DropPathSize, &dest);
        SCOPED_TRACE("total " + std::to_string(total) + " units, filler " + shown(filler));
        if (total <= 259) {
          EXPECT_EQ(DropPathBuilt, result);
          EXPECT_TRUE(expected == dest) << shown(dest);
        } else {
          EXPECT_EQ(DropPathTooLong, result);
          EXPECT_TRUE(dest.empty()) << shown(dest);
        }
      }
    }
  }
}

// Other buffer sizes: the same rule, total < size, and the canary after each.
TEST(DropDestination, SmallBuffersNeverOverflow) {
  const Text folder = u"C:\\D";
  const Text source = u"x\\a😀";  // builds "C:\D\a😀": 8 units
  for (size_t size = 1; size <= 12; ++size) {
    Text dest = u"unset";
    DropPathResult result = buildGuarded(folder, source, size, &dest);
    if (size > 8) {
      EXPECT_EQ(DropPathBuilt, result) << "size " << size;
      EXPECT_TRUE(u"C:\\D\\a😀" == dest) << "size " << size;
    } else {
      EXPECT_EQ(DropPathTooLong, result) << "size " << size;
      EXPECT_TRUE(dest.empty()) << "size " << size;
    }
  }
}

TEST(DropDestination, ZeroSizeWritesNothing) {
  Text dest;
  EXPECT_EQ(DropPathTooLong, buildGuarded(u"C:\\D", u"a", 0, &dest));
}

// Both inputs as long as a path can be: only the name part of the source counts.
TEST(DropDestination, LongSourceDirectoryDoesNotCount) {
  Text source = Text(250, u'д') + u"\\" + u"file.txt";
  Text dest;
  EXPECT_EQ(DropPathBuilt, buildGuarded(u"C:\\Desk", source, DropPathSize, &dest));
  EXPECT_TRUE(u"C:\\Desk\\file.txt" == dest) << shown(dest);
}

}  // namespace
