// Copies that fail lose nothing: an overwrite is built in a temporary file beside the old one
// and moved over it only when complete, and a failed first copy never removes a file that was
// there before it. Each step is made to fail by a scripted result. (Real copies that fail part
// way, onto a disk that fills up: tests/extra.d/drop_disk.sh.)
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"

namespace {

const char NoFile[] = "<no such file>";

std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }

class DropSafe : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvsafe", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    configure("kValeDesktopFolder \"" + desk_ + "\"\n");
    ASSERT_EQ(0, start());
  }
  void TearDown() override {
    hooks::clearScripts();
    ModuleTest::TearDown();
    removeTree(root_);
  }

  void drop(const std::string& path) {
    HDROP handle = makeDrop({path});
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
  }

  // What the module did with files, its boxes and the drop's release.
  static trace::View fileCalls() {
    return trace::read().only({"CopyFileW", "GetTempFileNameW", "MoveFileExW", "DeleteFileW",
                               "MessageBoxW", "MessageBoxA"});
  }

  std::string root_, src_, desk_;
};

}  // namespace

// Each step of the overwrite failing: no temporary file, the copy into it, the move over the old
// file (with an error no wait mends: a file held elsewhere is tried again, test_drop_held.cpp).
// Each ends in the failure box with the old file as it was and nothing else in the folder.
TEST_F(DropSafe, FailedReplaceStepsKeepTheOldFile) {
  std::string from = src_ + "\\same.txt";
  std::string to = desk_ + "\\same.txt";
  struct Case {
    const char* what;
    const char* scripted;
    int passThrough;  // calls of `scripted` that go to the platform first
    DWORD error;
    std::vector<std::string> lines;  // after the question
  } cases[] = {
      {"no temporary file", "GetTempFileNameW", 0, ERROR_DISK_FULL,
       {"GetTempFileNameW(<*>) = 0"}},
      {"the copy fails", "CopyFileW", 1, ERROR_DISK_FULL,
       {"GetTempFileNameW(<*>) = <*>", "CopyFileW(" + w(from) + ", <*>, 0) = 0",
        "DeleteFileW(<*>) = 1"}},
      {"the move fails", "MoveFileExW", 0, ERROR_WRITE_PROTECT,
       {"GetTempFileNameW(<*>) = <*>", "CopyFileW(" + w(from) + ", <*>, 0) = 1",
        "MoveFileExW(<*>, " + w(to) + ", 0x9) = 0", "DeleteFileW(<*>) = 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(from, "the new text"));
    ASSERT_TRUE(writeFile(to, "the old text"));
    hooks::script("MessageBoxW", IDYES);
    if (c.passThrough > 0) hooks::scriptPassThrough(c.scripted, c.passThrough);
    hooks::script(c.scripted, 0, 1, c.error);
    hooks::script("MessageBoxA", IDOK);

    drop(from);

    EXPECT_EQ("the old text", readFile(to, NoFile));
    EXPECT_EQ((std::vector<std::string>{"same.txt"}), folderNames(desk_));
    std::vector<std::string> expected = {"CopyFileW(" + w(from) + ", " + w(to) + ", 1) = 0",
                                         "MessageBoxW(<*>) = 6"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("MessageBoxA(NULL, \"Operation Failed!\", \"kVale - ERROR!\", 0x1010) = 1");
    EXPECT_TRACE(fileCalls(), expected);
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// A first copy that fails for another reason than an existing destination (here: access
// denied) removes nothing that was there before it: the old file stays, and the question comes.
TEST_F(DropSafe, FailedFirstCopyNeverRemovesAFileThatWasThere) {
  std::string from = src_ + "\\kept.txt";
  std::string to = desk_ + "\\kept.txt";
  ASSERT_TRUE(writeFile(from, "the new text"));
  ASSERT_TRUE(writeFile(to, "the old text"));
  hooks::script("CopyFileW", 0, 1, ERROR_ACCESS_DENIED);
  hooks::script("MessageBoxW", IDNO);

  drop(from);

  EXPECT_EQ("the old text", readFile(to, NoFile));
  EXPECT_TRACE(fileCalls(), {"CopyFileW(" + w(from) + ", " + w(to) + ", 1) = 0",
                             "MessageBoxW(<*>) = 7"});
  EXPECT_EQ(0, hooks::pendingScripts());
}

namespace {

// A window of the test's thread that stops the module when asked: the host's part in a stop that
// comes while a box of the module's is open, its message loop dispatching the request.
const UINT StopRequest = WM_APP + 21;
std::function<void()> stopAction;

LRESULT CALLBACK stopWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == StopRequest) {
    stopAction();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

class DropHold : public DropSafe {};

// A drop takes a reference on the module's own library first and gives it back last, after
// the drop is released: the host cannot unload the code the drop is running in.
TEST_F(DropHold, DropHoldsTheModuleUntilItIsDone) {
  std::string from = src_ + "\\a.txt";
  ASSERT_TRUE(writeFile(from, "a"));
  drop(from);
  std::vector<std::string> top = trace::read().topLevel().texts();
  ASSERT_GE(top.size(), 3u);
  EXPECT_TRUE(trace::lineMatches("GetModuleHandleExW(0x4, <code>, <*>) = 1 KVALE", top.front()))
      << top.front();
  EXPECT_EQ("DragFinish(<*>)", top[top.size() - 2].substr(0, 11) + "<*>)");
  EXPECT_EQ("FreeLibrary(KVALE) = 1", top.back());
  EXPECT_EQ("a", readFile(desk_ + "\\a.txt", NoFile));
}

// The module stopped while the question is open (the host's loop runs inside the box): the
// drop goes on from where it waited once the box is answered, and keeps its reference for good,
// since the host may already have let go of the library. A new start then handles drops and
// gives their references back as before.
TEST_F(DropHold, StopInsideTheQuestionKeepsTheModuleLoaded) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = stopWindowProc;
  windowClass.hInstance = GetModuleHandleW(NULL);
  windowClass.lpszClassName = L"kValeTestStopper";
  RegisterClassW(&windowClass);
  HWND stopWindow = CreateWindowW(L"kValeTestStopper", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  GetModuleHandleW(NULL), NULL);
  ASSERT_NE(nullptr, stopWindow);
  stopAction = [this] { stop(); };
  std::string from = src_ + "\\same.txt";
  std::string to = desk_ + "\\same.txt";
  ASSERT_TRUE(writeFile(from, "new"));
  ASSERT_TRUE(writeFile(to, "old"));
  hooks::allowRealMessageBoxes(true);
  bool answered = false;
  std::thread person([&] {
    HWND box = NULL;
    for (int tries = 0; tries < 1500 && box == NULL; ++tries) {
      box = FindWindowW(L"#32770", wideText(to).c_str());
      if (box == NULL) Sleep(20);
    }
    if (box == NULL) return;
    SendMessageW(stopWindow, StopRequest, 0, 0);  // handled by the box's loop on the module's thread
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    answered = true;
  });
  drop(from);
  person.join();
  hooks::allowRealMessageBoxes(false);
  ASSERT_TRUE(answered) << "no box titled " << to << " came within 30 s\n" << trace::read().dump();
  EXPECT_FALSE(started());
  EXPECT_EQ("new", readFile(to, NoFile));
  trace::View calls = trace::read().topLevel();
  EXPECT_EQ(1u, calls.matching("GetModuleHandleExW(<*>) = 1 KVALE").size()) << calls.dump();
  EXPECT_EQ(0u, calls.matching("FreeLibrary(<*>").size()) << calls.dump();
  EXPECT_EQ("DragFinish(<*>)", calls.texts().back().substr(0, 11) + "<*>)");

  ASSERT_EQ(0, start());
  std::string other = src_ + "\\other.txt";
  ASSERT_TRUE(writeFile(other, "next"));
  drop(other);
  EXPECT_EQ("next", readFile(desk_ + "\\other.txt", NoFile));
  EXPECT_EQ("FreeLibrary(KVALE) = 1", trace::read().topLevel().texts().back());
  DestroyWindow(stopWindow);
  UnregisterClassW(L"kValeTestStopper", GetModuleHandleW(NULL));
}
