// kValeCopyInBackground: a worker thread of the module copies the drops while the host's thread
// goes on answering. Real files, some of them 1 GiB (made sparse, so that only the copy is
// written), dropped on the desktop window as the shell drops them; the progress window and the
// boxes of the worker are real windows of its thread.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"

namespace {

const LONGLONG GiB = 1024LL * 1024 * 1024;
const char NoFile[] = "<no such file>";

std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }

// A file of `size` bytes that holds no data yet (zeros when read).
bool makeSparse(const std::string& path, LONGLONG size) {
  HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = size;
  bool ok = SetFilePointerEx(file, end, NULL, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

int threadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// The worker's progress window: a dialog box of this process titled "kVale", once shown.
HWND progressWindow() {
  HWND window = FindWindowW(L"#32770", L"kVale");
  return window != NULL && IsWindowVisible(window) ? window : NULL;
}

std::vector<std::string> tempFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folderNames(folder)) {
    if (name.compare(0, 3, "kvl") == 0) found.push_back(name);
  }
  return found;
}

// Pings the desktop window from another thread every 5 ms and keeps the longest wait for an
// answer: how long the window's thread, the host's, was held.
// Dispatches the test thread's messages while `waiting` holds (at most 20 s).
void pumpWhile(const std::function<bool()>& waiting) {
  DWORD began = GetTickCount();
  while (waiting() && GetTickCount() - began < 20000) {
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(1);
  }
}

class PingProbe {
 public:
  explicit PingProbe(HWND window) : window_(window) {
    thread_ = std::thread([this] {
      LARGE_INTEGER frequency;
      QueryPerformanceFrequency(&frequency);
      while (!stop_) {
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        DWORD_PTR result;
        SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        QueryPerformanceCounter(&after);
        double ms = (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart;
        longest_ = std::max(longest_.load(), ms);
        ++pings_;
        Sleep(5);
      }
    });
  }
  ~PingProbe() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The window's thread goes on answering until the probe has stopped.
  void finish() {
    stop_ = true;
    int before = pings_;
    pumpWhile([&] { return pings_ == before; });
    thread_.join();
  }
  double longestMs() const { return longest_; }
  int pings() const { return pings_; }

 private:
  HWND window_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<double> longest_{0};
  std::atomic<int> pings_{0};
};

}  // namespace

class DropBackground : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvback", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    configure("kValeDesktopFolder \"" + desk_ + "\"\nkValeCopyInBackground true\n");
    ASSERT_EQ(0, start());
  }
  void TearDown() override {
    hooks::slowReads(0);
    hooks::allowRealMessageBoxes(false);
    hooks::clearScripts();
    ModuleTest::TearDown();
    removeTree(root_);
  }

  // Sends a drop; it is only taken in when this returns.
  void drop(const std::vector<std::string>& paths, const char* name = "DROP") {
    HDROP handle = makeDrop(paths);
    ASSERT_NE(nullptr, handle);
    trace::nameHandle(handle, name);
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
  }

  // Copies the worker completed so far: each ends by giving the copy its source's attributes.
  static size_t copiesDone() { return trace::read().matching("SetFileAttributesW(<*>) = 1").size(); }

  // The files the worker began to write, in order.
  static trace::View copiesBegun() {
    return trace::read().only({"CreateFileW"}).matching("CreateFileW(<*>, 0x40000000, <*>");
  }

  std::string big(const std::string& name) {
    std::string path = src_ + "\\" + name;
    EXPECT_TRUE(makeSparse(path, GiB)) << path;
    return path;
  }

  std::string root_, src_, desk_;
};

// The host's thread takes the drop in and returns at once: pinged every 5 ms while the worker
// copies 1 GiB, it never keeps the probe waiting long (without the setting it is held for the
// whole copy).
TEST_F(DropBackground, HostThreadAnswersWhileAGibibyteIsCopied) {
  std::string from = big("big.bin");
  trace::clear();
  PingProbe probe(desktop());
  drop({from});
  std::string to = desk_ + "\\big.bin";
  EXPECT_TRUE(waitForModuleThreadsIdle(120000)) << "the copy did not end";
  probe.finish();
  std::cout << "[          ] longest wait of the host's thread during the copy: "
            << probe.longestMs() << " ms over " << probe.pings() << " pings\n";
  EXPECT_GT(probe.pings(), 10);
  EXPECT_LT(probe.longestMs(), 250.0);  // generous for a loaded machine; the copy takes seconds
  EXPECT_TRACE(copiesBegun(),
               {"CreateFileW(" + w(desk_ + "\\big.bin") + ", 0x40000000, 0x0, NULL, 1, 0x80, NULL) = <*>"});
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(wideText(desk_ + "\\big.bin").c_str(), GetFileExInfoStandard,
                                   &data));
  EXPECT_EQ((DWORD)(GiB >> 32), data.nFileSizeHigh);
  EXPECT_EQ((DWORD)GiB, data.nFileSizeLow);
}

// A drop that comes during a copy waits its turn: the items are copied drop after drop, each
// drop's items in order, and every drop is released on the host's thread as it comes.
TEST_F(DropBackground, DropsAreCopiedInTheOrderTheyCame) {
  std::string first = big("first.bin");
  std::vector<std::string> second;
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    second.push_back(src_ + "\\" + name);
    ASSERT_TRUE(writeFile(second.back(), name));
  }
  trace::clear();
  drop({first}, "DROP1");
  drop(second, "DROP2");
  ASSERT_TRUE(waitForModuleThreadsIdle(120000));
  EXPECT_EQ(4u, copiesDone()) << trace::read().dump();
  trace::View top = trace::read().topLevel();
  // Both released on the host's thread (the second may reuse the first one's handle value).
  EXPECT_EQ(2u, top.matching("DragFinish(<*>)").size());
  std::vector<std::string> expected = {"CreateFileW(" + w(desk_ + "\\first.bin") + ", <*>"};
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    expected.push_back("CreateFileW(" + w(desk_ + "\\" + name) + ", <*>");
  }
  EXPECT_TRACE(copiesBegun(), expected);
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    EXPECT_EQ(name, readFile(desk_ + "\\" + name, NoFile));
  }
}

// Cancel in the progress window (shown once the copy has run for a second) ends that item as a
// failed copy does, without a box: a new name leaves nothing, an overwrite leaves the old file
// as it was, and no temporary file stays. The next item is copied.
TEST_F(DropBackground, CancelEndsTheItemAndTheNextGoesOn) {
  struct Case {
    const char* what;
    bool overwrite;
  } cases[] = {{"new name", false}, {"overwrite", true}};
  std::string from = big("big.bin");
  hooks::slowReads(5);  // 1 GiB in pieces of 1 MiB: over 5 s
  std::string after = src_ + "\\after.txt";
  ASSERT_TRUE(writeFile(after, "after"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeTree(desk_ + "\\after.txt");
    if (c.overwrite) {
      ASSERT_TRUE(writeFile(desk_ + "\\big.bin", "the old file"));
      hooks::script("MessageBoxW", IDYES);
    }
    trace::clear();
    drop({from, after});
    HWND progress = NULL;
    ASSERT_TRUE(waitFor("the progress window",
                        [&] { return (progress = progressWindow()) != NULL; }, 30000,
                        [] { return trace::read().dump(); }));
    // What is copied where on the first line, the megabytes on the third (written when the
    // window is shown).
    ASSERT_TRUE(waitFor("the megabytes on the window's third line", [] {
      return trace::read().matching("SetDlgItemTextW(<*>, 102, L\"<*> of 1024 MB\") = 1").size() > 0;
    }, 30000, [] { return trace::read().only({"SetDlgItemTextW"}).dump(); }));
    trace::View texts = trace::read().only({"SetDlgItemTextW"});
    EXPECT_EQ(1u, texts.matching("SetDlgItemTextW(<*>, 100, L\"Copying big.bin to desk\") = 1").size())
        << texts.dump();
    EXPECT_FALSE(texts.matching("SetDlgItemTextW(<*>, 102, L\"<*> of 1024 MB\") = 1").size() == 0)
        << texts.dump();
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitForModuleThreadsIdle(30000));
    if (c.overwrite) {
      EXPECT_EQ("the old file", readFile(desk_ + "\\big.bin", NoFile));
    } else {
      EXPECT_FALSE(pathExists(desk_ + "\\big.bin"));
    }
    EXPECT_TRUE(tempFiles(desk_).empty());
    EXPECT_EQ("after", readFile(desk_ + "\\after.txt", NoFile));
    EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());  // no failure box
    EXPECT_EQ(nullptr, progressWindow());
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// A stop while the worker copies 1 GiB, or while its question is open: the stop returns within
// 2 s, the copy is ended (nothing at a new name, the old file as it was), the question is
// answered No, no temporary file stays, and the worker's thread is gone.
TEST_F(DropBackground, StopEndsTheWorkerWithinTwoSeconds) {
  struct Case {
    const char* what;
    bool question;  // the destination exists: the stop comes while the real question is open
  } cases[] = {{"copy in flight", false}, {"question open", true}};
  std::string from = big("big.bin");
  hooks::slowReads(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!started()) {
      ASSERT_EQ(0, start());
    }
    removeTree(desk_ + "\\big.bin");
    if (c.question) {
      ASSERT_TRUE(writeFile(desk_ + "\\big.bin", "the old file"));
    }
    int before = threadCount();
    hooks::allowRealMessageBoxes(c.question);
    trace::clear();
    drop({from});
    if (c.question) {
      ASSERT_TRUE(pumpUntil([] { return FindWindowW(L"#32770", NULL) != NULL; }, 30000));
    } else {
      ASSERT_TRUE(pumpUntil([&] { return pathExists(desk_ + "\\big.bin"); }, 30000));
      pumpFor(300);  // well into the copy
      ASSERT_EQ(0u, copiesDone()) << "the copy ended before the stop";
    }
    EXPECT_GT(threadCount(), before);
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    std::cout << "[          ] " << c.what << ": the stop took " << took << " ms\n";
    EXPECT_LT(took, 2500u);
    if (c.question) {
      EXPECT_EQ("the old file", readFile(desk_ + "\\big.bin", NoFile));
    } else {
      EXPECT_FALSE(pathExists(desk_ + "\\big.bin"));
    }
    EXPECT_TRUE(tempFiles(desk_).empty());
    EXPECT_EQ(before, threadCount());
    EXPECT_EQ(1u, trace::read().matching("FreeLibraryAndExitThread(KVALE, 0)").size());
    if (c.question) {
      EXPECT_EQ(1u, trace::read().matching("MessageBoxW(<*>) = 7").size()) << trace::read().dump();
    }
    hooks::allowRealMessageBoxes(false);
  }
}

// Start and stop, again and again, with a copy in flight at each stop: every stop ends its
// worker, nothing the module allocated stays, and the desktop folder holds no temporary file.
TEST_F(DropBackground, ManyRoundsWithCopiesInFlight) {
  const int Rounds = 100;
  std::string from = src_ + "\\mid.bin";
  ASSERT_TRUE(makeSparse(from, 256LL * 1024 * 1024));
  stop();
  int threadsBefore = threadCount();
  int blocksBefore = hooks::liveBlocks();
  for (int round = 0; round < Rounds; ++round) {
    ASSERT_EQ(0, start());
    drop({from});
    pumpFor(round % 5);  // the stop comes at various points of the copy
    stop();
    ASSERT_EQ(threadsBefore, threadCount()) << "round " << round;
    ASSERT_TRUE(tempFiles(desk_).empty()) << "round " << round;
    ASSERT_EQ(1u, trace::read().matching("FreeLibraryAndExitThread(KVALE, 0)").size())
        << "round " << round;
    removeTree(desk_ + "\\mid.bin");
  }
  EXPECT_EQ(blocksBefore, hooks::liveBlocks());
}
