// Choosing a bound command: modifier names from the key-state bits, the table and field from the
// message, the first entry whose modifier matches without regard to ASCII case.
#include "mouse/dispatch_select.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

namespace {

TEST(ModifierName, ComesFromShiftAndControlBitsOnly) {
  const uint32_t buttonBits[] = {0x0, 0x1, 0x2, 0x10, 0x20, 0x40, 0x73};
  const struct {
    uint32_t keys;
    const char* name;
  } cases[] = {{0x0, ".none"}, {0x4, "SHIFT"}, {0x8, "CTRL"}, {0xC, "CTRL+SHIFT"}};
  for (uint32_t buttons : buttonBits) {
    for (const auto& c : cases) {
      uint32_t wParam = c.keys | buttons;
      EXPECT_STREQ(c.name, modifierNameFromKeyState(wParam)) << std::hex << wParam;
      // The high word (wheel delta, X button) never changes the name.
      EXPECT_STREQ(c.name, modifierNameFromKeyState(wParam | 0xFF880000u)) << std::hex << wParam;
    }
  }
}

TEST(AsciiCaseEquality, FoldsOnlyTheLettersAToZ) {
  const struct {
    const char* a;
    const char* b;
    int equal;
  } cases[] = {
      {"ctrl", "CTRL", 1},   {"Ctrl+Shift", "CTRL+SHIFT", 1}, {".none", ".NONE", 1},
      {"", "", 1},           {"ctrl", "ctr", 0},              {"ctr", "ctrl", 0},
      {"ctrl", "", 0},       {"", "ctrl", 0},                 {"@", "`", 0},  // 0x40 and 0x60
      {"[", "{", 0},         {"^", "~", 0},                   {"\xc4", "\xe4", 0},  // no locale
      {"shift", "shifT", 1}, {"SHIFT+CTRL", "CTRL+SHIFT", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.equal, equalsIgnoringAsciiCase(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.equal, equalsIgnoringAsciiCase(c.b, c.a)) << c.b << " / " << c.a;
  }
  EXPECT_EQ(0, equalsIgnoringAsciiCase(nullptr, "a"));
  EXPECT_EQ(0, equalsIgnoringAsciiCase("a", nullptr));
  EXPECT_EQ(0, equalsIgnoringAsciiCase(nullptr, nullptr));
}

// Six tables whose commands name their table, modifier entry and field, e.g. "B1 shift click";
// the sideways scroll's table is empty unless asked for.
class BoundTables {
 public:
  explicit BoundTables(bool tilt = false) {
    if (tilt) add(SourceTilt, "T", {"Ctrl", ".none"});
    add(SourceButton1, "B1", {".none", "shift", "Ctrl", "CTRL+shift", "ctrl", "ALT", "SHIFT+CTRL"});
    add(SourceButton2, "B2", {".NONE", "CTRL"});  // no SHIFT entry: no fall-back to .none
    add(SourceButton3, "B3", {"ctrl+shift", ".none"});
    add(SourceX1, "X1", {".none", "SHIFT"});
    add(SourceX2, "X2", {".none", "Ctrl"});
    add(SourceWheel, "W", {".none", "shift", "alt"});
    for (int s = 0; s < BindingSourceCount; ++s) {
      tables_[s].entries = entries_[s].empty() ? nullptr : entries_[s].data();
      tables_[s].count = (int32_t)entries_[s].size();
    }
  }
  BoundTables(const BoundTables&) = delete;
  BoundTables& operator=(const BoundTables&) = delete;

  const BindingTable* get() const { return tables_; }

 private:
  char* keep(const std::string& text) {
    texts_.push_back(text);
    return &texts_.back()[0];
  }

  void add(int source, const std::string& table, const std::vector<std::string>& modifiers) {
    for (const std::string& m : modifiers) {
      // The second "ctrl" of B1 gets other commands: only the first matching entry may answer.
      std::string label = table + " " + m + (m == "ctrl" ? "(2nd)" : "");
      entries_[source].push_back(
          {keep(m), keep(label + " press"), keep(label + " click"), keep(label + " double")});
    }
  }

  std::deque<std::string> texts_;  // a deque never moves what it holds
  std::vector<BindingEntry> entries_[BindingSourceCount];
  BindingTable tables_[BindingSourceCount];
};

struct SelectCase {
  uint32_t message;
  uint32_t wParam;
  const char* command;  // null: nothing bound
};

const SelectCase SelectCases[] = {
    // Buttons 1-3: down, up, double-click give press, click, double.
    {0x201, 0x0, "B1 .none press"},
    {0x202, 0x0, "B1 .none click"},
    {0x203, 0x0, "B1 .none double"},
    {0x201, 0x4, "B1 shift press"},
    {0x202, 0x8, "B1 Ctrl click"},            // the first of "Ctrl" and "ctrl" answers
    {0x203, 0xC, "B1 CTRL+shift double"},
    {0x201, 0x1 | 0x4, "B1 shift press"},     // button bits do not matter
    {0x202, 0x73 | 0x8, "B1 Ctrl click"},
    {0x204, 0x0, "B2 .NONE press"},
    {0x205, 0x8, "B2 CTRL click"},
    {0x206, 0x2 | 0x8, "B2 CTRL double"},
    {0x204, 0x4, nullptr},                    // SHIFT is not bound on button 2
    {0x205, 0xC, nullptr},
    {0x207, 0xC, "B3 ctrl+shift press"},
    {0x208, 0x0, "B3 .none click"},
    {0x209, 0x10 | 0xC, "B3 ctrl+shift double"},
    {0x209, 0x8, nullptr},
    // Wheel: the high word is a signed delta; below zero is the press field, else the click field.
    {0x20A, 0xFF880000u, "W .none press"},    // -120
    {0x20A, 0x00780000u, "W .none click"},    // +120
    {0x20A, 0x00000000u, "W .none click"},    // zero
    {0x20A, 0x80000000u | 0x4, "W shift press"},
    {0x20A, 0x7FFF0000u | 0x4, "W shift click"},
    {0x20A, 0xFFFF0000u | 0x4, "W shift press"},  // -1
    {0x20A, 0x00010000u | 0x8, nullptr},          // CTRL unbound; "alt" never matches
    // X buttons: the high word says which; down, up, double-click give press, click, double.
    {0x20B, 0x00010000u, "X1 .none press"},
    {0x20C, 0x00010000u | 0x4, "X1 SHIFT click"},
    {0x20D, 0x00010000u | 0x20, "X1 .none double"},
    {0x20B, 0x00020000u | 0x8, "X2 Ctrl press"},
    {0x20C, 0x00020000u, "X2 .none click"},
    {0x20D, 0x00020000u | 0x40 | 0x8, "X2 Ctrl double"},
    {0x20B, 0x00020000u | 0x4, nullptr},      // X2 has no SHIFT entry
    {0x20B, 0x00000000u, nullptr},            // no X button named
    {0x20C, 0x00030000u, nullptr},
    {0x20D, 0x01010000u, nullptr},            // 0x101: the whole high word counts, not its low byte
    {0x20B, 0xFFFF0000u, nullptr},
    // Other messages have no binding.
    {0x200, 0x0, nullptr},                    // mouse move
    {0x20E, 0x0, nullptr},
    {0x20E, 0x00010000u, nullptr},
    {0x113, 0x0, nullptr},
    {0x0, 0x0, nullptr},
    {0x201 + 0x10000, 0x0, nullptr},          // the whole message counts
    {0xFFFFFFFFu, 0x0, nullptr},
};

TEST(SelectBoundCommand, ChoosesTableFieldAndFirstMatchingEntry) {
  BoundTables tables;
  for (const SelectCase& c : SelectCases) {
    const char* command = selectBoundCommand(tables.get(), c.message, c.wParam);
    if (c.command == nullptr) {
      EXPECT_EQ(nullptr, command) << std::hex << "message " << c.message << " wParam " << c.wParam
                                  << " gave " << command;
    } else {
      ASSERT_NE(nullptr, command) << std::hex << "message " << c.message << " wParam " << c.wParam;
      EXPECT_STREQ(c.command, command) << std::hex << "message " << c.message << " wParam "
                                       << c.wParam;
    }
  }
}

// The sideways scroll: the tilt table, field 2 to the left (negative delta), else field 3. The
// wheel's table does not serve it, nor does it serve the wheel.
TEST(SelectBoundCommand, SidewaysScrollTakesTheTiltTable) {
  BoundTables tables(true);
  const SelectCase cases[] = {
      {0x20E, 0xFF880000u, "T .none press"},     // -120: to the left
      {0x20E, 0x00780000u, "T .none click"},     // +120: to the right
      {0x20E, 0x00000000u, "T .none click"},
      {0x20E, 0xFFFF0000u | 0x8, "T Ctrl press"},
      {0x20E, 0x7FFF0000u | 0x8 | 0x1, "T Ctrl click"},
      {0x20E, 0x00780000u | 0x4, nullptr},       // SHIFT is not bound sideways
      {0x20A, 0x00780000u | 0x8, nullptr},       // nor CTRL on the wheel
      {0x20A, 0xFF880000u, "W .none press"},
  };
  for (const SelectCase& c : cases) {
    const char* command = selectBoundCommand(tables.get(), c.message, c.wParam);
    EXPECT_STREQ(c.command, command) << std::hex << "message " << c.message << " wParam "
                                     << c.wParam;
  }
}

}  // namespace
