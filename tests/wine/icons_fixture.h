// The icon tests' fixture: a folder of the test's own shown with cells of 100 x 100 over a plain
// wallpaper colour, the window's pixels read back after a paint from the cache (each cell's
// icon, red test icon, label and selection), and where each item's box was drawn, from the trace
// of its last label. Shared by the test_icons*.cpp files.
#ifndef KVALE_TESTS_WINE_ICONS_FIXTURE_H
#define KVALE_TESTS_WINE_ICONS_FIXTURE_H

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/process_threads.h"
#include "harness/test_files.h"
#include "window_pixels.h"
#include "icon_files.h"

namespace {

const uint32_t Background = 0x203040;  // kValeWallpaperColor
const uint32_t LabelColour = 0x00FF00;  // kValeIconTextColor
const uint32_t Red = 0xFF0000;
// kValeIconSpacing 100 100 with 48-pixel icons: every cell is 100 x 100 from the work area's
// top-left (the whole screen here), the icon centred at its top, 2 pixels down.
const int Cell = 100, IconSize = 48, IconTop = 2;

bool closeTo(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = (int)((a >> shift) & 255) - (int)((b >> shift) & 255);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

// What one cell shows.
struct CellLook {
  bool icon;      // some pixel of the icon's square is not the background
  bool red;       // the icon's centre is the red test icon
  bool label;     // the label band holds the label colour
  bool selected;  // the label band holds the highlight colour
};

struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }

  CellLook look(int column, int row) const {
    CellLook l = {false, false, false, false};
    uint32_t highlight = GetSysColor(COLOR_HIGHLIGHT);
    highlight = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
    int left = column * Cell + (Cell - IconSize) / 2, top = row * Cell + IconTop;
    for (int y = top; y < top + IconSize; y += 2) {
      for (int x = left; x < left + IconSize; x += 2) {
        if (!closeTo(at(x, y), Background, 8)) l.icon = true;
      }
    }
    l.red = closeTo(at(left + IconSize / 2, top + IconSize / 2), Red, 40);
    for (int y = top + IconSize + 2; y < row * Cell + Cell - 2; ++y) {
      for (int x = column * Cell + 2; x < column * Cell + Cell - 2; ++x) {
        if (closeTo(at(x, y), LabelColour, 70)) l.label = true;
        if (closeTo(at(x, y), highlight, 6)) l.selected = true;
      }
    }
    return l;
  }
};

struct Census {
  int icons = 0, red = 0, labelled = 0, selected = 0;
  std::string sample;
  std::string text() const {
    return sample + " " + std::to_string(icons) + " icons, " + std::to_string(red) + " red, " +
           std::to_string(labelled) + " labelled, " + std::to_string(selected) + " selected";
  }
};

class IconsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvale-icons", &root_));
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(desk_));
    redIcon_ = root_ + "\\red.ico";
    ASSERT_TRUE(writeColourIcon(redIcon_, Red));
    hooks::forgetShellCalls();  // a test before (the OLE drops') may have made some on this thread
  }

  void TearDown() override {
    hooks::slowFileLooks(0);
    hooks::slowThreadEnds(0);
    hooks::slowMoves(0);
    ModuleTest::TearDown();
    removeTree(root_);
  }

  std::string in(const std::string& name) const { return desk_ + "\\" + name; }

  // The test's keys, then `extra`, then a layout file in the test's own folder for a test that
  // names none (the first line of a key answers), so that nothing is kept in the user's folder.
  void startIcons(const std::string& extra = "") {
    configure("kValeIcons\nkValeDesktopFolder \"" + desk_ + "\\\"\nkValeIconSpacing 100 100\n" +
              "kValeIconTextColor 00FF00\nkValeWallpaper \"" + root_ + "\\none.png\"\n" +
              "kValeWallpaperColor 203040\n" + extra + "kValeIconsLayoutFile \"" + root_ +
              "\\layout-of-the-test.txt\"\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
  }

  // The window as a paint from the cache draws it now.
  Screen painted() {
    Screen s;
    s.pixels = paintedPixels(desktop(), &s.width, &s.height);
    return s;
  }

  Census census() {
    Screen s = painted();
    Census c;
    char hexes[96];
    snprintf(hexes, sizeof hexes, "[%06x %06x %06x %dx%d]", (unsigned)s.at(50, 26), (unsigned)s.at(10, 10),
             (unsigned)s.at(85, 85), s.width, s.height);
    c.sample = hexes;
    for (int column = 0; column < s.width / Cell; ++column) {
      for (int row = 0; row < s.height / Cell; ++row) {
        CellLook l = s.look(column, row);
        c.icons += l.icon;
        c.red += l.red;
        c.labelled += l.icon && l.label;
        c.selected += l.icon && l.selected;
      }
    }
    return c;
  }

  // Pumps until the desktop shows `icons` icons, `red` of them red, each labelled; the census
  // stays once reached, since nothing else changes the folder meanwhile.
  void waitForIcons(int icons, int red, int bound = 10000) {
    Census last;
    bool reached = pumpUntil(
        [&] {
          last = census();
          return last.icons == icons && last.red == red && last.labelled == icons;
        },
        bound);
    EXPECT_TRUE(reached) << "waited for " << icons << " icons, " << red << " red, all labelled; saw "
                         << last.text() << "\n"
                         << trace::read().only({"OutputDebugStringA", "SHGetFileInfoW"}).dump();
  }

  // The top-left of the item's box, from the last label drawn for it (the label itself comes
  // after its shadow one pixel down and right).
  POINT boxOf(const std::string& name) {
    POINT box = {-100000, -100000};
    std::string text = fmt::wstr(wideText(name).c_str()) + ", {";
    for (const trace::Line& line : trace::read().lines) {
      size_t at = std::string::npos;
      for (const char* drawer : {"DrawTextW(", "ExtTextOutW("}) {
        if (line.text.rfind(drawer + text, 0) == 0) at = strlen(drawer) + text.size();
      }
      if (at == std::string::npos) continue;
      int left = 0, top = 0;
      if (sscanf(line.text.c_str() + at, "%d, %d", &left, &top) != 2) continue;
      box.x = left - 2;
      box.y = top - (IconTop + IconSize + 2);
    }
    return box;
  }

  POINT iconCentre(const std::string& name) {
    POINT box = boxOf(name);
    EXPECT_GT(box.x, -100000) << name << " was never drawn";
    POINT p = {box.x + Cell / 2, box.y + IconTop + IconSize / 2};
    return p;
  }

  LRESULT mouse(UINT msg, WPARAM keys, POINT p) {
    return SendMessageA(desktop(), msg, keys, MAKELPARAM(p.x, p.y));
  }

  // Presses at `from`, moves past the drag rectangle and lets go at `to`.
  void drag(POINT from, POINT to) {
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
    mouse(WM_MOUSEMOVE, MK_LBUTTON, {from.x + 40, from.y + 40});
    mouse(WM_MOUSEMOVE, MK_LBUTTON, to);
    mouse(WM_LBUTTONUP, 0, to);
  }

  void click(POINT p, WPARAM keys = 0) {
    mouse(WM_LBUTTONDOWN, keys | MK_LBUTTON, p);
    mouse(WM_LBUTTONUP, keys, p);
  }

  std::vector<std::string> ran() {
    std::vector<std::string> commands;
    for (const RunRecord& r : runs()) commands.push_back(r.command);
    return commands;
  }

  void waitForSelected(int count) {
    Census last;
    EXPECT_TRUE(pumpUntil([&] { last = census(); return last.selected == count; }, 5000))
        << "waited for " << count << " selected; saw " << last.text();
  }

  int folderReads() const {
    return (int)trace::read().matching(("FindFirstFileW(" + fmt::wstr(wideText(desk_ + "\\*").c_str()) + "<*>").c_str()).size();
  }

  std::string root_, desk_, redIcon_;
};

// The clipboard opened by this thread: Wine's own copy of it to X holds it for a moment after
// each change, so a few tries within a bound.
inline bool openClipboardSoon() {
  for (int tries = 0; tries < 100; ++tries) {
    if (OpenClipboard(NULL)) return true;
    Sleep(10);
  }
  return false;
}

// The keyboard state the module's GetKeyState reads on this, the host's, thread.
void holdKeys(std::initializer_list<int> keys) {
  BYTE state[256] = {};
  for (int key : keys) state[key] = 0x80;
  SetKeyboardState(state);
}

class IconKeysTest : public IconsTest {
 protected:
  void TearDown() override {
    holdKeys({});
    IconsTest::TearDown();
  }

  void key(WPARAM code) { SendMessageA(desktop(), WM_KEYDOWN, code, 0); }
  void typed(char c) { SendMessageA(desktop(), WM_CHAR, (WPARAM)c, 0); }

  // Whether the cell at the item's box is drawn selected.
  bool selectedCell(const std::string& name) {
    POINT box = boxOf(name);
    return painted().look(box.x / Cell, box.y / Cell).selected;
  }
};

}  // namespace

#endif
