// kValeCopyFolders with kValeCopyInBackground: before a dropped folder is copied, the worker
// walks it (every path must fit, then the count for the progress bar). On a slow share that walk
// alone takes long; a stop of the module during it still ends the worker within 2 s, and
// nothing is written.
#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"

namespace {

// Every FindNextFileW this long: the 400 entries of a folder below listed in over 8 s.
const int StepMs = 20;

// A path as the trace shows a wide text.
std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }

}  // namespace

class DropFolderWalk : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvwalk", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    configure("kValeDesktopFolder \"" + desk_ +
              "\"\nkValeCopyFolders true\nkValeCopyInBackground true\n");
    ASSERT_EQ(0, start());
  }
  void TearDown() override {
    hooks::slowFolderSteps(0);
    ModuleTest::TearDown();
    removeTree(root_);
  }

  // `files` small files in `folder`, made with its parents below src_.
  void fill(const std::string& folder, int files) {
    std::string path = src_;
    size_t from = 0;
    while (from < folder.size()) {
      size_t end = folder.find('\\', from);
      if (end == std::string::npos) end = folder.size();
      path += "\\" + folder.substr(from, end - from);
      ASSERT_TRUE(makeFolder(path) || pathExists(path)) << path;
      from = end + 1;
    }
    for (int i = 0; i < files; ++i) {
      ASSERT_TRUE(writeFile(path + "\\file" + std::to_string(1000 + i) + ".txt", "a"));
    }
  }

  std::string root_, src_, desk_;
};

// A stop while the worker walks the folder, in the folder itself and deep below it: the stop
// returns within 2 s with the worker's thread ended, the walk ended where it was (the folder
// listed once, so the count never began), nothing made in the desktop folder and no box.
TEST_F(DropFolderWalk, StopDuringTheWalkEndsTheWorkerWithinTwoSeconds) {
  struct Case {
    const char* what;
    std::string listed;   // the walk is under way once this folder's listing began
    std::vector<const char*> folders;  // each with 400 files
  } cases[] = {
      {"in the dropped folder", "photos", {"photos"}},
      {"three folders down", "photos\\2019\\june\\beach", {"photos\\2019\\june\\beach", "photos\\2020"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeTree(src_ + "\\photos");
    for (const char* folder : c.folders) {
      fill(folder, 400);
      if (HasFatalFailure()) return;
    }
    if (!started()) {
      ASSERT_EQ(0, start());
    }
    hooks::slowFolderSteps(StepMs);
    HDROP handle = makeDrop({src_ + "\\photos"});
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
    std::string listing = "FindFirstFileW(" + w(src_ + "\\" + c.listed + "\\*") + ", <*>";
    ASSERT_TRUE(waitFor(("the walk listing " + c.listed).c_str(),
                        [&] { return trace::read().matching(listing.c_str()).size() > 0; }, 30000,
                        [] { return trace::read().dump(); }));
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    std::cout << "[          ] stop during the walk " << c.what << ": " << took << " ms\n";
    EXPECT_LT(took, 2000u);
    std::string threads;
    hooks::moduleThreadsIdle(&threads);
    EXPECT_EQ("no thread of the module runs\n", threads) << "the worker outlived the stop";
    EXPECT_EQ(1u, trace::read().matching("FreeLibraryAndExitThread(KVALE, 0)").size())
        << trace::read().dump();
    EXPECT_EQ(1u, trace::read().matching(listing.c_str()).size())
        << "the stop came after the walk, in the count: " << trace::read().dump();
    EXPECT_EQ(0u, trace::read().matching("CreateDirectoryW(<*>").size()) << trace::read().dump();
    EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size()) << trace::read().dump();
    EXPECT_TRUE(folderNames(desk_).empty()) << ::testing::PrintToString(folderNames(desk_));
    hooks::slowFolderSteps(0);
  }
}
