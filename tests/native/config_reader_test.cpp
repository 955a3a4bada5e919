// The configuration reader's rules as a table: comments, values and brackets, skipped keys,
// includes (first wins across them, relative and variable paths, unreadable files, loops, depth),
// variables, blocks and conditions. Files are served from memory, the environment from a table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "config/config_text.h"

namespace {

// The array in a ReaderCase has three slots; those a row leaves out are zero-filled, and the null
// path marks them as unused.
struct FileText {
  const char* path;
  const char* text;
};

struct ReaderCase {
  const char* name;
  const char* main;      // main.rc
  FileText files[3];     // more files; a path ending in "deep.rc" includes x/ plus itself
  const char* settings;  // "Name=Value" lines given as the host's own, one a line
  const char* base;      // the base folder for relative includes
  // One a line: "Key=value" (the line lookup gives value), "!Key" (absent), "Key>a|b" (the
  // line cursor delivers the lines "Key a", "Key b"), "Key?" (present with an empty value).
  const char* expected;
  const char* notes;  // "kind FILE:LINE" in order, "; " between
};

// The value of Dollar holds a '$' itself: the row with K10 expects a$b back, so a value from the
// environment is not expanded again.
const char* const Environment[][2] = {{"EnvDir", "env/"}, {"HomeX", "/h"}, {"Dollar", "a$b"}};

const char* fakeEnvironment(void*, const char* name) {
  for (const auto& pair : Environment) {
    if (strcmp(pair[0], name) == 0) return pair[1];
  }
  return nullptr;
}

// Serves a path from the map that readContext points to. Paths match byte for byte, so there is no
// entry for B.RC when b.rc includes it; the row still expects a loop note, not an unreadable one,
// which ties the loop check to names compared without regard to case.
int memoryFile(void* context, const char* path, char** bytes, size_t* length) {
  const auto* files = static_cast<const std::map<std::string, std::string>*>(context);
  std::string text;
  std::string name = path;
  auto found = files->find(name);
  if (found != files->end()) {
    text = found->second;
  } else if (name.size() >= 7 && name.compare(name.size() - 7, 7, "deep.rc") == 0) {
    // Each such file includes one with a further x/ in front, so the chain has no end of its own
    // and only the reader's bound stops it. deep.rc asks for x/deep.rc, that one for x/x/deep.rc;
    // counting main.rc, the last one read, with fourteen x/, is the sixteenth file.
    text = "include x/" + name + "\nDepth " + name + "\n";
  } else {
    return 0;
  }
  *bytes = (char*)malloc(text.size() + 1);
  // The block has one byte more than the text, so that an empty file still asks malloc for
  // something and does not risk a null result. That byte is neither written nor counted in
  // *length. Nothing here frees the block: it passes to the reader.
  memcpy(*bytes, text.data(), text.size());
  *length = text.size();
  return 1;
}

// Gives the short word used in the notes column. A kind without a case here prints as "?", which
// fails the comparison visibly instead of vanishing from it.
const char* noteName(int kind) {
  switch (kind) {
    case ConfigNoteIncludeUnreadable: return "unreadable";
    case ConfigNoteIncludeLoop: return "loop";
    case ConfigNoteIncludeTooDeep: return "deep";
    case ConfigNoteReadLimit: return "limit";
    case ConfigNoteUnreadableExpression: return "expression";
    case ConfigNoteUndefinedName: return "undefined";
    case ConfigNoteNestedTooDeep: return "nested";
    case ConfigNoteUnclosedIf: return "unclosed";
    case ConfigNoteIncludeVariable: return "variable";
    case ConfigNoteKeyRunsOn: return "key";
    default: return "?";
  }
}

// Cuts at each separator and keeps empty parts: "a|" gives "a" and "". Empty text gives no part at
// all, so a row without settings adds none. In the last step `end` is the text's size, so `begin`
// lands beyond it and the loop ends.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= text.size() && !text.empty()) {
    size_t end = text.find(separator, begin);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(begin, end - begin));
    begin = end + separator.size();
  }
  return parts;
}

class ConfigReaderTest : public ::testing::TestWithParam<ReaderCase> {
 protected:
  // Runs after a failed ASSERT too, so the configuration is released on each way out of the test.
  void TearDown() override { configTextFree(&config); }

  void load(const ReaderCase& c) {
    files["main.rc"] = c.main;
    for (const FileText& file : c.files) {
      if (file.path != nullptr) files[file.path] = file.text;
    }
    for (const std::string& setting : split(c.settings ? c.settings : "", "\n")) {
      settings.push_back(setting);
    }
    // The pointers are taken only once `settings` is complete: while it grows, its strings can
    // move, and a pointer into a short string would then dangle. As members, both vectors outlive
    // load().
    for (const std::string& setting : settings) settingPointers.push_back(setting.c_str());
    ConfigReadOptions options = {};
    options.baseFolder = c.base;
    options.settings = settingPointers.data();
    options.settingCount = (int)settingPointers.size();
    options.readFile = memoryFile;
    options.readContext = &files;
    options.environment = fakeEnvironment;
    // With a base folder the main file is asked for under its full path, such as theme/main.rc, so
    // its text is stored under that name too.
    std::string main = c.base != nullptr ? std::string(c.base) + "/main.rc" : "main.rc";
    if (c.base != nullptr) files[main] = c.main;
    ASSERT_EQ(1, configTextLoadFileWith(&config, main.c_str(), &options));
  }

  // Joins the notes in the order the reader made them, for example "loop a.rc:1; loop b.rc:1".
  // note.file is an index that configFileName turns into the path.
  std::string notesText() {
    std::string text;
    for (int i = 0; i < config.noteCount; ++i) {
      const ConfigNote& note = config.notes[i];
      if (!text.empty()) text += "; ";
      text += std::string(noteName(note.kind)) + " " + configFileName(&config, note.file) + ":" +
              std::to_string(note.number);
    }
    return text;
  }

  std::map<std::string, std::string> files;
  std::vector<std::string> settings;
  std::vector<const char*> settingPointers;
  ConfigText config = {};
};

TEST_P(ConfigReaderTest, ReadsAsTheHostsDo) {
  const ReaderCase& c = GetParam();
  load(c);
  // The checks look at the first and last character, so `expected` must hold no blank line and no
  // newline at its end: split would hand over an empty string.
  for (const std::string& expectation : split(c.expected, "\n")) {
    char buffer[256];
    size_t cursorMark = expectation.find('>');
    if (expectation[0] == '!') {
      EXPECT_EQ(-1, configFindLine(&config, expectation.c_str() + 1, 0)) << expectation;
    } else if (expectation.back() == '?') {
      std::string key = expectation.substr(0, expectation.size() - 1);
      EXPECT_EQ(1, configReadLine(&config, key.c_str(), buffer, sizeof buffer, "default"))
          << key;
      EXPECT_STREQ("", buffer) << key;
    } else if (cursorMark != std::string::npos) {
      std::string key = expectation.substr(0, cursorMark);
      std::string delivered;
      int next = 0;
      while (configReadNextLine(&config, key.c_str(), &next, buffer, sizeof buffer) >= 0) {
        if (!delivered.empty()) delivered += "|";
        delivered += buffer;
      }
      // The cursor delivers whole lines with their key, while a row lists values only, so the key
      // goes back in front: K>from-a|main becomes "K from-a|K main".
      std::string want;
      for (const std::string& value : split(expectation.substr(cursorMark + 1), "|")) {
        if (!want.empty()) want += "|";
        want += key + " " + value;
      }
      EXPECT_EQ(want, delivered) << key;
    } else {
      size_t equals = expectation.find('=');
      ASSERT_NE(std::string::npos, equals) << expectation;
      std::string key = expectation.substr(0, equals);
      EXPECT_EQ(1, configReadLine(&config, key.c_str(), buffer, sizeof buffer, "default"))
          << key;
      EXPECT_EQ(expectation.substr(equals + 1), buffer) << key;
    }
  }
  EXPECT_EQ(c.notes, notesText());
}

// In FirstWinsAcrossAnInclude the include stands above "K main", so the lookup gives from-a while
// the cursor still delivers both. In NestedBlocksPrefixTheirKeys a bare word followed by a brace
// becomes a prefix (Inner inside kVale turns Key into kValeInnerKey), but Alone, with no brace
// after it, stays a key with an empty value. In IncludesNestAtMostSixteenDeep the deepest file
// comes first, because each one's include stands above its own Depth line.
const ReaderCase Cases[] = {
    {"CommentsInAllThreePlaces",
     "; a comment line\n   \t; an indented one\n\nK1 v1 ; after a value\nK2   spaced  out  ;\n"
     "K3 ;only a comment\n",
     {}, nullptr, nullptr, "K1=v1\nK2=spaced  out\nK3?", ""},
    {"BracketsAndQuotesKeepSemicolons",
     "K1 [a [b; c]; d] ; e\nK2 \"x; y\" ; z\nK3 'it;s' \"q\" ; r\nK4 \"open ; to the end\n"
     "K5 a ] ; b\n*kValeMButton1 [.none; !a; !b] ; left button\nK6 [\"];\"] ; c\n",
     {}, nullptr, nullptr,
     "K1=[a [b; c]; d]\nK2=\"x; y\"\nK3='it;s' \"q\"\nK4=\"open ; to the end\nK5=a ]\n"
     "*kValeMButton1=[.none; !a; !b]\nK6=[\"];\"]",
     ""},
    {"AKeyEndingAtAReservedCharacterIsSkipped",
     "kValeWorkArea\"0 0\"\nK[1] x\nK$a$ x\nK;x\nK'q' y\n[section]\nGood 1\nK] z\n", {}, nullptr,
     nullptr, "!kValeWorkArea\n!K\n!K[1]\n!K]\nGood=1",
     "key main.rc:1; key main.rc:2; key main.rc:3; key main.rc:4; key main.rc:5; key main.rc:8"},
    {"FirstWinsAcrossAnInclude", "include \"a.rc\"\nK main\nL main\n",
     {{"a.rc", "K from-a\n"}}, nullptr, nullptr, "K=from-a\nL=main\nK>from-a|main", ""},
    {"RelativeIncludesJoinTheBaseFolder",
     "include a.rc\ninclude /abs/b.rc\ninclude sub\\c.rc\n",
     {{"theme/a.rc", "A 1\n"}, {"/abs/b.rc", "B 2\n"}, {"theme/sub\\c.rc", "C 3\n"}}, nullptr,
     "theme", "A=1\nB=2\nC=3", ""},
    {"VariableIncludePaths",
     "Dir sub/\ninclude \"$Dir$a.rc\"\ninclude $EnvDir$b.rc\ninclude \"$Given$c d.rc\"\n",
     {{"sub/a.rc", "A 1\n"}, {"env/b.rc", "B 2\n"}, {"set/c d.rc", "C 3\n"}}, "Given=set/",
     nullptr, "A=1\nB=2\nC=3", ""},
    {"AFileThatCannotBeOpenedIsSkipped", "include missing.rc\nK 1\ninclude\n", {}, nullptr,
     nullptr, "K=1", "unreadable main.rc:1; unreadable main.rc:3"},
    {"AnIncludeLoopStops", "K main\ninclude a.rc\n",
     {{"a.rc", "include main.rc\ninclude b.rc\nA 1\n"}, {"b.rc", "include B.RC\nB 2\n"}},
     nullptr, nullptr, "K>main\nA=1\nB=2", "loop a.rc:1; loop b.rc:1"},
    {"IncludesNestAtMostSixteenDeep", "include deep.rc\n", {}, nullptr, nullptr,
     "Depth>x/x/x/x/x/x/x/x/x/x/x/x/x/x/deep.rc|"
     "x/x/x/x/x/x/x/x/x/x/x/x/x/deep.rc|x/x/x/x/x/x/x/x/x/x/x/x/deep.rc|"
     "x/x/x/x/x/x/x/x/x/x/x/deep.rc|x/x/x/x/x/x/x/x/x/x/deep.rc|x/x/x/x/x/x/x/x/x/deep.rc|"
     "x/x/x/x/x/x/x/x/deep.rc|x/x/x/x/x/x/x/deep.rc|x/x/x/x/x/x/deep.rc|x/x/x/x/x/deep.rc|"
     "x/x/x/x/deep.rc|x/x/x/deep.rc|x/x/deep.rc|x/deep.rc|deep.rc",
     "deep x/x/x/x/x/x/x/x/x/x/x/x/x/x/deep.rc:1"},
    {"Variables",
     "A hello\nK1 $A$ world\nK2 $HomeX$\nK3 a$Nope$b\nR1 $R2$\nR2 x$R1$\nK4 x $R1$ y\n"
     "K5 cost $5\nB $A$!\nK6 $B$\nQ \"two words\" more\nK7 <$Q$>\nK8 a$$b\nSelf $Self$\n"
     "K9 [$Self$]\nK10 $Dollar$\nK11 $zz$ ; $b$\n",
     {}, nullptr, nullptr,
     "K1=hello world\nK2=/h\nK3=ab\nK4?\nK5=cost 5\nK6=hello!\nK7=<two words>\nK8=ab\nK9?\n"
     "K10=a$b\nK11?\nK6>hello!",
     ""},
    {"AnUnsetVariableInAnIncludePathIsNoted", "include \"$Unset$a.rc\"\n",
     {{"a.rc", "A 1\n"}}, nullptr, nullptr, "A=1", "variable main.rc:1"},
    {"GivenSettingsComeFirst", "K main\nDir main/\ninclude $Dir$a.rc\n",
     {{"set/a.rc", "A 1\n"}}, "K=from-set\nDir=set/", nullptr, "K=from-set\nA=1\nK>from-set|main",
     ""},
    {"NestedBlocksPrefixTheirKeys",
     "kVale\n{\n  WorkArea 1\n  Inner\n  {\n    Key 2\n  }\n  After 3\n}\nOutside 4\n}\n"
     "Alone\nNext x\n{\nNoPrefix 5\n}\n",
     {}, nullptr, nullptr,
     "kValeWorkArea=1\nkValeInnerKey=2\nkValeAfter=3\nOutside=4\nAlone?\nNoPrefix=5\n!kVale\n"
     "!WorkArea\n!kValeInner",
     ""},
    {"ABlockRunsIntoAnIncludedFile", "P\n{\ninclude a.rc\n}\nQ 3\n",
     {{"a.rc", "A 1\nif 1\nB 2\nendif\n"}}, nullptr, nullptr, "PA=1\nPB=2\nQ=3\n!Pif", ""},
    {"NestedConditions",
     "if 1\n  if 0\n    R a\n  elseif 1\n    R b\n    if 0\n    else\n      S s\n    endif\n  else\n"
     "    R c\n  endif\nelse\n  R d\n  if (\n  endif\nendif\nelse\nendif\nT t\n",
     {}, nullptr, nullptr, "R=b\nS=s\nT=t", ""},
    {"ConditionsReadEarlierLines",
     "N 5\nif N = 5 and defined(N)\nK yes\nendif\nif Later = 1\nL yes\nendif\nLater 1\n", {},
     nullptr, nullptr, "K=yes\n!L", "undefined main.rc:5"},
    {"AnUnreadableExpressionLeavesOutTheWholeConditional",
     "if 1 +\nR a\nelse\nR b\nendif\nR c\nif 0\nS a\nelseif )\nS b\nelse\nS c\nendif\n", {},
     nullptr, nullptr, "R=c\n!S", "expression main.rc:1; expression main.rc:9"},
    {"AnIfWithoutEndifIsNoted", "if 0\nR a\n", {}, nullptr, nullptr, "!R", "unclosed main.rc:1"},
};

INSTANTIATE_TEST_SUITE_P(Rules, ConfigReaderTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                           // GoogleTest takes only letters, digits and underscores in such a name,
                           // and no name twice, so `name` has to keep to that.
                           return std::string(info.param.name);
                         });

// Expressions with each operator, against N 5, S "Blue Sky", T on, Z 0.
struct ExpressionCase {
  const char* expression;
  int result;  // 1, 0, or -1 for one that cannot be read
};

class ConfigExpressionTest : public ::testing::TestWithParam<ExpressionCase> {};

// Puts the expression in an `if` whose two branches give R different values, so the branch taken
// can be read back. An expression that cannot be read leaves both branches out: R is then missing
// and the first note says why.
TEST_P(ConfigExpressionTest, DecidesTheBranch) {
  const ExpressionCase& c = GetParam();
  std::string text = "N 5\nS \"Blue Sky\"\nT on\nZ 0\nif " + std::string(c.expression) +
                     "\nR yes\nelse\nR no\nendif\n";
  ConfigText config = {};
  ASSERT_EQ(1, configTextParse(&config, text.data(), text.size()));
  char buffer[16];
  int found = configReadLine(&config, "R", buffer, sizeof buffer, "");
  if (c.result < 0) {
    EXPECT_EQ(0, found) << c.expression;
    ASSERT_GE(config.noteCount, 1) << c.expression;
    EXPECT_EQ(ConfigNoteUnreadableExpression, config.notes[0].kind) << c.expression;
  } else {
    EXPECT_STREQ(c.result ? "yes" : "no", buffer) << c.expression;
  }
  configTextFree(&config);
}

// Several rows fix precedence. "N - 1 * 2 = 3" holds since 5 - (1 * 2) is 3, where left to right
// would give 8. "1 or 0 and 0" is 1 because `and` binds tighter; the other grouping gives 0. "N /
// 2 = 2.5" rules out whole-number division, the "blue sky" row shows text compared without regard
// to case, and an undefined name equals empty text. Division by zero and arithmetic on text count
// as unreadable, not as false.
const ExpressionCase Expressions[] = {
    {"1", 1}, {"0", 0}, {"true", 1}, {"FALSE", 0}, {"N = 5", 1}, {"N <> 5", 0}, {"N < 6", 1},
    {"N <= 5", 1}, {"N > 5", 0}, {"N >= 5", 1}, {"N + 1 = 6", 1}, {"N - 1 * 2 = 3", 1},
    {"N / 2 = 2.5", 1}, {"(N - 1) * 2 = 8", 1}, {"-N = -5", 1}, {"S = \"blue sky\"", 1},
    {"S <> 'x'", 1}, {"\"a\" < \"b\"", 1}, {"S", 1}, {"T", 1}, {"not T", 0}, {"Z", 0},
    {"T = true", 1}, {"T and N > 4", 1}, {"false or N = 5", 1}, {"not (N = 5 or false)", 0},
    {"defined(N)", 1}, {"defined( Nope )", 0}, {"Nope = \"\"", 1}, {"N = \"5\"", 1},
    {"S = 5", 0}, {"not not not 0", 1}, {"1 or 0 and 0", 1},
    {"N +", -1}, {"(1", -1}, {"1)", -1}, {"1 / 0", -1}, {"S + 1", -1}, {"\"open", -1},
    {"1 2", -1}, {"defined N", -1}, {"#", -1}, {"", -1}, {"N == 5", -1},
    {"((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))", -1},
};

// Without a name function GoogleTest numbers the cases from 0; an expression such as "N = 5" could
// not be a test name.
INSTANTIATE_TEST_SUITE_P(Operators, ConfigExpressionTest, ::testing::ValuesIn(Expressions));

// The reader keeps where each line sits: its file, its branch, and the lines of branches that
// did not count, with their keys prefixed.
TEST(ConfigReaderBranches, LinesKnowTheirBranchAndTheUncountedOnesAreKept) {
  std::map<std::string, std::string> files = {
      {"main.rc", "kVale\n{\nif Bars > 0\n  WorkArea 0 0 0 -30\nelse\n  WorkArea 0 0 0 0\n"
                  "endif\n}\n*kValeMButton1 [.none; !a; !b]\n"}};
  const char* settings[] = {"Bars=1"};
  ConfigReadOptions options = {};
  options.settings = settings;
  options.settingCount = 1;
  options.readFile = memoryFile;
  options.readContext = &files;
  ConfigText config = {};
  ASSERT_EQ(1, configTextLoadFileWith(&config, "main.rc", &options));
  // The settings take file index 0 under the name --set, which moves main.rc to index 1.
  ASSERT_EQ(2, config.fileCount);
  EXPECT_STREQ("--set", configFileName(&config, 0));
  EXPECT_STREQ("main.rc", configFileName(&config, 1));
  int area = configFindLine(&config, "kValeWorkArea", 0);
  ASSERT_GE(area, 0);
  EXPECT_EQ(4, config.lines[area].number);
  EXPECT_EQ(1, config.lines[area].file);
  ASSERT_GE(config.lines[area].branch, 0);
  // `branch` is an index into config.branches, checked to be non-negative first, because -1 stands
  // for a line outside any conditional, like the binding below the block.
  const ConfigBranch& counted = config.branches[config.lines[area].branch];
  EXPECT_EQ(ConfigBranchIf, counted.kind);
  EXPECT_EQ(3, counted.number);
  EXPECT_EQ(1, counted.counted);
  EXPECT_STREQ("Bars > 0", counted.expression);
  int bind = configFindLine(&config, "*kValeMButton1", 0);
  ASSERT_GE(bind, 0);
  EXPECT_EQ(-1, config.lines[bind].branch);
  ASSERT_EQ(1, config.uncountedCount);
  const ConfigLine& other = config.uncounted[0];
  // A line is kept as start and length within config.text, so the string is built from both and
  // not read up to a terminator.
  EXPECT_EQ("kValeWorkArea 0 0 0 0", std::string(config.text + other.start, (size_t)other.length));
  EXPECT_EQ(6, other.number);
  ASSERT_GE(other.branch, 0);
  EXPECT_EQ(ConfigBranchElse, config.branches[other.branch].kind);
  EXPECT_EQ(0, config.branches[other.branch].counted);
  configTextFree(&config);
}

// A conditional past the nesting bound is left out whole: its lines do not count, each names a
// branch of it that did not count (not the counted branch around it), and the bound is noted
// even after a file's worth of other notes.
struct DeepCase {
  const char* name;
  int notesBefore;  // lines that each make a note before the conditionals
};

class ConfigReaderNesting : public ::testing::TestWithParam<DeepCase> {};

TEST_P(ConfigReaderNesting, AConditionalPastTheBoundIsLeftOutAndSaysSo) {
  const DeepCase& c = GetParam();
  std::string text;
  for (int i = 0; i < c.notesBefore; ++i) text += "K$ runs on\n";
  int first = c.notesBefore + 1;  // the line of the first `if`
  for (int i = 0; i < ConfigMaxNesting; ++i) text += "if 1\n";
  text += "if 1\nInside yes\nelse\nOther yes\nendif\n";  // one past the bound
  for (int i = 0; i < ConfigMaxNesting; ++i) text += "endif\n";
  text += "After yes\n";
  ConfigText config = {};
  ASSERT_EQ(1, configTextParse(&config, text.data(), text.size()));
  // The ifs start at `first` and take one line each, so the one past the bound is ConfigMaxNesting
  // lines further. Its else follows two lines after it.
  int deepIf = first + ConfigMaxNesting;
  EXPECT_EQ(-1, configFindLine(&config, "Inside", 0));
  EXPECT_EQ(-1, configFindLine(&config, "Other", 0));
  int after = configFindLine(&config, "After", 0);
  ASSERT_GE(after, 0);
  // Back outside any conditional, which also shows that the left-out conditional took its own
  // endif and not one of the outer ones.
  EXPECT_EQ(-1, config.lines[after].branch);
  ASSERT_EQ(2, config.uncountedCount);
  const int kinds[] = {ConfigBranchIf, ConfigBranchElse};
  for (int i = 0; i < 2; ++i) {
    const ConfigLine& line = config.uncounted[i];
    ASSERT_GE(line.branch, 0) << i;
    const ConfigBranch& branch = config.branches[line.branch];
    EXPECT_EQ(0, branch.counted) << "line " << line.number;
    EXPECT_EQ(kinds[i], branch.kind) << "line " << line.number;
    EXPECT_EQ(deepIf + 2 * i, branch.number) << "line " << line.number;
    ASSERT_GE(branch.parent, 0);
    EXPECT_EQ(1, config.branches[branch.parent].counted);
    EXPECT_EQ(deepIf - 1, config.branches[branch.parent].number);
  }
  // Searches the whole list because other notes can come first; -1 stays if the reader dropped
  // this one.
  int nested = -1;
  for (int i = 0; i < config.noteCount; ++i) {
    if (config.notes[i].kind == ConfigNoteNestedTooDeep) nested = i;
  }
  ASSERT_GE(nested, 0) << config.noteCount << " notes";
  EXPECT_EQ(deepIf, config.notes[nested].number);
  configTextFree(&config);
}

const DeepCase DeepCases[] = {{"Alone", 0}, {"AfterAThousandOtherNotes", 1100}};

INSTANTIATE_TEST_SUITE_P(Bound, ConfigReaderNesting, ::testing::ValuesIn(DeepCases),
                         [](const ::testing::TestParamInfo<DeepCase>& info) {
                           return std::string(info.param.name);
                         });

// A caller's read limit: an include that would bring the files past it is not read and the limit
// is noted once; kept text stops at it too. 0 reads up to ConfigReadMaxBytes.
struct LimitCase {
  const char* name;
  size_t limit;
  const char* present;  // keys found, one letter each
  const char* absent;
  bool noted;
};

class ConfigReaderLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ConfigReaderLimit, IncludesPastTheLimitAreLeftOut) {
  const LimitCase& c = GetParam();
  // The sizes decide the rows below: the running totals are 43, 104, 205 and 209 when all files
  // are taken in include order.
  std::map<std::string, std::string> files = {
      {"main.rc", "M 1\ninclude a.rc\ninclude b.rc\ninclude c.rc\n"},  // 43 bytes
      {"a.rc", "A " + std::string(58, 'a') + "\n"},                      // 61 bytes
      {"b.rc", "B " + std::string(98, 'b') + "\n"},                      // 101 bytes
      {"c.rc", "C 1\n"}};                                                // 4 bytes
  ConfigReadOptions options = {};
  options.readFile = memoryFile;
  options.readContext = &files;
  options.readLimit = c.limit;
  ConfigText config = {};
  // Has to succeed even when the main file alone is larger than the limit; only includes are left
  // out.
  ASSERT_EQ(1, configTextLoadFileWith(&config, "main.rc", &options));
  for (const char* key = c.present; *key != 0; ++key) {
    EXPECT_GE(configFindKey(&config, key, 1, 0), 0) << *key << " with limit " << c.limit;
  }
  for (const char* key = c.absent; *key != 0; ++key) {
    EXPECT_EQ(-1, configFindKey(&config, key, 1, 0)) << *key << " with limit " << c.limit;
  }
  int limits = 0;
  // Each comparison adds 0 or 1. The total has to be 1 even where several includes were left out.
  for (int i = 0; i < config.noteCount; ++i) limits += config.notes[i].kind == ConfigNoteReadLimit;
  EXPECT_EQ(c.noted ? 1 : 0, limits) << "with limit " << c.limit;
  configTextFree(&config);
}

// SmallerFilesStillFit: 43 + 61 = 104, b.rc would make 205 and is left out, then c.rc brings the
// total to exactly 108 and is read; so one skipped include does not end the reading, and a total
// equal to the limit is allowed. FirstFileAlone: main.rc has 43 bytes against a limit of 10 and is
// read all the same, while its three includes are not, with a single note between them.
const LimitCase LimitCases[] = {
    {"None", 0, "MABC", "", false},
    {"AllFit", 209, "MABC", "", false},
    {"OneTooMany", 208, "MAB", "C", true},  // 43 + 61 + 101 + 4 = 209
    {"SmallerFilesStillFit", 108, "MAC", "B", true},
    {"FirstFileAlone", 10, "M", "ABC", true},
    {"AboveTheMaximumIsTheMaximum", (size_t)ConfigReadMaxBytes * 2, "MABC", "", false},
};

INSTANTIATE_TEST_SUITE_P(Bound, ConfigReaderLimit, ::testing::ValuesIn(LimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.name);
                         });

// What an expansion reports: the first undefined and the first recursive variable.
TEST(ConfigReaderVariables, AnExpansionNamesWhatItMissed) {
  const char text[] = "R1 $R2$\nR2 $R1$\nK $Nope$ and $R1$ and $Other$\n";
  ConfigText config = {};
  ASSERT_EQ(1, configTextParse(&config, text, sizeof text - 1));
  char buffer[64];
  ConfigExpansion found;
  configExpand(&config, configValueText(&config, configFindLine(&config, "K", 0)), buffer,
               sizeof buffer, &found);
  // One recursive variable empties the whole result, the plain words around it included. An
  // undefined one alone only drops out, as a$Nope$b giving ab in the table above shows.
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(ConfigExpandUndefined | ConfigExpandRecursive, found.flags);
  EXPECT_STREQ("Nope", found.undefinedName);
  EXPECT_STREQ("R1", found.recursiveName);  // the name that closed the loop
  configTextFree(&config);
}

// Variables that double at every level end at the replacement bound, as an error.
TEST(ConfigReaderVariables, DoublingVariablesEndAsAnError) {
  std::string text = "V0 x\n";
  for (int i = 1; i <= 20; ++i) {
    // V1 is "$V0$$V0$", two references side by side, so V3 is 8 times x and V20 would be 2^20 =
    // 1048576 times x.
    text += "V" + std::to_string(i) + " $V" + std::to_string(i - 1) + "$$V" +
            std::to_string(i - 1) + "$\n";
  }
  text += "K $V20$\nSmall $V3$\n";
  ConfigText config = {};
  ASSERT_EQ(1, configTextParse(&config, text.data(), text.size()));
  std::vector<char> big(1 << 20);
  ConfigExpansion found;
  configExpand(&config, configValueText(&config, configFindLine(&config, "Small", 0)),
               big.data(), (int)big.size(), &found);
  EXPECT_STREQ("xxxxxxxx", big.data());
  // The buffer still holds the eight x from the call before, so finding it empty proves that the
  // failed expansion cleared it.
  configExpand(&config, configValueText(&config, configFindLine(&config, "K", 0)), big.data(),
               (int)big.size(), &found);
  EXPECT_STREQ("", big.data());
  // The bound is reported with the same flag as a true loop, so the flags alone do not tell the
  // two apart.
  EXPECT_EQ(ConfigExpandRecursive, found.flags);
  configTextFree(&config);
}

}  // namespace
