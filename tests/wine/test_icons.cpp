// The desktop folder's items as icons on the shipped DLL: each item's own picture at its cell and
// its label below (read back from the window's DC over a plain wallpaper colour), names as the
// shell shows them, hidden items and desktop.ini left out, the network rule (an icon that would
// come from a share gives the generic one and nothing there is opened), no shell call on the
// host's thread, the live folder (files made, renamed and deleted, the folder gone and back), and
// stops with pictures in flight. Without kValeIcons nothing of this runs: test_start_stop.cpp
// holds the traces of a start without it.
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"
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

int threadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  if (Thread32First(snap, &entry)) {
    do {
      if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    } while (Thread32Next(snap, &entry));
  }
  CloseHandle(snap);
  return count;
}

// What one cell shows.
struct CellLook {
  bool icon;   // some pixel of the icon's square is not the background
  bool red;    // the icon's centre is the red test icon
  bool label;  // the label band holds the label colour
};

struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }

  CellLook look(int column, int row) const {
    CellLook l = {false, false, false};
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
      }
    }
    return l;
  }
};

struct Census {
  int icons = 0, red = 0, labelled = 0;
  std::string sample;
  std::string text() const {
    return sample + " " + std::to_string(icons) + " icons, " + std::to_string(red) + " red, " +
           std::to_string(labelled) + " labelled";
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
  }

  void TearDown() override {
    ModuleTest::TearDown();
    removeTree(root_);
  }

  std::string in(const std::string& name) const { return desk_ + "\\" + name; }

  void startIcons(const std::string& extra = "") {
    configure("kValeIcons\nkValeDesktopFolder \"" + desk_ + "\\\"\nkValeIconSpacing 100 100\n" +
              "kValeIconTextColor 00FF00\nkValeWallpaper \"" + root_ + "\\none.png\"\n" +
              "kValeWallpaperColor 203040\n" + extra);
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
  }

  // The window as a paint from the cache draws it now.
  Screen painted() {
    Screen s;
    HWND desk = desktop();
    RECT client;
    GetClientRect(desk, &client);
    s.width = client.right;
    s.height = client.bottom;
    RedrawWindow(desk, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(desk);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = s.width;
    info.bmiHeader.biHeight = -s.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC copy = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, s.width, s.height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    s.pixels.assign((const uint32_t*)bits, (const uint32_t*)bits + s.width * s.height);
    for (uint32_t& p : s.pixels) p &= 0xFFFFFF;
    SelectObject(copy, old);
    DeleteDC(copy);
    DeleteObject(bitmap);
    ReleaseDC(desk, dc);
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
                         << trace::read().only({"OutputDebugStringA", "SHGetFileInfoW", "InvalidateRect", "DrawTextW", "PostMessageA", "CreateFontIndirectW", "WndProc"}).dump();
  }

  int folderReads() const {
    return (int)trace::read().matching(("FindFirstFileW(" + fmt::wstr(wideText(desk_ + "\\*").c_str()) + "<*>").c_str()).size();
  }

  std::string root_, desk_, redIcon_;
};

TEST_F(IconsTest, ShowsEachItemWithItsPictureAndLabelAndLeavesOutHiddenOnes) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  ASSERT_TRUE(makeFolder(in("sub")));
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("a.txt"), redIcon_));
  ASSERT_TRUE(writeFile(in("hidden.txt"), "h"));
  SetFileAttributesW(wideText(in("hidden.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(writeFile(in("desktop.ini"), "[.ShellClassInfo]\r\n"));
  startIcons();
  waitForIcons(4, 1);
  // The shortcut is shown as the shell names it, without ".lnk"; what is left out is never drawn.
  trace::View labels = trace::read().matching("DrawTextW(<*>");
  EXPECT_GT(labels.matching("DrawTextW(L\"red\", <*>").size(), 0u) << labels.dump();
  EXPECT_EQ(0u, labels.matching("DrawTextW(L\"red.lnk\", <*>").size()) << labels.dump();
  EXPECT_EQ(0u, labels.matching("DrawTextW(L\"hidden<*>").size()) << labels.dump();
  EXPECT_EQ(0u, labels.matching("DrawTextW(L\"desktop<*>").size()) << labels.dump();
  // Listing, names and pictures all came from the icons' thread.
  EXPECT_EQ(std::vector<std::string>{}, hooks::shellCallsOnThread(GetCurrentThreadId()));
  EXPECT_GT(trace::read().matching("SHGetFileInfoW(<*>").size(), 0u);
}

TEST_F(IconsTest, AnIconFromTheNetworkGivesTheGenericOneAndNothingThereIsOpened) {
  const std::string share = "\\\\unreachable-host\\share";
  ASSERT_TRUE(writeShortcut(in("local.lnk"), root_, redIcon_));
  ASSERT_TRUE(writeShortcut(in("icon-on-share.lnk"), root_, share + "\\x.ico"));
  ASSERT_TRUE(writeShortcut(in("target-on-share.lnk"), share + "\\app.exe", ""));
  ASSERT_TRUE(writeUrlFile(in("share.url"), "http://example.invalid/", share + "\\x.ico"));
  ASSERT_TRUE(writeUrlFile(in("webdav.url"), "http://example.invalid/",
                           "\\\\unreachable-host@SSL\\dav\\x.ico"));
  ASSERT_TRUE(writeIconFolder(in("folder-on-share"), share + "\\x.ico"));
  startIcons();
  waitForIcons(6, 1);
  trace::View all = trace::read();
  // Nothing that opens, lists or asks about a path was given one on the share.
  for (const trace::Line& line : all.lines) {
    for (const char* opener : {"CreateFileW(", "GetFileAttributesW(", "FindFirstFileW(",
                               "SHGetFileInfoW(", "SHParseDisplayName(", "GetDriveTypeW(",
                               "ReadDirectoryChangesW("}) {
      if (line.text.rfind(opener, 0) == 0) {
        EXPECT_EQ(std::string::npos, line.text.find("unreachable-host")) << line.text;
      }
    }
  }
  // The shell was never asked for these items' icons, only for the local one's.
  trace::View asked = all.matching("SHGetFileInfoW(<*>");
  EXPECT_EQ(1u, asked.matching(("SHGetFileInfoW(" + fmt::wstr(wideText(in("local.lnk")).c_str()) + "<*>").c_str()).size())
      << asked.dump();
  for (const char* name : {"icon-on-share.lnk", "target-on-share.lnk", "share.url", "webdav.url",
                           "folder-on-share"}) {
    EXPECT_EQ(0u, asked.matching(("<*>" + std::string(name) + "<*>").c_str()).size())
        << name << "\n" << asked.dump();
    EXPECT_EQ(1u, all.matching(("OutputDebugStringA(\"kvale: icons: the icon of " +
                                std::string(name) + ": from the network<*>").c_str()).size())
        << name;
  }
}

TEST_F(IconsTest, FollowsFilesMadeRenamedAndDeletedWithoutReadingTheFolderAgain) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons();
  waitForIcons(2, 0);
  ASSERT_TRUE(writeShortcut(in("new.lnk"), in("a.txt"), redIcon_));
  waitForIcons(3, 1);
  ASSERT_TRUE(MoveFileW(wideText(in("a.txt")).c_str(), wideText(in("renamed.txt")).c_str()));
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().matching("DrawTextW(L\"renamed<*>").size() > 0;
  })) << trace::read().matching("DrawTextW(<*>").dump();
  waitForIcons(3, 1);
  ASSERT_TRUE(DeleteFileW(wideText(in("new.lnk")).c_str()));
  waitForIcons(2, 0);
  EXPECT_EQ(1, folderReads());
}

TEST_F(IconsTest, AFolderThatGoesAwayShowsNoIconsAndShowsThemWhenItComesBack) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("a.txt"), redIcon_));
  startIcons();
  waitForIcons(2, 1);
  // Taken away as another program would, while the module watches it.
  ASSERT_TRUE(MoveFileW(wideText(desk_).c_str(), wideText(root_ + "\\gone").c_str()))
      << GetLastError();
  ASSERT_FALSE(pathExists(desk_));
  waitForIcons(0, 0);
  EXPECT_EQ(1u, trace::read().matching("OutputDebugStringA(\"kvale: icons: the folder <*> went away<*>").size());
  ASSERT_TRUE(makeFolder(desk_));
  ASSERT_TRUE(writeShortcut(in("back.lnk"), root_, redIcon_));
  waitForIcons(1, 1);
  EXPECT_EQ(1u, trace::read().matching("OutputDebugStringA(\"kvale: icons: the folder <*> is back<*>").size());
}

TEST_F(IconsTest, HundredStartsAndStopsWithPicturesInFlightLeaveNothing) {
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(writeFile(in("file" + std::to_string(i) + ".txt"), "x"));
  }
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("file0.txt"), redIcon_));
  int threadsBefore = threadsOfThisProcess();
  int blocksBefore = hooks::liveBlocks();
  DWORD longestStop = 0;
  for (int round = 0; round < 100; ++round) {
    startIcons();
    pumpFor(round % 20);  // stopped at every point of the listing and the pictures
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    if (took > longestStop) longestStop = took;
  }
  EXPECT_LT(longestStop, 2500u);
  EXPECT_TRUE(pumpUntil([&] { return threadsOfThisProcess() <= threadsBefore; }, 3000))
      << threadsOfThisProcess() << " threads, " << threadsBefore << " before";
  EXPECT_EQ(blocksBefore, hooks::liveBlocks());
  EXPECT_EQ(0, hooks::liveGdiObjects());
  EXPECT_EQ(0, hooks::liveIcons());
  EXPECT_EQ(0, hooks::comOpenCount());
}

}  // namespace
