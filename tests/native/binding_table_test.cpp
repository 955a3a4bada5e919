// Loading a binding table through the host's line services (a scripted double here): the open and
// close, which lines become entries, first-wins modifiers, owned copies, overlong lines, release.
#include "mouse/binding_table.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/native/config_lines_double.h"

namespace {

const char Key[] = "KvaleButton1";

struct ExpectedEntry {
  std::string modifier, press, click, doubleClick;
};

class BindingTableLoad : public ::testing::Test {
 protected:
  void SetUp() override { resetConfigLines(); }
  void TearDown() override { releaseBindingTable(&table); }

  // Loads Key into `table` and checks the services were used as a pair.
  void load() {
    table.count = -7;
    table.entries = loadBindingTable(Key, &table.count);
    ConfigLinesStats stats = configLinesStats();
    EXPECT_EQ(1, stats.opens);
    EXPECT_EQ(0, stats.openHandles) << "LCClose not called for the open handle";
    EXPECT_EQ(0, stats.misuses);
  }

  void expectEntries(const std::vector<ExpectedEntry>& expected) {
    ASSERT_EQ((int32_t)expected.size(), table.count);
    if (expected.empty()) {
      EXPECT_EQ(nullptr, table.entries);
      return;
    }
    ASSERT_NE(nullptr, table.entries);
    for (size_t i = 0; i < expected.size(); ++i) {
      const BindingEntry& e = table.entries[i];
      EXPECT_EQ(expected[i].modifier, e.modifier) << "entry " << i;
      EXPECT_EQ(expected[i].press, e.pressAction) << "entry " << i;
      EXPECT_EQ(expected[i].click, e.clickAction) << "entry " << i;
      EXPECT_EQ(expected[i].doubleClick, e.doubleClickAction) << "entry " << i;
    }
  }

  BindingTable table = {nullptr, 0};
};

TEST_F(BindingTableLoad, FailedOpenLeavesTheCountAlone) {
  setConfigOpenFails(1);
  addConfigLine(Key, "[M;P;C;D]");
  int32_t count = 12345;
  EXPECT_EQ(nullptr, loadBindingTable(Key, &count));
  EXPECT_EQ(12345, count);
  ConfigLinesStats stats = configLinesStats();
  EXPECT_EQ(1, stats.failedOpens);
  EXPECT_EQ(0, stats.reads);
  EXPECT_EQ(0, stats.closes);
  EXPECT_EQ(0, stats.misuses);
}

TEST_F(BindingTableLoad, NoLinesGiveAnEmptyTable) {
  addConfigLine("KvaleButton2", "[M;P;C;D]");
  load();
  expectEntries({});
  EXPECT_EQ(0, table.count);  // written although nothing was accepted
}

TEST_F(BindingTableLoad, OnlySkippedLinesGiveAnEmptyTable) {
  for (const char* line : {"[M;P]", "no brackets", "[]", "[M; ;P;C]", "]x["}) addConfigLine(Key, line);
  load();
  expectEntries({});
}

TEST_F(BindingTableLoad, AcceptedLinesBecomeEntriesInOrder) {
  addConfigLine(Key, "KvaleButton1 [.none; !press; !click; !double]");
  addConfigLine("KvaleButton2", "KvaleButton2 [CTRL; !other; !other; !other]");
  addConfigLine(Key, "KvaleButton1 [SHIFT; !a]");
  addConfigLine(Key, "KvaleButton1 [ CTRL ; !run x.exe ; !c ]");
  addConfigLine(Key, "KvaleButton1 junk");
  addConfigLine(Key, "KvaleButton1 [CTRL+SHIFT;;!p;;!c;;]");
  load();
  expectEntries({{".none", "!press", "!click", "!double"},
                 {"CTRL", "!run x.exe", "!c", "!c"},
                 {"CTRL+SHIFT", "!p", "!c", "!c"}});
}

TEST_F(BindingTableLoad, FirstLineOfAModifierWinsWithoutRegardToCase) {
  addConfigLine(Key, "[ctrl; !first; !first; !first]");
  addConfigLine(Key, "[CTRL; !second; !second; !second]");
  addConfigLine(Key, "[Ctrl; !third; !third]");
  addConfigLine(Key, "[.NONE; !n; !n]");
  addConfigLine(Key, "[.none; !n2; !n2]");
  addConfigLine(Key, "[ctrl+shift; !cs; !cs]");
  addConfigLine(Key, "[CTRLX; !x; !x]");  // longer name: not the same modifier
  addConfigLine(Key, "[CTR; !y; !y]");    // shorter name: not the same either
  load();
  expectEntries({{"ctrl", "!first", "!first", "!first"},
                 {".NONE", "!n", "!n", "!n"},
                 {"ctrl+shift", "!cs", "!cs", "!cs"},
                 {"CTRLX", "!x", "!x", "!x"},
                 {"CTR", "!y", "!y", "!y"}});
}

// A rejected duplicate must not take the place of a later, different modifier.
TEST_F(BindingTableLoad, SkippedDuplicatesDoNotDisturbLaterEntries) {
  addConfigLine(Key, "[SHIFT; !s; !s]");
  addConfigLine(Key, "[shift; !dup; !dup]");
  addConfigLine(Key, "[CTRL; !c; !c]");
  load();
  expectEntries({{"SHIFT", "!s", "!s", "!s"}, {"CTRL", "!c", "!c", "!c"}});
}

TEST_F(BindingTableLoad, EachEntryOwnsFourSeparateCopies) {
  addConfigLine(Key, "[A; !p; !c]");           // field 4 copied from field 3
  addConfigLine(Key, "[B; !same; !same; !same]");
  load();
  ASSERT_EQ(2, table.count);
  std::vector<const char*> texts;
  for (int32_t i = 0; i < table.count; ++i) {
    const BindingEntry& e = table.entries[i];
    texts.insert(texts.end(), {e.modifier, e.pressAction, e.clickAction, e.doubleClickAction});
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) EXPECT_NE(texts[i], texts[j]) << i << " " << j;
  }
  // Writing into one copy leaves the others alone.
  table.entries[0].clickAction[1] = 'X';
  EXPECT_EQ(std::string("!c"), table.entries[0].doubleClickAction);
  EXPECT_EQ(std::string("!X"), table.entries[0].clickAction);
}

TEST_F(BindingTableLoad, ManyLinesAllKept) {
  std::vector<ExpectedEntry> expected;
  for (int i = 0; i < 300; ++i) {
    std::string modifier = "M" + std::to_string(i);
    std::string press = "!p" + std::to_string(i);
    addConfigLine(Key, ("[" + modifier + ";" + press + ";!c;!d]").c_str());
    expected.push_back({modifier, press, "!c", "!d"});
  }
  load();
  expectEntries(expected);
}

// Lines that do not fit the loader's 4096-byte buffer: the host gives the first 4095 characters,
// or a full buffer without terminator. The loader sees, either way, the first 4095 characters.
struct OverlongCase {
  const char* name;
  std::string line;
  int accepted;
  std::string doubleClick;
};

std::vector<OverlongCase> overlongCases() {
  std::string head = "[M;P;C;D]";
  std::string longField(4095 - 8, 'd');  // "[M;P;C;" + field + "]" is 4095 characters
  return {
      // Cut before the final ']': the last ']' left is the one after "D".
      {"cut before last bracket", head + std::string(5000, 'x') + "]", 1, "D"},
      // 4095 characters delivered whole: the final ']' is the 4095th.
      {"exactly 4095", "[M;P;C;" + longField + "]", 1, longField},
      // 4096 characters: the only ']' is the 4096th and is cut.
      {"exactly 4096", "[M;P;C;" + longField + "d]", 0, ""},
      {"far longer, one bracket", "[M;P;C;" + std::string(10000, 'd') + "]", 0, ""},
  };
}

TEST_F(BindingTableLoad, OverlongLinesAreCutAtTheBufferEitherWay) {
  for (OverlongDelivery delivery : {OverlongTerminated, OverlongUnterminated}) {
    for (const OverlongCase& c : overlongCases()) {
      SCOPED_TRACE(std::string(c.name) +
                   (delivery == OverlongTerminated ? ", terminated" : ", unterminated"));
      resetConfigLines();
      setOverlongDelivery(delivery);
      addConfigLine(Key, c.line.c_str(), c.line.size());
      addConfigLine(Key, "[N;Q;R;S]");  // the next line is read normally
      load();
      if (c.accepted) {
        expectEntries({{"M", "P", "C", c.doubleClick}, {"N", "Q", "R", "S"}});
      } else {
        expectEntries({{"N", "Q", "R", "S"}});
      }
      releaseBindingTable(&table);
    }
  }
}

TEST(BindingTableRelease, EmptiesTheTable) {
  resetConfigLines();
  addConfigLine("K", "[A;B;C;D]");
  addConfigLine("K", "[E;F;G]");
  BindingTable table;
  table.entries = loadBindingTable("K", &table.count);
  ASSERT_EQ(2, table.count);
  releaseBindingTable(&table);
  EXPECT_EQ(nullptr, table.entries);
  EXPECT_EQ(0, table.count);
  releaseBindingTable(&table);  // releasing an empty table again is harmless
  EXPECT_EQ(nullptr, table.entries);
  EXPECT_EQ(0, table.count);
}

}  // namespace
