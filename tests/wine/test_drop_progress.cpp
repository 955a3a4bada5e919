// The progress window of kValeCopyInBackground, read back from the real window of the worker's
// thread while it copies from a slowed source: its lines, its bar's position, "item K of N", a
// folder's count (whole, and cut short by its time limit); it never takes the foreground nor
// comes above a full-screen window, and Esc ends the item only once the user clicked it.
#include <windows.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"

namespace {

const LONGLONG MiB = 1024 * 1024;
const char NoFile[] = "<no such file>";
// The window's parts, as the module numbers them.
enum { HeadlineId = 100, BarId = 101, AmountId = 102, RateId = 103, ItemId = 104, BarFull = 1000 };

bool makeSparse(const std::string& path, LONGLONG size) {
  HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = size;
  bool ok = SetFilePointerEx(file, end, NULL, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

HWND progressWindow() {
  HWND window = FindWindowW(L"#32770", L"kVale");
  return window != NULL && IsWindowVisible(window) ? window : NULL;
}

std::string line(HWND progress, int id) {
  wchar_t text[400] = L"";
  GetDlgItemTextW(progress, id, text, 400);
  return utf8Text(text);
}

int bar(HWND progress) {
  return (int)GetWindowLongPtrW(GetDlgItem(progress, BarId), GWLP_USERDATA);
}

std::string shown(HWND progress) {
  std::string all;
  for (int id : {HeadlineId, AmountId, RateId, ItemId}) all += "\n  [" + line(progress, id) + "]";
  return all + "\n  bar " + std::to_string(bar(progress));
}

// The amount line read between two readings of the bar. The worker writes both at each update
// and the bar only grows, so the bar of the update that wrote the line lies between the two.
struct Reading {
  int barBefore;
  std::string amount;
  int barAfter;
};

Reading readAmount(HWND progress) {
  Reading reading;
  reading.barBefore = bar(progress);
  reading.amount = line(progress, AmountId);
  reading.barAfter = bar(progress);
  return reading;
}

// The line's figures put its update's bar within [low, high].
::testing::AssertionResult barFits(const Reading& reading, int low, int high) {
  if (reading.barBefore <= high && reading.barAfter >= low &&
      reading.barBefore <= reading.barAfter) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "\"" << reading.amount << "\" wants the bar in [" << low << ", " << high << "]; it was "
         << reading.barBefore << " before and " << reading.barAfter << " after";
}

bool matches(const std::string& text, const char* pattern, std::smatch* parts = nullptr) {
  std::smatch local;
  return std::regex_match(text, parts != nullptr ? *parts : local, std::regex(pattern));
}

bool finishedFile(const std::string& path) {
  HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

int filesBelow(const std::string& folder) {
  int count = 0;
  for (const std::string& name : folderNames(folder)) {
    std::string path = folder + "\\" + name;
    DWORD attributes = GetFileAttributesW(wideText(path).c_str());
    count += (attributes & FILE_ATTRIBUTE_DIRECTORY) ? filesBelow(path) : 1;
  }
  return count;
}

std::vector<std::string> tempNames(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folderNames(folder)) {
    if (name.compare(0, 3, "kvl") == 0) found.push_back(name);
  }
  return found;
}

// The windows above `window` in the z-order include `other`.
bool isAbove(HWND other, HWND window) {
  for (HWND up = GetWindow(window, GW_HWNDPREV); up != NULL; up = GetWindow(up, GW_HWNDPREV)) {
    if (up == other) return true;
  }
  return false;
}

std::string zOrder() {
  std::string all;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != NULL; w = GetWindow(w, GW_HWNDNEXT)) {
    wchar_t title[100] = L"";
    GetWindowTextW(w, title, 100);
    all += "\n  " + std::to_string((uintptr_t)w) + " " + utf8Text(title) +
           (IsWindowVisible(w) ? " visible" : "");
  }
  return all;
}

void sendKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// A click of the left button at a point of the screen, as the user's mouse makes it.
void clickAt(POINT point) {
  INPUT input[3] = {};
  for (INPUT& one : input) one.type = INPUT_MOUSE;
  input[0].mi.dx =
      (point.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input[0].mi.dy =
      (point.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, input, sizeof(INPUT));
}

// The changes of the foreground the platform tells of, to the test's own watch.
std::atomic<int> foregroundChanges{0};
void CALLBACK countForegroundChange(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
  ++foregroundChanges;
}

// A window of the test's own, where the user works: it counts the Esc presses it gets.
int escapesToWork = 0;
LRESULT CALLBACK workProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) ++escapesToWork;
  return DefWindowProcW(window, msg, wParam, lParam);
}

HWND makeWorkWindow(DWORD style, int x, int y, int width, int height) {
  static ATOM atom = 0;
  if (atom == 0) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = workProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = L"kvaleTestWork";
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    atom = RegisterClassW(&windowClass);
  }
  HWND window = CreateWindowExW(0, L"kvaleTestWork", L"work", style, x, y, width, height, NULL,
                                NULL, GetModuleHandleW(NULL), NULL);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  return window;
}

}  // namespace

class DropProgress : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvprog", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    configure("kValeDesktopFolder \"" + desk_ +
              "\"\nkValeCopyInBackground true\nkValeCopyFolders true\n");
    ASSERT_EQ(0, start());
    escapesToWork = 0;
  }
  void TearDown() override {
    hooks::slowReads(0);
    hooks::slowFolderSteps(0);
    ModuleTest::TearDown();
    if (work_ != NULL) DestroyWindow(work_);
    if (later_ != NULL) DestroyWindow(later_);
    removeTree(root_);
  }

  void drop(const std::vector<std::string>& paths) {
    HDROP handle = makeDrop(paths);
    ASSERT_NE(nullptr, handle);
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
  }

  // The window where the user works, in the foreground.
  void work(DWORD style, int x, int y, int width, int height) {
    work_ = makeWorkWindow(style, x, y, width, height);
    ASSERT_NE(nullptr, work_);
    pumpUntil([&] { return GetForegroundWindow() == work_; }, 5000);
    ASSERT_EQ(work_, GetForegroundWindow());
  }

  std::string big(const std::string& name, LONGLONG size) {
    std::string path = src_ + "\\" + name;
    EXPECT_TRUE(makeSparse(path, size)) << path;
    return path;
  }

  // photos\partNN\fileNNNN.bin: 2000 files of 4 KiB in 20 folders. Only read by the drops, so
  // it is written once for the suite: writing and removing 2000 files takes seconds under Wine.
  static std::string photos() {
    if (!photosRoot_.empty()) return photosRoot_ + "\\photos";
    std::string root;
    EXPECT_TRUE(makeTempFolder("kvphoto", &root)) << root;
    std::string folder = root + "\\photos";
    EXPECT_TRUE(makeFolder(folder));
    std::string data(4096, 'x');
    for (int part = 0; part < 20; ++part) {
      std::string sub = folder + "\\part" + std::to_string(10 + part);
      EXPECT_TRUE(makeFolder(sub));
      for (int file = 0; file < 100; ++file) {
        EXPECT_TRUE(writeFile(sub + "\\file" + std::to_string(1000 + file) + ".bin", data));
      }
    }
    photosRoot_ = root;
    return folder;
  }
  static void TearDownTestSuite() {
    if (!photosRoot_.empty()) removeTree(photosRoot_);
    photosRoot_.clear();
  }

  // Waits (dispatching) for the progress window to show a line that matches.
  HWND waitForLine(int id, const char* pattern, int timeoutMs = 60000) {
    HWND found = NULL;
    pumpUntil(
        [&] {
          found = progressWindow();
          return found != NULL && matches(line(found, id), pattern);
        },
        timeoutMs);
    if (found != NULL && !matches(line(found, id), pattern)) found = NULL;
    return found;
  }

  static std::string photosRoot_;
  std::string root_, src_, desk_;
  HWND work_ = NULL;
  HWND later_ = NULL;  // a window of the test's that comes to the front during the copy
};

std::string DropProgress::photosRoot_;

// Three files in one drop: each item's window names the file and the folder, says "item K of 3",
// and its bar follows the megabytes shown; the rate and the time left come once measured. The
// window is not topmost, never activated, and the user's window stays in the foreground above
// none of it.
TEST_F(DropProgress, ThreeFilesShowTheirPlaceAndTheirBytes) {
  std::vector<std::string> files = {big("a.bin", 128 * MiB), big("b.bin", 128 * MiB),
                                    big("c.bin", 128 * MiB)};
  hooks::slowReads(15);  // 128 pieces of 1 MiB: about 2 s a file
  work(WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
  trace::clear();
  drop(files);
  HWND progress = waitForLine(ItemId, "item 2 of 3");
  ASSERT_NE(nullptr, progress) << "no window for the second item\n"
                               << trace::read().only({"SetDlgItemTextW"}).dump();
  EXPECT_EQ(work_, GetForegroundWindow()) << "the progress window took the foreground";
  EXPECT_TRUE(isAbove(progress, work_)) << "the progress window is hidden by the user's window";
  LONG exStyle = GetWindowLongW(progress, GWL_EXSTYLE);
  EXPECT_NE(0, exStyle & WS_EX_NOACTIVATE);
  EXPECT_EQ(0, exStyle & WS_EX_TOPMOST);
  EXPECT_EQ("Copying b.bin to desk", line(progress, HeadlineId));

  // The bar follows the megabytes: N of 128 MB is N/128 of the bar, up to the next megabyte.
  int last = -1;
  for (int look = 0; look < 3 && progressWindow() == progress; ++look) {
    Reading reading = readAmount(progress);
    std::smatch parts;
    if (!matches(reading.amount, "([0-9]+) of 128 MB", &parts)) break;  // the next item began
    int megabytes = std::stoi(parts[1]);
    EXPECT_TRUE(barFits(reading, megabytes * BarFull / 128, (megabytes + 1) * BarFull / 128));
    EXPECT_GE(reading.barBefore, last);
    last = reading.barAfter;
    pumpFor(150);
  }
  EXPECT_GT(last, 0);
  HWND measured = waitForLine(RateId, "[0-9.]+ (MB|KB)/s, [0-9]+ s left");
  EXPECT_NE(nullptr, measured) << (progressWindow() ? shown(progressWindow()) : "no window");

  // Hidden first, then destroyed: the last window's DestroyWindow has returned too.
  ASSERT_TRUE(pumpUntil(
      [&] {
        return finishedFile(desk_ + "\\c.bin") && !progressWindow() &&
               trace::read().matching("DestroyWindow(<*>) = 1").size() == 3;
      },
      60000))
      << trace::read().only({"SetWinEventHook", "UnhookWinEvent", "ShowWindow", "DestroyWindow"})
             .dump();
  EXPECT_EQ(work_, GetForegroundWindow());
  trace::View texts = trace::read().only({"SetDlgItemTextW"});
  for (const char* item : {"item 1 of 3", "item 2 of 3", "item 3 of 3"}) {
    EXPECT_EQ(
        1u,
        texts.matching((std::string("SetDlgItemTextW(<*>, 104, L\"") + item + "\") = 1").c_str())
            .size())
        << item << "\n"
        << texts.dump();
  }
  // Each item's window was shown without activation (SW_SHOWNOACTIVATE), and only so (the
  // desktop window keeping to the bottom aside).
  trace::View shows =
      trace::read().only({"ShowWindow", "SetWindowPos"}).without({"SetWindowPos(DESK"});
  EXPECT_EQ(3u, shows.matching("ShowWindow(<*>, 4) = 0").size()) << shows.dump();
  EXPECT_EQ(3u, shows.size()) << shows.dump();
  // Each window watched the foreground's changes while it was up, and only then: one watch set
  // before it showed and given back before it went.
  trace::View watches = trace::read().only(
      {"SetWinEventHook", "UnhookWinEvent", "ShowWindow", "DestroyWindow"});
  ASSERT_EQ(12u, watches.size()) << watches.dump();
  for (size_t i = 0; i < 12; i += 4) {
    std::smatch parts;
    ASSERT_TRUE(matches(watches.lines[i].text,
                        "SetWinEventHook\\(0x3, 0x3, NULL, 0x[0-9a-f]+, 0, 0, 0x0\\) = (0x[0-9a-f]+)",
                        &parts))
        << watches.dump();
    EXPECT_TRUE(matches(watches.lines[i + 1].text, "ShowWindow\\(.*, 4\\) = 0")) << watches.dump();
    EXPECT_EQ("UnhookWinEvent(" + parts[1].str() + ") = 1", watches.lines[i + 2].text)
        << watches.dump();
    EXPECT_TRUE(matches(watches.lines[i + 3].text, "DestroyWindow\\(.*\\) = 1")) << watches.dump();
  }
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(
        GetFileAttributesExW(wideText(desk_ + "\\" + name).c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((DWORD)(128 * MiB), data.nFileSizeLow) << name;
  }
}

// A full-screen window in the foreground (a game, a film): the progress window goes below it,
// not above, and the foreground stays where it was.
TEST_F(DropProgress, StaysBelowAFullScreenWindow) {
  std::string from = big("big.bin", 1024 * MiB);
  hooks::slowReads(5);
  work(WS_POPUP, 0, 0, screenWidth(), screenHeight());
  trace::clear();
  drop({from});
  HWND progress = waitForLine(AmountId, "[0-9]+ of 1024 MB");
  ASSERT_NE(nullptr, progress);
  // Wine raises a window it has just shown some milliseconds later (later still on a loaded
  // machine), and the module's updates put it back during its first 2 s: past them it must be
  // below, and stay there while no change of the foreground comes.
  DWORD appeared = GetTickCount();
  bool settledBelow = pumpUntil(
      [&] { return GetTickCount() - appeared >= 2500 && isAbove(work_, progress); }, 10000);
  ASSERT_EQ(progress, progressWindow()) << "the copy ended too soon";
  // Shown just below the full-screen window, without activation.
  std::string self = fmt::ptr(progress);
  trace::View placed = trace::read()
                           .only({"ShowWindow", "SetWindowPos"})
                           .matching(("<*>(" + self + ", <*>").c_str());
  std::string below = "SetWindowPos(" + self + ", " + fmt::ptr(work_) + ", 0, 0, 0, 0, 0x13) = 1";
  EXPECT_EQ(below, placed.size() > 0 ? placed.lines[0].text : "") << placed.dump();
  // Placed after asking which window is in front.
  EXPECT_TRUE(trace::containsInOrder(
      trace::read().only({"GetForegroundWindow", "SetWindowPos"}),
      {"GetForegroundWindow() = " + fmt::ptr(work_), below}));
  EXPECT_EQ(1u, placed.matching("ShowWindow(<*>, 4) = 0").size()) << placed.dump();
  EXPECT_EQ(placed.size() - 1, placed.matching(below.c_str()).size()) << placed.dump();
  EXPECT_EQ(work_, GetForegroundWindow());
  EXPECT_TRUE(settledBelow) << "the progress window came above the full-screen one" << zOrder();
  EXPECT_EQ(0, GetWindowLongW(progress, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ("", line(progress, ItemId)) << "a drop of one item has no count";
  PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(pumpUntil([] { return progressWindow() == NULL; }, 30000));
  EXPECT_FALSE(pathExists(desk_ + "\\big.bin"));
}

// A full-screen window that comes to the front while the progress window is up (a film started
// during the copy), once the window's first seconds are over: the worker is told of the change
// of the foreground and asks which window is in front; the progress window ends below it, the
// foreground left where it went. Where the platform sends no such change (Wine 8), the test's
// own watch of the foreground says so and the case is skipped.
TEST_F(DropProgress, FullScreenWindowComingLaterStaysInFront) {
  std::string from = big("big.bin", 1024 * MiB);
  hooks::slowReads(10);  // 1024 pieces: about 10 s
  work(WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
  drop({from});
  HWND progress = waitForLine(AmountId, "[0-9]+ of 1024 MB");
  ASSERT_NE(nullptr, progress);
  ASSERT_TRUE(isAbove(progress, work_)) << zOrder();
  // Past the first 2 s, when the updates stop putting the window back, only the change of the
  // foreground can.
  pumpFor(2500);
  ASSERT_EQ(progress, progressWindow()) << "the copy ended too soon";
  foregroundChanges = 0;
  HWINEVENTHOOK watch = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, NULL,
                                        countForegroundChange, 0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(nullptr, watch);
  later_ = makeWorkWindow(WS_POPUP, 0, 0, screenWidth(), screenHeight());
  ASSERT_NE(nullptr, later_);
  bool sent = pumpUntil([] { return foregroundChanges > 0; }, 3000);
  UnhookWinEvent(watch);
  if (!sent) {
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([] { return progressWindow() == NULL; }, 30000));
    GTEST_SKIP() << "the platform sent no EVENT_SYSTEM_FOREGROUND within 3 s of a change of the "
                    "foreground";
  }
  // The trace is not cleared under the running copy: the line looked for names a window that
  // did not exist before.
  std::string asked = "GetForegroundWindow() = " + fmt::ptr(later_);
  bool told = pumpUntil([&] { return trace::read().matching(asked.c_str()).size() > 0; }, 10000);
  EXPECT_TRUE(told) << "the worker never asked for the new foreground window "
                    << fmt::ptr(later_) << "\n"
                    << trace::read().only({"GetForegroundWindow", "SetWindowPos"}).dump();
  EXPECT_EQ(later_, GetForegroundWindow());
  EXPECT_TRUE(isAbove(later_, progress))
      << "the progress window stayed above the full-screen one" << zOrder();
  EXPECT_EQ(0, GetWindowLongW(progress, GWL_EXSTYLE) & WS_EX_TOPMOST);
  PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(pumpUntil([] { return progressWindow() == NULL; }, 30000));
  EXPECT_FALSE(pathExists(desk_ + "\\big.bin"));
}

// Esc while the user works elsewhere goes to his window and the copy goes on; once he clicks the
// progress window it is active, and Esc then ends the item as Cancel does: nothing left of it,
// no box, the next item copied.
TEST_F(DropProgress, EscEndsTheItemOnceTheWindowWasClicked) {
  std::string from = big("big.bin", 1024 * MiB);
  std::string after = src_ + "\\after.txt";
  ASSERT_TRUE(writeFile(after, "after"));
  hooks::slowReads(5);
  work(WS_OVERLAPPEDWINDOW, 500, 400, 400, 300);
  trace::clear();
  drop({from, after});
  HWND progress = waitForLine(AmountId, "[0-9]+ of 1024 MB");
  ASSERT_NE(nullptr, progress);
  ASSERT_EQ(work_, GetForegroundWindow());

  sendKey(VK_ESCAPE);
  pumpUntil([] { return escapesToWork > 0; }, 5000);
  EXPECT_EQ(1, escapesToWork) << "Esc did not reach the window that had the keyboard";
  // Half a second for a wrong ending of the item to show, and the copy seen going on: the bar
  // only grows while the item lasts, and a loaded disk may hold a piece longer than that.
  int position = bar(progress);
  DWORD escaped = GetTickCount();
  bool grew = pumpUntil(
      [&] {
        return progressWindow() != progress ||
               (GetTickCount() - escaped >= 500 && bar(progress) > position);
      },
      20000);
  ASSERT_EQ(progress, progressWindow()) << "Esc before a click ended the copy";
  EXPECT_TRUE(grew) << "the bar stayed at " << bar(progress) << " for 20 s after Esc";

  RECT frame;
  ASSERT_TRUE(GetWindowRect(GetDlgItem(progress, HeadlineId), &frame));
  clickAt({frame.left + 5, frame.top + 3});
  ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == progress; }, 5000))
      << "a click did not activate the progress window";
  sendKey(VK_ESCAPE);
  ASSERT_TRUE(pumpUntil([&] { return finishedFile(desk_ + "\\after.txt"); }, 30000));
  pumpUntil([] { return progressWindow() == NULL; }, 5000);
  EXPECT_EQ(nullptr, progressWindow());
  EXPECT_FALSE(pathExists(desk_ + "\\big.bin"));
  EXPECT_TRUE(tempNames(desk_).empty());
  EXPECT_EQ("after", readFile(desk_ + "\\after.txt", NoFile));
  EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
  EXPECT_EQ(1, escapesToWork);
}

// A folder of 2000 files: counted first (quickly here), its bar then covers the whole folder in
// bytes, with the files done beside the megabytes; the copy is whole at the end.
TEST_F(DropProgress, FolderBarCoversTheWholeFolder) {
  std::string folder = photos();
  hooks::slowReads(1);  // two reads a file: some seconds for the 2000
  drop({folder});
  HWND progress = waitForLine(AmountId, "[0-9]+ of 7 MB, [0-9]+ of 2000 files");
  ASSERT_NE(nullptr, progress) << trace::read().only({"SetDlgItemTextW"}).dump();
  EXPECT_EQ("Copying photos to desk", line(progress, HeadlineId));
  EXPECT_EQ("", line(progress, ItemId));
  int last = -1;
  for (int look = 0; look < 3 && progressWindow() == progress; ++look) {
    Reading reading = readAmount(progress);
    std::smatch parts;
    if (!matches(reading.amount, "([0-9]+) of 7 MB, ([0-9]+) of 2000 files", &parts)) break;
    int files = std::stoi(parts[2]);
    // Every file the same size: the bytes are those of the files done, and at most one more.
    EXPECT_TRUE(barFits(reading, files * BarFull / 2000, (files + 1) * BarFull / 2000));
    EXPECT_LT(reading.barAfter, BarFull);
    EXPECT_GE(reading.barBefore, last);
    last = reading.barAfter;
    pumpFor(300);
  }
  EXPECT_GT(last, 0);
  ASSERT_TRUE(pumpUntil([&] { return progressWindow() == NULL && pathExists(desk_ + "\\photos"); },
                        120000));
  EXPECT_EQ(2000, filesBelow(desk_ + "\\photos"));
  EXPECT_TRUE(tempNames(desk_).empty());
}

// A folder whose listing is slow: the window says it counts, with the files found so far; the
// count stops at its time limit, and the bar then shows the files done of those counted. Cancel
// then leaves nothing.
TEST_F(DropProgress, FolderCountCutShortShowsFiles) {
  std::string folder = photos();
  hooks::slowFolderSteps(3);  // 2000 files listed in over 6 s: more than the count may take
  trace::clear();
  drop({folder});
  HWND counting = waitForLine(HeadlineId, "Counting the files in photos");
  ASSERT_NE(nullptr, counting) << trace::read().only({"SetDlgItemTextW"}).dump();
  std::string amount = line(counting, AmountId);
  EXPECT_TRUE(matches(amount, "[0-9]+ files?, [0-9]+ (KB|MB) so far")) << shown(counting);
  EXPECT_EQ(0, bar(counting));
  EXPECT_EQ("", line(counting, RateId));

  HWND progress = waitForLine(AmountId, "[0-9]+ of [0-9]+ or more files, [0-9]+ (KB|MB)");
  ASSERT_NE(nullptr, progress) << trace::read().only({"SetDlgItemTextW"}).dump();
  EXPECT_EQ("Copying photos to desk", line(progress, HeadlineId));
  pumpFor(1500);
  std::smatch parts;
  Reading reading = readAmount(progress);
  ASSERT_TRUE(matches(reading.amount, "([0-9]+) of ([0-9]+) or more files, [0-9]+ (KB|MB)", &parts))
      << shown(progress);
  int done = std::stoi(parts[1]), counted = std::stoi(parts[2]);
  std::cout << "[          ] counted " << counted << " of 2000 files in the time limit\n";
  EXPECT_GT(counted, 0);
  EXPECT_LT(counted, 2000);
  EXPECT_GT(done, 0);
  // Files done of those counted, short of full.
  int expected = std::min(done * BarFull / counted, BarFull - 10);
  EXPECT_TRUE(barFits(reading, expected, expected));
  EXPECT_TRUE(matches(line(progress, RateId), "[0-9.]+ (MB|KB)/s")) << shown(progress);

  PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(pumpUntil([] { return progressWindow() == NULL; }, 60000));
  EXPECT_FALSE(pathExists(desk_ + "\\photos"));
  EXPECT_TRUE(tempNames(desk_).empty());
  EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
}

// Cancel or a stop while a folder is being counted: the count ends there and nothing is
// written; the stop returns within 2 s.
TEST_F(DropProgress, CancelOrStopWhileCounting) {
  struct Case {
    const char* what;
    bool stop;
  } cases[] = {{"Cancel", false}, {"stop", true}};
  std::string folder = photos();
  hooks::slowFolderSteps(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!started()) {
      ASSERT_EQ(0, start());
    }
    trace::clear();
    drop({folder});
    HWND counting = waitForLine(HeadlineId, "Counting the files in photos");
    ASSERT_NE(nullptr, counting) << trace::read().only({"SetDlgItemTextW"}).dump();
    DWORD began = GetTickCount();
    if (c.stop) {
      stop();
    } else {
      PostMessageA(counting, WM_COMMAND, IDCANCEL, 0);
      ASSERT_TRUE(pumpUntil([] { return progressWindow() == NULL; }, 10000));
    }
    DWORD took = GetTickCount() - began;
    std::cout << "[          ] " << c.what << " while counting: ended in " << took << " ms\n";
    EXPECT_LT(took, 2000u);
    EXPECT_FALSE(pathExists(desk_ + "\\photos"));
    EXPECT_TRUE(tempNames(desk_).empty());
    EXPECT_EQ(0u, trace::read().matching("CreateDirectoryW(<*>").size()) << "something was written";
    EXPECT_EQ(0u, trace::read().matching("MessageBoxA(<*>").size());
  }
}
