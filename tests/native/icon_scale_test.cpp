// The icons at each monitor's scale: numbers at 96 DPI and in the host's units turned into a
// monitor's pixels, monitors grouped into looks, and the image a picture is drawn from.
#include <gtest/gtest.h>

#include <vector>

#include "icons/icon_grid.h"
#include "icons/icon_scale.h"

namespace {

// The result is value * dpi / 96 to the nearest whole number, halves going away from zero: -13 at
// 144 is -19.5 and gives -20. A DPI of 0 or less counts as 96, while a positive one is held to
// 48..960. 2000000000 at 960 would be ten times as large, so it stops at the largest int.
TEST(IconScale, NumbersAt96DpiOnEachScale) {
  struct Case {
    int value, dpi, pixels;
  } cases[] = {
      {48, 96, 48},   {48, 120, 60},   {48, 144, 72},   {48, 192, 96},  {48, 0, 48},
      {48, -5, 48},   {100, 144, 150}, {75, 120, 94},   // 93.75 rounds up
      {75, 168, 131},  // 131.25 rounds down
      {-12, 144, -18}, {-13, 144, -20},  // font heights are negative: -19.5 away from zero
      {48, 20, 24},    // below 48 DPI: taken as 48
      {48, 5000, 480},  // above 960: taken as 960
      {2000000000, 960, 0x7FFFFFFF},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pixels, iconScaledValue(c.value, c.dpi)) << c.value << " at " << c.dpi;
  }
}

// The bounds apply after scaling: 256 at 144 would be 384 and 200 at 192 would be 400, and both
// end at 256.
TEST(IconScale, IconSizeStaysWithinItsBounds) {
  EXPECT_EQ(72, iconSizeAtDpi(48, 144));
  EXPECT_EQ(256, iconSizeAtDpi(256, 144));  // never past the largest size
  EXPECT_EQ(IconSizeMax, iconSizeAtDpi(200, 192));
  EXPECT_EQ(IconSizeMin, iconSizeAtDpi(16, 48));  // 8 would be below the smallest
  EXPECT_EQ(24, iconSizeAtDpi(16, 144));
}

// Two ratios apply: cover / host turns the host's units into the primary's pixels, then monitorDpi
// / primaryDpi turns those into the monitor's. 75 with 1920 over 1280 is 112.5, so 113 on a
// primary at 144, but 75 * 1.5 * 96 / 144 = 75 on a monitor at 96. Widths of 0 leave the first
// ratio at 1.
TEST(IconScale, HostUnitsBecomeEachMonitorsPixels) {
  struct Case {
    const char* what;
    // cover is the primary's width in real pixels and host is the same width as the host is told
    // it; they are equal when the host sees real pixels.
    int value, cover, host, primaryDpi, monitorDpi, pixels;
  } cases[] = {
      {"an unaware host at 150 %: the primary", 75, 1920, 1280, 144, 144, 113},
      {"an unaware host at 150 %, a monitor at 100 %", 75, 1920, 1280, 144, 96, 75},
      {"an unaware host at 100 %, a monitor at 200 %", 75, 1024, 1024, 96, 192, 150},
      {"a host told real pixels (system aware at 150 %)", 113, 1920, 1920, 144, 144, 113},
      {"the same host, a monitor at 100 %", 114, 1920, 1920, 144, 96, 76},
      {"no widths", 75, 0, 0, 96, 96, 75},
      {"the system font's height", -12, 1920, 1280, 144, 144, -18},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pixels, iconFromHostUnits(c.value, c.cover, c.host, c.primaryDpi, c.monitorDpi))
        << c.what;
  }
  // The DPI is 96 * cover / host, so 1280 over 1024 gives 120; a width of 0 gives 96.
  EXPECT_EQ(144, iconDpiFromWidths(1920, 1280));
  EXPECT_EQ(192, iconDpiFromWidths(2048, 1024));
  EXPECT_EQ(96, iconDpiFromWidths(1024, 1024));
  EXPECT_EQ(96, iconDpiFromWidths(0, 1024));
  EXPECT_EQ(120, iconDpiFromWidths(1280, 1024));
}

// Looks are numbered in the order their scales first appear, not by size. Once all are taken, a
// further monitor joins the nearest: 130 is 10 from 120 and 14 from 144, so it takes look 1. 168
// is 24 from both 144 and 192 and takes the lower, look 2.
TEST(IconScale, MonitorsShareALookPerScale) {
  struct Case {
    const char* what;
    int count;
    int dpis[8];
    int looks;
    int lookDpis[IconScaleMaxLooks];
    int lookOf[8];
  } cases[] = {
      {"one monitor", 1, {144}, 1, {144}, {0}},
      {"two at the same scale", 2, {96, 96}, 1, {96}, {0, 0}},
      {"the primary at 150 %, the second at 100 %", 2, {144, 96}, 2, {144, 96}, {0, 1}},
      {"unknown is 96", 3, {0, 96, 192}, 2, {96, 192}, {0, 0, 1}},
      {"five scales: the fifth takes the nearest", 5, {96, 120, 144, 192, 130}, 4,
       {96, 120, 144, 192}, {0, 1, 2, 3, 1}},
      {"as near to two: the lower", 5, {96, 120, 144, 192, 132}, 4, {96, 120, 144, 192},
       {0, 1, 2, 3, 1}},
      {"past the last", 6, {96, 120, 144, 192, 240, 168}, 4, {96, 120, 144, 192},
       {0, 1, 2, 3, 3, 2}},
  };
  for (const Case& c : cases) {
    int looks[IconScaleMaxLooks] = {0};
    // No look has the number -9, so an entry still holding it was not written. A case may have at
    // most seven monitors, because lookOf[c.count] is read below as the guard.
    int lookOf[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
    ASSERT_EQ(c.looks, groupIconLooks(c.dpis, c.count, looks, lookOf)) << c.what;
    for (int l = 0; l < c.looks; ++l) EXPECT_EQ(c.lookDpis[l], looks[l]) << c.what << " look " << l;
    for (int m = 0; m < c.count; ++m) EXPECT_EQ(c.lookOf[m], lookOf[m]) << c.what << " monitor " << m;
    EXPECT_EQ(-9, lookOf[c.count]) << c.what << ": written past the monitors";
  }
  // With no monitors the list may be null, and neither output is touched.
  int none[1] = {-9};
  EXPECT_EQ(0, groupIconLooks(nullptr, 0, none, none));
  EXPECT_EQ(-9, none[0]);
}

TEST(IconScale, LooksOfOneSizeShareTheirPictures) {
  // 200 px at 150 % and 200 % are both 256: one picture size for two looks.
  int lookSizes[] = {48, 256, 72, 256};
  // sizes takes each distinct size once, in order of first appearance, and slots tells for each
  // look which of them it uses: looks 1 and 3 both point to slot 1.
  int sizes[IconScaleMaxLooks] = {0}, slots[4] = {-1, -1, -1, -1};
  ASSERT_EQ(3, iconPictureSizes(lookSizes, 4, sizes, slots));
  EXPECT_EQ(48, sizes[0]);
  EXPECT_EQ(256, sizes[1]);
  EXPECT_EQ(72, sizes[2]);
  EXPECT_EQ(0, slots[0]);
  EXPECT_EQ(1, slots[1]);
  EXPECT_EQ(2, slots[2]);
  EXPECT_EQ(1, slots[3]);
}

TEST(IconScale, APictureComesFromTheSmallestImageAtLeastAsLargeNeverFromASmallerOne) {
  struct Case {
    const char* what;
    int count;
    int sizes[5];
    // index is the chosen place in sizes, -1 for none; drawn is the smaller of the wanted size and
    // the chosen image's size.
    int wanted, index, drawn;
  } cases[] = {
      {"exactly there", 4, {16, 32, 48, 256}, 48, 2, 48},
      {"150 % of 48: from 256, drawn down", 4, {16, 32, 48, 256}, 72, 3, 72},
      {"125 % of 32: from 48", 4, {16, 32, 48, 256}, 40, 2, 40},
      {"the lists in another order", 4, {256, 48, 16, 32}, 60, 0, 60},
      {"no list that large: the largest, at its own size", 3, {16, 32, 48}, 72, 2, 48},
      {"smaller than every list", 3, {32, 48, 256}, 16, 0, 16},
      {"a list that gave no size is left out", 3, {0, 48, -1}, 72, 1, 48},
      {"no list", 0, {0}, 48, -1, -7},
      {"no usable list", 2, {0, 0}, 48, -1, -7},
  };
  for (const Case& c : cases) {
    // Set again for each case, so that -7 in the table means drawn was left alone when no image
    // was found.
    int drawn = -7;
    EXPECT_EQ(c.index, chooseIconImage(c.sizes, c.count, c.wanted, &drawn)) << c.what;
    EXPECT_EQ(c.drawn, drawn) << c.what;
  }
}

// An icon file's bytes: the directory of `sizes` (0 for 256), each image `imageBytes` long
// after it.
std::vector<unsigned char> iconFile(const std::vector<int>& sizes, unsigned imageBytes) {
  // The count goes into the low byte alone, so this builds at most 255 images.
  std::vector<unsigned char> b = {0, 0, 1, 0, (unsigned char)sizes.size(), 0};
  // The first image starts right after the 6-byte header and the 16-byte entries: at 54 for three
  // images.
  unsigned at = 6 + 16 * (unsigned)sizes.size();
  for (int size : sizes) {
    unsigned char entry[16] = {(unsigned char)size, (unsigned char)size, 0, 0, 1, 0, 32, 0};
    // Length and offset are stored low byte first, as the format requires on every platform the
    // test is built for.
    for (int k = 0; k < 4; ++k) entry[8 + k] = (unsigned char)(imageBytes >> (8 * k));
    for (int k = 0; k < 4; ++k) entry[12 + k] = (unsigned char)(at >> (8 * k));
    b.insert(b.end(), entry, entry + 16);
    at += imageBytes;
  }
  // The images are mere filler: the choice is expected to rest on the directory, not on decoding a
  // picture.
  b.resize(at, 0xAB);
  return b;
}

TEST(IconScale, AnIconFilesImageIsTheSmallestAtLeastAsLarge) {
  std::vector<unsigned char> file = iconFile({48, 0, 16}, 100);  // 48, 256, 16
  unsigned offset = 0, size = 0;
  int imageSize = 0, drawn = 0;
  ASSERT_TRUE(iconFileImage(file.data(), (unsigned)file.size(), 72, &offset, &size, &imageSize, &drawn));
  EXPECT_EQ(256, imageSize);
  EXPECT_EQ(72, drawn);
  // The 256 image is second in the directory, so it begins after the 54 bytes of header and
  // entries and the 100 bytes of the 48 image.
  EXPECT_EQ(6u + 48u + 100u, offset);
  EXPECT_EQ(100u, size);
  ASSERT_TRUE(iconFileImage(file.data(), (unsigned)file.size(), 48, &offset, &size, &imageSize, &drawn));
  EXPECT_EQ(48, imageSize);
  EXPECT_EQ(6u + 48u, offset);
  std::vector<unsigned char> small = iconFile({32, 48}, 10);
  ASSERT_TRUE(iconFileImage(small.data(), (unsigned)small.size(), 72, &offset, &size, &imageSize, &drawn));
  EXPECT_EQ(48, imageSize);
  EXPECT_EQ(48, drawn);  // never scaled up
  // Refused: cut inside the directory, an image past the end (then only the others count), not
  // an icon file, no image, too short.
  struct Bad {
    const char* what;
    // The first case keeps 20 bytes: the header, which promises three images, and only 14 of the
    // first entry's 16.
    std::vector<unsigned char> bytes;
  } bad[] = {
      {"cut in the directory", std::vector<unsigned char>(file.begin(), file.begin() + 20)},
      {"a cursor file", [] { auto b = iconFile({32}, 10); b[2] = 2; return b; }()},
      {"no image", {0, 0, 1, 0, 0, 0}},
      {"five bytes", {0, 0, 1, 0, 1}},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(iconFileImage(b.bytes.data(), (unsigned)b.bytes.size(), 48, &offset, &size,
                               &imageSize, &drawn))
        << b.what;
  }
  // The images lie at 54, 154 and 254, and the file ends at 354. One byte less cuts only the
  // third.
  std::vector<unsigned char> cut(file.begin(), file.end() - 1);  // the last image (16) cut short
  ASSERT_TRUE(iconFileImage(cut.data(), (unsigned)cut.size(), 16, &offset, &size, &imageSize, &drawn));
  EXPECT_EQ(48, imageSize) << "the cut image is left out: the smallest whole one at least 16";
  // 104 bytes hold the whole directory but only half of the first image, so no entry is left to
  // choose.
  std::vector<unsigned char> allCut(file.begin(), file.begin() + 6 + 48 + 50);
  EXPECT_FALSE(iconFileImage(allCut.data(), (unsigned)allCut.size(), 48, &offset, &size,
                             &imageSize, &drawn));
}

TEST(IconScale, EachMonitorsGridUsesItsOwnCells) {
  // Cells of kValeIconSpacing 100 100 with 48-pixel icons and a label of 30 px at 96 DPI, on a
  // monitor at 100 % and one at 150 % beside it: 10 columns of 100 against 6 of 150.
  int small = iconSizeAtDpi(48, 96), large = iconSizeAtDpi(48, 144);
  int w1, h1, w2, h2;
  iconCellSize(small, 30, iconScaledValue(100, 96), iconScaledValue(100, 96), &w1, &h1);
  // The label's 30 px are 45 at 144 DPI. All pixel inputs must be at the monitor's scale before
  // the cell is computed.
  iconCellSize(large, 45, iconScaledValue(100, 144), iconScaledValue(100, 144), &w2, &h2);
  EXPECT_EQ(100, w1);
  EXPECT_EQ(100, h1);
  EXPECT_EQ(150, w2);
  EXPECT_EQ(150, h2);
  // The second monitor starts where the first ends. 1024 / 100 gives 10 columns and 768 / 100
  // gives 7 rows; 960 / 150 gives 6 and 768 / 150 gives 5, the remainders being dropped.
  WorkRect first = {0, 0, 1024, 768}, second = {1024, 0, 1024 + 960, 768};
  IconGrid a, b;
  makeIconGrid(&first, w1, h1, &a);
  makeIconGrid(&second, w2, h2, &b);
  EXPECT_EQ(10, a.columns);
  EXPECT_EQ(7, a.rows);
  EXPECT_EQ(6, b.columns);
  EXPECT_EQ(5, b.rows);
  WorkRect cell;
  // Cells are placed from the monitor's own left edge, and the 18 pixels left under five rows of
  // 150 do not shift them.
  ASSERT_TRUE(iconCellRect(&b, 1, 1, &cell));
  EXPECT_EQ(1024 + 150, cell.left);
  EXPECT_EQ(150, cell.top);
}

}  // namespace
