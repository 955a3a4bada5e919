/*
 * Turns the plain counters of a running copy into a bar position and the short texts that describe
 * it. Samples enter a RateWindow through startRate and noteRate, rateOf derives a speed from the
 * oldest and newest ones kept, and rateText builds the speed and the time left on that. The text
 * functions start a Writer on the caller's buffer and append through put, so a text that is too
 * long is cut, not overrun. No state or lock is kept here: the facts must not change while a call
 * reads them.
 */
#include "drop/progress_text.h"

static const uint64_t KiB = 1024;
static const uint64_t MiB = 1024 * 1024;

// Older slots keep stale values; count alone says which are valid, so it goes back to 1 here.
void startRate(RateWindow* rate, uint32_t now, uint64_t done) {
  rate->count = 1;
  rate->at[0] = now;
  rate->done[0] = done;
}

void noteRate(RateWindow* rate, uint32_t now, uint64_t done) {
  if (rate->count == 0) {
    startRate(rate, now, done);
    return;
  }
  // Unsigned subtraction gives the right gap even when the tick count wraps: from 0xFFFFFFF0 to
  // 0x10 is 32 ms. Calls that come too early are dropped, so the samples stay at least a step
  // apart.
  if (now - rate->at[rate->count - 1] < (uint32_t)RateStepMs) return;
  // When full, the samples move down one slot, which keeps at[0] the oldest, as rateOf expects.
  // Seventeen samples enclose sixteen steps.
  if (rate->count == RateSamples) {
    for (int i = 1; i < RateSamples; ++i) {
      rate->at[i - 1] = rate->at[i];
      rate->done[i - 1] = rate->done[i];
    }
    --rate->count;
  }
  rate->at[rate->count] = now;
  rate->done[rate->count] = done;
  ++rate->count;
}

// The speed ends at the last sample, not at the present moment, so a stalled copy slows down only
// as noteRate goes on adding samples with an unchanged byte count.
bool rateOf(const RateWindow* rate, uint64_t* bytesPerSecond) {
  if (rate->count < 2) return false;
  uint32_t span = rate->at[rate->count - 1] - rate->at[0];
  // This also keeps span from being zero in the division below.
  if (span < (uint32_t)RateKnownAfterMs) return false;
  uint64_t first = rate->done[0];
  uint64_t last = rate->done[rate->count - 1];
  // A byte count that went back counts as nothing moved; the plain subtraction would wrap to a
  // huge figure.
  uint64_t moved = last > first ? last - first : 0;
  // Bytes a millisecond first when the product could overflow (over 16 000 TB moved).
  *bytesPerSecond = moved < UINT64_MAX / 1000 ? moved * 1000 / span : moved / span * 1000;
  return true;
}

// part / whole in thousandths, at most BarFull.
static int thousandths(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0;
  if (part >= whole) return BarFull;
  // Dropping ten bits from both numbers keeps their ratio and makes room for the multiplication by
  // BarFull. For example, 2586 of 8192 needs no shift and gives 2586000 / 8192 = 315.
  while (whole > UINT64_MAX / BarFull) {
    part >>= 10;
    whole >>= 10;
  }
  return (int)(part * BarFull / whole);
}

int barPosition(const ProgressFacts* facts) {
  if (facts->counting) return 0;
  if (facts->folder && facts->countCut) {
    // The files counted are fewer than the folder holds: the bar stays short of full.
    int position = thousandths(facts->filesDone, facts->filesTotal);
    // With 2000 of 2000 counted files done the result is 990, not 1000, since more files may
    // follow.
    return position > BarFull - 10 ? BarFull - 10 : position;
  }
  // A folder holding only empty files has no bytes to measure, so its files move the bar.
  if (facts->total == 0 && facts->folder) return thousandths(facts->filesDone, facts->filesTotal);
  return thousandths(facts->done, facts->total);
}

// A text being written: never past size - 1 units, always terminated.
struct Writer {
  DropChar* out;
  size_t size;
  size_t at;
};

static Writer beginText(DropChar* out, size_t size) {
  Writer writer = {out, size, 0};
  out[0] = 0;
  return writer;
}

static void put(Writer* writer, DropChar unit) {
  // One unit is held back for the terminator, and units beyond that are dropped silently. With
  // size 1 the text stays empty.
  if (writer->at + 1 >= writer->size) return;
  writer->out[writer->at++] = unit;
  writer->out[writer->at] = 0;
}

static void putText(Writer* writer, const char* text) {
  while (*text != 0) put(writer, (DropChar)(unsigned char)*text++);
}

static void putName(Writer* writer, const DropChar* name) {
  while (*name != 0) put(writer, *name++);
}

// Digits come out lowest first and are then written in reverse. The do loop makes zero print as
// "0", and 24 places are enough for the 20 digits of the largest value.
static void putNumber(Writer* writer, uint64_t value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) put(writer, (DropChar)digits[--count]);
}

// Bytes in the unit chosen by `scale` (what the largest figure of the line needs): KB below a
// megabyte, MB above.
static uint64_t unitAmount(uint64_t bytes, uint64_t scale) {
  return scale < MiB ? bytes / KiB : bytes / MiB;
}

static const char* unitName(uint64_t scale) { return scale < MiB ? " KB" : " MB"; }

// Both figures take the unit of the total, so that one unit name fits both: 512 KB of 8 MB reads
// "0 of 8 MB".
static void putAmountOf(Writer* writer, uint64_t done, uint64_t total) {
  putNumber(writer, unitAmount(done, total));
  putText(writer, " of ");
  putNumber(writer, unitAmount(total, total));
  putText(writer, unitName(total));
}

static void putBytes(Writer* writer, uint64_t bytes) {
  putNumber(writer, unitAmount(bytes, bytes));
  putText(writer, unitName(bytes));
}

size_t headlineText(DropChar* out, size_t size, const ProgressFacts* facts, const DropChar* name,
                    const DropChar* folderName) {
  Writer writer = beginText(out, size);
  if (facts->counting) {
    putText(&writer, "Counting the files in ");
    putName(&writer, name);
    return writer.at;
  }
  putText(&writer, "Copying ");
  putName(&writer, name);
  if (folderName[0] != 0) {
    putText(&writer, " to ");
    putName(&writer, folderName);
  }
  return writer.at;
}

size_t amountText(DropChar* out, size_t size, const ProgressFacts* facts) {
  Writer writer = beginText(out, size);
  if (!facts->folder) {
    putAmountOf(&writer, facts->done, facts->total);
    return writer.at;
  }
  if (facts->counting) {
    putNumber(&writer, facts->filesTotal);
    putText(&writer, facts->filesTotal == 1 ? " file, " : " files, ");
    putBytes(&writer, facts->total);
    putText(&writer, " so far");
    return writer.at;
  }
  // The byte total is only a lower bound here, so the bytes done stand alone, in a unit chosen by
  // their own size.
  if (facts->countCut) {
    putNumber(&writer, facts->filesDone);
    putText(&writer, " of ");
    putNumber(&writer, facts->filesTotal);
    putText(&writer, " or more files, ");
    putBytes(&writer, facts->done);
    return writer.at;
  }
  putAmountOf(&writer, facts->done, facts->total);
  putText(&writer, ", ");
  putNumber(&writer, facts->filesDone);
  putText(&writer, " of ");
  putNumber(&writer, facts->filesTotal);
  putText(&writer, facts->filesTotal == 1 ? " file" : " files");
  return writer.at;
}

static void putRate(Writer* writer, uint64_t perSecond) {
  if (perSecond < MiB) {
    putNumber(writer, perSecond / KiB);
    putText(writer, " KB/s");
  } else if (perSecond < 10 * MiB) {
    // Integer tenths avoid floating point and are cut, not rounded: 2621440 bytes a second gives
    // 25, shown as "2.5 MB/s".
    uint64_t tenths = perSecond * 10 / MiB;
    putNumber(writer, tenths / 10);
    put(writer, u'.');
    putNumber(writer, tenths % 10);
    putText(writer, " MB/s");
  } else {
    putNumber(writer, perSecond / MiB);
    putText(writer, " MB/s");
  }
}

// "45 s", "2 min 10 s", "25 min", "1 h 5 min": finer parts dropped where they mean little.
static void putDuration(Writer* writer, uint64_t seconds) {
  if (seconds < 60) {
    putNumber(writer, seconds);
    putText(writer, " s");
  } else if (seconds < 600) {
    putNumber(writer, seconds / 60);
    putText(writer, " min");
    if (seconds % 60 != 0) {
      put(writer, u' ');
      putNumber(writer, seconds % 60);
      putText(writer, " s");
    }
  } else if (seconds < 3600) {
    // From ten minutes on, seconds are rounded up to whole minutes: 601 s reads "11 min".
    putNumber(writer, (seconds + 59) / 60);
    putText(writer, " min");
  } else {
    uint64_t minutes = (seconds + 59) / 60;
    putNumber(writer, minutes / 60);
    putText(writer, " h");
    if (minutes % 60 != 0) {
      put(writer, u' ');
      putNumber(writer, minutes % 60);
      putText(writer, " min");
    }
  }
}

size_t rateText(DropChar* out, size_t size, const ProgressFacts* facts) {
  Writer writer = beginText(out, size);
  uint64_t perSecond = 0;
  if (facts->counting || !rateOf(&facts->rate, &perSecond)) return writer.at;
  putRate(&writer, perSecond);
  bool totalKnown = !(facts->folder && facts->countCut) && facts->total > 0;
  if (totalKnown && perSecond > 0 && facts->done < facts->total) {
    uint64_t left = facts->total - facts->done;
    putText(&writer, ", ");
    // Rounded up, so unfinished work does not show "0 s left": 250 bytes at 100 a second gives 3
    // s.
    putDuration(&writer, left / perSecond + (left % perSecond != 0 ? 1 : 0));
    putText(&writer, " left");
  }
  return writer.at;
}

size_t itemText(DropChar* out, size_t size, const ProgressFacts* facts) {
  Writer writer = beginText(out, size);
  if (facts->count < 2) return writer.at;
  putText(&writer, "item ");
  putNumber(&writer, facts->index);
  putText(&writer, " of ");
  putNumber(&writer, facts->count);
  return writer.at;
}

// Trailing separators are skipped first, then the start is sought backwards. For "D:\Films\" end
// goes from 9 to 8 and begin stops at 3, giving "Films". A path of separators alone gives an empty
// text.
size_t folderShownName(DropChar* out, size_t size, const DropChar* path) {
  Writer writer = beginText(out, size);
  size_t end = 0;
  while (path[end] != 0) ++end;
  while (end > 0 && (path[end - 1] == u'\\' || path[end - 1] == u'/')) --end;
  size_t begin = end;
  while (begin > 0 && path[begin - 1] != u'\\' && path[begin - 1] != u'/') --begin;
  for (size_t i = begin; i < end; ++i) put(&writer, path[i]);
  return writer.at;
}
