// kvale-check and the wallpaper keys: each placement told in words (on the module's own
// arithmetic), what the checker makes of files that cannot be shown (made here in a folder that
// --drive C: maps), the keys of monitor N that take effect only where the window covers it, the
// values that are no style, colour or interval, and the nearest-key hints.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "checker/check_config.h"
#include "checker/check_keys.h"
#include "checker/check_output.h"

namespace {

// One row of the placement table: an image size and the area it goes into, with the exact sentence
// expected for them. For tiles and cropped or scaled images alike, the sizes are pixels. style is
// kept as an int, the type handed to describePlacement, and is cast back for placeWallpaper.
struct PlacementCase {
  int style;
  int imageWidth, imageHeight, areaWidth, areaHeight;
  const char* text;
};

// Fill takes the larger of the two ratios and fit the smaller. For 4000x3000 in 1920x1080 these
// are 0.48 and 0.36, so fill gives 1920x1440 with 360 px over, 180 on each side, and fit gives
// 1440x1080 with 480 px free, 240 on each side. An odd remainder goes to the right or bottom: 1080
// - 501 = 579 splits into 289 and 290. The 65535x1 row has the largest numbers: 65535 * 1080 =
// 70777800 wide, and (70777800 - 1920) / 2 = 35387940 cropped at each side.
const PlacementCase PlacementCases[] = {
    {WallpaperFill, 4000, 3000, 1920, 1080,
     "fill: 4000x3000 scaled to 1920x1440, 180 px cropped at the top and at the bottom"},
    {WallpaperFill, 1000, 1000, 1920, 1080,
     "fill: 1000x1000 scaled to 1920x1920, 420 px cropped at the top and at the bottom"},
    {WallpaperFill, 3000, 1000, 1280, 1024,
     "fill: 3000x1000 scaled to 3072x1024, 896 px cropped at the left and at the right"},
    {WallpaperFill, 3840, 2160, 1920, 1080, "fill: 3840x2160 scaled to 1920x1080, nothing cropped"},
    {WallpaperFill, 1920, 1080, 1920, 1080, "fill: 1920x1080 at its own size, nothing cropped"},
    // An odd pixel of overflow goes to the right: 1281 wide in 1280.
    {WallpaperFill, 1281, 1024, 1280, 1024,
     "fill: 1281x1024 at its own size, 1 px cropped at the right"},
    {WallpaperFit, 4000, 3000, 1920, 1080,
     "fit: 4000x3000 scaled to 1440x1080, 240 px of the colour at the left and at the right"},
    {WallpaperFit, 1000, 2000, 1080, 1920,
     "fit: 1000x2000 scaled to 960x1920, 60 px of the colour at the left and at the right"},
    {WallpaperFit, 4000, 1000, 1920, 1080,
     "fit: 4000x1000 scaled to 1920x480, 300 px of the colour at the top and at the bottom"},
    {WallpaperFit, 1600, 900, 1920, 1080, "fit: 1600x900 scaled to 1920x1080, exactly the monitor"},
    {WallpaperStretch, 4000, 3000, 1920, 1080,
     "stretch: 4000x3000 stretched to 1920x1080 (the aspect ratio changes)"},
    {WallpaperStretch, 3840, 2160, 1920, 1080,
     "stretch: 3840x2160 stretched to 1920x1080 (the same aspect ratio)"},
    {WallpaperTile, 256, 256, 1920, 1080,
     "tile: 256x256 at its own size from the top-left corner, 8 across and 5 down (the last "
     "column and row cut)"},
    {WallpaperTile, 64, 60, 1920, 1080,
     "tile: 64x60 at its own size from the top-left corner, 30 across and 18 down"},
    {WallpaperTile, 100, 60, 1920, 1080,
     "tile: 100x60 at its own size from the top-left corner, 20 across and 18 down (the last "
     "column cut)"},
    {WallpaperCenter, 800, 600, 1920, 1080,
     "center: 800x600 at its own size, 560 px of the colour at the left and at the right and 240 "
     "px at the top and at the bottom"},
    {WallpaperCenter, 4000, 3000, 1920, 1080,
     "center: 4000x3000 at its own size, 1040 px cropped at the left and at the right and 960 px "
     "at the top and at the bottom"},
    {WallpaperCenter, 2000, 501, 1920, 1080,
     "center: 2000x501 at its own size, 40 px cropped at the left and at the right, 289 px of the "
     "colour at the top and 290 px at the bottom"},
    {WallpaperCenter, 1920, 1080, 1920, 1080, "center: 1920x1080 at its own size, exactly the monitor"},
    {WallpaperFill, 65535, 1, 1920, 1080,
     "fill: 65535x1 scaled to 70777800x1080, 35387940 px cropped at the left and at the right"},
};

TEST(CheckerWallpaperWords, TellEachPlacement) {
  for (const PlacementCase& c : PlacementCases) {
    WallpaperPlacement placement;
    // The placement must succeed before it can be described, so this is an ASSERT: a failure ends
    // the whole table. The comparison of the sentence below is an EXPECT, so one wrong sentence
    // still lets the remaining rows run.
    ASSERT_EQ(1, placeWallpaper(c.imageWidth, c.imageHeight, c.areaWidth, c.areaHeight,
                                (WallpaperStyle)c.style, &placement))
        << c.text;
    char text[CheckWarningTextSize];
    // The two null pointers stand where the span test passes the window and the monitor's
    // rectangle; the other styles are told from the area's size and the placement alone.
    describePlacement(c.style, c.imageWidth, c.imageHeight, c.areaWidth, c.areaHeight,
                      &placement, nullptr, nullptr, text, sizeof text);
    EXPECT_STREQ(c.text, text);
  }
}

TEST(CheckerWallpaperWords, SpanTellsTheMonitorsPart) {
  // Two monitors side by side: -1280..0 and 0..1920, 1080 high; one 4000x1000 image across both.
  const WorkRect window = {-1280, 0, 1920, 1080};
  // The rectangle is in the same coordinates as the window, with x from -1280 to 0, and it starts
  // 56 px below the window's top, so the part told must follow both offsets.
  const WorkRect second = {-1280, 56, 0, 1080};
  WallpaperPlacement placement;
  // The area is the whole window, 1280 + 1920 = 3200 wide. The larger ratio is 1080 / 1000 = 1.08,
  // so the image becomes 4320x1080 and 1120 px are over, 560 at each side. The monitor's part is
  // its offset in the window plus that crop: left 0 + 560, right 1280 + 560 = 1840, while top and
  // bottom stay 56 and 1080 because nothing is cropped there.
  ASSERT_EQ(1, placeWallpaper(4000, 1000, 3200, 1080, WallpaperSpan, &placement));
  char text[CheckWarningTextSize];
  describePlacement(WallpaperSpan, 4000, 1000, 3200, 1080, &placement, &window, &second, text,
                    sizeof text);
  EXPECT_STREQ("span: 4000x1000 scaled to 4320x1080 across the window (-1280, 0, 1920, 1080), "
               "560 px cropped at the left and at the right; this monitor shows its part (560, "
               "56, 1840, 1080) of it",
               text);
  // A short buffer is cut, never overrun.
  char small[12];
  // Twelve bytes hold eleven characters and the terminating zero, which is exactly "span: 4000x".
  describePlacement(WallpaperSpan, 4000, 1000, 3200, 1080, &placement, &window, &second, small,
                    sizeof small);
  EXPECT_STREQ("span: 4000x", small);
}

// A folder standing for the drive C:, with the files the tests name.
class CheckerWallpaper : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body but still run TearDown, so TearDown has to
  // cope with a fixture that was only partly set up.
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    folder = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/kvale-wallpaper-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer and not a
    // copy.
    ASSERT_NE(nullptr, mkdtemp(&folder[0]));
    // The table is indexed by drive letter, so C: is entry 2; the other letters stay unmapped. The
    // pointer belongs to folder, which must not be changed after this line, or the drive would
    // point at a stale buffer.
    drives.folders['C' - 'A'] = folder.c_str();
  }

  // The order matters because rmdir removes only empty folders: files go first, then the
  // subfolders from the newest to the oldest so that an inner one goes before its parent, and the
  // temporary folder last.
  void TearDown() override {
    releaseCheckReport(&report);
    configTextFree(&config);
    for (const std::string& path : made) remove(path.c_str());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) rmdir(it->c_str());
    rmdir(folder.c_str());
  }

  // Writes a file below the mapped folder; a subfolder in the name must have been made with
  // subfolder() before. Empty bytes still leave a file of length zero, which the tests for empty
  // images need. The ASSERT leaves only this helper, not the test that called it.
  void file(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = folder + "/" + name;
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    made.push_back(path);
  }

  void subfolder(const std::string& name) {
    folders.push_back(folder + "/" + name);
    ASSERT_EQ(0, mkdir(folders.back().c_str(), 0700));
  }

  // Builds just the first 33 bytes of a PNG: 16 fixed ones, the two sizes in four bytes each, and
  // nine more fixed ones. No pixel data follow, yet the tests expect such files to count as
  // images, so the checker's verdict rests on the header.
  static std::vector<unsigned char> png(uint32_t width, uint32_t height) {
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                    'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height}) {
      // The sizes are written with the highest byte first, as PNG demands: 800 is 0x0320 and
      // becomes 0, 0, 3, 32.
      for (int shift = 24; shift >= 0; shift -= 8) b.push_back((unsigned char)(v >> shift));
    }
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
  }

  // Runs the checker over a configuration text and leaves the result in report. It can be called
  // many times in one test, so it first releases what the previous run left; references and
  // pointers into the old report must not be used after the next call. An ASSERT that fails in
  // here returns to the test, which then goes on with an incomplete report.
  void check(const std::string& text, std::vector<const char*> options = {}, int percent = 0) {
    releaseCheckReport(&report);
    configTextFree(&config);
    ASSERT_EQ(1, configTextParseWith(&config, text.data(), text.size(), "test.rc", nullptr));
    CheckMonitorReport monitors = {};
    char problem[CheckMonitorProblemSize];
    // The order of the options gives the monitor numbers: the first becomes monitor 1, the
    // primary. Without options the monitor report stays empty and the checker falls back to the
    // screen size below, so its rows read "screen 1920x1080" instead of "monitor N".
    for (const char* option : options) {
      WorkRect rect;
      int placed;
      ASSERT_EQ(1, readMonitorOption(option, &rect, &placed));
      ASSERT_EQ(1, addMonitorOption(&monitors, rect, placed, problem, sizeof problem));
    }
    report.monitors = monitors;
    // The report only points at the fixture's drives, and it has to do so before
    // checkConfiguration runs, since that is when the paths of the wallpaper keys are looked up.
    report.drives = &drives;
    if (percent != 0) {
      report.scale.shown = 1;
      report.scale.percent = percent;
    }
    // One screen as a width and height pair; the 1 in the call counts pairs, not numbers.
    const int32_t screens[] = {1920, 1080};
    checkConfiguration(&config, "test.rc", screens, 1, &report);
  }

  // Puts the line of the configuration before each warning, as "2: ...", so that comparing the
  // whole list checks the line, the text, the order and that no further warning was given.
  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (int i = 0; i < report.warningCount; ++i) {
      texts.push_back(std::to_string(report.warnings[i].at.line) + ": " + report.warnings[i].text);
    }
    return texts;
  }

  // Collects what a writer prints, the text form by default or the JSON form when writeCheckJson
  // is passed. The stream must be closed before text and size are read, because open_memstream
  // sets them only on a flush or close; the buffer then belongs to the caller, hence the free.
  std::string output(void (*write)(FILE*, const CheckReport*) = writeCheckText) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    write(out, &report);
    fclose(out);
    std::string result(text, size);
    free(text);
    return result;
  }

  std::string folder;
  std::vector<std::string> made, folders;
  CheckDrives drives = {};
  // This and report start out zeroed because the first check(), or a TearDown after a failed
  // SetUp, releases them before anything has been stored in them.
  ConfigText config = {};
  CheckReport report = {};
};

// The bad inputs as a table: each named with its reason, the monitor left to the desktop.
TEST_F(CheckerWallpaper, NamesWhyAFileCannotBeShown) {
  file("empty.png", {});
  file("notes.jpg", {'h', 'e', 'l', 'l', 'o', '\n'});
  std::vector<unsigned char> cut = png(100, 100);
  // Twenty bytes keep the 16 fixed ones and the width but lose the height, so the signature is
  // recognised and the header is incomplete.
  cut.resize(20);
  file("cut.png", cut);
  std::vector<unsigned char> broken = png(100, 100);
  // Byte 13 is the H of IHDR: the signature stays whole, so the file still counts as a PNG, but
  // its first chunk has the wrong name.
  broken[13] = 'X';
  file("broken.png", broken);
  // Both sides are below 65535, so only the number of pixels rules this one out: 16000 * 9000 =
  // 144000000, at 4 bytes each 576 MB. The next file has 16384 * 8192 = 134217728 pixels, and must
  // still pass.
  file("huge.png", png(16000, 9000));
  file("limit.png", png(16384, 8192));  // exactly the limit
  // The pair around the limit for one side: 65535 is accepted and 65536 is not, though both have
  // far fewer pixels than the other limit allows.
  file("wide.png", png(65535, 1));
  file("wider.png", png(65536, 1));
  file("dot.png", png(1, 1));
  subfolder("nothing");
  subfolder("only-broken");
  file("only-broken/a.png", {});
  struct Case {
    const char* path;
    int kind;
    const char* warning;  // after "1: kValeWallpaper \"PATH\" cannot be shown: "; null: none
  };
  // A folder with nothing to show is WallpaperBroken, not WallpaperFolder, and a folder whose only
  // image is broken gets the same words as an empty one.
  const Case cases[] = {
      {"C:\\missing.png", WallpaperBroken, "no such file or folder"},
      {"C:\\empty.png", WallpaperBroken, "the file is empty"},
      {"C:\\notes.jpg", WallpaperBroken, "not an image (no PNG, JPEG, BMP or GIF header)"},
      {"C:\\cut.png", WallpaperBroken, "truncated: the PNG file ends inside its header"},
      {"C:\\broken.png", WallpaperBroken, "corrupt: its PNG header is broken"},
      {"C:\\huge.png", WallpaperBroken,
       "too large: 16000x9000 is 144000000 pixels, more than the 134217728 the module decodes "
       "(memory: 4 bytes a pixel, 576 MB for this one)"},
      {"C:\\wider.png", WallpaperBroken,
       "too large: 65536x1 has a side longer than the 65535 pixels the module decodes"},
      {"C:\\nothing", WallpaperBroken, "a folder without images: the slideshow has nothing to show"},
      {"C:\\only-broken", WallpaperBroken,
       "a folder without images: the slideshow has nothing to show"},
      {"C:\\limit.png", WallpaperImage, nullptr},
      {"C:\\wide.png", WallpaperImage, nullptr},
      {"C:\\dot.png", WallpaperImage, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    check(std::string("kValeWallpaper ") + c.path + "\n");
    // The index is the key's number: kValeWallpaper itself is entry 1, and kValeWallpaper2 is
    // entry 2.
    EXPECT_EQ(c.kind, report.wallpaper.images[1].kind);
    std::vector<std::string> expected;
    if (c.warning != nullptr) {
      expected.push_back(std::string("1: kValeWallpaper \"") + c.path + "\" cannot be shown: " +
                         c.warning + ": its monitors show the desktop as without a wallpaper");
    }
    EXPECT_EQ(expected, warnings());
    EXPECT_EQ(c.kind == WallpaperImage, report.wallpaper.rows[0].placed);
  }
  // With a colour the monitor shows it instead.
  check("kValeWallpaper C:\\missing.png\nkValeWallpaperColor #0a0B0c\n");
  // The colour is given in mixed case and told in capitals, which shows that it was read as a
  // number and written anew rather than copied from the configuration.
  EXPECT_NE(std::string::npos, output().find("screen 1920x1080: kValeWallpaper cannot be shown: "
                                             "the colour #0A0B0C instead\n"));
}

TEST_F(CheckerWallpaper, AFolderIsASlideshowOfItsImages) {
  subfolder("shots");
  file("shots/b.png", png(800, 600));
  file("shots/A.png", png(1024, 768));
  file("shots/c.png", {});
  file("shots/readme.txt", {'x'});
  // A folder named like an image must not be counted, nor the text file above, so the count stays
  // at 3: A.png, b.png and the empty c.png.
  subfolder("shots/inner.png");
  check("kValeWallpaper C:\\shots\nkValeWallpaperInterval 5\nkValeWallpaperShuffle\n");
  const CheckWallpaperImage& image = report.wallpaper.images[1];
  EXPECT_EQ(WallpaperFolder, image.kind);
  EXPECT_EQ(3, image.imageCount);
  EXPECT_EQ(1, image.brokenCount);
  // A.png was made after b.png, so being first comes from the name and not from the order of
  // creation. Its size is also what the screen's row is worked out from: 1024x768 times 1.875 is
  // 1920x1440.
  EXPECT_STREQ("A.png", image.firstName);
  EXPECT_EQ(5, report.wallpaper.interval);
  EXPECT_EQ(1, report.wallpaper.shuffle);
  EXPECT_EQ(std::vector<std::string>(
                {"1: 1 of the 3 images in kValeWallpaper's folder cannot be shown: the slideshow "
                 "skips them"}),
            warnings());
  std::string text = output();
  EXPECT_NE(std::string::npos,
            text.find("\"C:\\shots\" (test.rc:1): a folder of 3 images, 1 of them cannot be "
                      "shown, one every 5 minutes shuffled; the first by name: \"A.png\", a "
                      "1024x768 PNG\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("screen 1920x1080: kValeWallpaper (a folder of 3 images; the first by name), fill: 1024x768 scaled "
                      "to 1920x1440, 180 px cropped at the top and at the bottom\n"))
      << text;
}

// Monitor N's keys count only where the window covers monitor N; a monitor without its own image
// shows kValeWallpaper, in its own style when it has one.
TEST_F(CheckerWallpaper, MonitorKeysNeedTheWindowOverTheirMonitor) {
  file("a.png", png(4000, 3000));
  file("b.png", png(1000, 2000));
  const std::string keys =
      "kValeWallpaper C:\\a.png\nkValeWallpaper2 C:\\b.png\nkValeWallpaperStyle3 fit\n";
  check(keys, {"1920x1080", "1080x1920", "1280x1024"});
  EXPECT_EQ(std::vector<std::string>(
                {"2: kValeWallpaper2 is unused: the desktop window covers monitor 2 only with "
                 "kValeAllMonitors, which is off",
                 "3: kValeWallpaperStyle3 is unused: the desktop window covers monitor 3 only with "
                 "kValeAllMonitors, which is off"}),
            warnings());
  EXPECT_NE(std::string::npos,
            output().find("monitor 2 1080x1920: not covered by the window (kValeAllMonitors off): "
                          "no wallpaper\n"));

  check("kValeAllMonitors\n" + keys, {"1920x1080", "1080x1920", "1280x1024"});
  EXPECT_EQ(std::vector<std::string>(), warnings());
  const CheckWallpaperReport& w = report.wallpaper;
  ASSERT_EQ(3, w.rowCount);
  EXPECT_EQ(1, w.rows[0].keyNumber);
  EXPECT_EQ(2, w.rows[1].keyNumber);
  // keyNumber tells whose image a monitor shows, and the style is chosen apart from it: monitor 3
  // takes the image of kValeWallpaper but its own fit. 4000x3000 in 1280x1024 scales by 0.32 to
  // 1280x960, leaving 64 px, 32 above and 32 below.
  EXPECT_EQ(1, w.rows[2].keyNumber);
  EXPECT_EQ(WallpaperFit, w.rows[2].style);
  std::string text = output();
  EXPECT_NE(std::string::npos,
            text.find("monitor 2 1080x1920: kValeWallpaper2, fill: 1000x2000 scaled to 1080x2160, "
                      "120 px cropped at the top and at the bottom\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("monitor 3 1280x1024: kValeWallpaper, fit: 4000x3000 scaled to 1280x960, "
                      "32 px of the colour at the top and at the bottom\n"))
      << text;

  // With two monitors given, kValeWallpaper2 has its monitor and draws no warning; only the style
  // for monitor 3 is left without one.
  check("kValeAllMonitors\n" + keys, {"1920x1080", "1080x1920"});
  EXPECT_EQ(std::vector<std::string>(
                {"4: kValeWallpaperStyle3 is set, but no monitor 3 is given (--monitor): it "
                 "applies only while the display has 3 monitors or more"}),
            warnings());
}

TEST_F(CheckerWallpaper, ValuesThatAreNoStyleColourOrInterval) {
  struct Case {
    const char* config;
    const char* warning;  // "" for none
    // The style and interval are the values that serve after any fallback, not those written in
    // the configuration.
    int style;
    int interval;
    const char* second;   // a second warning, or null
  };
  // A wrong style or colour is replaced by a default, while an interval out of range is pulled to
  // the nearest end: 0 becomes 1 and 1441 becomes 1440. Only an interval that is no number gives
  // the default of 30. In the row with three style keys, monitor 2's bad style falls back to tile,
  // the style of monitor 1, and the kValeWallpaperStyle3 without a value draws no warning.
  const Case cases[] = {
      {"kValeWallpaperStyle FIT", "", WallpaperFit, 30, nullptr},
      {"kValeWallpaperStyle centre", "1: kValeWallpaperStyle \"centre\" is none of fill, fit, "
       "stretch, tile, center, span: fill serves", WallpaperFill, 30, nullptr},
      {"kValeWallpaperColor 12345", "1: kValeWallpaperColor \"12345\" is not RRGGBB or #RRGGBB "
       "in hex: the system's desktop colour serves", WallpaperFill, 30, nullptr},
      {"kValeWallpaperColor #00ff7F", "", WallpaperFill, 30, nullptr},
      {"kValeWallpaperStyle tile\nkValeWallpaperStyle2 centre\nkValeWallpaperStyle3\n"
       "kValeAllMonitors", "2: kValeWallpaperStyle2 \"centre\" is none of fill, fit, stretch, "
       "tile, center, span: tile serves", WallpaperTile, 30,
       "2: kValeWallpaperStyle2 is set, but no monitor 2 is given (--monitor): it applies only "
       "while the display has 2 monitors or more"},
      {"kValeWallpaper C:\\shots\nkValeWallpaperInterval 1440", "", WallpaperFill, 1440, nullptr},
      {"kValeWallpaper C:\\shots\nkValeWallpaperInterval 0", "2: kValeWallpaperInterval 0 is not "
       "1 to 1440 minutes: the module takes 1", WallpaperFill, 1, nullptr},
      {"kValeWallpaper C:\\shots\nkValeWallpaperInterval 1441", "2: kValeWallpaperInterval 1441 "
       "is not 1 to 1440 minutes: the module takes 1440", WallpaperFill, 1440, nullptr},
      {"kValeWallpaper C:\\shots\nkValeWallpaperInterval soon", "2: kValeWallpaperInterval is "
       "not a whole number: 30 minutes serve", WallpaperFill, 30, nullptr},
      {"kValeWallpaper C:\\a.png\nkValeWallpaperShuffle", "2: kValeWallpaperShuffle serves a "
       "slideshow only, and no wallpaper key names a folder: it changes nothing", WallpaperFill, 30, nullptr},
  };
  // The rows that set an interval need a folder that really holds an image, and the shuffle row
  // needs a single file; without them, warnings about missing paths would join the expected ones.
  subfolder("shots");
  file("shots/a.png", png(10, 10));
  file("a.png", png(10, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    check(c.config);
    std::vector<std::string> expected;
    if (c.warning[0] != 0) expected.push_back(c.warning);
    if (c.second != nullptr) expected.push_back(c.second);
    EXPECT_EQ(expected, warnings());
    EXPECT_EQ(c.style, report.wallpaper.style[1]);
    EXPECT_EQ(c.style, report.wallpaper.style[2]) << "monitor 2 falls back to monitor 1's style";
    EXPECT_EQ(c.interval, report.wallpaper.interval);
  }
}

// Without --drive for its drive, or with a relative path, nothing is looked at and nothing warned.
TEST_F(CheckerWallpaper, PathsTheNativeCheckerCannotReach) {
  check("kValeWallpaper D:\\walls\\a.png\nkValeWallpaper2 walls\\b.png\nkValeAllMonitors\n",
        {"1920x1080", "1280x1024"});
  EXPECT_EQ(WallpaperUnchecked, report.wallpaper.images[1].kind);
  // The field tells the two reasons apart: 2 for a drive that is not mapped, here D:, and 1 for a
  // relative path.
  EXPECT_EQ(2, report.wallpaper.images[1].unchecked);
  EXPECT_EQ(1, report.wallpaper.images[2].unchecked);
  EXPECT_EQ(std::vector<std::string>(), warnings());
  EXPECT_NE(std::string::npos, output().find("monitor 1 (the primary) 1920x1080: kValeWallpaper, "
                                             "fill: the image's size is not known here\n"));
}

TEST(CheckerWallpaperKeys, AreKnownAndSuggested) {
  for (const char* key : {"kValeWallpaper", "KVALEWALLPAPERSTYLE", "kValeWallpaperColor",
                          "kValeWallpaper9", "kValeWallpaperStyle2", "kValeWallpaperInterval",
                          "kValeWallpaperShuffle"}) {
    // Keys match without regard to case, and the numbered forms count as known too, up to
    // kValeWallpaper9 in this list.
    EXPECT_NE(nullptr, knownModuleKey(key, (int)strlen(key))) << key;
  }
  struct Slip {
    const char* key;
    const char* nearest;
  };
  // A slip can have several nearest keys, which are then listed with commas: two digits make
  // kValeWallpaperStyle10 no key, and the answer names three others.
  for (const Slip& slip : {Slip{"kValeWalpaper", "nearest: kValeWallpaper"},
                           Slip{"kValeWallpaperColour", "nearest: kValeWallpaperColor"},
                           Slip{"kValeWallpaperIntervall", "nearest: kValeWallpaperInterval"},
                           Slip{"kValeWallpaperStyle10", "nearest: kValeWallpaperStyle, kValeWallpaperStyle2, kValeWallpaperStyle3"}}) {
    char text[NearestKeysTextSize];
    describeNearestKeys(slip.key, (int)strlen(slip.key), text, sizeof text);
    EXPECT_STREQ(slip.nearest, text) << slip.key;
  }
}

// At a scale the picture is made in the window's own units: the host's without kValeDpiAware
// (the system stretches it), real pixels with it.
TEST_F(CheckerWallpaper, AtAScaleThePictureIsMadeInTheWindowsUnits) {
  file("a.png", png(4000, 3000));
  file("t.png", png(100, 100));
  const std::string keys =
      "kValeAllMonitors\nkValeWallpaper C:\\a.png\nkValeWallpaper2 C:\\t.png\n"
      "kValeWallpaperStyle2 center\nkValeWallpaperColor 000000\n";
  // At 150 % the host units are two thirds of the real pixels: 2880x1620 becomes 1920x1080 and
  // 1500x1200 becomes 1000x800. The centred 100x100 image thus has (1000 - 100) / 2 = 450 px
  // beside it and (800 - 100) / 2 = 350 px above and below.
  check(keys, {"2880x1620", "1500x1200"}, 150);
  std::string text = output();
  EXPECT_NE(std::string::npos,
            text.find("monitor 1 (the primary) 2880x1620: kValeWallpaper, fill: 4000x3000 scaled "
                      "to 1920x1440, 180 px cropped at the top and at the bottom (in host units "
                      "at 150 %, kValeDpiAware off: the system stretches the picture to the "
                      "monitor's real pixels)\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("monitor 2 1500x1200: kValeWallpaper2, center: 100x100 at its own size, "
                      "450 px of the colour at the left and at the right and 350 px at the top "
                      "and at the bottom (in host units"))
      << text;
  // The same monitors are now reckoned in real pixels: 4000x3000 scales by 0.72 to 2880x2160,
  // which is 540 px higher than 1620, so 270 px are cropped at each end, and the remark on host
  // units is gone.
  check(keys + "kValeDpiAware\n", {"2880x1620", "1500x1200"}, 150);
  text = output();
  EXPECT_NE(std::string::npos,
            text.find("monitor 1 (the primary) 2880x1620: kValeWallpaper, fill: 4000x3000 scaled "
                      "to 2880x2160, 270 px cropped at the top and at the bottom\n"))
      << text;
}

// kValeWallpaperColor fills every monitor the window covers that has no image to show: alone, or
// beside monitor N's own image; without it such a monitor shows the desktop as without one.
TEST_F(CheckerWallpaper, TheColourFillsEachCoveredMonitorWithoutAnImage) {
  file("b.png", png(1000, 2000));
  const char* const Colour = "no image: the colour #203040 over the whole monitor\n";
  const char* const Desktop = "no wallpaper: the desktop as without one\n";
  const char* const Uncovered = "not covered by the window (kValeAllMonitors off): no wallpaper\n";
  const char* const Image2 =
      "kValeWallpaper2, fill: 1000x2000 scaled to 1080x2160, 120 px cropped at the top and at the "
      "bottom\n";
  struct Case {
    const char* what;
    const char* keys;
    int monitors;              // 0: the screen sizes alone
    const char* rows[3];       // after "monitor N ...: "
    // One flag for each row, 1 where the colour alone covers the monitor. The entries beyond the
    // rows in use stay 0, which lets the count for the JSON below add up all three.
    int colour[3];             // wallpaperRowShowsColour
  };
  const Case cases[] = {
      {"the colour alone on every monitor", "kValeAllMonitors\nkValeWallpaperColor 203040\n", 3,
       {Colour, Colour, Colour}, {1, 1, 1}},
      {"the colour alone, the window on the primary", "kValeWallpaperColor #203040\n", 3,
       {Colour, Uncovered, Uncovered}, {1, 0, 0}},
      {"the colour alone on a screen", "kValeWallpaperColor 203040\n", 0, {Colour}, {1}},
      {"the colour beside monitor 2's image",
       "kValeAllMonitors\nkValeWallpaperColor 203040\nkValeWallpaper2 C:\\b.png\n", 3,
       {Colour, Image2, Colour}, {1, 0, 1}},
      {"monitor 2's image, no colour", "kValeAllMonitors\nkValeWallpaper2 C:\\b.png\n", 3,
       {Desktop, Image2, Desktop}, {0, 0, 0}},
  };
  const char* const Heads[3] = {"monitor 1 (the primary) 1920x1080: ", "monitor 2 1080x1920: ",
                                "monitor 3 1280x1024: "};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.monitors == 0) {
      check(c.keys);
    } else {
      check(c.keys, {"1920x1080", "1080x1920", "1280x1024"});
    }
    EXPECT_EQ(std::vector<std::string>(), warnings());
    const CheckWallpaperReport& w = report.wallpaper;
    // Without monitor options there is still one row, for the screen.
    int rows = c.monitors == 0 ? 1 : c.monitors;
    ASSERT_EQ(rows, w.rowCount);
    std::string text = output(), json = output(writeCheckJson);
    for (int i = 0; i < rows; ++i) {
      std::string row = (c.monitors == 0 ? std::string("screen 1920x1080: ") : Heads[i]) + c.rows[i];
      EXPECT_NE(std::string::npos, text.find("  " + row)) << row << "\n" << text;
      // The flag must agree with the sentence: it is 0 for a monitor that shows an image even
      // though a colour is set, and 0 for one the window does not cover.
      EXPECT_EQ(c.colour[i], wallpaperRowShowsColour(&w, &w.rows[i])) << "row " << i;
    }
    size_t colourRows = 0;
    // The number of colorAlone entries in the JSON must equal the sum of the flags: with the
    // colour beside monitor 2's image that is 1 + 0 + 1 = 2. Searching on from at + 1 steps past
    // the entry just counted; from at itself the loop would find it again and never end.
    for (size_t at = json.find("\"colorAlone\": \"#203040\""); at != std::string::npos;
         at = json.find("\"colorAlone\"", at + 1)) {
      ++colourRows;
    }
    EXPECT_EQ((size_t)(c.colour[0] + c.colour[1] + c.colour[2]), colourRows) << json;
  }
  // A path that cannot be shown leaves the colour too, in the text as before and in the JSON.
  check("kValeWallpaper C:\\missing.png\nkValeWallpaperColor 203040\n");
  // An image that cannot be shown counts like no image at all, so the row's flag is set although
  // kValeWallpaper is given.
  EXPECT_EQ(1, wallpaperRowShowsColour(&report.wallpaper, &report.wallpaper.rows[0]));
  EXPECT_NE(std::string::npos, output(writeCheckJson).find("\"colorAlone\": \"#203040\""));
}

TEST_F(CheckerWallpaper, NoKeyNoSection) {
  check("kValeWorkArea 0 0 0 -30\n");
  // A configuration without wallpaper keys must leave the section out altogether, not print an
  // empty one, so the word itself may not occur in the text.
  EXPECT_EQ(0, report.wallpaper.shown);
  EXPECT_EQ(std::string::npos, output().find("Wallpaper"));
}

}  // namespace
