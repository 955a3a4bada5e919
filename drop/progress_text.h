// What the progress window of a background copy says, built from plain numbers: the amount done
// of the item's total, the rate over the last seconds, the time left, "item K of N", and the bar's
// position. Texts are UTF-16 (DropChar) and never longer than the buffer given.
#ifndef KVALE_DROP_PROGRESS_TEXT_H
#define KVALE_DROP_PROGRESS_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include "drop/drop_path.h"

enum {
  RateSamples = 17,         // the rate is taken over the last 16 steps of
  RateStepMs = 250,         // a quarter of a second: about 4 s
  RateKnownAfterMs = 1000,  // the rate (and the time left) is shown once it spans a second
  BarFull = 1000            // the bar's position runs from 0 to BarFull
};

// The bytes done at moments a step apart, oldest first, for the rate over the last seconds.
struct RateWindow {
  uint32_t at[RateSamples];    // milliseconds (a tick count: it may wrap)
  uint64_t done[RateSamples];  // bytes done then
  int count;
};

// How far an item is: a file (bytes), or a folder being counted or copied.
struct ProgressFacts {
  uint64_t done;        // bytes of the item copied so far
  uint64_t total;       // bytes of the item in all (for a folder: as counted)
  uint32_t filesDone;   // a folder's files copied so far
  uint32_t filesTotal;  // a folder's files as counted
  bool folder;
  bool counting;   // a folder's files are still being counted
  bool countCut;   // the count ran out of time: filesTotal and total are lower bounds
  uint32_t index;  // the item's place in its drop, from 1
  uint32_t count;  // the drop's items
  RateWindow rate;
};

// Forgets the samples and takes the first one.
void startRate(RateWindow* rate, uint32_t now, uint64_t done);
// Takes a sample when a step has passed since the last one; the oldest goes when it is full.
void noteRate(RateWindow* rate, uint32_t now, uint64_t done);
// Bytes a second over the samples kept; false while they span less than RateKnownAfterMs.
bool rateOf(const RateWindow* rate, uint64_t* bytesPerSecond);

// The bar's position, 0 to BarFull: bytes done of the total, or, when a folder's count ran out
// of time, files done of those counted (short of full until the copy ends).
int barPosition(const ProgressFacts* facts);

// Each writes a terminated text into out (size units, at least 1) and returns its length.
// "Copying NAME to FOLDER", or "Counting the files in NAME" while a folder is counted.
size_t headlineText(DropChar* out, size_t size, const ProgressFacts* facts, const DropChar* name,
                    const DropChar* folderName);
// "2586 of 8192 MB"; for a folder also "40 of 2000 files"; while counting "1200 files, 350 MB
// so far"; after a count cut short "40 of 2000 or more files, 120 MB".
size_t amountText(DropChar* out, size_t size, const ProgressFacts* facts);
// "45 MB/s, 2 min 10 s left" once the rate is known (without the time left when the total is
// not known or nothing moves), else empty.
size_t rateText(DropChar* out, size_t size, const ProgressFacts* facts);
// "item 2 of 3" when the drop holds several items, else empty.
size_t itemText(DropChar* out, size_t size, const ProgressFacts* facts);

// The name of a folder's path as shown: its last part ("Desktop" of "C:\Users\me\Desktop\"),
// or the drive ("C:") for a drive's root. Written into out as for the texts above.
size_t folderShownName(DropChar* out, size_t size, const DropChar* path);

#endif
