// An overwrite whose final move meets the old file held open for a moment by someone else (the
// icons' thread asking the shell about it, a virus scanner, an indexer): the move is tried
// again, on the host's thread and on the worker's, within a bound; when every try fails the
// failure box comes as before, with the old file kept and no temporary file left; on the worker
// a stop or a Cancel among the tries ends them. The held file is a scripted result of the move.
#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"

namespace {

const char NoFile[] = "<no such file>";
const char FailedBox[] = "MessageBoxA(NULL, \"Operation Failed!\", \"kVale - ERROR!\", 0x1010) = 1";

std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }

// The worker's progress window, once shown.
HWND progressWindow() {
  HWND window = FindWindowW(L"#32770", L"kVale");
  return window != NULL && IsWindowVisible(window) ? window : NULL;
}

// Drops copied on the host's thread or, with kValeCopyInBackground, on the worker's.
class HeldCopies : public ModuleTest {
 protected:
  explicit HeldCopies(bool worker) : worker_(worker) {}
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvheld", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    from_ = src_ + "\\same.txt";
    to_ = desk_ + "\\same.txt";
    restart();
  }
  void TearDown() override {
    hooks::clearScripts();
    hooks::slowMoves(0);
    ModuleTest::TearDown();
    removeTree(root_);
  }

  void restart() {
    std::string config = "kValeDesktopFolder \"" + desk_ + "\"\n";
    if (worker_) config += "kValeCopyInBackground true\n";
    configure(config);
    ASSERT_EQ(0, start());
  }

  // The new file over the old one, the question answered Yes.
  void dropOverTheOldFile() {
    ASSERT_TRUE(writeFile(from_, "the new text"));
    ASSERT_TRUE(writeFile(to_, "the old text"));
    hooks::script("MessageBoxW", IDYES);
    HDROP handle = makeDrop({from_});
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
  }
  void dropAndWait() {
    dropOverTheOldFile();
    if (worker_) {
      ASSERT_TRUE(waitForModuleThreadsIdle(30000));
    }
  }

  // The moves over the old file and the failure box, in order.
  trace::View movesAndBoxes() const {
    return trace::read().only({"MoveFileExW", "MessageBoxA"});
  }
  std::string move(int result) const {
    return "MoveFileExW(<*>kvl<*>.tmp\", " + w(to_) + ", 0x9) = " + std::to_string(result);
  }
  size_t moves() const { return trace::read().matching("MoveFileExW(<*>").size(); }

  const bool worker_;
  std::string root_, src_, desk_, from_, to_;
};

class DropHeld : public HeldCopies, public ::testing::WithParamInterface<bool> {
 protected:
  DropHeld() : HeldCopies(GetParam()) {}
  int tries() const { return worker_ ? 20 : 3; }  // the host's thread is held only briefly
};

}  // namespace

// The first one or two moves fail as a file held elsewhere fails (each error that means so):
// the next try puts the new file in place, with no box and nothing else left in the folder.
TEST_P(DropHeld, HeldFileIsReplacedOnALaterTry) {
  struct Case {
    const char* what;
    std::vector<DWORD> errors;  // of the failing tries, in order
  } cases[] = {
      {"one sharing violation", {ERROR_SHARING_VIOLATION}},
      {"two sharing violations", {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION}},
      {"access denied, then a lock", {ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION}},
      {"a mapped file", {ERROR_USER_MAPPED_FILE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (DWORD error : c.errors) hooks::script("MoveFileExW", 0, 1, error);

    dropAndWait();

    EXPECT_EQ("the new text", readFile(to_, NoFile));
    EXPECT_EQ((std::vector<std::string>{"same.txt"}), folderNames(desk_));
    std::vector<std::string> expected(c.errors.size(), move(0));
    expected.push_back(move(1));
    EXPECT_TRACE(movesAndBoxes(), expected);
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// Every try fails (a file held for longer than the bound), or one fails with an error that no
// wait mends: the failure box, the old file as it was and the temporary file gone. A move after
// the bound would have succeeded (the scripts run out) and replaced the old file.
TEST_P(DropHeld, MoveThatKeepsFailingEndsInTheBox) {
  struct Case {
    const char* what;
    DWORD error;
    int tries;
  } cases[] = {
      {"held throughout", ERROR_SHARING_VIOLATION, tries()},
      {"write protected", ERROR_WRITE_PROTECT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hooks::script("MoveFileExW", 0, c.tries, c.error);

    dropAndWait();

    EXPECT_EQ("the old text", readFile(to_, NoFile));
    EXPECT_EQ((std::vector<std::string>{"same.txt"}), folderNames(desk_));
    std::vector<std::string> expected((size_t)c.tries, move(0));
    expected.push_back(FailedBox);
    EXPECT_TRACE(movesAndBoxes(), expected);
    EXPECT_EQ(1u, trace::read().matching("DeleteFileW(<*>kvl<*>.tmp\") = 1").size())
        << trace::read().dump();
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, DropHeld, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Worker" : "HostThread");
                         });

// On the worker, a stop or a Cancel in the progress window (shown once the item has run for a
// second) while the moves keep failing, each slowed to 300 ms: the tries end early (moves still
// scripted), without a box, the old file kept and the temporary file gone; the stop within 2 s.
class DropHeldEnded : public HeldCopies, public ::testing::WithParamInterface<bool> {
 protected:
  DropHeldEnded() : HeldCopies(true) {}
};

TEST_P(DropHeldEnded, TriesEndAtTheStopOrCancel) {
  const bool byStop = GetParam();
  hooks::slowMoves(300);
  hooks::script("MoveFileExW", 0, 20, ERROR_SHARING_VIOLATION);

  dropOverTheOldFile();

  if (byStop) {
    ASSERT_TRUE(waitFor("a failed move", [this] { return moves() > 0; }, 30000,
                        [] { return trace::read().dump(); }));
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    std::cout << "[          ] the stop took " << took << " ms\n";
    EXPECT_LT(took, 2000u) << "the stop outran its bound; what the module did:\n"
                           << trace::read().dump();
  } else {
    HWND progress = NULL;
    ASSERT_TRUE(waitFor("the progress window among the tries",
                        [&] { return (progress = progressWindow()) != NULL; }, 30000,
                        [] { return trace::read().dump(); }));
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitForModuleThreadsIdle(30000)) << "the worker did not end the item";
    EXPECT_EQ(nullptr, progressWindow()) << "the item ended, its window still shown";
  }
  EXPECT_GT(hooks::pendingScripts(), 0) << "every try was made: " << moves() << " moves";
  EXPECT_EQ(0u, trace::read().matching("MoveFileExW(<*>) = 1").size());
  EXPECT_EQ("the old text", readFile(to_, NoFile));
  EXPECT_EQ((std::vector<std::string>{"same.txt"}), folderNames(desk_));
  EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
}

INSTANTIATE_TEST_SUITE_P(EndedBy, DropHeldEnded, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Stop" : "Cancel");
                         });
