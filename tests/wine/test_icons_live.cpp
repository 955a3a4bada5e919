// The shown folder changed from the Linux side, as another program there changes it: files
// made, renamed and deleted by the shell's tools in the prefix's folder (sh, touch, mv, rm run
// as Linux processes, which Wine starts for a program's CreateProcess of a Linux binary), 1000
// at once, and the folder itself removed and made again. Each change is shown within a second of
// the tool's end; a folder of 10 000 files starts, fills the screen's cells, and stops within
// 2 s while its pictures are in flight. Wine only; the last case, a shortcut its writer holds
// for a while after writing it, holds anywhere.
#include <windows.h>

#include <string>
#include <vector>

#include "harness/platform.h"
#include "icons_fixture.h"

namespace {

const int ShownWithinMs = 1000;

class IconLiveTest : public IconsTest {
 protected:
  void SetUp() override {
    if (!runningOnWine()) GTEST_SKIP() << "the Linux side's tools are Wine's alone";
    IconsTest::SetUp();
    ASSERT_TRUE(unixName(desk_, &unixDesk_)) << desk_;
  }

  static bool unixName(const std::string& path, std::string* out) {
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    ToUnix toUnix = (ToUnix)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (toUnix == NULL) return false;
    char* name = toUnix(wideText(path).c_str());
    if (name == NULL) return false;
    *out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out->find('\'') == std::string::npos;  // quoted in single quotes below
  }

  // Runs `script` in the shown folder with the Linux shell and waits until it has ended (it
  // makes a mark of its own last; Wine gives no handle to wait on for a Linux process).
  void onLinux(const std::string& script) {
    std::string mark = root_ + "\\linux-done-" + std::to_string(++scripts_);
    std::string unixMark;
    ASSERT_TRUE(unixName(mark, &unixMark));
    std::string command = "Z:\\bin\\sh -c \"cd '" + unixDesk_ + "/..' && cd '" + unixDesk_ +
                          "' 2>/dev/null; " + script + "; touch '" + unixMark + "'\"";
    std::wstring line = wideText(command);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(NULL, &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        << command << ": " << GetLastError();
    // For a Linux process Wine hands back no handles of it: what is there is not ours to close
    // (closing it once closed a handle of this process, most likely its window station: every
    // open of the clipboard after it failed with error 6).
    ASSERT_TRUE(waitFor(("the Linux shell's end of: " + script).c_str(),
                        [&] { return pathExists(mark); }, 20000));
  }

  // Within a second: `icons` icons, `red` red ones, each labelled; says what it saw.
  void shownSoon(int icons, int red, const char* what) {
    Census last;
    EXPECT_TRUE(waitFor(what, [&] {
      last = census();
      return last.icons == icons && last.red == red && last.labelled == icons;
    }, ShownWithinMs, [&] { return last.text(); }));
  }

  bool drawn(const std::string& name) {
    return trace::read().only({"DrawTextW(", "ExtTextOutW("})
               .matching(("<*>(L\"" + name + "\"<*>").c_str())
               .size() > 0;
  }

  int notes(const char* pattern) {
    return (int)trace::read().matching(("OutputDebugStringA(\"kvale: icons: " + std::string(pattern)).c_str()).size();
  }

  std::string unixDesk_;
  int scripts_ = 0;
};

TEST_F(IconLiveTest, FilesMadeRenamedAndDeletedOnTheLinuxSideAreShownWithinASecond) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  startIcons();
  waitForIcons(1, 0);
  onLinux("echo b > b.txt && touch c.txt");
  shownSoon(3, 0, "b.txt and c.txt shown");
  EXPECT_EQ(1, folderReads());
  trace::clear();
  onLinux("mv b.txt renamed.txt");
  EXPECT_TRUE(waitFor("renamed.txt drawn", [&] { return drawn("renamed.txt"); }, ShownWithinMs));
  shownSoon(3, 0, "still three icons after the rename");
  onLinux("rm c.txt renamed.txt");
  shownSoon(1, 0, "a.txt alone after the delete");
  EXPECT_EQ(0, folderReads()) << "the folder was read again";
}

TEST_F(IconLiveTest, AThousandFilesMadeAndDeletedAtOnceAreShownAndTakenAwayWithinASecond) {
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("red.lnk"), redIcon_));
  startIcons();
  waitForIcons(1, 1);
  // 1000 files in one go, more than the screen's 70 cells: the known items counted in the
  // module's own note, the cells filled.
  onLinux("seq -f 'f%04g.txt' 1 1000 | xargs touch");
  EXPECT_TRUE(waitFor("the note of 1001 items", [&] { return notes("every picture made, items: 1001\"<*>") > 0; },
                      ShownWithinMs, [&] { return trace::read().only({"OutputDebugStringA"}).dump(); }));
  const int cells = (screenWidth() / Cell) * (screenHeight() / Cell);
  shownSoon(cells, 1, "every cell filled");
  onLinux("rm f*.txt");
  shownSoon(1, 1, "the shortcut alone after 1000 deletes");
}

TEST_F(IconLiveTest, AFolderRemovedAndMadeAgainOnTheLinuxSideComesBack) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons();
  waitForIcons(2, 0);
  onLinux("rm -rf '" + unixDesk_ + "'");
  shownSoon(0, 0, "no icons once the folder went");
  EXPECT_EQ(1, notes("the folder <*> went away<*>"));
  onLinux("mkdir '" + unixDesk_ + "' && touch '" + unixDesk_ + "/back.txt'");
  shownSoon(1, 0, "back.txt shown once the folder came back");
  EXPECT_EQ(1, notes("the folder <*> is back<*>"));
  EXPECT_TRUE(drawn("back.txt"));
}

TEST_F(IconLiveTest, TenThousandFilesFillTheCellsLeaveTheRestOutAndStopInTime) {
  onLinux("seq -f 'item-%05g.txt' 1 10000 | xargs touch");
  for (int round = 0; round < 2; ++round) {
    startIcons();
    const int cells = (screenWidth() / Cell) * (screenHeight() / Cell);
    if (round == 0) {
      // Shown: every cell of the screen, none off it; what has no cell is not drawn.
      waitForIcons(cells, 0, 60000);
      EXPECT_TRUE(waitFor("the note of 10000 items",
                          [&] { return notes("every picture made, items: 10000\"<*>") > 0; }, 60000));
    } else {
      pumpFor(300);  // the listing and the pictures under way
    }
    DWORD began = GetTickCount();
    stop();
    EXPECT_LT(GetTickCount() - began, 2000u) << "round " << round;
  }
}

// Written whole while its writer still holds it without sharing: every look the module takes
// then fails, and no change is told when the writer lets go. It gets its own icon once looked
// at again.
class IconWriterTest : public IconsTest {};

TEST_F(IconWriterTest, AShortcutHeldByItsWriterGetsItsIconOnceLetGo) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  std::string whole = root_ + "\\whole.lnk";
  ASSERT_TRUE(writeShortcut(whole, in("a.txt"), redIcon_));
  std::string bytes = readFile(whole, "");
  startIcons();
  waitForIcons(1, 0);
  HANDLE file = CreateFileW(wideText(in("held.lnk")).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
  EXPECT_TRUE(waitFor("a look at held.lnk that failed", [&] {
    return trace::read().matching("OutputDebugStringA(\"kvale: icons: the icon of held.lnk: <*>").size() > 0;
  }, 5000));
  pumpFor(200);
  CloseHandle(file);
  waitForIcons(2, 1);
}

}  // namespace
