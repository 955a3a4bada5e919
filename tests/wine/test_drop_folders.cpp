// kValeCopyFolders: a dropped folder is copied whole, built under a temporary name beside its
// destination and renamed into place once complete; an existing one is asked about once and
// replaced only by a complete copy; links inside are not followed; a tree too deep for the
// path buffers is refused before anything is written. On the host's thread and on the worker's.
#include <windows.h>
#include <shellapi.h>

#include <map>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"

namespace {

const char NoFile[] = "<no such file>";
const char QuestionText[] = "Folder already exists. Overwrite?";

std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }

// Three levels: four folders named in four scripts, five below each, fifty files in each of
// those (1 000 files), each holding its own path.
void makeBigTree(const std::string& root) {
  const char* const top[] = {u8"Grüße", u8"Привет", u8"日本語", u8"😀 Bilder"};
  ASSERT_TRUE(makeFolder(root));
  for (const char* first : top) {
    std::string one = root + "\\" + first;
    ASSERT_TRUE(makeFolder(one));
    for (int second = 0; second < 5; ++second) {
      std::string two = one + "\\" + first + " " + std::to_string(second);
      ASSERT_TRUE(makeFolder(two));
      for (int file = 0; file < 50; ++file) {
        std::string name = std::string(first) + " " + std::to_string(file) + ".txt";
        ASSERT_TRUE(writeFile(two + "\\" + name, two + "\\" + name));
      }
    }
  }
}

}  // namespace

class DropFolders : public ModuleTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvfold", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    std::string config = "kValeDesktopFolder \"" + desk_ + "\"\nkValeCopyFolders true\n";
    if (background()) config += "kValeCopyInBackground true\n";
    configure(config);
    ASSERT_EQ(0, start());
  }
  void TearDown() override {
    hooks::clearScripts();
    ModuleTest::TearDown();
    removeTree(root_);
  }
  bool background() const { return GetParam(); }

  // Drops the paths and waits until their copies are done (on the worker: until it is idle
  // again, at most timeoutMs).
  void drop(const std::vector<std::string>& paths, int timeoutMs = 60000) {
    HDROP handle = makeDrop(paths);
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
    if (background()) {
      ASSERT_TRUE(waitForModuleThreadsIdle(timeoutMs));
    }
  }

  std::vector<std::string> tempNames() {
    std::vector<std::string> found;
    for (const std::string& name : folderNames(desk_)) {
      if (name.compare(0, 3, "kvl") == 0) found.push_back(name);
    }
    return found;
  }

  std::string root_, src_, desk_;
};

// A folder three levels deep with 1 000 files named in four scripts arrives whole, byte for
// byte, under its own name, with nothing else left in the desktop folder.
TEST_P(DropFolders, WholeTreeArrivesUnderItsName) {
  std::string tree = src_ + u8"\\Ordner ü";
  makeBigTree(tree);
  if (HasFatalFailure()) return;
  std::string after = src_ + "\\after.txt";
  ASSERT_TRUE(writeFile(after, "after the folder"));

  drop({tree, after}, 120000);

  std::map<std::string, std::string> copied = treeOf(desk_ + u8"\\Ordner ü");
  EXPECT_EQ(1024u, copied.size());  // 1 000 files and 24 folders
  EXPECT_TRUE(copied == treeOf(tree));
  EXPECT_EQ("after the folder", readFile(desk_ + "\\after.txt", NoFile));
  EXPECT_EQ(2u, folderNames(desk_).size()) << ::testing::PrintToString(folderNames(desk_));
  EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size());
  // Built under a temporary name, moved into place at the end.
  EXPECT_EQ(1u, trace::read()
                    .matching(("MoveFileExW(<*>kvl<*>.tmp\", " + w(desk_ + u8"\\Ordner ü") +
                               ", 0x8) = 1").c_str())
                    .size());
}

// A folder of that name there already: one question, titled with the destination. No leaves it
// as it was; Yes replaces it whole (what only the old one held is gone).
TEST_P(DropFolders, ExistingFolderIsAskedOnceAndReplacedOnlyOnYes) {
  std::string tree = src_ + "\\photos";
  ASSERT_TRUE(makeFolder(tree));
  ASSERT_TRUE(makeFolder(tree + "\\2024"));
  ASSERT_TRUE(writeFile(tree + "\\2024\\a.jpg", "new a"));
  ASSERT_TRUE(writeFile(tree + "\\b.jpg", "new b"));
  std::string to = desk_ + "\\photos";
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    removeTree(to);
    ASSERT_TRUE(makeFolder(to));
    ASSERT_TRUE(writeFile(to + "\\old.jpg", "only in the old one"));
    std::map<std::string, std::string> old = treeOf(to);
    hooks::script("MessageBoxW", answer);

    drop({tree});

    EXPECT_TRACE(trace::read().only({"MessageBox"}),
                 {"MessageBoxW(NULL, " + w(QuestionText) + ", " + w(to) + ", 0x1024) = " +
                  std::to_string(answer)});
    EXPECT_TRUE(treeOf(to) == (answer == IDYES ? treeOf(tree) : old));
    EXPECT_TRUE(tempNames().empty());
    EXPECT_EQ((std::vector<std::string>{"photos"}), folderNames(desk_));
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// Links inside the dropped folder are not followed: one to a folder outside it and one to its
// own parent (a loop) are left out, and nothing from outside arrives.
TEST_P(DropFolders, LinksInsideAreNotFollowed) {
  std::string outside = root_ + "\\outside";
  ASSERT_TRUE(makeFolder(outside));
  ASSERT_TRUE(writeFile(outside + "\\secret.txt", "from outside"));
  std::string tree = src_ + "\\linked";
  ASSERT_TRUE(makeFolder(tree));
  ASSERT_TRUE(writeFile(tree + "\\own.txt", "its own"));
  DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2;  // unprivileged, where links need it
  if (!CreateSymbolicLinkW(wideText(tree + "\\to-outside").c_str(), wideText(outside).c_str(),
                           flags) ||
      !CreateSymbolicLinkW(wideText(tree + "\\loop").c_str(), wideText(src_).c_str(), flags)) {
    GTEST_SKIP() << "links cannot be made here (error " << GetLastError() << ")";
  }
  ASSERT_NE(0u, GetFileAttributesW(wideText(tree + "\\loop").c_str()) &
                    FILE_ATTRIBUTE_REPARSE_POINT) << "the platform does not report the link";

  drop({tree});

  std::map<std::string, std::string> expected = {{"own.txt", "its own"}};
  EXPECT_TRUE(treeOf(desk_ + "\\linked") == expected)
      << ::testing::PrintToString(treeOf(desk_ + "\\linked"));
  EXPECT_EQ((std::vector<std::string>{"linked"}), folderNames(desk_));
}

// A tree whose deepest destination would not fit 259 units is refused with the failure box
// before anything is written.
TEST_P(DropFolders, TooDeepIsRefusedBeforeAnythingIsWritten) {
  std::string tree = src_ + "\\deep";
  ASSERT_TRUE(makeFolder(tree));
  std::string path = tree;
  // Source paths stay within the limit, the destination (a longer desktop folder) would not.
  while (path.size() + 12 < 250) {
    path += "\\" + std::string(10, 'd');
    ASSERT_TRUE(makeFolder(path));
  }
  ASSERT_TRUE(writeFile(path + "\\f.txt", "deep"));
  std::string longDesk = desk_ + "\\" + std::string(40, 'l');
  ASSERT_TRUE(makeFolder(longDesk));
  stop();
  configure("kValeDesktopFolder \"" + longDesk + "\"\nkValeCopyFolders true\n" +
            (background() ? "kValeCopyInBackground true\n" : ""));
  ASSERT_EQ(0, start());
  hooks::script("MessageBoxA", IDOK);

  drop({tree});

  // The only opens are the two that look up the real paths of the folder and the desktop
  // folder, for their attributes (0x80) only.
  trace::View calls = trace::read().only({"MessageBox", "CreateDirectoryW", "CopyFileW", "CreateFileW"});
  EXPECT_TRACE(calls, {"CreateFileW(" + w(tree) + ", 0x80, 0x7, NULL, 3, 0x2000000, NULL) = <*>",
                       "CreateFileW(" + w(longDesk) + ", 0x80, 0x7, NULL, 3, 0x2000000, NULL) = <*>",
                       "MessageBoxA(NULL, \"Operation Failed!\", \"kVale - ERROR!\", 0x1010) = 1"});
  EXPECT_TRUE(folderNames(longDesk).empty());
  EXPECT_EQ(0, hooks::pendingScripts());
}

INSTANTIATE_TEST_SUITE_P(Threads, DropFolders, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Worker" : "HostThread");
                         });
