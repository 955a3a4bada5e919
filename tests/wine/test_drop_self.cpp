// kValeCopyFolders: a dropped folder that is the desktop folder or holds it is refused with a
// box before anything is written, however its path is spelled (another letter case, the "\\?\"
// form, short 8.3 names, through a link); a folder beside it whose name merely begins the same
// is copied. On the host's thread and on the worker's. (Through a link made from the Linux side,
// which Wine sees as a link to a folder: tests/extra.d/drop_self.sh.)
#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/platform.h"
#include "harness/test_files.h"

namespace {

const char NoFile[] = "<no such file>";
const char RefusalBox[] =
    "MessageBoxA(NULL, \"Cannot copy the desktop folder, or a folder holding it, into "
    "itself!\", \"kVale - ERROR!\", 0x1010) = 1";

std::string shortPath(const std::string& path) {
  WCHAR out[1024];
  DWORD length = GetShortPathNameW(wideText(path).c_str(), out, 1024);
  return length > 0 && length < 1024 ? utf8Text(out) : std::string();
}

std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  }
  return text;
}

}  // namespace

class DropSelf : public ModuleTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvself", &root_)) << root_;
    // Names that are no 8.3 names, so that each has a short name of its own.
    home_ = root_ + "\\home folder";
    user_ = home_ + "\\user name";
    desk_ = user_ + "\\Desktop";
    for (const std::string& folder : {home_, user_, desk_, user_ + "\\Documents"}) {
      ASSERT_TRUE(makeFolder(folder)) << folder;
    }
    ASSERT_TRUE(writeFile(user_ + "\\Documents\\letter.txt", "a letter"));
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

  // Drops the path and waits until the drop is handled (on the worker: until it waits for the
  // next drop again).
  void drop(const std::string& path) {
    HDROP handle = makeDrop({path});
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
    if (background()) {
      ASSERT_TRUE(waitForModuleThreadsIdle());
    }
  }

  // The module wrote nothing: no file, folder or move, and the desktop folder is still empty.
  void expectNothingWritten() {
    EXPECT_EQ(0u, trace::read()
                      .only({"CreateDirectoryW", "CopyFileW", "MoveFileExW", "GetTempFileNameW",
                             "DeleteFileW", "RemoveDirectoryW", "SetFileAttributesW"})
                      .size())
        << trace::read().dump();
    EXPECT_EQ(0u, trace::read().matching("CreateFileW(<*>, 0x40000000, <*>").size());
    EXPECT_TRUE(folderNames(desk_).empty()) << ::testing::PrintToString(folderNames(desk_));
  }

  std::string root_, home_, user_, desk_;
};

// The desktop folder itself, its parent and its grandparent, and the parent spelled in other
// ways that name the same folder: each refused with the box, nothing written.
TEST_P(DropSelf, FolderHoldingTheDesktopFolderIsRefused) {
  struct Case {
    std::string what;
    std::string path;
  };
  std::vector<Case> cases = {
      {"the desktop folder", desk_},
      {"its parent", user_},
      {"its grandparent", home_},
      {"the parent with a closing backslash", user_ + "\\"},
      {"the parent in upper case", upperCase(user_)},
      {"the parent in the \\\\?\\ form", "\\\\?\\" + user_},
  };
  std::string shortUser = shortPath(user_);
  // Wine makes a short name for every name that is none; a Windows volume may keep none.
  if (!shortUser.empty() && shortUser != user_) {
    cases.push_back({"the parent by its 8.3 name (" + shortUser + ")", shortUser});
  } else if (runningOnWine()) {
    ADD_FAILURE() << "no short name for " << user_;
  } else {
    std::cout << "[          ] this volume keeps no short names: the 8.3 case cannot run\n";
  }
  std::string link = root_ + "\\link to user";
  // Wine 8 answers that it made the link but makes none: the link must be there to count.
  BOOL made = CreateSymbolicLinkW(wideText(link).c_str(), wideText(user_).c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2);
  DWORD attributes = GetFileAttributesW(wideText(link).c_str());
  if (made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    cases.push_back({"the parent through a link", link});
  } else {
    std::cout << "[          ] no link can be made from a program here: the case through a link "
                 "runs in drop_self.sh\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.path);
    drop(c.path);
    EXPECT_TRACE(trace::read().only({"MessageBox"}), {RefusalBox});
    expectNothingWritten();
  }
}

// Folders beside the desktop folder are copied, one whose name begins with the desktop folder's
// too: only a whole name counts.
TEST_P(DropSelf, FolderBesideTheDesktopFolderIsCopied) {
  std::string beside = user_ + "\\Desktop2";
  ASSERT_TRUE(makeFolder(beside));
  ASSERT_TRUE(writeFile(beside + "\\note.txt", "beside"));
  for (const std::string& path : {beside, user_ + "\\Documents"}) {
    SCOPED_TRACE(path);
    drop(path);
    EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size()) << trace::read().dump();
  }
  EXPECT_EQ("beside", readFile(desk_ + "\\Desktop2\\note.txt", NoFile));
  EXPECT_EQ("a letter", readFile(desk_ + "\\Documents\\letter.txt", NoFile));
}

INSTANTIATE_TEST_SUITE_P(Threads, DropSelf, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Worker" : "HostThread");
                         });
