// The streams of a dropped file go with its copy: the mark of the web (Zone.Identifier) reads
// back byte for byte from every copy the module makes (on the host's thread and on the worker's,
// to a new name, as an overwrite, inside a copied folder), a file without streams gets none, a
// destination that cannot take the stream still gets the file, and a copy ended while it copies
// a long stream leaves nothing behind.
//
// Under Wine a stream NAME:STREAM is a plain file beside NAME that folder listings show; on
// Windows it is part of the file. The cases read streams by name, which works on both.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/platform.h"
#include "harness/test_files.h"

namespace {

const char NoFile[] = "<no such file>";
const char Mark[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
const char MarkStream[] = ":Zone.Identifier";

std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }

// The start of a path in the trace, L"..." without its closing quote: a pattern for the path and
// whatever follows it (":Zone.Identifier" on Wine, ":Zone.Identifier:$DATA" where streams are
// listed).
std::string wStart(const std::string& utf8) {
  std::string quoted = w(utf8);
  return quoted.substr(0, quoted.size() - 1);
}

std::string markOf(const std::string& path) { return readFile(path + MarkStream, NoFile); }

// Names in the folder that a copy makes for itself while it runs (kvlXXXX.tmp and its streams).
std::vector<std::string> tempNames(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folderNames(folder)) {
    if (name.compare(0, 3, "kvl") == 0) found.push_back(name);
  }
  return found;
}

// The worker's progress window, once shown.
HWND progressWindow() {
  HWND window = FindWindowW(L"#32770", L"kVale");
  return window != NULL && IsWindowVisible(window) ? window : NULL;
}

// The platform lists a file's streams (Windows does; Wine fails with error 38).
bool streamsListed(const std::string& path) {
  typedef HANDLE(WINAPI * FindFirst)(LPCWSTR, int, void*, DWORD);
  FindFirst findFirst = (FindFirst)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                         "FindFirstStreamW");
  if (findFirst == NULL) return false;
  struct {
    LARGE_INTEGER size;
    WCHAR name[MAX_PATH + 36];
  } found;
  HANDLE search = findFirst(wideText(path).c_str(), 0, &found, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

}  // namespace

// Drops copied on the host's thread or, with kValeCopyInBackground, on the worker's.
class StreamCopies : public ModuleTest {
 protected:
  explicit StreamCopies(bool worker) : worker_(worker) {}
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvstream", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    restart("");
  }
  void TearDown() override {
    hooks::clearScripts();
    hooks::slowReads(0);
    ModuleTest::TearDown();
    removeTree(root_);
  }
  bool background() const { return worker_; }

  void restart(const std::string& more) {
    if (started()) stop();
    std::string config = "kValeDesktopFolder \"" + desk_ + "\"\nkValeCopyFolders true\n" + more;
    if (background()) config += "kValeCopyInBackground true\n";
    configure(config);
    ASSERT_EQ(0, start());
  }

  // A file with the mark of the web, as a browser leaves a download.
  std::string marked(const std::string& name, const std::string& contents) {
    std::string path = src_ + "\\" + name;
    EXPECT_TRUE(writeFile(path, contents));
    EXPECT_TRUE(writeFile(path + MarkStream, Mark));
    return path;
  }

  // Drops the paths and waits until the copies are done (on the worker: until it waits for the
  // next drop again).
  void drop(const std::vector<std::string>& paths) {
    HDROP handle = makeDrop(paths);
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
    if (background()) {
      ASSERT_TRUE(waitForModuleThreadsIdle());
    }
  }

  const bool worker_;
  std::string root_, src_, desk_;
};

class DropStreams : public StreamCopies, public ::testing::WithParamInterface<bool> {
 protected:
  DropStreams() : StreamCopies(GetParam()) {}
};

// To a new name and as an overwrite answered Yes (the old file had no mark): the copy holds the
// file and its mark, byte for byte, and no temporary file or stream of one stays.
TEST_P(DropStreams, MarkGoesWithTheCopyAndTheOverwrite) {
  std::string from = marked("invoice.exe", "MZ the program");
  std::string to = desk_ + "\\invoice.exe";
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "new name");
    removeTree(to);
    removeTree(to + MarkStream);
    if (overwrite) {
      ASSERT_TRUE(writeFile(to, "the old program"));
      hooks::script("MessageBoxW", IDYES);
    }

    drop({from});

    EXPECT_EQ("MZ the program", readFile(to, NoFile));
    EXPECT_EQ(Mark, markOf(to));
    EXPECT_EQ(Mark, markOf(from));  // the source keeps its own
    EXPECT_TRUE(tempNames(desk_).empty()) << ::testing::PrintToString(tempNames(desk_));
    EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size()) << trace::read().dump();
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// Every file of a copied folder keeps its mark, three levels down too; under Wine, where a
// listing shows the mark as a file of its own, it is not copied a second time (which would fail
// the folder copy) and nothing beside the copy's files arrives.
TEST_P(DropStreams, MarksGoWithEveryFileOfAFolder) {
  std::string tree = src_ + "\\download";
  std::string deep = tree + "\\one\\two\\three";
  ASSERT_TRUE(makeFolder(tree));
  ASSERT_TRUE(makeFolder(tree + "\\one"));
  ASSERT_TRUE(makeFolder(tree + "\\one\\two"));
  ASSERT_TRUE(makeFolder(deep));
  std::string top = tree + "\\report.docm";
  ASSERT_TRUE(writeFile(top, "the report"));
  ASSERT_TRUE(writeFile(top + MarkStream, Mark));
  ASSERT_TRUE(writeFile(deep + "\\setup.exe", "the setup"));
  ASSERT_TRUE(writeFile(deep + "\\setup.exe" + MarkStream, Mark));
  ASSERT_TRUE(writeFile(deep + "\\plain.txt", "no mark"));

  drop({tree});

  std::string copy = desk_ + "\\download";
  EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size()) << trace::read().dump();
  EXPECT_EQ("the report", readFile(copy + "\\report.docm", NoFile));
  EXPECT_EQ(Mark, markOf(copy + "\\report.docm"));
  std::string copyDeep = copy + "\\one\\two\\three";
  EXPECT_EQ("the setup", readFile(copyDeep + "\\setup.exe", NoFile));
  EXPECT_EQ(Mark, markOf(copyDeep + "\\setup.exe"));
  EXPECT_EQ("no mark", readFile(copyDeep + "\\plain.txt", NoFile));
  EXPECT_EQ(NoFile, markOf(copyDeep + "\\plain.txt"));
  // The same names as the source, streams seen as files included where they are.
  EXPECT_EQ(folderNames(deep), folderNames(copyDeep));
  EXPECT_EQ(folderNames(tree), folderNames(copy));
  EXPECT_EQ((std::vector<std::string>{"download"}), folderNames(desk_));
}

// A file without streams: the copy has none, and no stream of the copy is ever created.
TEST_P(DropStreams, FileWithoutStreamsGetsNone) {
  std::string from = src_ + "\\plain.txt";
  ASSERT_TRUE(writeFile(from, "plain"));
  std::string to = desk_ + "\\plain.txt";

  drop({from});

  EXPECT_EQ("plain", readFile(to, NoFile));
  EXPECT_EQ(NoFile, markOf(to));
  EXPECT_EQ((std::vector<std::string>{"plain.txt"}), folderNames(desk_));
  EXPECT_EQ(0u, trace::read().matching(("CreateFileW(" + wStart(to + ":") + "<*>").c_str()).size())
      << trace::read().only({"CreateFileW"}).dump();
  // Under Wine the copy looks for the mark by its name (where streams are listed, a file
  // without them lists none to open): the source's own opens, the file's on the worker and the
  // mark's.
  if (runningOnWine()) {
    EXPECT_EQ(background() ? 2u : 1u,
              trace::read().matching(("CreateFileW(" + wStart(from) + "<*>").c_str()).size())
        << trace::read().only({"CreateFileW"}).dump();
  }
}

// A destination that cannot take the stream (as a file system without streams refuses it):
// the copy is made all the same, without a mark of its own making, and the trace holds the
// refused open of the copy's Zone.Identifier.
TEST_P(DropStreams, DestinationWithoutStreamsStillGetsTheFile) {
  std::string from = marked("setup.exe", "MZ setup");
  std::string to = desk_ + "\\setup.exe";
  if (!background() && streamsListed(from)) {
    GTEST_SKIP() << "the system's copy carries the streams itself here: whether the destination "
                    "takes them is its own matter";
  }
  // The copy's own opens come first: the worker opens the source and the copy, then each side
  // of the stream; on the host's thread the system copies the file, then the stream is opened.
  hooks::scriptPassThrough("CreateFileW", background() ? 3 : 1);
  hooks::script("CreateFileW", (intptr_t)INVALID_HANDLE_VALUE, 1, ERROR_INVALID_NAME);

  drop({from});

  EXPECT_EQ("MZ setup", readFile(to, NoFile));
  EXPECT_EQ(NoFile, markOf(to));
  EXPECT_EQ(1u, trace::read()
                    .matching(("CreateFileW(" + wStart(to + MarkStream) +
                               "<*>, 0x40000000, <*>) = INVALID_HANDLE_VALUE")
                                  .c_str())
                    .size())
      << trace::read().only({"CreateFileW"}).dump();
  EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
  EXPECT_EQ(0, hooks::pendingScripts());
}

// A second stream beside the mark: where the platform lists streams both go with the copy.
// Wine cannot list them (FindFirstStreamW fails with error 38 there), so this case runs on
// Windows, from the test archive.
TEST_P(DropStreams, EveryListedStreamGoesWithTheCopy) {
  std::string from = marked("notes.txt", "the notes");
  ASSERT_TRUE(writeFile(from + ":author", "written by hand"));
  if (!streamsListed(from)) {
    GTEST_SKIP() << "the platform lists no streams (Wine: FindFirstStreamW fails with error "
                 << GetLastError() << "); only the mark is copied by its name there";
  }
  std::string to = desk_ + "\\notes.txt";

  drop({from});

  EXPECT_EQ("the notes", readFile(to, NoFile));
  EXPECT_EQ(Mark, markOf(to));
  EXPECT_EQ("written by hand", readFile(to + ":author", NoFile));
}

INSTANTIATE_TEST_SUITE_P(Threads, DropStreams, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Worker" : "HostThread");
                         });

// A stream longer than one piece, copied by the worker, ended part way by Cancel or by a stop:
// nothing of the copy stays (neither the file nor its stream), and an old file is kept as it
// was, with its own mark.
class DropStreamEnded : public StreamCopies, public ::testing::WithParamInterface<bool> {
 protected:
  DropStreamEnded() : StreamCopies(true) {}
};

TEST_P(DropStreamEnded, EndedInTheStreamLeavesNothing) {
  const bool byStop = GetParam();
  struct Case {
    const char* what;
    bool overwrite;
  } cases[] = {{"new name", false}, {"overwrite", true}};
  std::string from = src_ + "\\big.iso";
  ASSERT_TRUE(writeFile(from, "small main stream"));
  ASSERT_TRUE(writeFile(from + MarkStream, std::string(8 * 1024 * 1024, 'z')));  // 8 pieces
  std::string to = desk_ + "\\big.iso";
  hooks::slowReads(400);  // each piece: over 3 s for the stream
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!started()) restart("");
    removeTree(to);
    removeTree(to + MarkStream);
    if (c.overwrite) {
      ASSERT_TRUE(writeFile(to, "the old file"));
      ASSERT_TRUE(writeFile(to + MarkStream, "the old mark"));
      hooks::script("MessageBoxW", IDYES);
    }
    HDROP handle = makeDrop({from});
    ASSERT_NE(nullptr, handle);
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
    // In the stream: its copy is open for writing.
    ASSERT_TRUE(pumpUntil([] {
      return trace::read().matching("CreateFileW(<*>:Zone.Identifier<*>, 0x40000000, <*>) = 0x<*>")
                 .size() > 0;
    }, 30000)) << trace::read().dump();
    if (byStop) {
      pumpFor(300);
      DWORD began = GetTickCount();
      stop();
      DWORD took = GetTickCount() - began;
      std::cout << "[          ] " << c.what << ": the stop took " << took << " ms\n";
      EXPECT_LT(took, 2000u) << "the stop outran its bound; what the module did:\n"
                             << trace::read().dump();
    } else {
      HWND progress = NULL;
      ASSERT_TRUE(pumpUntil([&] { return (progress = progressWindow()) != NULL; }, 30000))
          << "no progress window";
      PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
      ASSERT_TRUE(waitForModuleThreadsIdle(30000)) << "the worker did not end the item";
      EXPECT_EQ(nullptr, progressWindow()) << "the item ended, its window still shown";
    }
    EXPECT_EQ(0u, trace::read().matching("SetFileAttributesW(<*>) = 1").size())
        << "the copy ended before it was cut short";
    if (c.overwrite) {
      EXPECT_EQ("the old file", readFile(to, NoFile));
      EXPECT_EQ("the old mark", markOf(to));
    } else {
      EXPECT_FALSE(pathExists(to));
      EXPECT_EQ(NoFile, markOf(to));
    }
    EXPECT_TRUE(tempNames(desk_).empty()) << ::testing::PrintToString(tempNames(desk_));
    EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

INSTANTIATE_TEST_SUITE_P(EndedBy, DropStreamEnded, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Stop" : "Cancel");
                         });
