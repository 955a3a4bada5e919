// kvale-check's findings on small configurations: why each binding line is skipped, the questions
// it asks in the module's order, the work area per screen, the key warnings, the gestures.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "checker/check_binding_form.h"
#include "checker/check_config.h"
#include "checker/check_gestures.h"
#include "checker/check_output.h"

namespace {

// Runs the checker on short configurations held as strings and compares the report it fills:
// skipped lines with their reasons, the questions asked, settings, work areas, warnings and
// gestures. check() is the usual way in: it frees the previous results, parses the text under the
// name test.rc and runs checkConfiguration, after which the tests read report directly or through
// the helpers. Many tests are tables that call check() for each row, so a pointer taken from
// report or config does not survive the next call. Line numbers count from 1 within the string
// given.
class Checker : public ::testing::Test {
 protected:
  void TearDown() override {
    releaseCheckReport(&report);
    configTextFree(&config);
  }

  // screens holds widths and heights in turn, so the default 1024, 768 is one screen and the count
  // passed on is half the number of values.
  void check(const std::string& text, std::vector<int32_t> screens = {1024, 768}) {
    // Releasing first lets a test check many configurations in a row. The first call therefore
    // meets the zeroed report and config, and both release functions have to take that state.
    releaseCheckReport(&report);
    configTextFree(&config);
    // The name matters beyond the messages: the row that includes test.rc from test.rc expects it
    // to be recognised as an include loop.
    ASSERT_EQ(1, configTextParseWith(&config, text.data(), text.size(), "test.rc", nullptr));
    checkConfiguration(&config, "test.rc", screens.data(), (int)screens.size() / 2, &report);
  }

  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (int i = 0; i < report.warningCount; ++i) {
      // The file part is written here and not read from the warning, so the comparison covers the
      // line number and the text.
      texts.push_back("test.rc:" + std::to_string(report.warnings[i].at.line) + ": " +
                      report.warnings[i].text);
    }
    return texts;
  }

  // The warnings must be exactly `expected` (empty: none).
  void expectWarning(const char* expected, const char* context) const {
    std::vector<std::string> texts;
    if (expected[0] != 0) texts.push_back(expected);
    EXPECT_EQ(texts, warnings()) << context;
  }

  std::string reason(int source, int index) const {
    const CheckBindingLine& fact = report.sources[source].lines[index];
    char text[CheckReasonTextSize];
    describeSkip(&report, source, &fact, text, sizeof text);
    return text;
  }

  ConfigText config = {};
  CheckReport report = {};
};

// One row per reason a binding line is skipped: the configuration, the line (by number) whose
// fate is checked, and the reason the checker gives for it.
struct SkipCase {
  const char* config;
  int source;
  int lineNumber;
  int skip;
  const char* reason;
};

// After trimming, [CTRL; !Run notepad; ] ends in a semicolon, which opens no third field, so the
// line has two. In the row with ] before [ a closing bracket exists but does not follow the first
// opening one. The X2 row shows that modifiers are compared without regard to case, that the first
// line keeps the modifier and that comment lines count in the numbering.
const SkipCase SkipCases[] = {
    {"*kValeMButton1 .none; !Press; !Click", SourceButton1, 1, BindingSkipNoOpenBracket, "no ["},
    {"*kValeMButton1 [.none; !Press; !Click", SourceButton1, 1, BindingSkipNoCloseBracket,
     "no ] after the first ["},
    {"*kValeMButton1 ] .none [ !Press; !Click", SourceButton1, 1, BindingSkipNoCloseBracket,
     "no ] after the first ["},
    {"*kValeMButton1 [CTRL; !Run notepad; ]", SourceButton1, 1, BindingSkipFewFields,
     "fewer than three fields"},
    {"*kValeMButton1 [   ]", SourceButton1, 1, BindingSkipFewFields, "fewer than three fields"},
    {"*kValeMButton1 [M; ;C]", SourceButton1, 1, BindingSkipEmptyPress,
     "field 2 (the press command) is empty"},
    {"*kValeMButton1 [M;P; ;D]", SourceButton1, 1, BindingSkipEmptyClick,
     "field 3 (the click command) is empty"},
    {"*kValeMButton1 [M;P;C; ;D]", SourceButton1, 1, BindingSkipEmptyDoubleClick,
     "field 4 (the double-click command) is empty"},
    {"*kValeMButton1 [M; ; ;D]", SourceButton1, 1, BindingSkipEmptyPress,
     "field 2 (the press command) is empty"},  // the first blank field is named
    {"*kValeMWheelScroll [M; ;C]", SourceWheel, 1, BindingSkipEmptyPress,
     "field 2 (the command for a turn toward the user) is empty"},
    {"*kValeMButtonX2 [CTRL;a;b]\n; comment\n*kValeMButtonX2 [ctrl;c;d]", SourceX2, 3,
     BindingSkipModifierTaken, "the modifier \"CTRL\" is already bound by test.rc:1"},
    {"kValeDisableMButton3 yes\n*kValeMButton3 [.none;a;b]", SourceButton3, 2, CheckSkipSourceOff,
     "the source is switched off by kValeDisableMButton3 (test.rc:1): its lines are not read"},
};

TEST_F(Checker, EachSkippedLineGivesItsReason) {
  for (const SkipCase& c : SkipCases) {
    check(c.config);
    const CheckSource& source = report.sources[c.source];
    // The line is looked up by its number because its place in the source's list varies: for the
    // X2 row the wanted line is the second the source holds. A result of -1 stops the test before
    // the list is indexed with it.
    int index = -1;
    for (int i = 0; i < source.lineCount; ++i) {
      if (source.lines[i].at.line == c.lineNumber) index = i;
    }
    ASSERT_GE(index, 0) << c.config;
    EXPECT_EQ(c.skip, source.lines[index].skip) << c.config;
    EXPECT_EQ(c.reason, reason(c.source, index)) << c.config;
    EXPECT_EQ(1, report.skippedCount) << c.config;
    EXPECT_EQ(1, checkExitStatus(&report)) << c.config;
  }
}

// A line skipped for its form is shown as the module read it: the inside between the first [ and
// the last ], trimmed, and its fields, each trimmed (at most four: the rest is not read).
struct ReadCase {
  const char* line;
  const char* inside;  // null: no inside
  std::vector<std::string> fields;
};

// In the first row the inside runs from the first [ to the last ], giving !Popup] [] [ as a single
// field, since it holds no semicolon. In [ ;;M; ;C;D;E] the leading semicolons make no field, the
// blank between two semicolons makes an empty one, and E is dropped as the fifth.
const ReadCase ReadCases[] = {
    {"*kValeMButton1 .none [!Popup] [] []", "!Popup] [] [", {"!Popup] [] ["}},
    {"*kValeMButton1 [CTRL; !Run notepad; ]", "CTRL; !Run notepad;", {"CTRL", "!Run notepad"}},
    {"*kValeMButton1 [M; ; ;D]", "M; ; ;D", {"M", "", "", "D"}},
    {"*kValeMButton1 [ ;;M; ;C;D;E]", ";;M; ;C;D;E", {"M", "", "C", "D"}},
    {"*kValeMButton1 [   ]", "", {}},
    {"*kValeMButton1 ] .none [ !Press; !Click", nullptr, {}},
    {"*kValeMButton1 .none !Press !Click", nullptr, {}},
};

TEST_F(Checker, ALineSkippedForItsFormIsShownAsRead) {
  for (const ReadCase& c : ReadCases) {
    SCOPED_TRACE(c.line);
    check(c.line);
    const CheckBindingLine& fact = report.sources[SourceButton1].lines[0];
    ASSERT_NE(nullptr, fact.text);
    EXPECT_STREQ(c.line, fact.text);
    // Static, so it carries the previous row's values: readBindingInside has to set the flag and
    // the count anew on each call, also when the line has no inside.
    static CheckBindingRead read;
    readBindingInside(fact.text, &read);
    EXPECT_EQ(c.inside != nullptr, read.hasInside != 0);
    if (c.inside != nullptr) EXPECT_STREQ(c.inside, read.inside);
    EXPECT_EQ(c.fields, std::vector<std::string>(read.field, read.field + read.fieldCount));
  }
}

TEST_F(Checker, TheShownLineIsTheOneTheModuleGotAndOnlyFormSkipsKeepIt) {
  // $Cmd$ is replaced before the line reaches the module, so the report shows !Popup in its place.
  // The last line has a well-formed body but repeats CTRL in lower case, and so is skipped without
  // keeping its text.
  check("Cmd \"!Popup\"\n*kValeMButton1 .none [$Cmd$] [] []\n*kValeMButton1 [CTRL;a;b]\n"
        "*kValeMButton1 [ctrl;c;d]");
  const CheckSource& source = report.sources[SourceButton1];
  ASSERT_EQ(3, source.lineCount);
  EXPECT_STREQ("*kValeMButton1 .none [!Popup] [] []", source.lines[0].text);
  EXPECT_EQ(nullptr, source.lines[1].text);  // an entry
  EXPECT_EQ(nullptr, source.lines[2].text);  // its modifier taken: the form is right
}

// The form that works, in the key's own terms: the wheel's fields are no press and click.
TEST(CheckerBindingForm, EachKeyWithTheMeaningOfItsFields) {
  char form[CheckFormTextSize], example[CheckFormTextSize];
  bindingFormText(SourceButton1, form, sizeof form);
  bindingExampleText(SourceButton1, example, sizeof example);
  EXPECT_STREQ("*kValeMButton1 [MODIFIER; PRESS; CLICK; DOUBLECLICK]", form);
  EXPECT_STREQ("*kValeMButton1 [.none; !Popup; !About]", example);
  EXPECT_NE(nullptr, strstr(bindingFieldsMeaning(SourceX2), "DOUBLECLICK on a double click"));
  bindingFormText(SourceWheel, form, sizeof form);
  bindingExampleText(SourceWheel, example, sizeof example);
  EXPECT_STREQ("*kValeMWheelScroll [MODIFIER; TOWARD; AWAY]", form);
  EXPECT_STREQ("*kValeMWheelScroll [.none; !VolDown; !VolUp]", example);
  EXPECT_NE(nullptr, strstr(bindingFieldsMeaning(SourceWheel), "TOWARD runs on a turn toward the user"));
  bindingFormText(SourceTilt, form, sizeof form);
  EXPECT_STREQ("*kValeMWheelTilt [MODIFIER; LEFT; RIGHT]", form);
  EXPECT_NE(nullptr, strstr(bindingFieldsMeaning(SourceTilt), "LEFT runs on a scroll to the left"));
  // Each example is a line the module accepts as it stands.
  for (int source : {(int)SourceButton1, (int)SourceWheel, (int)SourceTilt}) {
    bindingExampleText(source, example, sizeof example);
    // parseBindingLine is given the example unchanged, so a help text that drifts from the
    // parser's rules fails here.
    BindingFields fields;
    EXPECT_EQ(1, parseBindingLine(example, &fields)) << source;
  }
}

TEST_F(Checker, AcceptedLinesBecomeEntriesAsTheModuleKeepsThem) {
  // The word before the bracket is ignored and the blanks around the fields go. The first line has
  // three fields, so its click command also serves the double click; the second names its own, d,
  // and its flag stays 0.
  check("*kValeMButton1 junk [ CTRL ;!a b; !c ]\n*kValeMButton1 [SHIFT;p;c;d]");
  const CheckSource& source = report.sources[SourceButton1];
  ASSERT_EQ(2, source.lineCount);
  EXPECT_EQ(BindingNotSkipped, source.lines[0].skip);
  EXPECT_EQ(0, source.lines[0].entry);
  EXPECT_EQ(1, source.lines[0].clickIsDoubleClick);
  EXPECT_EQ(0, source.lines[1].clickIsDoubleClick);
  const BindingEntry& entry = report.tables[SourceButton1].entries[0];
  EXPECT_STREQ("CTRL", entry.modifier);
  EXPECT_STREQ("!a b", entry.pressAction);
  EXPECT_STREQ("!c", entry.doubleClickAction);
  EXPECT_EQ(2, report.entryCount);
  EXPECT_EQ(0, checkExitStatus(&report));
}

TEST_F(Checker, AModifierOutsideTheFourNamesIsAcceptedWithAWarning) {
  // ALT and shift+ctrl count as entries and not as skipped lines, which is why the entry count is
  // 3. The names are compared without regard to case but in a fixed order: ctrl+shift passes,
  // shift+ctrl does not.
  check("*kValeMButton2 [ALT; !a; !b]\n*kValeMButton2 [shift+ctrl; !a; !b]\n*kValeMButton2 [ctrl+shift;a;b]");
  EXPECT_EQ(3, report.entryCount);
  EXPECT_EQ(0, report.skippedCount);
  EXPECT_EQ((std::vector<std::string>{
                "test.rc:1: modifier \"ALT\" is none of .none, SHIFT, CTRL, CTRL+SHIFT: the entry is "
                "never selected",
                "test.rc:2: modifier \"shift+ctrl\" is none of .none, SHIFT, CTRL, CTRL+SHIFT: the "
                "entry is never selected"}),
            warnings());
}

// The questions in the settings loader's order: a switched-off source reads no line.
TEST_F(Checker, AsksTheModulesQuestionsInItsOrder) {
  // Two lines for button 1 lead to three reads, the last finding nothing. Button 2 is switched
  // off, so after its bool there is no open, next or close; the other sources have no lines and
  // read once.
  check("kValeDisableMButton2 true\n*kValeMButton1 [a;b;c]\n*kValeMButton1 [d;e;f]");
  std::vector<std::string> asked;
  for (int i = 0; i < report.questionCount; ++i) {
    // Indexed by the kind's value, so the names have to follow the order in which the kinds are
    // numbered.
    static const char* const Kinds[] = {"bool", "int", "string", "line", "open", "next", "close"};
    const CheckQuestion& q = report.questions[i];
    asked.push_back(std::string(Kinds[q.kind]) + (q.key ? std::string(" ") + q.key : ""));
  }
  std::vector<std::string> expected = {"bool kValeDisableDoubleClick", "bool kValeDisableMButton1",
                                       "open", "next *kValeMButton1", "next *kValeMButton1",
                                       "next *kValeMButton1", "close", "bool kValeDisableMButton2"};
  for (const char* source : {"MButton3", "MButtonX1", "MButtonX2", "MWheelScroll"}) {
    expected.push_back(std::string("bool kValeDisable") + source);
    expected.push_back("open");
    expected.push_back(std::string("next *kVale") + source);
    expected.push_back("close");
  }
  expected.insert(expected.end(),
                  {"string kValeDesktopFolder", "bool kValeRecycleOnRezChange",
                   "int kValeDoubleClickTime", "bool kValeClearWorkAreaOnExit", "bool kValeWorkArea",
                   "line kValeWorkArea", "bool kValeAllMonitors"});
  // Monitors 2 to 9 are asked for whether or not the configuration names them; the first monitor's
  // area is the key without a number.
  for (int monitor = 2; monitor <= 9; ++monitor) {
    expected.push_back("line kValeWorkArea" + std::to_string(monitor));
  }
  expected.push_back("bool kValeDpiAware");
  expected.push_back("bool kValeCopyInBackground");
  expected.push_back("bool kValeCopyFolders");
  expected.push_back("bool kValeDragDrop");
  expected.insert(expected.end(), {"string kValeWallpaper", "string kValeWallpaperStyle",
                                   "string kValeWallpaperColor"});
  for (int monitor = 2; monitor <= 9; ++monitor) {
    expected.push_back("string kValeWallpaper" + std::to_string(monitor));
    expected.push_back("string kValeWallpaperStyle" + std::to_string(monitor));
  }
  expected.push_back("int kValeWallpaperInterval");
  expected.push_back("bool kValeWallpaperShuffle");
  // The sideways scroll's keys, then the icons' keys last of all.
  expected.insert(expected.end(),
                  {"bool kValeDisableMWheelTilt", "open", "next *kValeMWheelTilt", "close"});
  expected.insert(expected.end(),
                  {"bool kValeIcons", "int kValeIconSize", "line kValeIconSpacing",
                   "bool kValeIconsAutoArrange", "bool kValeIconsFreePlacement",
                   "string kValeIconTextColor", "line kValeIconFont", "string kValeIconsLayoutFile"});
  // The full sequence is compared, so a setting added to the loader needs its question entered
  // here at the same place.
  EXPECT_EQ(expected, asked);
}

TEST_F(Checker, SettingsComeWithTheirLineOrTheDefault) {
  // The quoted value ends at its closing quote, so the x after it is not part of the folder.
  // kValeWorkArea is read twice, as a truth value and as a line: off gives 0 for the first and the
  // text off for the second.
  check("kValeDoubleClickTime 250\nkValeDesktopFolder \"C:\\some folder\" x\nkValeWorkArea off");
  EXPECT_EQ(0, report.settings[CheckDisableDoubleClick].at.line);
  EXPECT_EQ(0, report.settings[CheckDisableDoubleClick].truth);
  EXPECT_EQ(1, report.settings[CheckDoubleClickTime].at.line);
  EXPECT_EQ(250, report.settings[CheckDoubleClickTime].number);
  EXPECT_EQ(0, report.settings[CheckDoubleClickTime].numberIsDefault);
  EXPECT_STREQ("C:\\some folder", report.settings[CheckDesktopFolder].text);
  EXPECT_EQ(2, report.settings[CheckDesktopFolder].at.line);
  EXPECT_EQ(0, report.settings[CheckWorkAreaTruth].truth);
  EXPECT_STREQ("off", report.settings[CheckWorkAreaLine].text);
}

// The desktop folder's section says whether OLE drops are on (kValeDragDrop, or kValeIcons) and
// what each key does; a folder that does not exist takes no drop at all, so it says nothing of
// them.
TEST_F(Checker, TheFolderSectionSaysWhatADropDoes) {
  struct Case {
    const char* config;
    int dragDrop;
    std::vector<std::string> present, absent;
  };
  const std::string on = "OLE drops are on (kValeDragDrop)";
  const std::string off = "OLE drops are off (kValeDragDrop)";
  // With kValeIcons and kValeDragDrop false, drops are still on but credited to kValeIcons, so
  // neither of the two fixed phrases may appear. The last row has the key on and no folder: the
  // flag is 1 while the text says that drops are not accepted.
  const Case cases[] = {
      {"kValeDesktopFolder \"C:\\desk\"\nkValeDragDrop\n", 1,
       {on, "Shift: files are moved", "Alt or Ctrl+Shift: a shortcut (.lnk)",
        "right button: a menu asks", "marked as downloaded"},
       {off}},
      {"kValeDesktopFolder \"C:\\desk\"\nkValeDragDrop false\n", 0, {off},
       {on, "Shift:", "onto an icon"}},
      {"kValeDesktopFolder \"C:\\desk\"\n", 0, {off}, {on}},
      // The icons take drops through OLE: on without the key, and the key named when given.
      {"kValeDesktopFolder \"C:\\desk\"\nkValeIcons\nkValeDragDrop false\n", 1,
       {"OLE drops are on (kValeIcons)", "Shift: files are moved", "onto an icon: a folder's"},
       {on, off}},
      {"kValeDesktopFolder \"C:\\desk\"\nkValeIcons\nkValeDragDrop\n", 1, {on}, {off}},
      {"kValeDragDrop\n", 1, {"none: drops are not accepted"}, {on, off}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    check(c.config);
    EXPECT_EQ(c.dragDrop, report.dragDrop);
    FILE* file = tmpfile();
    ASSERT_NE(nullptr, file);
    writeCheckText(file, &report);
    std::string text;
    // A stream opened for both must be repositioned between writing and reading; rewind does that
    // and also starts the reading at the first byte.
    rewind(file);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    fclose(file);
    for (const std::string& line : c.present) EXPECT_NE(std::string::npos, text.find(line)) << line;
    for (const std::string& line : c.absent) EXPECT_EQ(std::string::npos, text.find(line)) << line;
  }
}

TEST_F(Checker, ADoubleClickTimeThatIsNoNumberFallsBackWithAWarning) {
  // The leading 25 is not taken on its own: with letters after the digits the value counts as no
  // number, and the setting is flagged as default.
  check("kValeDoubleClickTime 25ms");
  EXPECT_EQ(1, report.settings[CheckDoubleClickTime].numberIsDefault);
  EXPECT_EQ((std::vector<std::string>{"test.rc:1: kValeDoubleClickTime \"25ms\" is not a whole "
                                      "number: the system double-click time serves"}),
            warnings());
}

struct KeyCase {
  // One line in KeyCases, but a whole configuration in ReadingCases, where the struct serves
  // again.
  const char* line;
  const char* warning;  // empty: none
};

// The key is quoted as the configuration spells it and the suggestions in the module's spelling,
// at most three. OtherModuleKey, which does not share the module's prefix, draws no warning. Where
// just the star is missing, the message adds that binding keys begin with it, while kValeButton1,
// which also lacks the M, gets the name alone. kValeWorkArea1 is no key: the numbered ones begin
// at 2.
const KeyCase KeyCases[] = {
    {"kValeWorkAre 0 0 0 -30", "test.rc:1: kValeWorkAre is not a key of the module; nearest: kValeWorkArea"},
    {"*kValeMButon1 [a;b;c]", "test.rc:1: *kValeMButon1 is not a key of the module; nearest: *kValeMButton1"},
    {"kValeMButton1 [a;b;c]", "test.rc:1: kValeMButton1 is not a key of the module; nearest: *kValeMButton1 (binding keys begin with *)"},
    {"*KVALEDISABLEDOUBLECLICK on", "test.rc:1: *KVALEDISABLEDOUBLECLICK is not a key of the module; nearest: kValeDisableDoubleClick"},
    {"kvaledisablembutton1 false", ""},  // the host compares keys without regard to case
    {"OtherModuleKey on", ""},
    {"kValeX2 on", "test.rc:1: kValeX2 is not a key of the module; nearest: kValeIcons"},
    {"kValeIconSise 32", "test.rc:1: kValeIconSise is not a key of the module; nearest: kValeIconSize"},
    // The usual slips: the star and the M of the binding keys, a key cut short, a near spelling.
    {"*kValeWheel .none [!VolUp] [!VolDown]", "test.rc:1: *kValeWheel is not a key of the module; nearest: *kValeMWheelScroll, *kValeMWheelTilt"},
    {"*kValeButton1 [a;b;c]", "test.rc:1: *kValeButton1 is not a key of the module; nearest: *kValeMButton1"},
    {"kValeButton1 [a;b;c]", "test.rc:1: kValeButton1 is not a key of the module; nearest: *kValeMButton1"},
    {"kValeMWheelScroll [a;b;c]", "test.rc:1: kValeMWheelScroll is not a key of the module; nearest: *kValeMWheelScroll (binding keys begin with *)"},
    {"KVALEMBUTTONX2 [a;b;c]", "test.rc:1: KVALEMBUTTONX2 is not a key of the module; nearest: *kValeMButtonX2 (binding keys begin with *)"},
    {"*kValeMWheel [a;b;c]", "test.rc:1: *kValeMWheel is not a key of the module; nearest: *kValeMWheelScroll, *kValeMWheelTilt"},
    {"*kValeMouseButton2 [a;b;c]", "test.rc:1: *kValeMouseButton2 is not a key of the module; nearest: *kValeMButton2"},
    {"*kValeMButton4 [a;b;c]", "test.rc:1: *kValeMButton4 is not a key of the module; nearest: *kValeMButton1, *kValeMButton2, *kValeMButton3"},
    {"*kValeMButtonX [a;b;c]", "test.rc:1: *kValeMButtonX is not a key of the module; nearest: *kValeMButtonX1, *kValeMButtonX2, *kValeMButton1"},
    {"kValeDisableButton1 on", "test.rc:1: kValeDisableButton1 is not a key of the module; nearest: kValeDisableMButton1"},
    {"kValeDisableWheel on", "test.rc:1: kValeDisableWheel is not a key of the module; nearest: kValeDisableMWheelScroll, kValeDisableMWheelTilt"},
    {"*kValeMWheelTilt [CTRL;a;b]", ""},
    {"kvaledisablemwheeltilt on", ""},
    {"*kValeWheelTilt [CTRL;a;b]", "test.rc:1: *kValeWheelTilt is not a key of the module; nearest: *kValeMWheelTilt"},
    {"*kValeMWheelTlit [CTRL;a;b]", "test.rc:1: *kValeMWheelTlit is not a key of the module; nearest: *kValeMWheelTilt"},
    {"kValeDisableTilt on", "test.rc:1: kValeDisableTilt is not a key of the module; nearest: kValeDisableMWheelTilt, kValeDisableMButton1, kValeDisableMButton2"},
    {"*kValeWorkArea 0 0 0 -30", "test.rc:1: *kValeWorkArea is not a key of the module; nearest: kValeWorkArea"},
    {"kValeWorkArea1 0 0 0 -30", "test.rc:1: kValeWorkArea1 is not a key of the module; nearest: kValeWorkArea, kValeWorkArea2, kValeWorkArea3"},
    {"kValeAllMonitor", "test.rc:1: kValeAllMonitor is not a key of the module; nearest: kValeAllMonitors"},
    {"kValeDoubleClick 300", "test.rc:1: kValeDoubleClick is not a key of the module; nearest: kValeDoubleClickTime"},
    {"kValeRecycleOnResChange", "test.rc:1: kValeRecycleOnResChange is not a key of the module; nearest: kValeRecycleOnRezChange"},
};

TEST_F(Checker, KeysThatLookLikeTheModulesButAreNotNameTheNearest) {
  for (const KeyCase& c : KeyCases) {
    check(c.line);
    expectWarning(c.warning, c.line);
  }
}

TEST_F(Checker, ASettingGivenTwiceCountsOnceWithAWarning) {
  // KVALEWORKAREA is the same key as kValeWorkArea, so the second line is a repeat and -30 stays.
  // The repeated binding key draws no warning, because each such line can be an entry of its own.
  check("kValeWorkArea 0 0 0 -30\nKVALEWORKAREA 0 0 0 -40\n*kValeMButton1 [.none;b;c]\n*kValeMButton1 [SHIFT;b;c]");
  EXPECT_EQ((std::vector<std::string>{"test.rc:2: KVALEWORKAREA again: only test.rc:1 counts"}), warnings());
  EXPECT_STREQ("0 0 0 -30", report.settings[CheckWorkAreaLine].text);
}

// What the reading itself meets: includes, variables in the module's values, expressions.
const KeyCase ReadingCases[] = {
    {"include nowhere.rc\nkValeDisableMButton1 false",
     "test.rc:1: include \"nowhere.rc\": the file cannot be read: its lines are left out"},
    {"include test.rc\nkValeDisableMButton1 false",
     "test.rc:1: include \"test.rc\": that file is already being read (an include loop): it is "
     "not read again"},
    {"kValeDesktopFolder C:\\$KvaleCheckNoSuchVariable$\\drops",
     "test.rc:1: $KvaleCheckNoSuchVariable$ is set by no line and no environment variable: it "
     "reads as empty"},
    {"*kValeMButton1 [.none; !Run $KvaleCheckNoSuchVariable$; !b]",
     "test.rc:1: $KvaleCheckNoSuchVariable$ is set by no line and no environment variable: it "
     "reads as empty"},
    {"A $B$\nB $A$\nkValeDesktopFolder \"$A$\"",
     "test.rc:3: $A$ refers back to itself (or nests too deep): kValeDesktopFolder reads as empty"},
    {"Root C:\\theme\\\nkValeDesktopFolder $Root$drops", ""},
    {"if 1 +\nkValeDisableMButton1 true\nendif",
     "test.rc:1: the expression \"1 +\" cannot be read: the whole conditional up to its endif "
     "is left out"},
    {"if Unset = 1\nkValeDisableMButton1 true\nendif",
     "test.rc:1: Unset in the condition is set by no line before it: it reads as empty"},
    {"kValeWorkArea\"0 0 0 -30\"\nOther[1] x",
     "test.rc:1: the key kValeWorkArea\" runs into a \" without a blank: the line is no setting "
     "and is skipped"},
    {"if 1\nkValeDisableMButton1 true",
     "test.rc:1: this if has no endif: its conditional runs to the end of the configuration"},
};

TEST_F(Checker, TheReadingWarnsAboutIncludesVariablesAndExpressions) {
  for (const KeyCase& c : ReadingCases) {
    check(c.line);
    expectWarning(c.warning, c.line);
  }
  // The backslash at the end of the first line belongs to the value; it neither joins the lines
  // nor is lost, so Root and drops make C:\theme\drops.
  check("Root C:\\theme\\\nkValeDesktopFolder $Root$drops");
  EXPECT_STREQ("C:\\theme\\drops", report.settings[CheckDesktopFolder].text);
}

// The module's lines in conditional branches: the branch that counted, and the lines left out.
TEST_F(Checker, TheModulesLinesInBranchesAreListedWithTheirBranch) {
  check("N 2\nif N = 1\n  kValeWorkArea 0 0 0 -10\nelseif N = 2\n  kValeWorkArea 0 0 0 -20\n"
        "  Other x\nelse\n  *kValeMButton1 [.none; a; b]\nendif\nkValeClearWorkAreaOnExit on\n");
  EXPECT_STREQ("0 0 0 -20", report.settings[CheckWorkAreaLine].text);
  ASSERT_EQ(3, report.conditionLineCount);
  const CheckConditionLine* lines = report.conditionLines;
  EXPECT_EQ(5, lines[0].at.line);
  EXPECT_EQ(1, lines[0].counted);
  EXPECT_EQ(4, config.branches[lines[0].branch].number);
  EXPECT_EQ(3, lines[1].at.line);
  EXPECT_EQ(0, lines[1].counted);
  EXPECT_STREQ("kValeWorkArea", lines[1].key);
  EXPECT_EQ(8, lines[2].at.line);
  EXPECT_EQ(0, lines[2].counted);
  EXPECT_STREQ("*kValeMButton1", lines[2].key);
  EXPECT_EQ(ConfigBranchElse, config.branches[lines[2].branch].kind);
  // A binding in a branch not taken does not reach its source, so it is not listed as a skipped
  // line either.
  EXPECT_EQ(0, report.sources[SourceButton1].lineCount);
}

struct AreaCase {
  const char* config;
  int32_t width, height;
  WorkRect rect;  // as applied at start
  int custom;
  const char* warning;  // empty: none
};

// The four values stand for left, right, top and bottom, which is why 100,301,0,0 becomes left 100
// and right 301. A negative value counts from the far edge: 768 - 30 gives the bottom 738, and
// 1024 - 1200 the left -176. In the first row the right value 0 gives the full width of 1024. In
// the last row off reads as 0 among the numbers, so the area still applies at the start.
const AreaCase AreaCases[] = {
    {"kValeWorkArea 0 0 0 -30", 1024, 768, {0, 0, 1024, 738}, 1, ""},
    {"kValeWorkArea 0 0 0 -30", 1920, 1080, {0, 0, 1920, 1050}, 1, ""},
    {"kValeWorkArea 100,301,0,0", 1024, 768, {100, 0, 301, 768}, 1, ""},
    {"kValeWorkArea .none .none 20", 1024, 768, {0, 20, 1024, 768}, 1, ""},
    {"", 1024, 768, {0, 0, 1024, 768}, 0, ""},  // no key: the whole screen, as meant
    {"kValeWorkArea 0,0,0,0", 1024, 768, {0, 0, 1024, 768}, 0,
     "test.rc:1: on a 1024x768 screen the work area comes out as the whole screen: the custom area is off"},
    {"kValeWorkArea 900,0,0,0", 1024, 768, {0, 0, 1024, 768}, 0,
     "test.rc:1: on a 1024x768 screen the work area comes out as the whole screen: the custom area is off"},
    {"kValeWorkArea -1200 0 0 0", 1024, 768, {-176, 0, 1024, 768}, 1,
     "test.rc:1: on a 1024x768 screen the work area (-176, 0, 1024, 768) lies partly off the screen"},
    {"kValeWorkArea -5000 0 0 0", 1024, 768, {-3976, 0, 0, 768}, 1,
     "test.rc:1: on a 1024x768 screen the work area (-3976, 0, 0, 768) lies wholly off the screen"},
    {"kValeWorkArea 0 3000 0 0", 1024, 768, {0, 0, 3000, 768}, 1,
     "test.rc:1: on a 1024x768 screen the work area (0, 0, 3000, 768) lies partly off the screen"},
    {"kValeWorkArea off 0 0 -30", 1024, 768, {0, 0, 1024, 738}, 1,
     "test.rc:1: on a 1024x768 screen the start applies the custom area, but kValeWorkArea reads as "
     "off: after the start the whole screen serves"},
};

TEST_F(Checker, TheWorkAreaPerScreenWithItsWarnings) {
  for (const AreaCase& c : AreaCases) {
    check(c.config, {c.width, c.height});
    ASSERT_EQ(1, report.screenCount);
    const CheckScreen& screen = report.screens[0];
    EXPECT_EQ(c.custom, screen.custom) << c.config;
    // The rectangle the start applies: the whole screen when the custom area is off.
    EXPECT_EQ(c.rect.left, screen.rect.left) << c.config;
    EXPECT_EQ(c.rect.top, screen.rect.top) << c.config;
    EXPECT_EQ(c.rect.right, screen.rect.right) << c.config;
    EXPECT_EQ(c.rect.bottom, screen.rect.bottom) << c.config;
    expectWarning(c.warning, c.config);
  }
}

TEST_F(Checker, WorkAreaValuesAsRead) {
  // Either kind of quote, commas and blanks may surround a value, and .none counts in any case.
  // Three values are given and three reported: the missing fourth is not filled in.
  check("kValeWorkArea '10', .NONE \"-5\"");
  ASSERT_EQ(3, report.areaValueCount);
  EXPECT_EQ(0, report.areaValues[0].isNone);
  EXPECT_EQ(10, report.areaValues[0].number);
  EXPECT_EQ(1, report.areaValues[1].isNone);
  EXPECT_EQ(-5, report.areaValues[2].number);
}

// The gestures come from the module's dispatch selection: no fall-back to .none, the double click
// from the click command, and no double click at all without the timers.
TEST_F(Checker, GesturesShowWhatEachEventRuns) {
  // The third argument of checkGesture is the modifier; as these calls use it, 0 stands for .none,
  // 1 for SHIFT and 2 for CTRL.
  check("*kValeMButton1 [.none;p;c]\n*kValeMButtonX2 [SHIFT;xp;xc;xd]\n*kValeMWheelScroll [ctrl;down;up]");
  CheckGesture g;
  checkGesture(&report, SourceButton1, 0, GestureDoubleClick, &g);
  EXPECT_STREQ("c", g.command);
  // Button 1 has three fields, so c serves the double click too, and fromClick tells this apart
  // from a command given for it, as xd is below.
  EXPECT_EQ(1, g.fromClick);
  checkGesture(&report, SourceButton1, 1, GesturePress, &g);
  EXPECT_EQ(nullptr, g.command);
  checkGesture(&report, SourceX2, 1, GestureDoubleClick, &g);
  EXPECT_STREQ("xd", g.command);
  EXPECT_EQ(0, g.fromClick);
  checkGesture(&report, SourceX1, 1, GesturePress, &g);
  EXPECT_EQ(nullptr, g.command);
  // The wheel reuses the press and click slots: a press is a turn toward the user, a click a turn
  // away.
  checkGesture(&report, SourceWheel, 2, GesturePress, &g);
  EXPECT_STREQ("down", g.command);
  checkGesture(&report, SourceWheel, 2, GestureClick, &g);
  EXPECT_STREQ("up", g.command);
  checkGesture(&report, SourceTilt, 2, GesturePress, &g);
  EXPECT_EQ(nullptr, g.command);  // the wheel's lines do not bind the sideways scroll
  EXPECT_EQ(2, checkGestureCountFor(SourceTilt));

  // The first line becomes the entry, the second repeats CTRL in other letters and the third has
  // two fields, hence one entry and two skips. That leaves .none unbound, which the call with
  // modifier 0 shows.
  check("*kValeMWheelTilt [CTRL;left;right]\n*kValeMWheelTilt [ctrl;l2;r2]\n*kValeMWheelTilt [.none;l]");
  EXPECT_EQ(1, report.entryCount);
  EXPECT_EQ(2, report.skippedCount);
  checkGesture(&report, SourceTilt, 2, GesturePress, &g);
  EXPECT_STREQ("left", g.command);
  checkGesture(&report, SourceTilt, 2, GestureClick, &g);
  EXPECT_STREQ("right", g.command);
  checkGesture(&report, SourceTilt, 0, GestureClick, &g);
  EXPECT_EQ(nullptr, g.command);
  // The wheel's binding belonged to the earlier configuration and must be gone after the new
  // check().
  checkGesture(&report, SourceWheel, 2, GestureClick, &g);
  EXPECT_EQ(nullptr, g.command);

  // Switched off by its truth value, read after every other setting.
  check("kValeDisableMWheelTilt on\n*kValeMWheelTilt [CTRL;left;right]");
  EXPECT_EQ(1, report.settings[CheckDisableTilt].truth);
  EXPECT_STREQ("kValeDisableMWheelTilt", report.settings[CheckDisableTilt].key);
  // Pins the tilt switch as the last numbered setting; one added after it fails here.
  EXPECT_EQ(CheckSettingCount - 1, (int)CheckDisableTilt);
  checkGesture(&report, SourceTilt, 2, GesturePress, &g);
  EXPECT_EQ(nullptr, g.command);
  // A source that is off still lists its lines, so each can be shown with the reason it was not
  // read.
  ASSERT_EQ(1, report.sources[SourceTilt].lineCount);
  EXPECT_EQ(CheckSkipSourceOff, report.sources[SourceTilt].lines[0].skip);

  // The fourth field d is a double-click command, but with double clicks disabled it is not
  // offered: the command is null and pressAndClick is set instead.
  check("kValeDisableDoubleClick on\n*kValeMButton1 [.none;p;c;d]");
  checkGesture(&report, SourceButton1, 0, GestureDoubleClick, &g);
  EXPECT_EQ(nullptr, g.command);
  EXPECT_EQ(1, g.pressAndClick);
}

}  // namespace
