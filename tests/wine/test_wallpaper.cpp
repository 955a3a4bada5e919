// The desktop's own wallpaper on the shipped DLL: pictures painted per monitor in each style,
// read back from the window's DC, with images these tests make in PNG, JPEG, BMP and GIF; EXIF
// orientations; bad input (the host lives, no box, the desktop as before, the reason in the
// trace); the slideshow and the bang through the window's timer messages; the stop while an
// image is being decoded. Without the keys nothing of this runs: test_start_stop.cpp holds the
// traces of a start without them.
#include <windows.h>

#include <math.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/process_threads.h"
#include "harness/test_files.h"
#include "standin/lsapi/standin_api.h"
#include "wallpaper_formats.h"
#include "wallpaper_images.h"

namespace {

using hooks::FakeMonitor;

const uint32_t Red = 0xE01010, Green = 0x10C020, Blue = 0x1020E0, Yellow = 0xF0E010;
const uint32_t Frame = 0x203040;  // kValeWallpaperColor 203040
const uint32_t Stale = 0xFF00FF;

// An image in four quadrants: red, green above; blue, yellow below.
uint32_t quadrant(int x, int y, int w, int h) {
  bool right = x >= w / 2, bottom = y >= h / 2;
  return bottom ? (right ? Yellow : Blue) : (right ? Green : Red);
}

bool closeTo(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = (int)((a >> shift) & 255) - (int)((b >> shift) & 255);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

std::string hex6(uint32_t c) {
  char text[16];
  snprintf(text, sizeof text, "%06x", (unsigned)c);
  return text;
}

// From hooks::moduleThreadsIdle's account: every thread of the module is gone or leaving.
bool noModuleCodeRuns(const std::string& threads) {
  for (size_t at = 0; at < threads.size();) {
    size_t end = threads.find('\n', at);
    if (end == std::string::npos) end = threads.size();
    std::string line = threads.substr(at, end - at);
    if (line.compare(0, 7, "thread ") == 0 &&
        line.find(": ending (FreeLibraryAndExitThread)") == std::string::npos) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

class WallpaperTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvale-wallpaper", &folder_));
  }

  void TearDown() override {
    hooks::slowFolderSteps(0);
    ModuleTest::TearDown();
    hooks::fakeMonitors({});
    removeTree(folder_);
  }


 public:
  std::string path(const std::string& name) const { return folder_ + "\\" + name; }

  // A quadrant image of w x h in the format.
  std::string quadrants(const std::string& name, ImageFormat format, int w, int h) {
    std::string file = path(name);
    std::string error;
    EXPECT_TRUE(writeImage(file, format, w, h, [w, h](int x, int y) { return quadrant(x, y, w, h); },
                           &error))
        << name << ": " << error;
    return file;
  }

  std::string solid(const std::string& name, ImageFormat format, uint32_t colour) {
    std::string file = path(name);
    std::string error;
    EXPECT_TRUE(writeImage(file, format, 40, 30, [colour](int, int) { return colour; }, &error))
        << name << ": " << error;
    return file;
  }

 protected:
  // Starts and waits until `pictures` pictures were invalidated into place (or a reason noted).
  void startWith(const std::string& config, int pictures) {
    configure(config);
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
    waitForPictures(pictures);
  }

  int invalidations() const {
    return (int)trace::read().matching("InvalidateRect(DESK, {<*>").size();
  }

  int monitorNotes() const {
    return (int)trace::read().matching("OutputDebugStringA(\"kvale: wallpaper: monitor<*>").size();
  }

  // Starts and waits until each of `monitors` has its picture or a reason why it has none.
  void startForEach(const std::string& config, int monitors) {
    configure(config);
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
    EXPECT_TRUE(waitFor("each monitor's picture or the reason why it has none",
                        [&] { return invalidations() + monitorNotes() >= monitors; }, 30000, [&] {
                          return std::to_string(invalidations()) + " pictures and " +
                                 std::to_string(monitorNotes()) + " reasons of " +
                                 std::to_string(monitors) + ":\n" + trace::read().dump();
                        }));
  }

  void waitForPictures(int pictures) {
    EXPECT_TRUE(waitFor("the pictures invalidated into place",
                        [&] { return invalidations() >= pictures; }, 30000, [&] {
                          return std::to_string(invalidations()) + " of " +
                                 std::to_string(pictures) + ":\n" + trace::read().dump();
                        }));
  }

  static std::string notes() { return trace::read().matching("OutputDebugStringA(<*>").dump(); }

  // The window's pixels as painted now, whole.
  std::vector<uint32_t> painted() {
    HWND desk = desktop();
    RECT client;
    GetClientRect(desk, &client);
    width_ = client.right;
    height_ = client.bottom;
    HDC dc = GetDC(desk);
    HBRUSH stale = CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
    FillRect(dc, &client, stale);
    DeleteObject(stale);
    RedrawWindow(desk, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC copy = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> pixels((const uint32_t*)bits, (const uint32_t*)bits + width_ * height_);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    SelectObject(copy, old);
    DeleteDC(copy);
    DeleteObject(bitmap);
    ReleaseDC(desk, dc);
    return pixels;
  }

  uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[(size_t)y * width_ + x];
  }

  std::string folder_;
  int width_ = 0, height_ = 0;
};

// --- placement on a landscape and a portrait monitor

// Where a monitor pixel's centre falls in the image for each style, as plain geometry (the
// image's own pixels), or false when it falls outside (the colour shows).
bool imagePoint(const std::string& style, double x, double y, double iw, double ih, double aw,
                double ah, double* ix, double* iy) {
  if (style == "stretch") {
    *ix = x * iw / aw;
    *iy = y * ih / ah;
  } else if (style == "fill" || style == "fit") {
    double s = style == "fill" ? std::max(aw / iw, ah / ih) : std::min(aw / iw, ah / ih);
    *ix = (x - (aw - iw * s) / 2) / s;
    *iy = (y - (ah - ih * s) / 2) / s;
  } else if (style == "tile") {
    *ix = fmod(x, iw);
    *iy = fmod(y, ih);
  } else {  // center
    *ix = x - floor((aw - iw) / 2);
    *iy = y - floor((ah - ih) / 2);
  }
  return *ix >= 0 && *iy >= 0 && *ix < iw && *iy < ih;
}

// What a style shows at a pixel of an area, with `margin` image pixels of doubt around the
// quadrant borders and the image's edges; false when it is too near one to say.
bool expectedColour(const std::string& style, int x, int y, int iw, int ih, int aw, int ah,
                    double margin, uint32_t* colour, const uint32_t* quadrants = nullptr) {
  double ix, iy;
  bool inside = imagePoint(style, x + 0.5, y + 0.5, iw, ih, aw, ah, &ix, &iy);
  double mx = margin, my = margin;
  auto nearLine = [](double v, double line, double m) { return fabs(v - line) < m; };
  // Doubt near the image's edges (inside or out) and near the quadrant borders.
  double ox, oy;
  for (double dx : {-2.0, 2.0})
    for (double dy : {-2.0, 2.0})
      if (imagePoint(style, x + 0.5 + dx, y + 0.5 + dy, iw, ih, aw, ah, &ox, &oy) != inside)
        return false;
  if (!inside) {
    *colour = Frame;
    return true;
  }
  if (nearLine(ix, iw / 2.0, mx) || nearLine(iy, ih / 2.0, my) || ix < mx || iy < my ||
      ix > iw - mx || iy > ih - my)
    return false;
  *colour = quadrants == nullptr ? quadrant((int)ix, (int)iy, iw, ih)
                                  : quadrants[(iy >= ih / 2 ? 2 : 0) + (ix >= iw / 2 ? 1 : 0)];
  return true;
}

// Monitor 1 landscape (700x400), monitor 2 portrait (324x768) at its right; the window covers
// both (the virtual screen is the display's 1024x768).
const RECT Landscape = {0, 0, 700, 400};
const RECT Portrait = {700, 0, 1024, 768};

struct StyleCase {
  const char* style;
  int iw, ih;
};

const StyleCase StyleCases[] = {
    {"fill", 160, 100}, {"fit", 160, 100}, {"stretch", 160, 100}, {"tile", 160, 100},
    {"center", 160, 100}, {"center", 900, 500},  // framed on both; cropped on both
};

// Checks every 7th pixel of `area` in `pixels` against the style; gives the first mismatch.
std::string compareArea(const std::vector<uint32_t>& pixels, int stride, const RECT& area,
                        const std::string& style, int iw, int ih, int tolerance,
                        double margin = 2.5) {
  int aw = area.right - area.left, ah = area.bottom - area.top;
  int checked = 0;
  for (int y = 0; y < ah; y += 7)
    for (int x = 0; x < aw; x += 7) {
      uint32_t want;
      if (!expectedColour(style, x, y, iw, ih, aw, ah, margin, &want)) continue;
      uint32_t seen = pixels[(size_t)(area.top + y) * stride + area.left + x];
      ++checked;
      if (!closeTo(seen, want, tolerance))
        return style + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") of the " +
               std::to_string(aw) + "x" + std::to_string(ah) + " monitor: " + hex6(seen) +
               ", expected " + hex6(want);
    }
  if (checked < 100) return "too few pixels checked: " + std::to_string(checked);
  return "";
}

TEST_F(WallpaperTest, EachStylePlacesTheImageOnALandscapeAndAPortraitMonitor) {
  hooks::fakeMonitors({FakeMonitor{Landscape, Landscape, true}, FakeMonitor{Portrait, Portrait, false}});
  for (const StyleCase& c : StyleCases) {
    SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.iw));
    std::string image = quadrants("q" + std::to_string(c.iw) + ".png", ImageFormat::Png, c.iw, c.ih);
    startWith("kValeAllMonitors on\nkValeWallpaper \"" + image + "\"\nkValeWallpaperStyle " +
                  c.style + "\nkValeWallpaperColor 203040\n",
              2);
    std::vector<uint32_t> pixels = painted();
    ASSERT_EQ(1024, width_);
    EXPECT_EQ("", compareArea(pixels, width_, Landscape, c.style, c.iw, c.ih, 8));
    EXPECT_EQ("", compareArea(pixels, width_, Portrait, c.style, c.iw, c.ih, 8));
    // Off every monitor: the colour, as before a picture is ready.
    EXPECT_EQ(hex6(Frame), hex6(at(pixels, 100, 600)));
    stop();
  }
}

struct FormatCase {
  const char* name;
  ImageFormat format;
  int tolerance;  // JPEG is lossy,
  double margin;  // and its colours bleed over the 8-pixel blocks at a border
};

const FormatCase FormatCases[] = {
    {"png", ImageFormat::Png, 8, 2.5},
    {"jpg", ImageFormat::Jpeg, 40, 10},
    {"bmp", ImageFormat::Bmp, 8, 2.5},
    {"gif", ImageFormat::Gif, 8, 2.5},
};

TEST_F(WallpaperTest, DecodesPngJpegBmpAndGif) {
  for (const FormatCase& c : FormatCases) {
    SCOPED_TRACE(c.name);
    std::string image = quadrants(std::string("q.") + c.name, c.format, 200, 150);
    startWith("kValeWallpaper \"" + image + "\"\nkValeWallpaperStyle fit\nkValeWallpaperColor 203040\n", 1);
    std::vector<uint32_t> pixels = painted();
    RECT whole = {0, 0, width_, height_};
    EXPECT_EQ("", compareArea(pixels, width_, whole, "fit", 200, 150, c.tolerance, c.margin));
    stop();
  }
}

// --- every pixel layout in every style

// A straight-alpha colour over the frame colour, as the picture shows it.
uint32_t overFrame(uint32_t argb) {
  uint32_t a = argb >> 24, out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t c = (argb >> shift) & 255, f = (Frame >> shift) & 255;
    out |= ((c * a + f * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

const uint32_t Opaque = 0xFF000000u;
const uint32_t FourColours[4] = {Opaque | Red, Opaque | Green, Opaque | Blue, Opaque | Yellow};
const uint32_t TwoColours[4] = {Opaque | Red, Opaque | Blue, Opaque | Blue, Opaque | Red};
const uint32_t Greys[4] = {Opaque | 0x303030, Opaque | 0x707070, Opaque | 0xB0B0B0, Opaque | 0xF0F0F0};
// Clear, half-clear and two opaque quadrants.
const uint32_t SeeThrough[4] = {0x00000000u | Red, 0x80000000u | Green, Opaque | Blue, Opaque | Yellow};

struct LayoutCase {
  const char* name;  // also the file's name
  const uint32_t* quadrants;
  std::function<bool(const std::string&, int, int, const PixelAt&, std::string*)> write;
  int tolerance;  // JPEG is lossy, a 16-bit BMP keeps 5 bits a channel,
  double margin;  // and JPEG's colours bleed over the 8-pixel blocks at a border
  // The colours to expect are the platform's own reading of the file (CMYK JPEG: which way a
  // decoder takes the inks is its own, so only its placement is the module's).
  bool asThePlatformReadsIt;
};

auto png(PngColourType type, int depth, bool interlaced) {
  return [=](const std::string& path, int w, int h, const PixelAt& at, std::string* error) {
    return writePng(path, w, h, type, depth, interlaced, at, error);
  };
}

auto bmp(int bits) {
  return [=](const std::string& path, int w, int h, const PixelAt& at, std::string* error) {
    return writeBmp(path, w, h, bits, at, error);
  };
}

const LayoutCase LayoutCases[] = {
    {"palette-1.png", TwoColours, png(PngPalette, 1, false), 8, 2.5},
    {"palette-2.png", FourColours, png(PngPalette, 2, false), 8, 2.5},
    {"palette-4.png", FourColours, png(PngPalette, 4, false), 8, 2.5},
    {"palette-8.png", FourColours, png(PngPalette, 8, false), 8, 2.5},
    {"palette-4-transparent.png", SeeThrough, png(PngPalette, 4, false), 8, 2.5},
    {"grey-8.png", Greys, png(PngGrey, 8, false), 8, 2.5},
    {"grey-16.png", Greys, png(PngGrey, 16, false), 8, 2.5},
    {"rgb-16.png", FourColours, png(PngRgb, 16, false), 8, 2.5},
    {"rgba-8.png", SeeThrough, png(PngRgba, 8, false), 8, 2.5},
    {"interlaced-rgb-8.png", FourColours, png(PngRgb, 8, true), 8, 2.5},
    {"interlaced-palette-4.png", FourColours, png(PngPalette, 4, true), 8, 2.5},
    {"grey.jpg", Greys, writeJpegGrey, 40, 10},
    {"cmyk.jpg", FourColours, writeJpegCmyk, 40, 10, true},
    {"bmp-1.bmp", TwoColours, bmp(1), 8, 2.5},
    {"bmp-4.bmp", FourColours, bmp(4), 8, 2.5},
    {"bmp-8.bmp", FourColours, bmp(8), 8, 2.5},
    {"bmp-16.bmp", FourColours, bmp(16), 10, 2.5},
    {"bmp-24.bmp", FourColours, bmp(24), 8, 2.5},
    {"bmp-32.bmp", FourColours, bmp(32), 8, 2.5},
    {"animated.gif", FourColours,
     [](const std::string& path, int w, int h, const PixelAt& at, std::string* error) {
       return writeAnimatedGif(path, w, h, at, [](int, int) { return Opaque | Stale; }, error);
     },
     8, 2.5},
};

// Six monitors in a 3 x 2 grid of the 1024 x 768 screen, numbered 1 (the primary, top left),
// then by left edge and top: each shows the image in a style of its own.
struct StyledMonitor {
  RECT rect;
  const char* style;
};
const StyledMonitor StyledMonitors[] = {
    {{0, 0, 341, 384}, "fill"},        {{0, 384, 341, 768}, "fit"},
    {{341, 0, 682, 384}, "stretch"},   {{341, 384, 682, 768}, "tile"},
    {{682, 0, 1024, 384}, "center"},   {{682, 384, 1024, 768}, "span"},
};

// Checks every 5th pixel of `check` against the style placed on `area` (both in the window):
// the first mismatch, or empty.
std::string compareIn(const std::vector<uint32_t>& pixels, int stride, const RECT& area,
                      const RECT& check, const std::string& style, int iw, int ih,
                      const uint32_t* quadrants, int tolerance, double margin) {
  int aw = area.right - area.left, ah = area.bottom - area.top;
  std::string model = style == "span" ? "fill" : style;  // span: one fill over the area
  int checked = 0;
  for (int y = check.top; y < check.bottom; y += 5)
    for (int x = check.left; x < check.right; x += 5) {
      uint32_t want;
      if (!expectedColour(model, x - area.left, y - area.top, iw, ih, aw, ah, margin, &want,
                          quadrants))
        continue;
      if (want != Frame) want = overFrame(want);  // the image's own colour, over the frame
      uint32_t seen = pixels[(size_t)y * stride + x];
      ++checked;
      if (!closeTo(seen, want, tolerance))
        return style + " at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + hex6(seen) +
               ", expected " + hex6(want);
    }
  if (checked < 100) return style + ": too few pixels checked: " + std::to_string(checked);
  return "";
}

// 360 x 180 on a 341 x 384 monitor: fill crops 99 columns of the image at the left and center
// 9, both odd, so the crop starts inside a byte of a source of 1, 2 or 4 bits a pixel.
TEST_F(WallpaperTest, EveryPixelLayoutShowsInEveryStyle) {
  std::vector<FakeMonitor> monitors;
  for (const StyledMonitor& m : StyledMonitors) monitors.push_back(FakeMonitor{m.rect, m.rect, m.rect.left == 0 && m.rect.top == 0});
  hooks::fakeMonitors(monitors);
  std::string styles = "kValeWallpaperStyle fill\n";
  for (int n = 2; n <= 6; ++n)
    styles += "kValeWallpaperStyle" + std::to_string(n) + " " + StyledMonitors[n - 1].style + "\n";
  const int w = 360, h = 180;
  for (const LayoutCase& c : LayoutCases) {
    SCOPED_TRACE(c.name);
    std::string file = path(c.name);
    std::string error;
    const uint32_t* q = c.quadrants;
    ASSERT_TRUE(c.write(file, w, h, [q](int x, int y) { return q[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; },
                        &error))
        << error;
    uint32_t platform[4];
    if (c.asThePlatformReadsIt) {
      const int centres[4][2] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
      ASSERT_TRUE(decodedColours(file, centres, 4, platform, &error)) << error;
      std::string seen;
      for (uint32_t colour : platform) seen += " " + hex6(colour & 0xFFFFFF);
      // Four colours apart, or the placement could not be judged.
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
          ASSERT_FALSE(closeTo(platform[i], platform[j], 2 * c.tolerance)) << "read as" << seen;
      for (uint32_t& colour : platform) colour |= Opaque;
      q = platform;
    }
    startForEach("kValeAllMonitors on\nkValeWallpaper \"" + file + "\"\n" + styles +
                     "kValeWallpaperColor 203040\n",
                 6);
    EXPECT_EQ(0, monitorNotes()) << trace::read().matching("OutputDebugStringA(<*>").dump();
    std::vector<uint32_t> pixels = painted();
    ASSERT_EQ(1024, width_);
    const RECT window = {0, 0, 1024, 768};
    for (const StyledMonitor& m : StyledMonitors) {
      const RECT& area = std::string(m.style) == "span" ? window : m.rect;
      EXPECT_EQ("", compareIn(pixels, width_, area, m.rect, m.style, w, h, q, c.tolerance, c.margin));
    }
    stop();
  }
}

// The picture of the fault: a 2000 x 1000 PNG of 4-bit palette in fill on the 1024 x 768 screen
// (its crop begins at column 333).
TEST_F(WallpaperTest, AFourBitPaletteImageFillsTheScreen) {
  std::string file = path("wide-4.png");
  std::string error;
  ASSERT_TRUE(writePng(file, 2000, 1000, PngPalette, 4, false,
                       [](int x, int y) { return FourColours[(y >= 500 ? 2 : 0) + (x >= 1000 ? 1 : 0)]; },
                       &error))
      << error;
  startForEach("kValeWallpaper \"" + file + "\"\nkValeWallpaperColor 203040\n", 1);
  EXPECT_EQ(0u, trace::read().matching("OutputDebugStringA(<*>").size())
      << trace::read().matching("OutputDebugStringA(<*>").dump();
  std::vector<uint32_t> pixels = painted();
  const RECT window = {0, 0, width_, height_};
  EXPECT_EQ("", compareIn(pixels, width_, window, window, "fill", 2000, 1000, FourColours, 8, 2.5));
}

// Orientation 3 turns by a half, 6 a quarter clockwise, 8 a quarter anticlockwise: the picture
// shows the image righted. Stretch makes every quadrant's place plain.
TEST_F(WallpaperTest, HonoursTheExifOrientation) {
  const struct {
    int orientation;
    // The righted image's quadrants, top-left, top-right, bottom-left, bottom-right.
    uint32_t tl, tr, bl, br;
  } cases[] = {
      {1, Red, Green, Blue, Yellow},
      {3, Yellow, Blue, Green, Red},
      {6, Blue, Red, Yellow, Green},
      {8, Green, Yellow, Red, Blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    std::string image = quadrants("o" + std::to_string(c.orientation) + ".jpg", ImageFormat::Jpeg, 160, 100);
    ASSERT_TRUE(addExifOrientation(image, c.orientation));
    startWith("kValeWallpaper \"" + image + "\"\nkValeWallpaperStyle stretch\n", 1);
    std::vector<uint32_t> pixels = painted();
    int w = width_, h = height_;
    EXPECT_EQ(hex6(c.tl), hex6(closeTo(at(pixels, w / 4, h / 4), c.tl, 40) ? c.tl : at(pixels, w / 4, h / 4)));
    EXPECT_EQ(hex6(c.tr), hex6(closeTo(at(pixels, 3 * w / 4, h / 4), c.tr, 40) ? c.tr : at(pixels, 3 * w / 4, h / 4)));
    EXPECT_EQ(hex6(c.bl), hex6(closeTo(at(pixels, w / 4, 3 * h / 4), c.bl, 40) ? c.bl : at(pixels, w / 4, 3 * h / 4)));
    EXPECT_EQ(hex6(c.br), hex6(closeTo(at(pixels, 3 * w / 4, 3 * h / 4), c.br, 40) ? c.br : at(pixels, 3 * w / 4, 3 * h / 4)));
    stop();
  }
}

// Span: one fill over the bounding rectangle, each monitor showing its part; and each monitor
// its own image with kValeWallpaper2.
TEST_F(WallpaperTest, SpansTheVirtualScreenAndGivesMonitorsTheirOwn) {
  hooks::fakeMonitors({FakeMonitor{Landscape, Landscape, true}, FakeMonitor{Portrait, Portrait, false}});
  std::string image = quadrants("span.png", ImageFormat::Png, 1024, 768);
  startWith("kValeAllMonitors on\nkValeWallpaper \"" + image + "\"\nkValeWallpaperStyle span\n", 2);
  std::vector<uint32_t> pixels = painted();
  // The image is the window's size: each point shows the image's own quadrant there.
  EXPECT_EQ(hex6(Red), hex6(at(pixels, 200, 200)));
  EXPECT_EQ(hex6(Green), hex6(at(pixels, 600, 200)));   // monitor 1's right part
  EXPECT_EQ(hex6(Green), hex6(at(pixels, 800, 200)));   // monitor 2's top
  EXPECT_EQ(hex6(Yellow), hex6(at(pixels, 800, 600)));  // monitor 2's bottom
  stop();

  std::string red = solid("red.bmp", ImageFormat::Bmp, Red);
  std::string blue = solid("blue.png", ImageFormat::Png, Blue);
  startWith("kValeAllMonitors on\nkValeWallpaper \"" + red + "\"\nkValeWallpaper2 \"" + blue + "\"\n", 2);
  pixels = painted();
  EXPECT_EQ(hex6(Red), hex6(at(pixels, 350, 200)));
  EXPECT_EQ(hex6(Blue), hex6(at(pixels, 860, 400)));
}

// kValeWallpaperColor without an image: the colour everywhere the window shows, on one monitor
// and on two, and nothing of the pictures started (no thread, no COM, no bang, no PaintDesktop).
TEST_F(WallpaperTest, AColourAloneIsPaintedOnEveryMonitor) {
  const struct {
    const char* name;
    bool twoMonitors;
  } cases[] = {{"one screen", false}, {"two monitors with kValeAllMonitors", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.twoMonitors)
      hooks::fakeMonitors({FakeMonitor{Landscape, Landscape, true}, FakeMonitor{Portrait, Portrait, false}});
    size_t comBefore = hooks::comThreads().size();
    configure(std::string(c.twoMonitors ? "kValeAllMonitors on\n" : "") + "kValeWallpaperColor 336699\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
    std::vector<uint32_t> pixels = painted();
    ASSERT_EQ(1024, width_);
    // Corners and middles of each monitor, and the window's part beside them both.
    const int points[][2] = {{0, 0}, {699, 399}, {350, 200}, {700, 0}, {1023, 767}, {860, 400}, {100, 600}};
    for (const auto& p : points)
      EXPECT_EQ("336699", hex6(at(pixels, p[0], p[1]))) << "at (" << p[0] << ", " << p[1] << ")";
    EXPECT_EQ(0u, trace::read().matching("PaintDesktop(<*>").size()) << trace::read().dump();
    EXPECT_EQ(0u, trace::read().matching("CreateThread(<*>").size());
    EXPECT_EQ(comBefore, hooks::comThreads().size());
    char name[64];
    for (int i = 0; i < standinBangCount(); ++i) {
      if (standinBangName(i, name, sizeof name)) {
        EXPECT_NE("!KVALEWALLPAPER", std::string(name));
      }
    }
    stop();
    hooks::fakeMonitors({});
  }
}

// --- what the host's thread does

TEST_F(WallpaperTest, DecodesOnAThreadOfItsOwnWithCom) {
  std::string image = quadrants("q.png", ImageFormat::Png, 64, 48);
  size_t comBefore = hooks::comThreads().size();
  startWith("kValeWallpaper \"" + image + "\"\n", 1);
  std::vector<DWORD> com = hooks::comThreads();
  ASSERT_EQ(comBefore + 1, com.size());
  EXPECT_NE(GetCurrentThreadId(), com.back());
  // The bang is there only with a wallpaper key.
  bool bang = false;
  char name[64];
  for (int i = 0; i < standinBangCount(); ++i)
    if (standinBangName(i, name, sizeof name) && std::string(name) == "!KVALEWALLPAPER") bang = true;
  EXPECT_TRUE(bang);
  stop();
  EXPECT_EQ(0, hooks::comOpenCount());
  EXPECT_EQ(0, hooks::liveGdiObjects());
}

// --- bad input

struct BadCase {
  const char* name;
  std::function<std::string(WallpaperTest*)> make;  // gives the configured path
  const char* reason;  // in the note
};

TEST_F(WallpaperTest, BadInputLeavesTheDesktopAndNamesTheReason) {
  const BadCase cases[] = {
      {"missing file", [](WallpaperTest* t) { return t->path("none.png"); }, "the file is not there"},
      {"folder without images",
       [](WallpaperTest* t) {
         makeFolder(t->path("empty"));
         writeFile(t->path("empty\\notes.txt"), "text");
         return t->path("empty");
       },
       "holds no image"},
      {"text file",
       [](WallpaperTest* t) {
         writeFile(t->path("text.png"), "this is no image at all\n");
         return t->path("text.png");
       },
       "not an image the system decodes"},
      {"zero bytes",
       [](WallpaperTest* t) {
         writeFile(t->path("zero.jpg"), "");
         return t->path("zero.jpg");
       },
       "not an image the system decodes"},
      {"truncated png",
       [](WallpaperTest* t) {
         std::string full = t->quadrants("full.png", ImageFormat::Png, 300, 200);
         std::string bytes = readFile(full, "");
         writeFile(t->path("cut.png"), bytes.substr(0, bytes.size() / 3));
         return t->path("cut.png");
       },
       // The decoder's own code follows: Wine takes it for no image (0x88982F07), Windows may
       // find the image damaged.
       "cut.png: <*>step, 0x"},
      {"bmp cut inside its pixels",
       [](WallpaperTest* t) {
         std::string full = t->quadrants("full.bmp", ImageFormat::Bmp, 300, 200);
         std::string bytes = readFile(full, "");
         writeFile(t->path("cut.bmp"), bytes.substr(0, bytes.size() / 3));
         return t->path("cut.bmp");
       },
       // The header reads; the pixels fail when the decode step reads them.
       "cut.bmp: <*>(the decode step, 0x"},
      {"1-bit bmp cut inside its pixels",
       [](WallpaperTest* t) {
         std::string error;
         writeBmp(t->path("full-1.bmp"), 300, 200, 1,
                  [](int x, int y) { return (x + y) % 2 ? Red : Blue; }, &error);
         std::string bytes = readFile(t->path("full-1.bmp"), "");
         writeFile(t->path("cut-1.bmp"), bytes.substr(0, bytes.size() / 3));
         return t->path("cut-1.bmp");
       },
       // Cropped from whole rows (1 bit a pixel), which the decode step fails to give.
       "cut-1.bmp: <*>(the decode step, 0x"},
      {"larger than accepted",
       [](WallpaperTest* t) {
         writeHugeBmpHeader(t->path("huge.bmp"), 20000, 10000);
         return t->path("huge.bmp");
       },
       "larger than the 134217728 pixels"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = c.make(this);
    configure("kValeWallpaper \"" + file + "\"\nkValeWallpaperColor 203040\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
    ASSERT_TRUE(waitFor("the wallpaper's note of the reason", [&] {
      return trace::read().matching("OutputDebugStringA(\"kvale: wallpaper: <*>").size() > 0;
    }, 30000, [] { return trace::read().dump(); }));
    std::string note = trace::read().matching("OutputDebugStringA(<*>").lines[0].text;
    EXPECT_TRUE(trace::read().matching(("OutputDebugStringA(\"kvale: wallpaper: <*>" +
                                        std::string(c.reason) + "<*>").c_str()).size() == 1)
        << note;
    EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size());
    std::vector<uint32_t> pixels = painted();
    EXPECT_EQ(hex6(Frame), hex6(at(pixels, 10, 10)));
    EXPECT_EQ(hex6(Frame), hex6(at(pixels, width_ - 10, height_ - 10)));
    EXPECT_TRUE(IsWindow(host()));
    stop();
  }
}

// A file rewritten while it is decoded: the host lives, no box; the monitor then shows a picture
// (of whatever the decoder read) or the colour with the reason noted.
TEST_F(WallpaperTest, AFileRewrittenWhileItIsDecodedStopsNothing) {
  std::string file = quadrants("moving.jpg", ImageFormat::Jpeg, 4000, 3000);
  std::string original = readFile(file, "");
  std::string garbage(original.size() / 2, '\x5a');
  configure("kValeWallpaper \"" + file + "\"\nkValeWallpaperColor 203040\n");
  ASSERT_EQ(0, start());
  int rewrites = 0;
  auto ended = [&] {
    return invalidations() >= 1 ||
           trace::read().matching("OutputDebugStringA(\"kvale: wallpaper: <*>").size() > 0;
  };
  for (int round = 0; round < 200 && !ended(); ++round) {
    // Shortened to garbage, then whole again: whatever the decoder reads meanwhile.
    if (writeFile(file, round % 2 ? original : garbage)) ++rewrites;
    pumpFor(5);
  }
  EXPECT_TRUE(waitFor("a picture or the reason why there is none", ended, 30000,
                      [] { return trace::read().dump(); }));
  EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size());
  EXPECT_TRUE(IsWindow(desktop()));
  std::vector<uint32_t> pixels = painted();
  uint32_t corner = at(pixels, 10, 10);
  if (invalidations() == 0) {
    EXPECT_EQ(hex6(Frame), hex6(corner));
  }
  RecordProperty("rewrites", rewrites);
  stop();
}

// Images of odd shapes and a name outside ASCII still show.
TEST_F(WallpaperTest, ShowsOddShapesAndNamesOutsideAscii) {
  const struct {
    const char* name;
    int w, h;
    uint32_t colour;
  } cases[] = {
      {"one.png", 1, 1, Green},
      {"line.bmp", 65535, 1, Blue},
      {"na\xC3\xAFve-\xC3\xA9t\xC3\xA9.png", 30, 20, Red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ansi;
    if (!ansiSpelling(c.name, &ansi)) continue;  // no such name in this code page
    std::string file = path(c.name);
    std::string error;
    uint32_t colour = c.colour;
    ASSERT_TRUE(writeImage(file, c.name[strlen(c.name) - 1] == 'p' ? ImageFormat::Bmp : ImageFormat::Png,
                           c.w, c.h, [colour](int, int) { return colour; }, &error)) << error;
    ansiSpelling(file, &ansi);
    startWith("kValeWallpaper \"" + ansi + "\"\n", 1);
    std::vector<uint32_t> pixels = painted();
    EXPECT_EQ(hex6(c.colour), hex6(at(pixels, width_ / 2, height_ / 2)));
    stop();
  }
}

// --- slideshow and bang

class SlideshowTest : public WallpaperTest {
 protected:
  // The slideshow's timer as set on the window: its id, checking the interval.
  UINT_PTR slideTimer(int minutes) {
    for (const trace::Line& line : trace::read().matching("SetTimer(DESK, <*>").lines) {
      unsigned long long id = 0;
      unsigned elapse = 0;
      if (sscanf(line.text.c_str(), "SetTimer(DESK, %llu, %u", &id, &elapse) == 2) {
        EXPECT_EQ((unsigned)minutes * 60000u, elapse);
        return (UINT_PTR)id;
      }
    }
    ADD_FAILURE() << "no slideshow timer: " << trace::read().dump();
    return 0;
  }

  uint32_t centre() {
    std::vector<uint32_t> pixels = painted();
    return at(pixels, width_ / 2, height_ / 2);
  }

  // A step: the timer fires, and the next picture comes.
  uint32_t stepWith(const std::function<void()>& fire) {
    int before = invalidations();
    fire();
    waitForPictures(before + 1);
    return centre();
  }
};

TEST_F(SlideshowTest, StepsInNameOrderSkippingAnImageThatFails) {
  solid("a.png", ImageFormat::Png, Red);
  solid("b.bmp", ImageFormat::Bmp, Green);
  writeFile(path("bb.png"), "not an image");
  solid("c.gif", ImageFormat::Gif, Blue);
  writeFile(path("notes.txt"), "not listed");
  startWith("kValeWallpaper \"" + folder_ + "\"\nkValeWallpaperInterval 2\n", 1);
  UINT_PTR timer = slideTimer(2);
  HWND desk = desktop();
  auto fire = [&] { SendMessageA(desk, WM_TIMER, timer, 0); };
  EXPECT_EQ(hex6(Red), hex6(centre()));
  EXPECT_EQ(hex6(Green), hex6(stepWith(fire)));
  EXPECT_EQ(hex6(Blue), hex6(stepWith(fire)));  // bb.png skipped
  EXPECT_EQ(1u, trace::read().matching("OutputDebugStringA(\"kvale: wallpaper: monitor 1: <*>bb.png: <*>").size());
  EXPECT_EQ(hex6(Red), hex6(stepWith(fire)));   // round again
  // The bang steps back and forth, shows a path, and .none goes back to the folder.
  EXPECT_EQ(hex6(Blue), hex6(stepWith([&] { execute("!KVALEWALLPAPER previous"); })));
  EXPECT_EQ(hex6(Red), hex6(stepWith([&] { execute("!KVALEWALLPAPER next"); })));
}

TEST_F(SlideshowTest, ShufflesWithoutRepeatsAndTheBangTakesAPathAndNone) {
  const uint32_t colours[] = {Red, Green, Blue, Yellow, Frame};
  const char* names[] = {"1.png", "2.png", "3.png", "4.png", "5.png"};
  for (int i = 0; i < 5; ++i) solid(names[i], ImageFormat::Png, colours[i]);
  startWith("kValeWallpaper \"" + folder_ + "\"\nkValeWallpaperShuffle on\nkValeWallpaperInterval 1\n", 1);
  UINT_PTR timer = slideTimer(1);
  HWND desk = desktop();
  auto fire = [&] { SendMessageA(desk, WM_TIMER, timer, 0); };
  std::vector<uint32_t> seen = {centre()};
  for (int i = 0; i < 9; ++i) seen.push_back(stepWith(fire));
  for (int round = 0; round < 2; ++round) {
    std::set<uint32_t> distinct(seen.begin() + round * 5, seen.begin() + round * 5 + 5);
    EXPECT_EQ(5u, distinct.size()) << "round " << round;
  }
  EXPECT_NE(seen[4], seen[5]);  // no image twice in a row across the rounds
  makeFolder(path("other"));
  std::string other = solid("other\\o.bmp", ImageFormat::Bmp, 0x808080);
  EXPECT_EQ("808080", hex6(stepWith([&] { execute(("!KVALEWALLPAPER \"" + other + "\"").c_str()); })));
  uint32_t back = stepWith([&] { execute("!KVALEWALLPAPER .none"); });
  EXPECT_TRUE(std::find(std::begin(colours), std::end(colours), back) != std::end(colours)) << hex6(back);
}

TEST_F(SlideshowTest, TheBangWithAMonitorStepsThatMonitorAlone) {
  hooks::fakeMonitors({FakeMonitor{Landscape, Landscape, true}, FakeMonitor{Portrait, Portrait, false}});
  solid("a.png", ImageFormat::Png, Red);
  solid("b.png", ImageFormat::Png, Green);
  startWith("kValeAllMonitors on\nkValeWallpaper \"" + folder_ + "\"\n", 2);
  std::vector<uint32_t> pixels = painted();
  EXPECT_EQ(hex6(Red), hex6(at(pixels, 350, 200)));
  EXPECT_EQ(hex6(Red), hex6(at(pixels, 860, 400)));
  int before = invalidations();
  execute("!KVALEWALLPAPER @2 next");
  waitForPictures(before + 1);
  pixels = painted();
  EXPECT_EQ(hex6(Red), hex6(at(pixels, 350, 200)));
  EXPECT_EQ(hex6(Green), hex6(at(pixels, 860, 400)));
}

// The host's thread never waits on a disk for the wallpaper: a folder that lists slowly (each
// step of the listing 300 ms, 20 images: 6 s in all) is looked at on the wallpaper's thread, so
// the start, the bang's next, a bang with another slow folder and one with a folder that is
// gone all come back at once (each within 3 s, where listing on the host's thread would take
// 6 s); the pictures come when the listings end, and a stop in the middle of one ends in time.
TEST_F(SlideshowTest, ASlowFolderIsListedOffTheHostsThread) {
  for (const char* name : {"slow", "other", "gone"}) makeFolder(path(name));
  for (int i = 0; i < 20; ++i) {
    char name[32];
    snprintf(name, sizeof name, "%02d.png", i);
    solid(std::string("slow\\") + name, ImageFormat::Png, Red);
    solid(std::string("other\\") + name, ImageFormat::Png, Blue);
  }
  removeTree(path("gone"));
  hooks::slowFolderSteps(300);
  auto timed = [](const std::function<void()>& what) {
    DWORD began = GetTickCount();
    what();
    return GetTickCount() - began;
  };
  auto listings = [] { return trace::read().matching("FindFirstFileW(<*>").size(); };
  configure("kValeWallpaper \"" + path("slow") + "\"\nkValeWallpaperColor 203040\n");
  DWORD took = timed([&] { ASSERT_EQ(0, start()); });
  EXPECT_LT(took, 3000u) << "the start";
  EXPECT_TRUE(waitFor("the folder's listing begun (FindFirstFileW)", [&] { return listings() >= 1; },
                      20000, [] { return trace::read().dump(); }));
  EXPECT_LT(timed([&] { execute("!KVALEWALLPAPER next"); }), 3000u) << "next";
  EXPECT_LT(timed([&] { execute(("!KVALEWALLPAPER \"" + path("gone") + "\"").c_str()); }), 3000u)
      << "a folder that is gone";
  EXPECT_TRUE(waitFor("the note that the folder is gone", [&] {
    return trace::read().matching("OutputDebugStringA(\"kvale: wallpaper: monitor 1: <*>gone: the file is not there<*>").size() == 1;
  }, 20000, notes));
  EXPECT_LT(timed([&] { execute(("!KVALEWALLPAPER \"" + path("other") + "\"").c_str()); }), 3000u)
      << "another slow folder";
  // The other folder's first image, once its listing ended.
  EXPECT_TRUE(waitFor("the other folder's first picture", [&] { return invalidations() >= 1; },
                      30000, [] { return trace::read().dump(); }));
  EXPECT_EQ(hex6(Blue), hex6(centre()));
  // The listed folder removed, as a drive taken away: next comes back at once, and the
  // slideshow tries each image on its thread, skipping those gone, until all failed in a row.
  removeTree(path("other"));
  EXPECT_LT(timed([&] { execute("!KVALEWALLPAPER next"); }), 3000u) << "next, the folder gone";
  EXPECT_TRUE(waitFor("each of the 20 images noted as gone", [&] {
    return trace::read().matching("OutputDebugStringA(\"kvale: wallpaper: monitor 1: <*>other<*>.png: the file is not there<*>").size() >= 20;
  }, 30000, notes));
  EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size());
  // A stop while a slow folder is being listed.
  size_t before = listings();
  execute(("!KVALEWALLPAPER \"" + path("slow") + "\"").c_str());
  EXPECT_TRUE(waitFor("the slow folder's listing begun again", [&] { return listings() > before; },
                      20000, [] { return trace::read().dump(); }));
  EXPECT_LT(timed([&] { stop(); }), 3000u) << "the stop";
}

// --- display change: both pictures made again at the new sizes

TEST_F(WallpaperTest, ADisplayChangeMakesThePicturesAgainAtTheNewSizes) {
  hooks::fakeMonitors({FakeMonitor{Landscape, Landscape, true}, FakeMonitor{Portrait, Portrait, false}});
  std::string image = quadrants("q.png", ImageFormat::Png, 160, 100);
  startWith("kValeAllMonitors on\nkValeRecycleOnRezChange off\nkValeWallpaper \"" + image +
                "\"\nkValeWallpaperStyle fit\nkValeWallpaperColor 203040\n",
            2);
  // The monitors swap shapes: 1 becomes portrait, 2 landscape.
  const RECT first = {0, 0, 324, 768}, second = {324, 0, 1024, 400};
  hooks::fakeMonitors({FakeMonitor{first, first, true}, FakeMonitor{second, second, false}});
  int before = invalidations();
  SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(324, 768));
  waitForPictures(before + 2);  // each monitor's new picture (the whole window first, unnamed)
  std::vector<uint32_t> pixels = painted();
  EXPECT_EQ("", compareArea(pixels, width_, first, "fit", 160, 100, 8));
  EXPECT_EQ("", compareArea(pixels, width_, second, "fit", 160, 100, 8));
}

// A monitor that comes with a display change gets its own slideshow's first image; a new scale
// (WM_DPICHANGED, with kValeDpiAware) has every picture made again.
TEST_F(WallpaperTest, AMonitorThatComesLaterAndANewScaleGetTheirPictures) {
  const RECT whole = {0, 0, 1024, 768};
  hooks::fakeMonitors({FakeMonitor{whole, whole, true}});
  makeFolder(path("second"));
  solid("second\\b.png", ImageFormat::Png, Blue);
  std::string red = solid("red.png", ImageFormat::Png, Red);
  startWith("kValeAllMonitors on\nkValeRecycleOnRezChange off\nkValeWallpaper \"" + red +
                "\"\nkValeWallpaper2 \"" + path("second") + "\"\n",
            1);
  hooks::fakeMonitors({FakeMonitor{Landscape, Landscape, true}, FakeMonitor{Portrait, Portrait, false}});
  int before = invalidations();
  SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(700, 400));
  waitForPictures(before + 2);
  std::vector<uint32_t> pixels = painted();
  EXPECT_EQ(hex6(Red), hex6(at(pixels, 350, 200)));
  EXPECT_EQ(hex6(Blue), hex6(at(pixels, 860, 400)));
  stop();

  startWith("kValeDpiAware on\nkValeWallpaper \"" + red + "\"\n", 1);
  RECT suggested = {0, 0, 1024, 768};
  before = invalidations();
  SendMessageA(desktop(), WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
  waitForPictures(before + 1);
  pixels = painted();
  EXPECT_EQ(hex6(Red), hex6(at(pixels, width_ / 2, height_ / 2)));
}

// --- the stop

TEST_F(WallpaperTest, AStopDuringALargeDecodeEndsInTimeWithNoThreadLeft) {
  std::string image = path("large.jpg");
  std::string error;
  ASSERT_TRUE(writeImage(image, ImageFormat::Jpeg, 10000, 10000,
                         [](int x, int y) { return quadrant(x, y, 10000, 10000); }, &error))
      << error;
  std::vector<DWORD> threadsBefore = processThreadIds();
  configure("kValeWallpaper \"" + image + "\"\n");
  ASSERT_EQ(0, start());
  // The decode is under way once the thread has opened the image, read its size and looks for
  // its EXIF orientation (the one CreateFileW of it); the picture's pixels come next, seconds
  // for 100 million of them.
  ASSERT_TRUE(waitFor("the wallpaper's thread reading the image's orientation (CreateFileW)",
                      [] { return trace::read().matching("CreateFileW(<*>large.jpg<*>").size() > 0; },
                      30000, [] { return trace::read().dump(); }));
  ASSERT_EQ(0, invalidations()) << "the picture was ready before the stop: "
                                << trace::read().dump();
  DWORD began = GetTickCount();
  stop();
  DWORD took = GetTickCount() - began;
  EXPECT_LT(took, 3000u) << "the stop";
  // The stop waits for the wallpaper's thread (at most 2 s): once it is back, no code of the
  // module runs on that thread any more (it is gone, or leaving in FreeLibraryAndExitThread).
  std::string threads;
  hooks::moduleThreadsIdle(&threads);
  EXPECT_TRUE(noModuleCodeRuns(threads)) << "after a stop of " << took << " ms:\n" << threads;
  EXPECT_TRUE(waitFor("the process's threads back to those before the start",
                      [&] { return threadsSince(threadsBefore).empty(); }, 10000, [&] {
                        std::string now;
                        hooks::moduleThreadsIdle(&now);
                        return "new since the start: " + threadStarts(threadsSince(threadsBefore)) +
                               "; at the stop's end:\n" +
                               threads + "now:\n" + now + "stop took " + std::to_string(took) +
                               " ms, now " + std::to_string(GetTickCount() - began) + " ms after it\n";
                      }));
  EXPECT_EQ(0, hooks::liveGdiObjects());
}

TEST_F(WallpaperTest, HundredStartsAndStopsWithDecodesInFlightLeaveNothing) {
  std::string image = quadrants("mid.jpg", ImageFormat::Jpeg, 2400, 1800);
  std::vector<DWORD> threadsBefore = processThreadIds();
  int blocksBefore = hooks::liveBlocks();
  configure("kValeWallpaper \"" + image + "\"\n");
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(0, start());
    pumpFor(round % 10);  // stopped at every point of the decode
    stop();
  }
  EXPECT_TRUE(waitFor("the process's threads back to those before the starts",
                      [&] { return threadsSince(threadsBefore).empty(); }, 10000, [&] {
                        std::string now;
                        hooks::moduleThreadsIdle(&now);
                        return "new since the starts: " + threadStarts(threadsSince(threadsBefore)) +
                               "; the module's:\n" + now;
                      }));
  EXPECT_EQ(blocksBefore, hooks::liveBlocks());
  EXPECT_EQ(0, hooks::liveGdiObjects());
  EXPECT_EQ(0, hooks::comOpenCount());
}

}  // namespace
