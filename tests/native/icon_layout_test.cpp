// Kept icon positions: the store and the layout file's reader and writer.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "icons/icon_layout.h"
#include "icons/icon_layout_store.h"
#include "tests/native/exact_text.h"

namespace {

// Hands each test its own store, already put through resetIconLayoutStore. The unique_ptr keeps
// ownership, so the tests pass store.get() to the functions and never free anything themselves.
std::unique_ptr<IconLayoutStore> newStore() {
  std::unique_ptr<IconLayoutStore> store(new IconLayoutStore);
  resetIconLayoutStore(store.get());
  return store;
}

// The layout is zeroed first, so count starts at 0 and doubles as the next free slot. The order of
// the rectangles becomes the monitor number. Nothing checks the bound here: pass no more
// rectangles than monitors[] has room for.
IconMonitorLayout layoutOf(std::initializer_list<WorkRect> rects) {
  IconMonitorLayout layout = {};
  for (const WorkRect& r : rects) layout.monitors[layout.count++] = r;
  return layout;
}

// The numbers are left, top, right and bottom, not width and height: Right runs from x 1024 to
// 1824, so it is 800 wide and touches the right edge of Primary.
const WorkRect Primary = {0, 0, 1024, 768};
const WorkRect Right = {1024, 0, 1824, 600};

// Gives nonzero when the position was stored and 0 when it was refused. The layout is an index
// that shifts as layouts are used, so pass the number it has at the moment of the call.
int set(IconLayoutStore* store, int layout, const std::u16string& name, IconPosition p) {
  return setIconPosition(store, layout, name.data(), static_cast<int>(name.size()), &p);
}

// Null means that this one layout has no position for the name; other layouts are not searched.
const IconPosition* find(const IconLayoutStore* store, int layout, const std::u16string& name) {
  return findIconPosition(store, layout, name.data(), static_cast<int>(name.size()));
}

// Reads the text from a heap block of exactly its size (no terminator).
IconLayoutStatus readText(IconLayoutStore* store, const std::string& text, std::string* reason) {
  ExactText exact(text.data(), text.size(), 0);
  // The buffer is turned into a string whatever the status, so this relies on readIconLayout
  // terminating it on success too, where the text is empty.
  char why[96];
  IconLayoutStatus status = readIconLayout(store, exact.get(), text.size(), why, sizeof why);
  if (reason) *reason = why;
  return status;
}

// Asks for the upper bound first, so the writer has room, then cuts the string to the length it
// reports. A writer that gives up returns 0, which shows here as an empty string.
std::string writeText(const IconLayoutStore* store) {
  std::vector<char> buffer(iconLayoutTextBound(store));
  size_t n = writeIconLayout(store, buffer.data(), buffer.size());
  return std::string(buffer.data(), n);
}

TEST(IconLayoutStore, KeepsPositionsPerLayoutAndName) {
  auto store = newStore();
  IconMonitorLayout two = layoutOf({Primary, Right}), one = layoutOf({Primary});
  // The layout in use moves to index 0 and the ones before it shift back, which is why the return
  // value is 0 for a new layout and for a known one alike.
  ASSERT_EQ(0, useIconMonitorLayout(store.get(), &two));
  ASSERT_TRUE(set(store.get(), 0, u"Report.txt", {1, 0, 2, 0, 0}));
  ASSERT_TRUE(set(store.get(), 0, u"Notes", {0, 3, 1, 5, -4}));
  ASSERT_EQ(0, useIconMonitorLayout(store.get(), &one));  // two becomes layout 1
  EXPECT_EQ(1, findIconMonitorLayout(store.get(), &two));
  ASSERT_TRUE(set(store.get(), 0, u"Report.txt", {0, 4, 0, 0, 0}));

  const IconPosition* p = find(store.get(), 1, u"REPORT.TXT");  // names compare without case
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(1, p->monitor);
  EXPECT_EQ(2, p->row);
  p = find(store.get(), 0, u"report.txt");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(4, p->column);
  EXPECT_EQ(nullptr, find(store.get(), 0, u"Notes"));
  ASSERT_TRUE(set(store.get(), 0, u"report.TXT", {0, 6, 0, 0, 0}));  // changes, adds nothing
  // A layout of -1 counts across all layouts: Report.txt in both and Notes in one make 3. A fourth
  // would mean that the other spelling had been added as a separate name.
  EXPECT_EQ(3, countIconPositions(store.get(), -1));
  EXPECT_EQ(6, find(store.get(), 0, u"Report.txt")->column);

  // Back to the two monitors: their positions are still there.
  useIconMonitorLayout(store.get(), &two);
  EXPECT_EQ(0, findIconMonitorLayout(store.get(), &two));
  // Monitor 1 is what was set for the two monitors and column 6 what was set for the single one,
  // so swapping the indexes must carry each layout's positions along with it.
  EXPECT_EQ(1, find(store.get(), 0, u"Report.txt")->monitor);
  EXPECT_EQ(6, find(store.get(), 1, u"Report.txt")->column);

  // Renamed: both layouts follow; deleted: gone from both.
  ASSERT_TRUE(renameIconName(store.get(), u"Report.txt", 10, u"Plan.txt", 8));
  EXPECT_EQ(nullptr, find(store.get(), 0, u"Report.txt"));
  EXPECT_EQ(2, find(store.get(), 0, u"Plan.txt")->row);
  EXPECT_EQ(6, find(store.get(), 1, u"Plan.txt")->column);
  EXPECT_FALSE(renameIconName(store.get(), u"Nothing", 7, u"Else", 4));
  // The result is the number of positions removed, one from each layout here. Only Notes is left
  // after it.
  EXPECT_EQ(2, forgetIconName(store.get(), u"plan.txt", 8));
  EXPECT_EQ(1, countIconPositions(store.get(), -1));
  compactIconLayoutStore(store.get());
  // entryCount is compared only after compacting; countIconPositions already gave 1 before it. Use
  // the function, not the field, to learn how many positions are kept.
  EXPECT_EQ(1, store->entryCount);
  EXPECT_EQ(-4, find(store.get(), 0, u"Notes")->dy);

  // Refused: empty and too long names, a layout that does not exist, layouts of no monitor or
  // of too many.
  std::u16string longest(255, u'x'), tooLong(256, u'x');
  EXPECT_TRUE(set(store.get(), 0, longest, {0, 0, 0, 0, 0}));
  EXPECT_FALSE(set(store.get(), 0, tooLong, {0, 0, 0, 0, 0}));
  EXPECT_FALSE(set(store.get(), 0, u"", {0, 0, 0, 0, 0}));
  EXPECT_FALSE(set(store.get(), 5, u"a", {0, 0, 0, 0, 0}));
  IconMonitorLayout none = {};
  EXPECT_EQ(-1, useIconMonitorLayout(store.get(), &none));
  // One monitor above the limit. Only the count is raised, and the layout must be turned down on
  // that alone.
  none.count = IconLayoutMaxMonitors + 1;
  EXPECT_EQ(-1, useIconMonitorLayout(store.get(), &none));
}

TEST(IconLayoutStore, DropsTheLeastRecentlyUsedLayoutWithItsPositions) {
  auto store = newStore();
  // One layout more than the store holds. The right edge 640 + i makes each a different layout,
  // and both the name's last letter and the column carry i, so a survivor can be traced to its
  // round.
  for (int i = 0; i < IconLayoutMaxLayouts + 1; ++i) {
    WorkRect r = {0, 0, 640 + i, 480};
    IconMonitorLayout layout = layoutOf({r});
    useIconMonitorLayout(store.get(), &layout);
    ASSERT_TRUE(set(store.get(), 0, u"only-in-" + std::u16string(1, u'a' + i), {0, i, 0, 0, 0}));
  }
  EXPECT_EQ(IconLayoutMaxLayouts, store->layoutCount);
  EXPECT_EQ(IconLayoutMaxLayouts, countIconPositions(store.get(), -1));
  WorkRect first = {0, 0, 640, 480};
  IconMonitorLayout firstLayout = layoutOf({first});
  EXPECT_EQ(-1, findIconMonitorLayout(store.get(), &firstLayout));
  // Every remaining layout is searched, because the positions of a dropped layout must not turn up
  // under another one after the indexes have shifted.
  for (int l = 0; l < store->layoutCount; ++l) {
    EXPECT_EQ(nullptr, find(store.get(), l, u"only-in-a"));
  }
  // The second one is now the oldest and keeps its position.
  const IconPosition* b = find(store.get(), IconLayoutMaxLayouts - 1, u"only-in-b");
  ASSERT_NE(nullptr, b);
  // Column 1 is the i of the second round, so this is the position stored with that layout and not
  // one left over from another.
  EXPECT_EQ(1, b->column);
}

TEST(IconLayoutStore, CompactsWhenThePoolFillsWithForgottenNames) {
  auto store = newStore();
  IconMonitorLayout one = layoutOf({Primary});
  useIconMonitorLayout(store.get(), &one);
  ASSERT_TRUE(set(store.get(), 0, u"keeper", {0, 9, 9, 0, 0}));
  // More names than the pool holds at once, each forgotten after it was set.
  const int rounds = IconLayoutPoolUnits / 255 + 100;
  // Each round uses 255 units, so the rounds together need about 100 names more than the pool has
  // room for. They can succeed only if the space of forgotten names is used again.
  for (int i = 0; i < rounds; ++i) {
    std::u16string name(255, u'n');
    name[0] = static_cast<char16_t>(u'A' + i % 26);
    // This unit differs in every round, so no name repeats an earlier one and each needs space of
    // its own; the first unit alone comes round again after 26.
    name[1] = static_cast<char16_t>(0x4E00 + i);
    ASSERT_TRUE(set(store.get(), 0, name, {0, 1, 1, 0, 0})) << i;
    ASSERT_EQ(1, forgetIconName(store.get(), name.data(), 255)) << i;
  }
  EXPECT_LE(store->poolUsed, IconLayoutPoolUnits);
  // The kept name must still be found after the pool was compacted around it, so an entry's
  // nameStart has to stay in step with where its text lies.
  ASSERT_NE(nullptr, find(store.get(), 0, u"keeper"));
  EXPECT_EQ(9, find(store.get(), 0, u"keeper")->row);
  EXPECT_EQ(1, countIconPositions(store.get(), -1));
}

TEST(IconLayoutFile, WritesAndReadsBackNamesInAnyScript) {
  auto store = newStore();
  IconMonitorLayout two = layoutOf({Primary, Right}), left = layoutOf({Primary, {-800, 0, 0, 600}});
  // Used first, so it ends up as layout 1 behind the two monitors, and the file lists it second.
  useIconMonitorLayout(store.get(), &left);
  useIconMonitorLayout(store.get(), &two);
  const std::u16string longest(255, u'\u0416');  // three UTF-8 bytes each
  const std::u16string names[] = {
      u"Report.txt",
      u"Отчёт за 2026.docx",
      u"報告書.pdf",
      u"\U0001F600 smile",             // a pair of surrogates: one four-byte UTF-8 character
      u"a\\b",                         // a backslash
      u" lead and trail ",             // spaces at both ends
      std::u16string(u"tab\there"),
      std::u16string(u"lone\xD800") + u"x",  // an unpaired surrogate
      u"\u202Eevil",                   // a right-to-left override
      longest,
  };
  int i = 0;
  for (const auto& name : names) {
    // Every number follows from i, so a swapped or lost field shows. For the backslash name i is
    // 4, giving monitor 0, column 4, row 5, dx 1 and dy 8: the line "item 0 4 5 1 8" looked for
    // below. The first three names get a negative dx.
    ASSERT_TRUE(set(store.get(), 0, name, {i % 2, i, i + 1, i - 3, 2 * i}));
    ++i;
  }
  ASSERT_TRUE(set(store.get(), 1, u"Report.txt", {1, 0, 0, 0, 0}));
  std::string text = writeText(store.get());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(0u, text.find("kvale-icon-layout 1\nlayout 0,0,1024,768 1024,0,1824,600\n"));
  EXPECT_NE(std::string::npos, text.find("item 0 4 5 1 8 a\\\\b\n"));
  // Only the spaces at the two ends are escaped; those inside the name stay as they are.
  EXPECT_NE(std::string::npos, text.find(" \\u0020lead and trail\\u0020\n"));
  EXPECT_NE(std::string::npos, text.find("tab\\u0009here"));
  // An unpaired surrogate has no UTF-8 form, so it is written as an escape, while the proper pair
  // in the next check becomes one four-byte character.
  EXPECT_NE(std::string::npos, text.find("lone\\uD800x"));
  EXPECT_NE(std::string::npos, text.find("\xF0\x9F\x98\x80 smile"));
  // An item line names no layout: it belongs to the nearest layout line above it, so the order of
  // the lines carries meaning.
  EXPECT_NE(std::string::npos, text.find("layout 0,0,1024,768 -800,0,0,600\nitem 1 0 0 0 0 Report.txt\n"));
  // The closing line is 9 bytes with its newline and counts 2 layouts and 11 items: the ten names
  // in the first layout and Report.txt in the second.
  EXPECT_EQ(text.size() - 9, text.rfind("end 2 11\n"));

  auto back = newStore();
  std::string reason;
  ASSERT_EQ(IconLayoutRead, readText(back.get(), text, &reason)) << reason;
  EXPECT_EQ("", reason);
  ASSERT_EQ(2, back->layoutCount);
  EXPECT_TRUE(sameIconMonitorLayout(&back->layouts[0], &two));
  EXPECT_TRUE(sameIconMonitorLayout(&back->layouts[1], &left));
  i = 0;
  for (const auto& name : names) {
    const IconPosition* p = find(back.get(), 0, name);
    ASSERT_NE(nullptr, p) << i;
    EXPECT_EQ(i % 2, p->monitor);
    EXPECT_EQ(i, p->column);
    EXPECT_EQ(i + 1, p->row);
    EXPECT_EQ(i - 3, p->dx);
    EXPECT_EQ(2 * i, p->dy);
    // The exact units came back, not only a name that compares equal.
    const IconLayoutEntry* e = nullptr;
    // Entries are walked by hand because the position from findIconPosition does not show the
    // stored spelling. nameStart is an offset into the pool, and nameLength gives the end.
    for (int k = 0; k < back->entryCount; ++k) {
      if (back->entries[k].layout == 0 &&
          compareIconNames(back->pool + back->entries[k].nameStart, back->entries[k].nameLength,
                           name.data(), (int)name.size()) == 0) {
        e = &back->entries[k];
      }
    }
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(name, std::u16string(back->pool + e->nameStart, e->nameLength)) << i;
    ++i;
  }
  EXPECT_EQ(text, writeText(back.get()));  // the same bytes again

  // Into a buffer one byte short: nothing, and nothing written past it.
  ExactText small(text.data(), text.size() - 1, 0);
  EXPECT_EQ(0u, writeIconLayout(store.get(), small.get(), text.size() - 1));
  ExactText exact(text.data(), text.size(), 0);
  // A buffer of exactly the text's length is enough, so the writer needs no room for a terminator.
  EXPECT_EQ(text.size(), writeIconLayout(store.get(), exact.get(), text.size()));
}

TEST(IconLayoutFile, WritesTheCurrentLayoutEvenWithoutPositions) {
  auto store = newStore();
  IconMonitorLayout one = layoutOf({Primary}), two = layoutOf({Primary, Right});
  useIconMonitorLayout(store.get(), &two);
  useIconMonitorLayout(store.get(), &one);
  // The layout of two monitors has no positions and is not in use, so it is left out. The current
  // one is written all the same, and the end line counts 1 layout and 0 items.
  EXPECT_EQ("kvale-icon-layout 1\nlayout 0,0,1024,768\nend 1 0\n", writeText(store.get()));
  auto back = newStore();
  EXPECT_EQ(IconLayoutRead, readText(back.get(), writeText(store.get()), nullptr));
  EXPECT_EQ(1, back->layoutCount);
}

const char Good[] =
    "kvale-icon-layout 1\n"
    "layout 0,0,1024,768 1024,0,1824,600\n"
    "item 1 0 2 0 0 Report.txt\n"
    "item 0 3 1 0 0 Notes\n"
    "end 1 2\n";

TEST(IconLayoutFile, RefusesWhatIsNotAWholeFileOfThisFormatWithAReason) {
  const std::string head = "kvale-icon-layout 1\nlayout 0,0,1024,768\n";
  // Some limits the cases pin down: columns and rows end at 65535, offsets at 65536 either way. A
  // name's length counts UTF-16 units, so 254 letters and one four-byte character make 256 and are
  // refused. An unknown newer version is reported before the rest is parsed.
  const struct {
    std::string text;
    IconLayoutStatus status;
    const char* reason;
  } cases[] = {
      {"", IconLayoutEmpty, ""},
      {"[Desktop]\nicon=1\n", IconLayoutForeign, "not an icon layout file"},
      {"kvale-icon-layoutX 1\n", IconLayoutForeign, "not an icon layout file"},
      {std::string("\x89PNG\r\n\x1A\n\0\0", 10), IconLayoutForeign, "not an icon layout file"},
      {std::string(5000, 'k'), IconLayoutForeign, "not an icon layout file"},
      {"kvale-icon-layout 2\nanything\n", IconLayoutNewer, "version 2 is newer than this module's 1"},
      {"kvale-icon-layout x\n", IconLayoutCorrupt, "line 1: bad version"},
      {"kvale-icon-layout 0\nend 0 0\n", IconLayoutCorrupt, "line 1: bad version"},
      {"kvale-icon-layout 1\n", IconLayoutCutShort, "no end line"},
      {head + "item 0 1 2 0 0 a\n", IconLayoutCutShort, "no end line"},
      {head + "item 0 1 2 0 0 a\nend 1 2\n", IconLayoutCutShort,
       "line 4: the counts differ from the end line's"},
      {head + "hello\nend 1 0\n", IconLayoutCorrupt, "line 3: unknown line"},
      {head + "end 1 0\nitem 0 0 0 0 0 a\n", IconLayoutCorrupt, "line 4: text after the end line"},
      {head + "end 1\n", IconLayoutCorrupt, "line 3: bad end line"},
      {"kvale-icon-layout 1\nitem 0 0 0 0 0 a\nend 0 1\n", IconLayoutCorrupt,
       "line 2: item before any layout"},
      {"kvale-icon-layout 1\nlayout 0,0,1024\nend 1 0\n", IconLayoutCorrupt,
       "line 2: bad monitor rectangle"},
      {"kvale-icon-layout 1\nlayout 0,0,1024,768 \nend 1 0\n", IconLayoutCorrupt,
       "line 2: bad monitor rectangle"},
      {"kvale-icon-layout 1\nlayout\nend 1 0\n", IconLayoutCorrupt, "line 2: unknown line"},
      {"kvale-icon-layout 1\nlayout 0,0,0,768\nend 1 0\n", IconLayoutCorrupt,
       "line 2: empty monitor rectangle"},
      {"kvale-icon-layout 1\nlayout 0,0,9999999999,768\nend 1 0\n", IconLayoutCorrupt,
       "line 2: bad monitor rectangle"},
      {"kvale-icon-layout 1\nlayout 0,0,1,1 1,0,2,1 2,0,3,1 3,0,4,1 4,0,5,1 5,0,6,1 6,0,7,1 "
       "7,0,8,1 8,0,9,1 9,0,10,1\nend 1 0\n",
       IconLayoutCorrupt, "line 2: too many monitors"},
      {head + "layout 0,0,1024,768\nend 2 0\n", IconLayoutCorrupt, "line 3: layout given twice"},
      {head + "item 1 0 0 0 0 a\nend 1 1\n", IconLayoutCorrupt,
       "line 3: item on a monitor the layout does not have"},
      {head + "item 0 -1 0 0 0 a\nend 1 1\n", IconLayoutCorrupt, "line 3: item position out of range"},
      {head + "item 0 0 65536 0 0 a\nend 1 1\n", IconLayoutCorrupt,
       "line 3: item position out of range"},
      {head + "item 0 0 0 65537 0 a\nend 1 1\n", IconLayoutCorrupt,
       "line 3: item position out of range"},
      {head + "item 0 0 0 0 -65537 a\nend 1 1\n", IconLayoutCorrupt,
       "line 3: item position out of range"},
      {head + "item 0 65535 0 65536 -65536 a\nend 1 1\n", IconLayoutRead, ""},
      {head + "item 0 0 0 0 0\nend 1 1\n", IconLayoutCorrupt, "line 3: item without a name"},
      {head + "item 0 0 0 0 0 \nend 1 1\n", IconLayoutCorrupt, "line 3: empty name"},
      {head + "item 0 0 0 0 a b\nend 1 1\n", IconLayoutCorrupt, "line 3: bad item numbers"},
      {head + "item 0 0 0 0 0 a\\qb\nend 1 1\n", IconLayoutCorrupt, "line 3: bad escape in the name"},
      {head + "item 0 0 0 0 0 a\\u12G4\nend 1 1\n", IconLayoutCorrupt,
       "line 3: bad escape in the name"},
      {head + "item 0 0 0 0 0 a\\u12\nend 1 1\n", IconLayoutCorrupt, "line 3: bad escape in the name"},
      {head + "item 0 0 0 0 0 a\\\nend 1 1\n", IconLayoutCorrupt, "line 3: bad escape in the name"},
      {head + "item 0 0 0 0 0 a\tb\nend 1 1\n", IconLayoutCorrupt,
       "line 3: control character in the name"},
      {head + "item 0 0 0 0 0 \xC3\nend 1 1\n", IconLayoutCorrupt, "line 3: not UTF-8"},
      {head + "item 0 0 0 0 0 \xC0\xAF\nend 1 1\n", IconLayoutCorrupt, "line 3: not UTF-8"},
      {head + "item 0 0 0 0 0 \xED\xA0\x80\nend 1 1\n", IconLayoutCorrupt, "line 3: not UTF-8"},
      {head + "item 0 0 0 0 0 \xF4\x90\x80\x80\nend 1 1\n", IconLayoutCorrupt, "line 3: not UTF-8"},
      {head + "item 0 0 0 0 0 " + std::string(256, 'x') + "\nend 1 1\n", IconLayoutCorrupt,
       "line 3: name longer than 255 units"},
      {head + "item 0 0 0 0 0 " + std::string(254, 'x') + "\xF0\x9F\x98\x80\nend 1 1\n",
       IconLayoutCorrupt, "line 3: name longer than 255 units"},
      {head + "item 0 0 0 0 0 " + std::string(3000, 'x') + "\nend 1 1\n", IconLayoutCorrupt,
       "line 3: line too long"},
      // Accepted: a byte order mark, CRLF, comments and blank lines, the longest name.
      {"\xEF\xBB\xBFkvale-icon-layout 1\r\n# kept by kvale\r\n\r\nlayout 0,0,1024,768\r\n"
       "item 0 0 0 0 0 a\r\nend 1 1\r\n",
       IconLayoutRead, ""},
      {head + "item 0 0 0 0 0 " + std::string(255, 'x') + "\nend 1 1", IconLayoutRead, ""},
  };
  for (const auto& c : cases) {
    auto store = newStore();
    std::string reason;
    EXPECT_EQ(c.status, readText(store.get(), c.text, &reason)) << c.text.substr(0, 120);
    EXPECT_EQ(c.reason, reason) << c.text.substr(0, 120);
    // A refused file leaves nothing behind, even when its first lines were good: with "end 1 2"
    // after a single item, the layout and the item already read must be gone.
    if (c.status != IconLayoutRead) {
      EXPECT_EQ(0, store->layoutCount) << c.text.substr(0, 120);
      EXPECT_EQ(0, store->entryCount) << c.text.substr(0, 120);
    }
  }
}

TEST(IconLayoutFile, AFileCutAnywhereIsNeverTakenForWhole) {
  const std::string good(Good);
  for (size_t n = 0; n + 1 < good.size(); ++n) {  // the last newline alone may go
    auto store = newStore();
    std::string reason;
    IconLayoutStatus status = readText(store.get(), good.substr(0, n), &reason);
    EXPECT_NE(IconLayoutRead, status) << n;
    // With no bytes at all the status is empty and there is no reason to give, so only longer cuts
    // must explain themselves.
    if (n > 0) EXPECT_NE("", reason) << n << " " << iconLayoutStatusName(status);
  }
  auto store = newStore();
  EXPECT_EQ(IconLayoutRead, readText(store.get(), good.substr(0, good.size() - 1), nullptr));
  // Read into the store that the line before filled. The count below is still 2, not 4, so reading
  // again does not pile up positions.
  EXPECT_EQ(IconLayoutRead, readText(store.get(), good, nullptr));
  EXPECT_EQ(2, countIconPositions(store.get(), 0));
}

TEST(IconLayoutFile, RefusesTenMegabytesUnreadAndKeepsWhatFitsOfTooManyItems) {
  auto store = newStore();
  std::string big(10 << 20, 'x');
  // The text begins with a complete good file and keeps its full 10 MB, so the size is what gets
  // it refused, not its first lines.
  big.replace(0, strlen(Good), Good);
  std::string reason;
  EXPECT_EQ(IconLayoutTooLarge, readText(store.get(), big, &reason));
  EXPECT_EQ("larger than 4 MB", reason);

  std::string many = "kvale-icon-layout 1\nlayout 0,0,1024,768\n";
  for (int i = 0; i <= IconLayoutMaxEntries; ++i) many += "item 0 0 0 0 0 n" + std::to_string(i) + "\n";
  many += "end 1 " + std::to_string(IconLayoutMaxEntries + 1) + "\n";
  // Unlike the refusals above, a full store keeps what was read up to the limit.
  EXPECT_EQ(IconLayoutFull, readText(store.get(), many, &reason));
  EXPECT_EQ("line 16387: more positions than are kept; the rest left out", reason);
  EXPECT_EQ(IconLayoutMaxEntries, countIconPositions(store.get(), 0));
  EXPECT_NE(nullptr, find(store.get(), 0, u"n16383"));
  EXPECT_EQ(nullptr, find(store.get(), 0, u"n16384"));
  // What was kept writes out as a whole file again.
  auto back = newStore();
  // The end line now counts the 16384 positions kept, not the 16385 of the text they came from, or
  // this read would report a cut file.
  EXPECT_EQ(IconLayoutRead, readText(back.get(), writeText(store.get()), &reason)) << reason;
  EXPECT_EQ(IconLayoutMaxEntries, countIconPositions(back.get(), 0));
}

TEST(IconLayoutFile, ANullTextOrReasonBufferIsFine) {
  auto store = newStore();
  // A null text counts as empty even though the length says 5, and the reason may be left out by
  // passing null with size 0.
  EXPECT_EQ(IconLayoutEmpty, readIconLayout(store.get(), nullptr, 5, nullptr, 0));
  char one[1] = {'x'};
  EXPECT_EQ(IconLayoutForeign, readIconLayout(store.get(), "nope\n", 5, one, 1));
  // One byte has room for the terminator alone. It held 'x' before the call, so the zero was
  // written by the reader.
  EXPECT_EQ(0, one[0]);
  EXPECT_STREQ("cut short", iconLayoutStatusName(IconLayoutCutShort));
}

}  // namespace
