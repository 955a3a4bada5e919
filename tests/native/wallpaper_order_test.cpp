// The slideshow's shuffle, the wallpaper bang's words, the EXIF righting of a scaled picture and
// a span's piece on one monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wallpaper/wallpaper_order.h"
#include "wallpaper/wallpaper_orient.h"
#include "wallpaper/wallpaper_place.h"

namespace {

TEST(ShuffleOrder, GivesAPermutationThatDoesNotRepeatTheLastFirst) {
  unsigned seed = 12345;
  for (int count : {1, 2, 3, 10, 257}) {
    std::vector<int> order(count);
    int last = count - 1;
    bool moved = false;
    for (int round = 0; round < 50; ++round) {
      shuffleOrder(order.data(), count, &seed, last);
      std::vector<int> sorted(order);
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i < count; ++i) ASSERT_EQ(i, sorted[i]);
      if (count > 1) ASSERT_NE(last, order[0]) << count;
      for (int i = 0; i < count; ++i) moved |= order[i] != i;
      last = order[count - 1];
    }
    // Two images can only alternate; more get shuffled.
    EXPECT_EQ(count > 2, moved) << count;
  }
}

struct BangCase {
  const char* args;
  WallpaperBangAction action;
  int monitor;
  const char* path;
};

TEST(ParseWallpaperBang, ReadsTheTargetAndTheWord) {
  const BangCase cases[] = {
      {"next", WallpaperBangNext, 0, ""},
      {" NEXT ", WallpaperBangNext, 0, ""},
      {"previous", WallpaperBangPrevious, 0, ""},
      {"@2 next", WallpaperBangNext, 2, ""},
      {"@9 .none", WallpaperBangNone, 9, ""},
      {".NONE", WallpaperBangNone, 0, ""},
      {"C:\\pictures\\a b.png", WallpaperBangPath, 0, "C:\\pictures\\a b.png"},
      {"@3 \"C:\\pictures\\a b.png\"", WallpaperBangPath, 3, "C:\\pictures\\a b.png"},
      {"nextone", WallpaperBangPath, 0, "nextone"},
      {"", WallpaperBangInvalid, 0, ""},
      {"   ", WallpaperBangInvalid, 0, ""},
      {"@2", WallpaperBangInvalid, 2, ""},
      {"@0 next", WallpaperBangInvalid, 0, ""},
      {"@10 next", WallpaperBangInvalid, 0, ""},
      {"@x next", WallpaperBangInvalid, 0, ""},
      {"\"\"", WallpaperBangInvalid, 0, ""},
      {"\"C:\\a.png", WallpaperBangInvalid, 0, ""},
  };
  for (const BangCase& c : cases) {
    int monitor = -7;
    char path[32];
    EXPECT_EQ(c.action, parseWallpaperBang(c.args, &monitor, path, sizeof path)) << c.args;
    if (c.action != WallpaperBangInvalid) EXPECT_EQ(c.monitor, monitor) << c.args;
    EXPECT_EQ(std::string(c.path), path) << c.args;
  }
  int monitor;
  char small[4];
  EXPECT_EQ(WallpaperBangInvalid, parseWallpaperBang("abcd", &monitor, small, sizeof small));
  EXPECT_EQ(WallpaperBangPath, parseWallpaperBang("abc", &monitor, small, sizeof small));
  EXPECT_EQ(WallpaperBangInvalid, parseWallpaperBang(nullptr, &monitor, small, sizeof small));
}

// A 3x2 stored image whose pixels are numbered 0..5 row by row, righted by each orientation.
TEST(OrientPixels, RightsEachOrientation) {
  const uint32_t stored[] = {0, 1, 2, 3, 4, 5};
  const struct {
    int orientation;
    int width;  // of the righted picture
    std::vector<uint32_t> shown;
  } cases[] = {
      {1, 3, {0, 1, 2, 3, 4, 5}},
      {2, 3, {2, 1, 0, 5, 4, 3}},
      {3, 3, {5, 4, 3, 2, 1, 0}},
      {4, 3, {3, 4, 5, 0, 1, 2}},
      {5, 2, {0, 3, 1, 4, 2, 5}},
      {6, 2, {3, 0, 4, 1, 5, 2}},  // turned a quarter clockwise: the left column on top
      {7, 2, {5, 2, 4, 1, 3, 0}},
      {8, 2, {2, 5, 1, 4, 0, 3}},  // a quarter anticlockwise: the right column on top
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> shown(6, 99);
    orientPixels(stored, 3, 2, c.orientation, shown.data(), c.width);
    EXPECT_EQ(c.shown, shown) << c.orientation;
    // Each righted pixel's rectangle maps back onto the pixel it came from.
    for (int i = 0; i < 6; ++i) {
      PlaceRect pixel = {i % c.width, i / c.width, i % c.width + 1, i / c.width + 1};
      PlaceRect back = orientedToStored(pixel, c.orientation, 3, 2);
      EXPECT_EQ((int)c.shown[i], back.top * 3 + back.left) << c.orientation << " " << i;
      EXPECT_EQ(1, back.right - back.left);
      EXPECT_EQ(1, back.bottom - back.top);
    }
  }
  PlaceRect whole = {0, 0, 2, 3};
  PlaceRect back = orientedToStored(whole, 6, 3, 2);
  EXPECT_EQ(0, back.left);
  EXPECT_EQ(3, back.right);
  EXPECT_EQ(2, back.bottom);
}

// Span over two monitors side by side (1024x768 and 800x600 at its right): each gets its part.
TEST(PlacementPart, GivesEachMonitorItsPieceOfASpan) {
  WallpaperPlacement whole;
  ASSERT_EQ(1, placeWallpaper(1824, 768, 1824, 768, WallpaperSpan, &whole));
  PlaceRect source, dest;
  PlaceRect left = {0, 0, 1024, 768}, right = {1024, 0, 1824, 600};
  ASSERT_EQ(1, placementPart(&whole, 1824, 768, left, &source, &dest));
  EXPECT_EQ(0, source.left);
  EXPECT_EQ(1024, source.right);
  EXPECT_EQ(1024, dest.right);
  ASSERT_EQ(1, placementPart(&whole, 1824, 768, right, &source, &dest));
  EXPECT_EQ(1024, source.left);
  EXPECT_EQ(1824, source.right);
  EXPECT_EQ(600, source.bottom);
  EXPECT_EQ(0, dest.left);
  EXPECT_EQ(800, dest.right);
  EXPECT_EQ(600, dest.bottom);
  PlaceRect away = {5000, 0, 6000, 10};
  EXPECT_EQ(0, placementPart(&whole, 1824, 768, away, &source, &dest));
}

}  // namespace
