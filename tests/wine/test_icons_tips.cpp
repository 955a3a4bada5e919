// The info tip over an icon, on the shipped DLL with real messages: the cursor put on an icon
// (SetCursorPos) and a move sent, the system's hover tracking then tells the window; the tip's
// window is found by its class and its text read back. A label that is cut gives its full name,
// then the shell's info tip (stood in for by the harness, since Wine's shell has none), asked on
// the icons' thread; the tip goes when the mouse leaves the icon, at a click and at the stop.
#include <windows.h>

#include <string>
#include <vector>

#include "icons_fixture.h"

namespace {

const char LongName[] = "a name much too long for the lines under its icon, which goes on and on.txt";

class IconTipTest : public IconsTest {
 protected:
  void TearDown() override {
    hooks::fakeInfoTips(false);
    IconsTest::TearDown();
  }

  static HWND tipWindow() { return FindWindowW(L"KValeIconTip", NULL); }
  static bool tipShown() { return tipWindow() != NULL && IsWindowVisible(tipWindow()); }
  static std::string tipText() {
    WCHAR text[2048] = L"";
    if (tipWindow() != NULL) GetWindowTextW(tipWindow(), text, 2048);
    return utf8Text(text);
  }

  // The cursor on p, and the move that the window gets for it.
  void moveTo(POINT p) {
    POINT screen = p;
    ClientToScreen(desktop(), &screen);
    SetCursorPos(screen.x, screen.y);
    mouse(WM_MOUSEMOVE, 0, p);
  }

  // Until the tip shows `text`; how long it took from the move.
  DWORD waitForTip(const std::string& text) {
    DWORD began = GetTickCount();
    EXPECT_TRUE(waitFor(("the tip \"" + text + "\"").c_str(),
                        [&] { return tipShown() && tipText() == text; }, 5000,
                        [&] {
                          return std::string(tipShown() ? "shown: " : "not shown: ") + tipText() +
                                 "\n" + trace::read().only({"TrackMouseEvent", "SetWindowTextW"}).dump();
                        }));
    return GetTickCount() - began;
  }

  void waitForNoTip(const char* what) {
    EXPECT_TRUE(waitFor(what, [&] { return !tipShown(); }, 5000, [&] { return tipText(); }));
  }

  UINT hoverMs() {
    UINT ms = 0;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &ms, 0);
    return ms;
  }
};

TEST_F(IconTipTest, ACutLabelShowsItsFullNameAndTheShellsTipAfterTheHoverTime) {
  ASSERT_TRUE(writeFile(in(LongName), "long"));
  ASSERT_TRUE(writeFile(in("short.txt"), "short"));
  hooks::fakeInfoTips(true);
  startIcons();
  waitForIcons(2, 0);
  POINT longOne = iconCentre(LongName), shortOne = iconCentre("short.txt");
  POINT empty = {600, 500};

  // After the system's hover time, never before: the full name, then the shell's tip.
  moveTo(longOne);
  DWORD took = waitForTip(std::string(LongName) + "\r\nTip of " + LongName);
  EXPECT_GE(took + 20, hoverMs()) << "shown " << took << " ms after the move";
  char tracked[96];
  snprintf(tracked, sizeof tracked, "TrackMouseEvent(0x3, DESK, %u) = 1", hoverMs());
  EXPECT_EQ(1u, trace::read().matching(tracked).size())
      << trace::read().matching("TrackMouseEvent(<*>").dump();
  // The tip sits below the point, and asked nothing of the shell on this thread.
  RECT tip;
  GetWindowRect(tipWindow(), &tip);
  EXPECT_GT(tip.top, longOne.y);
  EXPECT_EQ(std::vector<std::string>{}, hooks::shellCallsOnThread(GetCurrentThreadId()));

  // Onto the empty desktop: gone, and no tracking asked for there.
  trace::clear();
  moveTo(empty);
  waitForNoTip("the tip gone once the mouse left the icon");
  pumpFor(hoverMs() + 200);
  EXPECT_FALSE(tipShown());
  EXPECT_EQ(0u, trace::read().matching("TrackMouseEvent(<*>").size());

  // A label that fits: the shell's tip alone.
  moveTo(shortOne);
  waitForTip("Tip of short.txt");
  // A click takes it away, and it stays away while the mouse stays on the icon.
  click(shortOne);
  waitForNoTip("the tip gone at a click");
  moveTo({shortOne.x + 1, shortOne.y});
  pumpFor(hoverMs() + 200);
  EXPECT_FALSE(tipShown());

  // Back on the long one, then the stop: the window and its class go.
  moveTo(longOne);
  waitForTip(std::string(LongName) + "\r\nTip of " + LongName);
  stop();
  EXPECT_EQ(nullptr, tipWindow());
  EXPECT_EQ(1u, trace::read().matching("UnregisterClassW(L\"KValeIconTip\") = 1").size());
}

TEST_F(IconTipTest, WithoutAShellTipOnlyACutLabelHasOneAndAGoneItemTakesItsTipAway) {
  ASSERT_TRUE(writeFile(in(LongName), "long"));
  ASSERT_TRUE(writeFile(in("short.txt"), "short"));
  startIcons();
  waitForIcons(2, 0);
  POINT longOne = iconCentre(LongName), shortOne = iconCentre("short.txt");
  moveTo(shortOne);
  EXPECT_TRUE(pumpUntil([&] { return trace::read().matching("TrackMouseEvent(<*>").size() == 1; }));
  pumpFor(2 * hoverMs() + 300);  // well past the hover: a label that fits has no tip here
  EXPECT_FALSE(tipShown()) << tipText();
  moveTo(longOne);
  waitForTip(LongName);
  // Deleted while its tip is shown: the tip goes with the icon.
  ASSERT_TRUE(DeleteFileW(wideText(in(LongName)).c_str()));
  waitForNoTip("the tip gone with its item");
  waitForIcons(1, 0);
}

}  // namespace
