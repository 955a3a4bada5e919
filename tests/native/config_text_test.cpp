// The stand-in host's configuration reader: keys without regard to ASCII case, ';' comment lines,
// quoted first words, many lines per key, truncation to the caller's buffer.
#include "config/config_text.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "tests/native/exact_text.h"

namespace {

class ConfigTextTest : public ::testing::Test {
 protected:
  void TearDown() override { configTextFree(&config); }

  void parse(const std::string& text) {
    configTextFree(&config);
    ExactText copy(text.data(), text.size(), 0);  // unterminated: the length alone bounds it
    ASSERT_EQ(1, configTextParse(&config, copy.get(), text.size()));
  }

  static std::string str(ConfigSpan span) { return std::string(span.chars, (size_t)span.length); }

  // The whole text of each line of `key`, in order, following configFindLine from line to line.
  std::vector<std::string> linesOf(const char* key) {
    std::vector<std::string> found;
    for (int line = configFindLine(&config, key, 0); line >= 0;
         line = configFindLine(&config, key, line + 1)) {
      found.push_back(str(configLineText(&config, line)));
    }
    return found;
  }

  // Reads into a heap buffer of exactly `size` bytes; gives the text and the result.
  std::string readString(const char* key, int size, const char* defaultValue, int* found,
                         int whole) {
    ExactText buffer(std::string((size_t)size, '#').data(), (size_t)size, 0);
    *found = whole ? configReadLine(&config, key, buffer.get(), size, defaultValue)
                   : configReadString(&config, key, buffer.get(), size, defaultValue);
    const char* end = (const char*)memchr(buffer.get(), 0, (size_t)size);
    EXPECT_NE(nullptr, end) << "unterminated within " << size << " bytes";
    return end ? std::string(buffer.get(), (size_t)(end - buffer.get())) : std::string();
  }

  ConfigText config = {};
};

TEST_F(ConfigTextTest, KeysMatchWithoutRegardToAsciiCase) {
  parse("KvaleWorkArea 1 2 3 4\n\xc4key upper\n");
  for (const char* key : {"KvaleWorkArea", "kvaleworkarea", "KVALEWORKAREA", "kVALEwORKaREA"}) {
    EXPECT_EQ(0, configFindLine(&config, key, 0)) << key;
  }
  for (const char* key : {"KvaleWorkAre", "KvaleWorkAreaX", "", "Kvale WorkArea", "\xe4key"}) {
    EXPECT_EQ(-1, configFindLine(&config, key, 0)) << key;
  }
  EXPECT_EQ(1, configFindLine(&config, "\xc4KEY", 0));
  EXPECT_EQ(-1, configFindLine(&config, nullptr, 0));
}

TEST_F(ConfigTextTest, CommentAndBlankLinesAreSkipped) {
  parse("; KvaleX 1\n   ;KvaleY 2\n\n \t \r\nKvaleZ 3 ; a comment after the value\r\n;\nKvaleX 4");
  EXPECT_EQ(2, config.lineCount);
  EXPECT_EQ(std::vector<std::string>{"KvaleX 4"}, linesOf("KvaleX"));
  EXPECT_EQ(std::vector<std::string>{}, linesOf("KvaleY"));
  EXPECT_EQ(std::vector<std::string>{}, linesOf(";KvaleY"));
  int found = 0;
  EXPECT_EQ("3", readString("KvaleZ", 64, "", &found, 1));
  EXPECT_EQ(1, found);
}

// Kept lines know their place in the file, counted over comments, blank lines and CR LF ends.
TEST_F(ConfigTextTest, LinesKeepTheirPhysicalNumbers) {
  parse("; comment\r\n\r\nKvaleA 1\r\n  \n\tKvaleB 2\n;\nKvaleA 3");
  ASSERT_EQ(3, config.lineCount);
  EXPECT_EQ(3, config.lines[0].number);
  EXPECT_EQ(5, config.lines[1].number);
  EXPECT_EQ(7, config.lines[2].number);
}

TEST_F(ConfigTextTest, FirstWordMayBeQuoted) {
  const struct {
    const char* line;
    const char* firstWord;
    const char* value;
  } cases[] = {
      {"K plain words", "plain", "plain words"},
      {"K \"a b\" c", "a b", "\"a b\" c"},
      {"K 'x y'", "x y", "'x y'"},
      {"K \"it's\"", "it's", "\"it's\""},
      {"K \"\" after", "", "\"\" after"},
      {"K \"open to the end", "open to the end", "\"open to the end"},
      {"K\t\t tabbed\t", "tabbed", "tabbed"},
      {"K", "", ""},
  };
  for (const auto& c : cases) {
    parse(c.line);
    int found = 0;
    EXPECT_EQ(c.firstWord, readString("k", 64, "default", &found, 0)) << c.line;
    EXPECT_EQ(1, found) << c.line;
    EXPECT_EQ(c.value, readString("k", 64, "default", &found, 1)) << c.line;
    EXPECT_EQ(1, found) << c.line;
  }
}

TEST_F(ConfigTextTest, AKeyMayStandOnManyLines) {
  parse("*Bind [a]\nOther x\n*bind [b]\n; *Bind [c]\n*BIND [d]\n*Binder [e]\n");
  EXPECT_EQ((std::vector<std::string>{"*Bind [a]", "*bind [b]", "*BIND [d]"}), linesOf("*Bind"));
  int found = 0;
  EXPECT_EQ("[a]", readString("*BIND", 64, "", &found, 1));  // the first line answers
}

// Keys with a prefix, from blocks and included lines alike, are found in any case as whole keys,
// the first line winning; a lone key that became a prefix is no longer found.
TEST_F(ConfigTextTest, PrefixedKeysAreFoundInAnyCaseFirstLineFirst) {
  parse("Pre\n{\nKey a\nIn\n{\nner b\n}\n}\nPREKEY c\npreinner d\nPreKe e\n");
  EXPECT_EQ((std::vector<std::string>{"PreKey a", "PREKEY c"}), linesOf("prekey"));
  EXPECT_EQ((std::vector<std::string>{"PreInner b", "preinner d"}), linesOf("PREINNER"));
  EXPECT_EQ((std::vector<std::string>{"PreKe e"}), linesOf("preKE"));
  EXPECT_EQ(-1, configFindLine(&config, "Pre", 0));
  EXPECT_EQ(-1, configFindLine(&config, "PreIn", 0));
  for (int i = 0; i < config.lineCount; ++i) {
    EXPECT_EQ(configKeyHash(config.text + config.lines[i].start, config.lines[i].keyLength),
              config.lines[i].keyHash);
  }
  EXPECT_EQ(configKeyHash("PreKey", 6), configKeyHash("pREkEY", 6));
}

// The lookup's index against a walk of every line: texts that make it grow many times, that turn
// lone keys into prefixes between lines of one bucket, and keys that stand on hundreds of lines.
struct IndexCase {
  const char* name;
  int lines;
  const char* pattern;  // each '@' stands for the line's key: a letter of either case and a number
};

class ConfigIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ConfigIndexTest, LookupsFindWhatAWalkOfEveryLineFinds) {
  const IndexCase& c = GetParam();
  std::string text;
  for (int i = 0; i < c.lines; ++i) {
    std::string key = std::string(1, (i % 2) ? 'K' : 'k') + std::to_string(i % 37);
    for (const char* at = c.pattern; *at != 0; ++at) {
      if (*at == '@') {
        text += key;
      } else {
        text += *at;
      }
    }
  }
  ConfigText config = {};
  ASSERT_EQ(1, configTextParse(&config, text.data(), text.size()));
  ASSERT_GT(config.lineCount, 0);
  for (int i = 0; i < config.lineCount; ++i) {
    const ConfigLine& line = config.lines[i];
    std::string key(config.text + line.start, (size_t)line.keyLength);
    // The walk: the first line at or after i whose key is the same without regard to case.
    int expected = -1;
    for (int j = i; j < config.lineCount && expected < 0; ++j) {
      const ConfigLine& other = config.lines[j];
      if (other.keyLength == line.keyLength &&
          strncasecmp(config.text + other.start, key.c_str(), key.size()) == 0) {
        expected = j;
      }
    }
    ASSERT_EQ(expected, configFindLine(&config, key.c_str(), i)) << key << " from " << i;
    int first = configFindLine(&config, key.c_str(), 0);
    ASSERT_GE(first, 0) << key;
    ASSERT_LE(first, i) << key;
    // From just past the line (the cursor's way) and from a line of another key.
    int next = configFindLine(&config, key.c_str(), i + 1);
    ASSERT_TRUE(next == -1 || next > i) << key;
    for (int j = i + 1; j < (next < 0 ? config.lineCount : next); ++j) {
      const ConfigLine& other = config.lines[j];
      ASSERT_FALSE(other.keyLength == line.keyLength &&
                   strncasecmp(config.text + other.start, key.c_str(), key.size()) == 0)
          << key << " skipped at " << j;
    }
  }
  EXPECT_EQ(-1, configFindLine(&config, "NoSuchKey", 0));
  configTextFree(&config);
}

const IndexCase IndexCases[] = {
    {"ManyKeysGrowTheIndex", 5000, "@ value\n"},
    {"LoneKeysBecomePrefixesBetweenLines", 1500, "@ one\n@\n{\nIn x\n}\n"},
    {"OneKeyOnHundredsOfLines", 700, "Same @\n@\n"},
};

INSTANTIATE_TEST_SUITE_P(Index, ConfigIndexTest, ::testing::ValuesIn(IndexCases),
                         [](const ::testing::TestParamInfo<IndexCase>& info) {
                           return std::string(info.param.name);
                         });

// LCReadNextConfig's cursor: each line of the key once, in order, cut to the buffer; at the end it
// stays there, so a later read of any key finds nothing.
TEST_F(ConfigTextTest, ACursorReadsEachLineOfItsKeyOnceThenStaysAtTheEnd) {
  parse("*Bind [a]\nOther x\n*bind [b]\n*Binder [e]\n");
  int next = 0;
  char buffer[8];
  EXPECT_EQ(0, configReadNextLine(&config, "*BIND", &next, buffer, sizeof buffer));
  EXPECT_STREQ("*Bind [", buffer);
  EXPECT_EQ(1, next);
  EXPECT_EQ(2, configReadNextLine(&config, "*BIND", &next, buffer, sizeof buffer));
  EXPECT_STREQ("*bind [", buffer);
  EXPECT_EQ(3, next);
  EXPECT_EQ(-1, configReadNextLine(&config, "*BIND", &next, buffer, sizeof buffer));
  EXPECT_EQ(config.lineCount, next);
  EXPECT_EQ(-1, configReadNextLine(&config, "Other", &next, buffer, sizeof buffer));
}

TEST_F(ConfigTextTest, ReadsTruncateToTheBuffer) {
  parse("K 0123456789\n");
  int found = 0;
  for (int size = 1; size <= 12; ++size) {
    std::string expected = std::string("0123456789").substr(0, (size_t)size - 1);
    EXPECT_EQ(expected, readString("K", size, "", &found, 0)) << "size " << size;
    EXPECT_EQ(expected, readString("K", size, "", &found, 1)) << "size " << size;
    // The default is cut the same way when the key is absent.
    EXPECT_EQ(std::string("abcdefghij").substr(0, (size_t)size - 1),
              readString("Absent", size, "abcdefghij", &found, 0))
        << "size " << size;
    EXPECT_EQ(0, found);
  }
}

TEST_F(ConfigTextTest, NoBufferGetsNothing) {
  parse("K v\n");
  char byte = '#';
  EXPECT_EQ(0, configReadString(&config, "K", nullptr, 10, "d"));
  EXPECT_EQ(0, configReadLine(&config, "K", &byte, 0, "d"));
  EXPECT_EQ(0, configReadString(&config, "K", &byte, -1, "d"));
  EXPECT_EQ('#', byte);
  int found = 1;
  EXPECT_EQ("", readString("Absent", 8, nullptr, &found, 0));  // null default reads as ""
  EXPECT_EQ(0, found);
}

TEST_F(ConfigTextTest, OverlongLinesKeepTheirFirst4095Characters) {
  std::string value(6000, 'v');
  parse("K " + value + "\nNext line\n");
  int found = 0;
  std::string read = readString("K", 8192, "", &found, 1);
  EXPECT_EQ(std::string((size_t)ConfigLineMaxChars - 2, 'v'), read);
  EXPECT_EQ(ConfigLineMaxChars, configLineText(&config, 0).length);
  EXPECT_EQ("line", readString("Next", 16, "", &found, 1));  // the next line is still read
}

TEST_F(ConfigTextTest, ZeroBytesReadAsBlanks) {
  parse(std::string("K a\0b\nL\0x", 9));
  int found = 0;
  EXPECT_EQ("a", readString("K", 16, "", &found, 0));
  EXPECT_EQ("a b", readString("K", 16, "", &found, 1));
  EXPECT_EQ("x", readString("L", 16, "", &found, 1));
}

TEST_F(ConfigTextTest, TruthAndNumbers) {
  parse("Off off\nNo NO\nFalse FaLsE\nZero 0\nBare\nYes yes\nQuoted \"false\"\n"
        "N 42\nNeg -7\nPlus +7\nJunk 12abc\nBig 2147483648\nSmall -2147483648\nSign -\n");
  const struct {
    const char* key;
    int ifFoundOne;  // configReadBool(key, 1)
  } truths[] = {{"Off", 0}, {"No", 0}, {"False", 0}, {"Zero", 1}, {"Bare", 1},
                {"Yes", 1}, {"Quoted", 0}, {"Absent", 0}};
  for (const auto& t : truths) {
    EXPECT_EQ(t.ifFoundOne, configReadBool(&config, t.key, 1)) << t.key;
    EXPECT_EQ(!t.ifFoundOne, configReadBool(&config, t.key, 0)) << t.key;
  }
  const struct {
    const char* key;
    int value;
  } numbers[] = {{"N", 42},        {"Neg", -7},           {"Plus", 7},   {"Junk", 99},
                 {"Big", 99},      {"Small", INT_MIN},    {"Sign", 99},  {"Bare", 99},
                 {"Absent", 99}};
  for (const auto& n : numbers) EXPECT_EQ(n.value, configReadInt(&config, n.key, 99)) << n.key;
}

}  // namespace
