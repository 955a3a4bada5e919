// The wallpaper's placement on a monitor in the six styles, and the style and colour texts.
#include "wallpaper/wallpaper_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the sides in the order left, top, right, bottom, so one string comparison checks a whole
// rectangle and a failure prints all four numbers.
std::string text(const PlaceRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// An image of iw x ih placed on an area of aw x ah. The three expected rectangles are in the form
// that text() gives: `source` in image pixels, `image` and `dest` in area pixels.
struct PlaceCase {
  const char* name;
  int iw, ih, aw, ah;
  WallpaperStyle style;
  const char* image;
  const char* source;
  const char* dest;
  int tiled;
};

// The first row, traced: 4000 wide goes to 1920, a scale of 0.48, so 3000 becomes 1440 high. That
// is 360 more than 1080, and 180 hangs over at each end: -180 to 1260. Back in image pixels 180 /
// 0.48 is 375, so rows 375 to 2625 are shown.
const PlaceCase PlaceCases[] = {
    {"fill crops top and bottom evenly", 4000, 3000, 1920, 1080, WallpaperFill,
     "0,-180,1920,1260", "0,375,4000,2625", "0,0,1920,1080", 0},
    {"fill on a portrait monitor crops the sides", 1920, 1080, 1080, 1920, WallpaperFill,
     "-1166,0,2247,1920", "655,0,1264,1080", "0,0,1080,1920", 0},
    // One pixel of overflow: cropped at the right.
    {"fill odd pixel cropped at the right", 3, 1, 2, 1, WallpaperFill, "0,0,3,1", "0,0,2,1",
     "0,0,2,1", 0},
    // Three pixels of overflow: one at the top, two at the bottom.
    {"fill odd pixel cropped at the bottom", 10, 13, 10, 10, WallpaperFill, "0,-1,10,12",
     "0,1,10,11", "0,0,10,10", 0},
    {"fill with a 65535x1 image", 65535, 1, 1920, 1080, WallpaperFill,
     "-35387940,0,35389860,1080", "32766,0,32769,1", "0,0,1920,1080", 0},
    {"fill of the same shape scales only", 800, 450, 1920, 1080, WallpaperFill, "0,0,1920,1080",
     "0,0,800,450", "0,0,1920,1080", 0},
    {"span is a fill of the bounding rectangle", 4000, 1000, 3840, 1080, WallpaperSpan,
     "-240,0,4080,1080", "222,0,3778,1000", "0,0,3840,1080", 0},
    // Nine monitors of 16384 pixels side by side, a 65535x1 image: past 2^31 in 32 bits.
    {"span over nine 16k monitors", 65535, 1, 147456, 16384, WallpaperSpan,
     "-536788992,0,536936448,16384", "32763,0,32772,1", "0,0,147456,16384", 0},
    {"fit frames left and right", 4000, 3000, 1920, 1080, WallpaperFit, "240,0,1680,1080",
     "0,0,4000,3000", "240,0,1680,1080", 0},
    {"fit on a portrait monitor frames top and bottom", 1920, 1080, 1080, 1920, WallpaperFit,
     "0,656,1080,1264", "0,0,1920,1080", "0,656,1080,1264", 0},
    // Three pixels of frame: one at the left, two at the right.
    {"fit odd pixel of frame at the right", 2, 1, 5, 1, WallpaperFit, "1,0,3,1", "0,0,2,1",
     "1,0,3,1", 0},
    {"fit keeps at least one pixel", 65535, 1, 1920, 1080, WallpaperFit, "0,539,1920,540",
     "0,0,65535,1", "0,539,1920,540", 0},
    {"stretch fills exactly", 4000, 3000, 1080, 1920, WallpaperStretch, "0,0,1080,1920",
     "0,0,4000,3000", "0,0,1080,1920", 0},
    {"tile at its own size", 300, 200, 1920, 1080, WallpaperTile, "0,0,300,200", "0,0,300,200",
     "0,0,300,200", 1},
    {"tile larger than the monitor", 3000, 2000, 1920, 1080, WallpaperTile, "0,0,3000,2000",
     "0,0,1920,1080", "0,0,1920,1080", 1},
    {"center framed", 100, 50, 1920, 1080, WallpaperCenter, "910,515,1010,565", "0,0,100,50",
     "910,515,1010,565", 0},
    {"center framed odd pixel at the right and bottom", 1, 1, 4, 4, WallpaperCenter, "1,1,2,2",
     "0,0,1,1", "1,1,2,2", 0},
    {"center cropped odd pixel at the right and bottom", 5, 5, 2, 2, WallpaperCenter,
     "-1,-1,4,4", "1,1,3,3", "0,0,2,2", 0},
    {"center cropped on one side, framed on the other", 4000, 100, 1920, 1080, WallpaperCenter,
     "-1040,490,2960,590", "1040,0,2960,100", "0,490,1920,590", 0},
};

class PlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTable, GivesTheRectangles) {
  const PlaceCase& c = GetParam();
  WallpaperPlacement p;
  ASSERT_EQ(1, placeWallpaper(c.iw, c.ih, c.aw, c.ah, c.style, &p));
  EXPECT_EQ(c.image, text(p.image));
  EXPECT_EQ(c.source, text(p.source));
  EXPECT_EQ(c.dest, text(p.dest));
  EXPECT_EQ(c.tiled, p.tiled);
}

INSTANTIATE_TEST_SUITE_P(Styles, PlaceTable, testing::ValuesIn(PlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                           std::string name;
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, and each name must be unique. Two cases whose names
                           // differ only in spaces or punctuation would therefore collide.
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum((unsigned char)*p) ? *p : '_';
                           return name;
                         });

TEST(PlaceWallpaper, RefusesEmptySizesAndLeavesTheResult) {
  const int sizes[][4] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0},
                          {-5, 1, 1, 1}, {1, 1, -1, 1}, {1, 1, 1, -1}};
  for (const auto& s : sizes) {
    // Counts through the enumeration, so it relies on WallpaperFill being the first style,
    // WallpaperSpan the last, and the values between them having no gaps.
    for (int style = WallpaperFill; style <= WallpaperSpan; ++style) {
      // The sevens are a mark: a refused call must leave them in place, which the check of `image`
      // shows.
      WallpaperPlacement p = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, 7};
      EXPECT_EQ(0, placeWallpaper(s[0], s[1], s[2], s[3], (WallpaperStyle)style, &p));
      EXPECT_EQ("7,7,7,7", text(p.image));
    }
  }
}

TEST(PlaceWallpaper, RefusesAFillPastTheCoordinateRange) {
  // A 1x65535 line covering nine 16k monitors would be 9.6e9 pixels tall.
  WallpaperPlacement p = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, 7};
  EXPECT_EQ(0, placeWallpaper(1, 65535, 147456, 16384, WallpaperFill, &p));
  // The refusal comes before anything is stored in `dest`, so the sevens are still there.
  EXPECT_EQ("7,7,7,7", text(p.dest));
  // Fit, stretch, tile and center never grow past the area or the image.
  EXPECT_EQ(1, placeWallpaper(1, 65535, 147456, 16384, WallpaperFit, &p));
  // Center does not scale, so the image stays 65535 pixels high however large the area is, well
  // inside the range.
  EXPECT_EQ(1, placeWallpaper(1, 65535, 147456, 16384, WallpaperCenter, &p));
}

// Over many shapes: what every style promises, whatever the rounding.
TEST(PlaceWallpaper, KeepsItsPromisesOverManyShapes) {
  // Each side runs through all nine values, which gives 6561 shapes for each style. The small
  // sides make a single rounded pixel matter, and 65535 drives covers up to the size where they
  // are refused.
  const int sides[] = {1, 2, 3, 7, 480, 1080, 1920, 4001, 65535};
  for (int iw : sides)
    for (int ih : sides)
      for (int aw : sides)
        for (int ah : sides)
          for (int style = WallpaperFill; style <= WallpaperSpan; ++style) {
            // The assertions below do not name the shape themselves; this trace adds it to the
            // message of a failing one.
            SCOPED_TRACE(std::to_string(iw) + "x" + std::to_string(ih) + " on " +
                         std::to_string(aw) + "x" + std::to_string(ah) + " style " +
                         std::to_string(style));
            WallpaperPlacement p;
            int placed = placeWallpaper(iw, ih, aw, ah, (WallpaperStyle)style, &p);
            if (!placed) {
              // Refused only for a cover whose long side would pass 2^30 pixels.
              ASSERT_TRUE(style == WallpaperFill || style == WallpaperSpan);
              // `tall` is the height when the width is fitted to the area, `wide` the width when
              // the height is fitted; a cover needs the larger. 64 bits are needed, as 65535 *
              // 65535 is already 4294836225. Both quotients drop their fraction, so the bound
              // below is one under 2^30.
              long long tall = (long long)ih * aw / iw, wide = (long long)iw * ah / ih;
              ASSERT_GE(tall > wide ? tall : wide, (1LL << 30) - 1);
              // A refused call has not filled `p`, which starts uninitialised, so none of the
              // checks below may read it.
              continue;
            }
            const PlaceRect &im = p.image, &s = p.source, &d = p.dest;
            // The part shown is inside the image and the area, and not empty.
            ASSERT_TRUE(s.left >= 0 && s.top >= 0 && s.right <= iw && s.bottom <= ih);
            ASSERT_TRUE(s.left < s.right && s.top < s.bottom);
            ASSERT_TRUE(d.left >= 0 && d.top >= 0 && d.right <= aw && d.bottom <= ah);
            ASSERT_TRUE(d.left < d.right && d.top < d.bottom);
            // Wide types, because the aspect check multiplies these sides by the image's: near
            // 2^30 times 65535 is far past 32 bits.
            long long sw = im.right - im.left, sh = im.bottom - im.top;
            if (style == WallpaperFill || style == WallpaperSpan) {
              ASSERT_EQ("0,0," + std::to_string(aw) + "," + std::to_string(ah), text(d));
              // Covers, the aspect kept to a pixel, cropped evenly with the odd pixel far.
              ASSERT_TRUE(im.left <= 0 && im.top <= 0 && im.right >= aw && im.bottom >= ah);
              // One side fits the area exactly and sets the scale; only the other may hang over.
              ASSERT_TRUE(sw == aw || sh == ah);
              // Cross-multiplied to avoid fractions: being one pixel off on the scaled side
              // changes the difference by iw or ih. For 1920x1080 on 1080x1920 the cover is
              // 3413x1920, and 3413 * 1080 differs from 1920 * 1920 by 360, within 1920.
              ASSERT_LE(std::llabs(sw * ih - sh * (long long)iw), (long long)(iw > ih ? iw : ih));
              // In that same example the image runs from -1166 to 2247: 1166 pixels are cut at the
              // left and 2247 - 1080 = 1167 at the right.
              ASSERT_TRUE(im.right - aw == -im.left || im.right - aw == -im.left + 1);
              ASSERT_TRUE(im.bottom - ah == -im.top || im.bottom - ah == -im.top + 1);
            } else if (style == WallpaperFit) {
              // Fit crops nothing, so the whole scaled image is drawn and `dest` equals `image`.
              ASSERT_EQ(text(im), text(d));
              ASSERT_TRUE(sw == aw || sh == ah);
              // The frame is split like the crop, with the odd pixel at the far side. A 65535x1
              // image on 1920x1080 lies in row 539: 539 rows above it and 540 below.
              ASSERT_TRUE(aw - im.right == im.left || aw - im.right == im.left + 1);
              ASSERT_TRUE(ah - im.bottom == im.top || ah - im.bottom == im.top + 1);
            } else if (style == WallpaperCenter) {
              // Center keeps the image's own size. A 4000x100 image on 1920x1080 starts at -1040,
              // so `dest` starts at 0 and `source` at 0 + 1040; both parts have equal sizes, as
              // nothing is scaled.
              ASSERT_EQ(iw, sw);
              ASSERT_EQ(ih, sh);
              // The part shown is where the image lies on the area.
              ASSERT_EQ(d.left - im.left, s.left);
              ASSERT_EQ(d.right - d.left, s.right - s.left);
              ASSERT_EQ(d.bottom - d.top, s.bottom - s.top);
            }
          }
}

TEST(PlaceWallpaper, SaysWhetherTheAreaIsCovered) {
  WallpaperPlacement p;
  placeWallpaper(4000, 3000, 1920, 1080, WallpaperFit, &p);
  EXPECT_EQ(0, placementCoversArea(&p, 1920, 1080));
  placeWallpaper(4000, 3000, 1920, 1080, WallpaperFill, &p);
  EXPECT_EQ(1, placementCoversArea(&p, 1920, 1080));
  // One 10x10 tile is far smaller than the area, yet repeating it covers everything. The same
  // image centered, below, does not.
  placeWallpaper(10, 10, 1920, 1080, WallpaperTile, &p);
  EXPECT_EQ(1, placementCoversArea(&p, 1920, 1080));
  placeWallpaper(10, 10, 1920, 1080, WallpaperCenter, &p);
  EXPECT_EQ(0, placementCoversArea(&p, 1920, 1080));
}

TEST(ParseWallpaperStyle, ReadsTheSixWordsOnly) {
  const struct {
    const char* text;
    int ok;
    WallpaperStyle style;
  } cases[] = {
      {"fill", 1, WallpaperFill},      {"FIT", 1, WallpaperFit},
      {" Stretch\t", 1, WallpaperStretch}, {"tile", 1, WallpaperTile},
      {"center", 1, WallpaperCenter},  {"span \r\n", 1, WallpaperSpan},
      {"", 0, WallpaperFill},          {"   ", 0, WallpaperFill},
      {"fil", 0, WallpaperFill},       {"fills", 0, WallpaperFill},
      {"centre", 0, WallpaperFill},    {"fit fill", 0, WallpaperFill},
      {"f\xc3\xafll", 0, WallpaperFill},
  };
  for (const auto& c : cases) {
    // Tile is the mark here: a refused word must leave it in `style`. The Fill in the refused rows
    // is only a filler and is not compared.
    WallpaperStyle style = WallpaperTile;
    EXPECT_EQ(c.ok, parseWallpaperStyle(c.text, &style)) << c.text;
    EXPECT_EQ(c.ok ? c.style : WallpaperTile, style) << c.text;
    // The name of each style must parse back to the same style, so a written setting can be read
    // again.
    if (c.ok) {
      WallpaperStyle again;
      EXPECT_EQ(1, parseWallpaperStyle(wallpaperStyleName(style), &again));
      EXPECT_EQ(style, again);
    }
  }
  WallpaperStyle style;
  EXPECT_EQ(0, parseWallpaperStyle(nullptr, &style));
}

// After outer white space and at most one hash, exactly six hex digits must remain. "0x8000" and
// "-F8000" have six characters too, and strtoul in base 16 would take both, so they pin down that
// each character is checked.
TEST(ParseWallpaperColor, ReadsSixHexDigitsWithOrWithoutHash) {
  const struct {
    const char* text;
    int ok;
    unsigned rgb;
  } cases[] = {
      {"FF8000", 1, 0xFF8000}, {"#ff8000", 1, 0xFF8000}, {" #0a0B0c ", 1, 0x0A0B0C},
      {"000000", 1, 0},        {"ffffff", 1, 0xFFFFFF},  {"#", 0, 0},
      {"", 0, 0},              {"FF800", 0, 0},          {"FF80000", 0, 0},
      {"##FF8000", 0, 0},      {"GG0000", 0, 0},         {"0x8000", 0, 0},
      {"FF 800", 0, 0},        {"-F8000", 0, 0},
  };
  for (const auto& c : cases) {
    // The mark uses more than 24 bits, so no six-digit colour can equal it and a write by a
    // refused text would show.
    unsigned rgb = 0xDEADBEEF;
    EXPECT_EQ(c.ok, parseWallpaperColor(c.text, &rgb)) << c.text;
    EXPECT_EQ(c.ok ? c.rgb : 0xDEADBEEF, rgb) << c.text;
  }
  unsigned rgb;
  EXPECT_EQ(0, parseWallpaperColor(nullptr, &rgb));
}

}  // namespace
