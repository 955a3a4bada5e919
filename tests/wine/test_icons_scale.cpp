// The desktop's icons at each monitor's scale (kValeDpiAware with kValeAllMonitors): two monitors
// of the fake layout side by side within the display, at 100 % and 150 % (the fake scaling of
// the harness, with GetDpiForMonitor answered from the layout), an unaware host. Each icon is
// drawn at its monitor's size from the image list that is at least that large (an icon file with
// a blue 48-pixel image and a green 256-pixel one: blue at 48, green at 72 and 96, never the
// blue one scaled up), its label in a font of its monitor's scale, its monitor's grid of its own
// cell size; WM_DPICHANGED and a display change lay the icons out again at the new scales.
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/test_files.h"
#include "window_pixels.h"
#include "icon_files.h"

namespace {

using hooks::FakeMonitor;

const uint32_t Background = 0x203040;  // kValeWallpaperColor
const uint32_t LabelColour = 0x00FF00;  // kValeIconTextColor
const uint32_t Blue = 0x0000FF, Green = 0x00C000;
const RECT Primary = {0, 0, 512, 768}, Second = {512, 0, 1024, 768};

bool closeTo(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = (int)((a >> shift) & 255) - (int)((b >> shift) & 255);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? Background : pixels[(size_t)y * width + x];
  }
  // How many pixels of the row from x0 on, of `width` pixels, are close to `colour`.
  int runOf(int x0, int y, int count, uint32_t colour) const {
    int n = 0;
    for (int x = x0; x < x0 + count; ++x) n += closeTo(at(x, y), colour, 40);
    return n;
  }
  // The rows of the box holding the label colour: its text's height.
  int labelRows(const RECT& band) const {
    int first = -1, last = -1;
    for (int y = band.top; y < band.bottom; ++y) {
      for (int x = band.left; x < band.right; ++x) {
        if (!closeTo(at(x, y), LabelColour, 70)) continue;
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }
};

// What one icon of an item looks like at its cell: the picture's colour and extent across its
// middle row, and its label's height.
struct Drawn {
  uint32_t centre;
  int colourRun;    // pixels of the expected colour across the picture's row, picture and margin
  int label;        // rows of the label colour below the picture
  std::string text() const {
    char t[96];
    snprintf(t, sizeof t, "centre %06x, %d px of its colour across, label %d rows", (unsigned)centre,
             colourRun, label);
    return t;
  }
};

class IconScaleTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvale-icon-scale", &root_));
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(desk_));
    // Shortcuts whose icon has the two images, as each list takes them.
    std::string icon = root_ + "\\sizes.ico";
    ASSERT_TRUE(writeSizedIcon(icon, {{48, Blue}, {256, Green}}));
    for (const char* name : {"one.lnk", "two.lnk"}) {
      ASSERT_TRUE(writeShortcut(desk_ + "\\" + name, root_, icon));
    }
    layout_ = root_ + "\\layout.txt";
    // "one" at cell 0, 0 of the primary, "two" at cell 1, 1 of monitor 2.
    ASSERT_TRUE(writeFile(layout_,
                          "kvale-icon-layout 1\n"
                          "layout 0,0,512,768 512,0,1024,768\n"
                          "item 0 0 0 0 0 one\n"
                          "item 1 1 1 0 0 two\n"
                          "end 1 2\n"));
  }

  void TearDown() override {
    ModuleTest::TearDown();
    hooks::clearScaling();
    hooks::fakeMonitors({});
    removeTree(root_);
  }

  void monitors(int secondDpi) {
    FakeMonitor first{Primary, Primary, true};
    FakeMonitor second{Second, Second, false};
    second.dpi = secondDpi;
    hooks::fakeMonitors({first, second});
  }

  void startIcons() {
    configure("kValeIcons\nkValeDesktopFolder \"" + desk_ + "\\\"\nkValeIconSpacing 100 100\n" +
              "kValeIconTextColor 00FF00\nkValeWallpaper \"" + root_ + "\\none.png\"\n" +
              "kValeWallpaperColor 203040\nkValeAllMonitors\nkValeDpiAware\n" +
              "kValeIconsLayoutFile \"" + layout_ + "\"\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
  }

  Screen painted() {
    Screen s;
    s.pixels = paintedPixels(desktop(), &s.width, &s.height);
    return s;
  }

  // The icon whose cell of `cell` pixels starts at (x, y), with a picture of `size` pixels.
  static Drawn look(const Screen& s, int x, int y, int cell, int size, uint32_t colour) {
    int left = x + (cell - size) / 2, top = y + 2;
    Drawn d;
    d.centre = s.at(left + size / 2, top + size / 2);
    // Across the picture and 8 pixels either side: exactly the picture's width is its colour.
    d.colourRun = s.runOf(left - 8, top + size / 2, size + 16, colour);
    RECT band = {x + 2, top + size + 2, x + cell - 2, y + cell - 2};
    d.label = s.labelRows(band);
    return d;
  }

  // Pumps until the icon at that cell shows its picture of `size` pixels in `colour` with a
  // label; the look stays once reached.
  Drawn waitForIcon(const char* what, int x, int y, int cell, int size, uint32_t colour) {
    Drawn last = {};
    bool reached = pumpUntil(
        [&] {
          last = look(painted(), x, y, cell, size, colour);
          return closeTo(last.centre, colour, 40) && last.colourRun >= size - 2 &&
                 last.colourRun <= size + 1 && last.label > 0;
        },
        10000);
    EXPECT_TRUE(reached) << what << ": waited for a picture of " << size << " px in " << std::hex
                         << colour << std::dec << " at the cell of " << cell << " px at " << x
                         << ", " << y << "; saw " << last.text() << "\n"
                         << trace::read().only({"OutputDebugStringA", "GetDpiForMonitor"}).dump();
    return last;
  }

  std::string root_, desk_, layout_;
};

TEST_F(IconScaleTest, EachMonitorShowsItsIconsAtItsOwnScaleAndFollowsNewScales) {
  if (screenWidth() != 1024 || screenHeight() != 768) GTEST_SKIP() << "written for 1024 x 768";
  monitors(144);
  hooks::FakeScaling scaling;
  scaling.host = hooks::Awareness::Unaware;
  hooks::fakeScaling(scaling);
  startIcons();
  ASSERT_EQ("PER_MONITOR_AWARE_V2", hooks::windowContext(desktop()));
  // The primary at 100 %: cells of 100, the blue 48-pixel image as it is.
  Drawn one = waitForIcon("the primary at 100 %", 0, 0, 100, 48, Blue);
  // Monitor 2 at 150 %: cells of 150 from its own left edge, 72 pixels from the 256 list (green),
  // never the 48 one scaled up; its label in a font half as tall again.
  Drawn two = waitForIcon("monitor 2 at 150 %", 512 + 150, 150, 150, 72, Green);
  EXPECT_GE(two.label * 10, one.label * 13) << "labels: " << one.text() << " / " << two.text();
  EXPECT_GT(trace::read().matching("GetDpiForMonitor(<*>, 0) = S_OK, dpi 144 in <*>").size(), 0u)
      << trace::read().only({"GetDpiForMonitor", "GetProcAddress"}).dump();
  // The second monitor's scale changes to 200 %: its cells become 200, its pictures 96.
  monitors(192);
  SendMessageA(desktop(), WM_DPICHANGED, MAKEWPARAM(192, 192), 0);
  waitForIcon("monitor 2 at 200 %", 512 + 200, 200, 200, 96, Green);
  waitForIcon("the primary, still at 100 %", 0, 0, 100, 48, Blue);
  // A display change brings it to 100 %: the layout of the 48-pixel pictures alone.
  monitors(96);
  SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(512, 768));
  waitForIcon("monitor 2 at 100 %", 512 + 100, 100, 100, 48, Blue);
  waitForIcon("the primary after the display change", 0, 0, 100, 48, Blue);
  EXPECT_EQ(0, hooks::contextLeaks());
}

TEST_F(IconScaleTest, WithoutTheKeyEveryMonitorIsAt96Dpi) {
  if (screenWidth() != 1024 || screenHeight() != 768) GTEST_SKIP() << "written for 1024 x 768";
  monitors(144);
  configure("kValeIcons\nkValeDesktopFolder \"" + desk_ + "\\\"\nkValeIconSpacing 100 100\n" +
            "kValeIconTextColor 00FF00\nkValeWallpaper \"" + root_ + "\\none.png\"\n" +
            "kValeWallpaperColor 203040\nkValeAllMonitors\nkValeIconsLayoutFile \"" + layout_ +
            "\"\n");
  ASSERT_EQ(0, start());
  waitForIcon("monitor 2 without kValeDpiAware", 512 + 100, 100, 100, 48, Blue);
  EXPECT_EQ(0u, trace::read().matching("GetProcAddress(<*>\"GetDpiForMonitor\"<*>").size());
}

}  // namespace
