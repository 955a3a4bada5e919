// The progress window's texts and bar, from plain numbers: amounts in KB or MB, a folder while
// counted, counted and after a count cut short, the rate over the last seconds (samples a step
// apart, the oldest dropped, a tick count that wraps), the time left, "item K of N", the folder's
// shown name, and buffers too small for a text (cut, terminated, nothing written past them).
#include "drop/progress_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

typedef std::u16string Text;

// The unit that the texts call MB. Being 64 bits wide it keeps products such as 8192 * MiB, which
// is 2 to the 33rd, from overflowing.
const uint64_t MiB = 1024 * 1024;

// Lets the texts be compared with narrow literals. A stray unit outside ASCII turns into '?' and
// so fails against the expected text.
std::string ascii(const Text& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? (char)c : '?';
  return out;
}

// The shape shared by amountText, rateText and itemText. headlineText and folderShownName take
// other arguments, so their tests call them directly.
typedef size_t (*Builder)(DropChar*, size_t, const ProgressFacts*);

// Besides returning the text, this checks on each call that the builder's result is the length
// without the terminator. 200 units are more than any text expected through it, so nothing is cut
// here.
std::string built(Builder build, const ProgressFacts& facts) {
  DropChar out[200];
  size_t length = build(out, 200, &facts);
  EXPECT_EQ(Text(out).size(), length);
  return ascii(Text(out));
}

// The empty braces zero everything not set below: no folder, no counting, no cut count, and a rate
// window without samples. Item 1 of 1 gives no item text.
ProgressFacts fileFacts(uint64_t done, uint64_t total) {
  ProgressFacts facts = {};
  facts.done = done;
  facts.total = total;
  facts.index = 1;
  facts.count = 1;
  return facts;
}

ProgressFacts folderFacts(uint64_t done, uint64_t total, uint32_t filesDone, uint32_t filesTotal) {
  ProgressFacts facts = fileFacts(done, total);
  facts.folder = true;
  facts.filesDone = filesDone;
  facts.filesTotal = filesTotal;
  return facts;
}

// A rate window that saw `perSecond` bytes a second for `seconds` seconds, a sample a step.
void steadyRate(RateWindow* rate, uint32_t start, uint64_t perSecond, int seconds,
                uint64_t doneBefore = 0) {
  // The start counts as the first sample, so with seconds at 0 the loop adds nothing and the
  // window holds that one alone.
  startRate(rate, start, doneBefore);
  for (int ms = RateStepMs; ms <= seconds * 1000; ms += RateStepMs) {
    // Multiplied before it is divided, so that steps shorter than a second keep their share of the
    // bytes.
    noteRate(rate, start + (uint32_t)ms, doneBefore + perSecond * (uint64_t)ms / 1000);
  }
}

// The total picks the unit for both numbers, and both are rounded down: one byte short of a
// megabyte out of one megabyte reads "0 of 1 MB".
TEST(ProgressText, AmountsOfAFile) {
  struct Case {
    uint64_t done, total;
    const char* expected;
  } cases[] = {
      {2586 * MiB + 5, 8192 * MiB, "2586 of 8192 MB"},
      {0, 8192 * MiB, "0 of 8192 MB"},
      {MiB - 1, MiB, "0 of 1 MB"},
      {300 * 1024, 900 * 1024, "300 of 900 KB"},  // below a megabyte: KB
      {0, 0, "0 of 0 KB"},
      {(uint64_t)1 << 62, (uint64_t)1 << 62, "4398046511104 of 4398046511104 MB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, built(amountText, fileFacts(c.done, c.total))) << c.expected;
  }
}

TEST(ProgressText, AmountsOfAFolder) {
  // While a folder is being counted, total and filesTotal hold what has been found so far, and the
  // text reports those instead of the amounts done.
  ProgressFacts counting = folderFacts(0, 350 * MiB, 0, 1200);
  counting.counting = true;
  ProgressFacts one = folderFacts(0, 0, 0, 1);
  one.counting = true;
  // After a cut count the totals are only a lower bound, so the text says "or more" for the files
  // and leaves the total bytes out.
  ProgressFacts cut = folderFacts(120 * MiB, 900 * MiB, 40, 2000);
  cut.countCut = true;
  struct Case {
    ProgressFacts facts;
    const char* expected;
  } cases[] = {
      {counting, "1200 files, 350 MB so far"},
      {one, "1 file, 0 KB so far"},
      {folderFacts(120 * MiB, 350 * MiB, 40, 2000), "120 of 350 MB, 40 of 2000 files"},
      {folderFacts(4096, 8192, 1, 1), "4 of 8 KB, 1 of 1 file"},
      {cut, "40 of 2000 or more files, 120 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, built(amountText, c.facts)) << c.expected;
}

// Bytes drive the bar unless they cannot: a folder of empty files goes by files, 30 of 120 giving
// 250, and so does a cut count, where bytes would give about 5 instead of 500. Past the files
// counted the bar stops 10 short of full, because more may follow. In the huge row 3 * 2^61 of
// 2^63 is 750, though multiplying the bytes by the scale first would overflow 64 bits.
TEST(ProgressText, BarPosition) {
  ProgressFacts counting = folderFacts(0, 350 * MiB, 0, 1200);
  counting.counting = true;
  ProgressFacts cutHalf = folderFacts(5 * MiB, 900 * MiB, 1000, 2000);
  cutHalf.countCut = true;
  ProgressFacts cutPast = folderFacts(5 * MiB, 900 * MiB, 2500, 2000);
  cutPast.countCut = true;
  struct Case {
    const char* what;
    ProgressFacts facts;
    int expected;
  } cases[] = {
      {"a quarter of a file", fileFacts(2048 * MiB, 8192 * MiB), 250},
      {"a whole file", fileFacts(8192 * MiB, 8192 * MiB), BarFull},
      {"more than the file had", fileFacts(9000 * MiB, 8192 * MiB), BarFull},
      {"an empty file", fileFacts(0, 0), 0},
      {"a huge file, no overflow", fileFacts((uint64_t)3 << 61, (uint64_t)1 << 63), 750},
      {"a folder: bytes, not files", folderFacts(175 * MiB, 350 * MiB, 1, 2000), 500},
      {"a folder of empty files: files", folderFacts(0, 0, 30, 120), 250},
      {"a folder being counted", counting, 0},
      {"a count cut short: files", cutHalf, 500},
      {"past the files counted: short of full", cutPast, BarFull - 10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, barPosition(&c.facts)) << c.what;
}

TEST(ProgressText, RateAndTimeLeft) {
  ProgressFacts facts = fileFacts(2586 * MiB, 8192 * MiB);
  EXPECT_EQ("", built(rateText, facts)) << "no samples yet";
  // The window is fed separately from facts.done: the samples give the speed, while done and total
  // give what is left to copy.
  startRate(&facts.rate, 1000, 0);
  noteRate(&facts.rate, 1000 + 750, 75 * MiB);
  EXPECT_EQ("", built(rateText, facts)) << "less than a second measured";
  noteRate(&facts.rate, 1000 + 900, 90 * MiB);  // less than a step after the last: not kept
  EXPECT_EQ(2, facts.rate.count);
  // 250 ms after the last kept sample, so this one counts and the window spans a full second: 100
  // MB in 1000 ms. 8192 - 2586 = 5606 MB are left, 56.06 seconds, rounded up to 57.
  noteRate(&facts.rate, 1000 + 1000, 100 * MiB);
  EXPECT_EQ("100 MB/s, 57 s left", built(rateText, facts));

  // Most totals are written as speed times seconds, so the time can be read off the row: 130
  // seconds is 2 min 10 s. Longer times drop the seconds and round up: one byte beyond 1500
  // seconds turns 25 minutes into 26.
  struct Case {
    uint64_t perSecond, done, total;
    const char* expected;
  } cases[] = {
      {45 * MiB, 0, 45 * MiB * 130, "45 MB/s, 2 min 10 s left"},
      {45 * MiB, 0, 45 * MiB * 120, "45 MB/s, 2 min left"},
      {45 * MiB, 0, 45 * MiB * 1500 + 1, "45 MB/s, 26 min left"},
      {10 * MiB, 0, 10 * MiB * 3900, "10 MB/s, 1 h 5 min left"},
      {10 * MiB, 0, 10 * MiB * 7200, "10 MB/s, 2 h left"},
      {5 * MiB / 2, 0, 5 * MiB, "2.5 MB/s, 2 s left"},
      {512 * 1024, 0, 1, "512 KB/s, 1 s left"},   // the last part of a second counts whole
      {0, 1, 10 * MiB, "0 KB/s"},                 // nothing moves: no time left
      {45 * MiB, 10 * MiB, 10 * MiB, "45 MB/s"},  // done
  };
  for (const Case& c : cases) {
    ProgressFacts f = fileFacts(c.done, c.total);
    steadyRate(&f.rate, 5000, c.perSecond, 4);
    EXPECT_EQ(c.expected, built(rateText, f)) << c.expected;
  }

  ProgressFacts cut = folderFacts(0, 900 * MiB, 40, 2000);
  cut.countCut = true;
  steadyRate(&cut.rate, 0, 45 * MiB, 4);
  EXPECT_EQ("45 MB/s", built(rateText, cut)) << "the total is not known after a cut count";
  // Samples are present here, yet the text stays empty for as long as the counting flag is set.
  ProgressFacts counting = folderFacts(0, 900 * MiB, 0, 2000);
  counting.counting = true;
  steadyRate(&counting.rate, 0, 45 * MiB, 4);
  EXPECT_EQ("", built(rateText, counting));
}

// The rate follows the last seconds: after a fast minute and four slow seconds it is the slow one.
TEST(ProgressText, RateForgetsOldSamples) {
  // Left uninitialised, which is fine only because steadyRate calls startRate before it notes a
  // sample.
  RateWindow rate;
  steadyRate(&rate, 0, 100 * MiB, 60);
  uint64_t fast = 0;
  ASSERT_TRUE(rateOf(&rate, &fast));
  EXPECT_EQ(100 * MiB, fast);
  // A minute of steps is more than the window holds, so the count has stopped at RateSamples and
  // older samples have made way.
  EXPECT_EQ(RateSamples, rate.count);
  steadyRate(&rate, 60000, 0, 0, 6000 * MiB);  // a new start forgets everything
  EXPECT_FALSE(rateOf(&rate, &fast));
  RateWindow slowing;
  steadyRate(&slowing, 0, 100 * MiB, 60);
  for (int ms = RateStepMs; ms <= 5000; ms += RateStepMs) {
    // The fast minute ended at 100 * 60 = 6000 MB, so the amounts carry on from there without a
    // jump. The exact result below shows that no sample from before tick 60000 is left in the
    // window.
    noteRate(&slowing, 60000 + (uint32_t)ms, 6000 * MiB + MiB * (uint64_t)ms / 1000);
  }
  uint64_t slow = 0;
  ASSERT_TRUE(rateOf(&slowing, &slow));
  EXPECT_EQ(MiB, slow);
}

// Samples closer than a step are not kept; a tick count that wraps is still a step later.
TEST(ProgressText, RateSamplesAStepApartAcrossTheWrap) {
  RateWindow rate;
  // The tick count reaches its maximum 500 ms after the start. The sample at 750 ms has tick 249,
  // smaller than the one before it, so elapsed time has to come from unsigned subtraction and not
  // from comparing ticks.
  uint32_t start = 0xFFFFFFFFu - 500;
  startRate(&rate, start, 0);
  noteRate(&rate, start + 100, 10);
  EXPECT_EQ(1, rate.count);
  // 1000 bytes a millisecond, hence the million a second below. Eight samples from 250 to 2000 ms
  // and the start make 9; the one at 100 ms was dropped and leaves no trace in the rate.
  for (uint32_t ms = 250; ms <= 2000; ms += 250) noteRate(&rate, start + ms, ms * 1000);
  EXPECT_EQ(9, rate.count);
  uint64_t perSecond = 0;
  ASSERT_TRUE(rateOf(&rate, &perSecond));
  EXPECT_EQ(1000000u, perSecond);
}

// An empty target name drops the " to " along with it, and the headline shown while counting does
// not mention the target. The item text is empty when the count is 0 or 1.
TEST(ProgressText, HeadlineAndItem) {
  DropChar out[100];
  ProgressFacts facts = fileFacts(0, 1);
  headlineText(out, 100, &facts, u"film.mkv", u"Desktop");
  EXPECT_EQ("Copying film.mkv to Desktop", ascii(out));
  headlineText(out, 100, &facts, u"film.mkv", u"");
  EXPECT_EQ("Copying film.mkv", ascii(out));
  facts.folder = true;
  facts.counting = true;
  headlineText(out, 100, &facts, u"Photos", u"Desktop");
  EXPECT_EQ("Counting the files in Photos", ascii(out));

  struct Case {
    uint32_t index, count;
    const char* expected;
  } cases[] = {
      {1, 1, ""}, {1, 0, ""}, {2, 3, "item 2 of 3"}, {100000, 100000, "item 100000 of 100000"}};
  for (const Case& c : cases) {
    ProgressFacts f = fileFacts(0, 1);
    f.index = c.index;
    f.count = c.count;
    EXPECT_EQ(c.expected, built(itemText, f));
  }
}

// Separators at the end are skipped first, however many, and then the last part is taken; both
// slashes separate. A drive root therefore gives "C:", and a path of separators alone gives an
// empty name.
TEST(ProgressText, FolderShownName) {
  struct Case {
    const char16_t* path;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\Users\\me\\Desktop", u"Desktop"},
      {u"C:\\Users\\me\\Desktop\\", u"Desktop"},
      {u"C:\\Users\\me\\Desktop\\\\", u"Desktop"},
      {u"C:/Users/me/Schreibtisch", u"Schreibtisch"},
      {u"\\\\?\\C:\\Users\\me\\\u684c\u9762", u"\u684c\u9762"},
      {u"C:\\", u"C:"},
      {u"Desktop", u"Desktop"},
      {u"", u""},
      {u"\\", u""},
  };
  for (const Case& c : cases) {
    DropChar out[DropPathSize];
    size_t length = folderShownName(out, DropPathSize, c.path);
    // Compared as Text, since ascii would turn both units of the Chinese name into '?' and hide a
    // wrong character.
    EXPECT_EQ(Text(c.expected), Text(out)) << ascii(c.path);
    EXPECT_EQ(Text(c.expected).size(), length);
  }
}

// Every builder cuts a text to its buffer and terminates it; the heap buffers are exactly that
// size, so a write past one is reported by AddressSanitizer.
TEST(ProgressText, TextsCutToTheBuffer) {
  ProgressFacts facts = folderFacts(120 * MiB, 350 * MiB, 40, 2000);
  facts.index = 2;
  facts.count = 3;
  steadyRate(&facts.rate, 0, 45 * MiB, 4);
  // Size 1 has room for the terminator alone, so each text must come out empty. At 40 the amount,
  // 31 units long, fits whole, while the headline, 42 units long, is still cut.
  for (size_t size = 1; size <= 40; ++size) {
    std::unique_ptr<DropChar[]> out(new DropChar[size]);
    Text amount = u"120 of 350 MB, 40 of 2000 files";
    // The length returned is that of the text as cut, not the length it would have had in a larger
    // buffer.
    EXPECT_EQ(std::min(size - 1, amount.size()), amountText(out.get(), size, &facts));
    EXPECT_EQ(amount.substr(0, size - 1), Text(out.get()));
    rateText(out.get(), size, &facts);
    // 350 - 120 = 230 MB at 45 MB a second is a little over 5 seconds, rounded up to 6.
    EXPECT_EQ(Text(u"45 MB/s, 6 s left").substr(0, size - 1), Text(out.get()));
    itemText(out.get(), size, &facts);
    EXPECT_EQ(Text(u"item 2 of 3").substr(0, size - 1), Text(out.get()));
    headlineText(out.get(), size, &facts, u"a long name of a folder", u"Desktop");
    EXPECT_EQ(Text(u"Copying a long name of a folder to Desktop").substr(0, size - 1),
              Text(out.get()));
    folderShownName(out.get(), size, u"C:\\Users\\me\\Desktop");
    EXPECT_EQ(Text(u"Desktop").substr(0, size - 1), Text(out.get()));
  }
}

}  // namespace
