// An overwrite whose moves meet a file held open for a moment by someone else (the icons'
// thread asking the shell about it, a virus scanner, an indexer): a file's final move, and the
// two moves of a folder that replaces one of its name (the old one aside, the new one in), are
// tried again, on the host's thread and on the worker's, within a bound; when every try fails
// the failure box comes as before, with the old file or folder kept (put back) and nothing
// temporary left; on the worker a stop or a Cancel among the tries ends them. The held file is
// a scripted result of the move.
#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <map>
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
    std::string config = "kValeDesktopFolder \"" + desk_ + "\"\nkValeCopyFolders true\n";
    if (worker_) config += "kValeCopyInBackground true\n";
    configure(config);
    ASSERT_EQ(0, start());
  }

  void drop(const std::string& path) {
    HDROP handle = makeDrop({path});
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
  }
  // The new file over the old one, the question answered Yes.
  void dropOverTheOldFile() {
    ASSERT_TRUE(writeFile(from_, "the new text"));
    ASSERT_TRUE(writeFile(to_, "the old text"));
    hooks::script("MessageBoxW", IDYES);
    drop(from_);
  }
  void dropAndWait() {
    dropOverTheOldFile();
    waitForTheWorker();
  }
  void waitForTheWorker() {
    if (worker_) {
      ASSERT_TRUE(waitForModuleThreadsIdle(30000));
    }
  }

  // A folder of two levels to drop, and one of its name in the desktop folder that only the
  // old one has a file of; with `old` false there is none there.
  void makeFolders(bool old) {
    folderFrom_ = src_ + "\\photos";
    folderTo_ = desk_ + "\\photos";
    removeTree(folderFrom_);
    removeTree(folderTo_);
    ASSERT_TRUE(makeFolder(folderFrom_));
    ASSERT_TRUE(makeFolder(folderFrom_ + "\\2024"));
    ASSERT_TRUE(writeFile(folderFrom_ + "\\2024\\a.jpg", "new a"));
    ASSERT_TRUE(writeFile(folderFrom_ + "\\b.jpg", "new b"));
    if (!old) return;
    ASSERT_TRUE(makeFolder(folderTo_));
    ASSERT_TRUE(writeFile(folderTo_ + "\\old.jpg", "only in the old one"));
  }
  // A move of the folder drop: "" stands for a temporary name of the desktop folder (the new
  // one built there, or the old one moved aside).
  std::string folderMove(const std::string& from, const std::string& to, int result) const {
    const std::string temp = "<*>kvl<*>.tmp\"";
    return "MoveFileExW(" + (from.empty() ? temp : w(from)) + ", " + (to.empty() ? temp : w(to)) +
           ", 0x8) = " + std::to_string(result);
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
  std::string root_, src_, desk_, from_, to_, folderFrom_, folderTo_;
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

// A dropped folder put in place, each of its moves held for some tries or for every one the
// thread makes (a further move would succeed: the scripts run out). Onto a free name: the new
// folder moved in. Onto a folder of its name (Yes): the old one moved aside, the new one in, the
// old one removed; when the new one never goes in, the old one is put back with tries of its own
// and the box comes. Either way nothing temporary is left in the desktop folder.
TEST_P(DropHeld, HeldFolderIsPutInPlaceOnALaterTryOrTheOldOneBack) {
  const int Every = -1;  // every try the thread makes
  struct Case {
    const char* what;
    bool old;                              // a folder of the name there already
    int asideFails, newFails, backFails;   // failing tries of each move, in turn
  } cases[] = {
      {"a free name, the move held once", false, 0, 1, 0},
      {"the old folder held once", true, 1, 0, 0},
      {"the new folder held twice", true, 0, 2, 0},
      {"the old folder held throughout", true, Every, 0, 0},
      {"the new folder held throughout", true, 0, Every, 0},
      {"the new folder held throughout, the old one then once", true, 0, Every, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeFolders(c.old);
    if (HasFatalFailure()) return;
    std::map<std::string, std::string> old = treeOf(folderTo_);
    if (c.old) hooks::script("MessageBoxW", IDYES);
    // Scripts each move's failing tries and, when a try is left, passes the next one on to the
    // real move; the moves expected in the trace follow. True when the move was made.
    std::vector<std::string> expected;
    auto attempt = [&](const std::string& from, const std::string& to, int fails) {
      int failing = fails == Every ? tries() : fails;
      if (failing > 0) hooks::script("MoveFileExW", 0, failing, ERROR_SHARING_VIOLATION);
      for (int i = 0; i < failing; ++i) expected.push_back(folderMove(from, to, 0));
      if (failing >= tries()) return false;
      hooks::scriptPassThrough("MoveFileExW", 1);
      expected.push_back(folderMove(from, to, 1));
      return true;
    };
    bool replaced = false;
    if (!c.old) {
      replaced = attempt("", folderTo_, c.newFails);
    } else if (attempt(folderTo_, "", c.asideFails)) {
      replaced = attempt("", folderTo_, c.newFails);
      if (!replaced) attempt("", folderTo_, c.backFails);  // the old one back
    }
    if (!replaced) expected.push_back(FailedBox);

    drop(folderFrom_);
    waitForTheWorker();

    EXPECT_TRUE(treeOf(folderTo_) == (replaced ? treeOf(folderFrom_) : old))
        << ::testing::PrintToString(treeOf(folderTo_));
    EXPECT_EQ((std::vector<std::string>{"photos"}), folderNames(desk_));
    EXPECT_TRACE(movesAndBoxes(), expected);
    EXPECT_EQ(0, hooks::pendingScripts());
    hooks::clearScripts();  // none for the next case, even after a failure
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, DropHeld, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Worker" : "HostThread");
                         });

// On the worker, a stop or a Cancel in the progress window (shown once the item has run for a
// second) while the moves keep failing, each slowed to 300 ms: the tries end early, without a
// box, the old file or folder kept and nothing temporary left; the stop within 2 s. Held are a
// file's final move, a folder's move of the old one aside, and its move of the new one in: after
// that Cancel the old folder is put back by tries that a Cancel does not end, which meet the
// held moves left (20 fail in all) before the one that puts it back.
enum class Held { File, OldFolder, NewFolder };
struct Ending {
  const char* name;
  bool byStop;
  Held held;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class DropHeldEnded : public HeldCopies, public ::testing::WithParamInterface<Ending> {
 protected:
  DropHeldEnded() : HeldCopies(true) {}
  size_t failedMoves() const { return trace::read().matching("MoveFileExW(<*>) = 0").size(); }
  // A try of putting the old folder back from the name it was moved aside to (read from the
  // trace of that move).
  std::string putBack(int result) const {
    std::string aside = "MoveFileExW(" + w(folderTo_) + ", ";
    for (const std::string& line : trace::read().only({"MoveFileExW"}).texts()) {
      if (line.compare(0, aside.size(), aside) != 0) continue;
      std::string name = line.substr(aside.size(), line.find(", 0x8)") - aside.size());
      return "MoveFileExW(" + name + ", " + w(folderTo_) + ", 0x8) = " + std::to_string(result);
    }
    return "(no move aside)";
  }
};

TEST_P(DropHeldEnded, TriesEndAtTheStopOrCancel) {
  const Ending& ending = GetParam();
  const bool file = ending.held == Held::File;
  hooks::slowMoves(300);
  std::map<std::string, std::string> old;
  if (file) {
    hooks::script("MoveFileExW", 0, 20, ERROR_SHARING_VIOLATION);
    dropOverTheOldFile();
  } else {
    makeFolders(true);
    if (HasFatalFailure()) return;
    old = treeOf(folderTo_);
    hooks::script("MessageBoxW", IDYES);
    if (ending.held == Held::NewFolder) hooks::scriptPassThrough("MoveFileExW", 1);  // aside
    hooks::script("MoveFileExW", 0, 20, ERROR_SHARING_VIOLATION);
    drop(folderFrom_);
  }

  if (ending.byStop) {
    ASSERT_TRUE(waitFor("a failed move", [this] { return failedMoves() > 0; }, 30000,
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
    hooks::slowMoves(0);  // the put-back's tries need not be slow
    ASSERT_TRUE(waitForModuleThreadsIdle(30000)) << "the worker did not end the item";
    EXPECT_EQ(nullptr, progressWindow()) << "the item ended, its window still shown";
  }
  if (ending.held == Held::NewFolder) {
    // The put-back met held moves: the new one's tries were ended before all 20 were made.
    EXPECT_GT(trace::read().matching(putBack(0).c_str()).size(), 0u)
        << "every try was made:\n" << movesAndBoxes().dump();
    std::vector<std::string> moved = movesAndBoxes().texts();
    EXPECT_TRUE(!moved.empty() && trace::lineMatches(putBack(1), moved.back()))
        << "the old one was not put back last:\n" << movesAndBoxes().dump();
    EXPECT_EQ(0, hooks::pendingScripts());
  } else {
    EXPECT_GT(hooks::pendingScripts(), 0) << "every try was made: " << moves() << " moves";
    EXPECT_EQ(0u, trace::read().matching("MoveFileExW(<*>) = 1").size());
  }
  if (file) {
    EXPECT_EQ("the old text", readFile(to_, NoFile));
    EXPECT_EQ((std::vector<std::string>{"same.txt"}), folderNames(desk_));
  } else {
    EXPECT_TRUE(treeOf(folderTo_) == old) << ::testing::PrintToString(treeOf(folderTo_));
    EXPECT_EQ((std::vector<std::string>{"photos"}), folderNames(desk_));
  }
  EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
}

INSTANTIATE_TEST_SUITE_P(EndedBy, DropHeldEnded,
                         ::testing::Values(Ending{"Cancel", false, Held::File},
                                           Ending{"Stop", true, Held::File},
                                           Ending{"CancelOldFolder", false, Held::OldFolder},
                                           Ending{"StopOldFolder", true, Held::OldFolder},
                                           Ending{"CancelNewFolder", false, Held::NewFolder}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });
