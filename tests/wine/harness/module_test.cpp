#include "harness/module_test.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "harness/platform.h"
#include "host/lsapi.h"
#include "standin/host/host_window.h"
#include "standin/lsapi/standin_api.h"

namespace {

typedef int(__cdecl* InitModuleEx)(HWND, HINSTANCE, const char*);
typedef void(__cdecl* QuitModule)(HINSTANCE);

// Loaded once for the whole process: a module that is loaded and unloaded per test would
// hide faults that only show on the second start, which is what a host does on recycle.
struct Loaded {
  HMODULE kvale = nullptr;
  InitModuleEx init = nullptr;
  QuitModule quit = nullptr;
};

Loaded& loaded() {
  static Loaded* l = nullptr;
  if (l != nullptr) return *l;
  l = new Loaded;
  // Before any test sets one: the areas every test gives back.
  keepMachineWorkAreas();
  // kvale.dll beside the test program imports lsapi.dll by name, which the loader finds in
  // the same folder: the pair a user installs.
  l->kvale = LoadLibraryA("kvale.dll");
  if (l->kvale == nullptr) {
    fprintf(stderr, "kvale.dll could not be loaded (error %lu)\n", GetLastError());
    abort();
  }
  l->init = (InitModuleEx)(void*)GetProcAddress(l->kvale, "initModuleEx");
  l->quit = (QuitModule)(void*)GetProcAddress(l->kvale, "quitModule");
  if (l->init == nullptr || l->quit == nullptr) {
    fprintf(stderr, "kvale.dll lacks initModuleEx or quitModule\n");
    abort();
  }
  hooks::install(l->kvale);
  return *l;
}

// Per-test host state.
HWND hostWindow = nullptr;
bool moduleStarted = false;
std::vector<RunRecord> runList;
std::vector<WPARAM> requestList;

void __cdecl onTraceLine(const char* line, void*) { trace::add(line); }

void __cdecl onRun(HWND owner, const char* command, int show, void*) {
  runList.push_back(RunRecord{owner, command != nullptr ? command : "", show});
}

void onShellRequest(WPARAM code, void*) { requestList.push_back(code); }

void nameKnownHandles() {
  trace::forgetNames();
  trace::nameHandle(hostWindow, "HOST");
  trace::nameHandle(loaded().kvale, "KVALE");
}

BOOL CALLBACK collectDesktop(HWND hwnd, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  char name[64] = {0};
  GetClassNameA(hwnd, name, sizeof name);
  if (strcmp(name, "DesktopBackgroundClass") != 0) return TRUE;
  *(HWND*)param = hwnd;
  return FALSE;
}

void fullWorkArea() {
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_SETWORKAREA, 0, &screen, 0);
}

// Dispatches this thread's messages, waiting for more between rounds, until done() holds (when
// given) or ms milliseconds passed; every round dispatches all that waits, so ms of 0 dispatches
// once. True when done() held.
bool pump(const std::function<bool()>& done, int ms) {
  DWORD startTick = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done && done()) return true;
    int left = ms - (int)(GetTickCount() - startTick);
    if (left <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)(left < 5 ? left : 5), QS_ALLINPUT);
  }
}

}  // namespace

void ModuleTest::SetUp() {
  loaded();
  hooks::clearScripts();
  hooks::allowRealMessageBoxes(false);
  hooks::recordWindowProc(false);
  hooks::recordHeap(false);
  standinSetLCOpenFails(0);
  standinClearBangs();
  standinConfigSetText(nullptr);
  standinSetTraceSink(onTraceLine, nullptr);
  standinSetRunSink(onRun, nullptr);
  runList.clear();
  requestList.clear();
  fullWorkArea();
  hostWindow = hostWindowCreate(GetModuleHandleA(nullptr), onShellRequest, nullptr);
  ASSERT_NE(hostWindow, nullptr) << "the host window could not be made";
  moduleStarted = false;
  trace::clear();
  nameKnownHandles();
}

void ModuleTest::TearDown() {
  if (moduleStarted) stop();
  // A test that failed midway may leave a window of the module behind; it must not reach
  // the next test.
  HWND left = desktop();
  if (left != nullptr) DestroyWindow(left);
  pumpFor(0);
  hooks::clearScripts();
  hooks::fakeMessageTime(false, 0);
  hooks::allowRealMessageBoxes(false);
  hooks::recordWindowProc(false);
  hooks::recordHeap(false);
  standinSetTraceSink(nullptr, nullptr);
  standinSetRunSink(nullptr, nullptr);
  standinClearBangs();
  standinSetLCOpenFails(0);
  if (hostWindow != nullptr) hostWindowDestroy(hostWindow);
  hostWindow = nullptr;
  restoreMachineWorkAreas();
}

// KVALE_TEST_EXTRA_CONFIG: lines added after every test's own configuration (whose keys, read
// first, win), for running tests again with a key on, such as the mouse tests with kValeIcons
// over an empty folder.
static std::string extraConfig() {
  const char* extra = getenv("KVALE_TEST_EXTRA_CONFIG");
  return extra != nullptr ? std::string(extra) : std::string();
}

void ModuleTest::configure(const std::string& text) {
  std::string extra = extraConfig();
  std::string all = extra.empty() ? text : text + "\n" + extra + "\n";
  standinConfigSetText(all.c_str());
}

int ModuleTest::start(const char* folder) {
  trace::clear();
  nameKnownHandles();
  int result = loaded().init(hostWindow, loaded().kvale, folder);
  moduleStarted = true;
  HWND desk = desktop();
  if (desk != nullptr) trace::nameHandle(desk, "DESK");
  // With the icons on from outside, their thread has listed the folder and watches it (the item
  // watch and the parent's) before the test looks at the trace.
  if (result == 0 && extraConfig().find("kValeIcons") != std::string::npos) {
    pump([] { return trace::read().matching("ReadDirectoryChangesW(<*>) = 1").size() >= 2; },
         5000);
    pump(nullptr, 30);
  }
  return result;
}

namespace {

// Every stop of the process is timed: the module must end within 2 s, and a stop that nears it
// is named as it happens, with the longest one at the end, whichever test made it.
struct StopTimes {
  unsigned count = 0;
  DWORD longest = 0;
  char longestIn[160] = "";
  ~StopTimes() {
    if (count == 0) return;
    printf("[          ] %u stops, the longest %lu ms (%s)\n", count, (unsigned long)longest,
           longestIn);
    fflush(stdout);
  }
};
StopTimes stopTimes;

void noteStop(DWORD took) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  char name[160];
  snprintf(name, sizeof name, "%s.%s", test != nullptr ? test->test_suite_name() : "?",
           test != nullptr ? test->name() : "?");
  ++stopTimes.count;
  if (took >= stopTimes.longest) {
    stopTimes.longest = took;
    snprintf(stopTimes.longestIn, sizeof stopTimes.longestIn, "%s", name);
  }
  if (took >= 1000) {
    printf("[          ] slow stop: %lu ms in %s\n", (unsigned long)took, name);
    fflush(stdout);
  }
}

}  // namespace

void ModuleTest::stop() {
  if (!moduleStarted) return;
  moduleStarted = false;
  DWORD began = GetTickCount();
  loaded().quit(loaded().kvale);
  noteStop(GetTickCount() - began);
}

bool ModuleTest::started() const { return moduleStarted; }

HWND ModuleTest::host() const { return hostWindow; }

HMODULE ModuleTest::module() const { return loaded().kvale; }

HWND ModuleTest::desktop() const {
  HWND found = nullptr;
  EnumWindows(collectDesktop, (LPARAM)&found);
  return found;
}

const std::vector<RunRecord>& ModuleTest::runs() const { return runList; }

void ModuleTest::clearRuns() { runList.clear(); }

const std::vector<WPARAM>& ModuleTest::shellRequests() const { return requestList; }

std::vector<HWND> ModuleTest::registeredFor(UINT message) const {
  HWND windows[64];
  int count = hostRegisteredWindows(message, windows, 64);
  return std::vector<HWND>(windows, windows + count);
}

void ModuleTest::execute(const char* command) { LSExecute(hostWindow, command, SW_SHOWNORMAL); }

bool ModuleTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return pump(done, timeoutMs);
}

void ModuleTest::pumpFor(int ms) { pump(nullptr, ms); }

::testing::AssertionResult ModuleTest::waitFor(const char* what, const std::function<bool()>& done,
                                               int timeoutMs,
                                               const std::function<std::string()>& seen) {
  DWORD began = GetTickCount();
  if (pump(done, timeoutMs)) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "waited " << (GetTickCount() - began) << " ms (bound " << timeoutMs << " ms) for "
          << what;
  if (seen) failure << "; seen at the end:\n" << seen();
  return failure;
}

::testing::AssertionResult ModuleTest::waitForModuleThreadsIdle(int timeoutMs) {
  return waitFor("every thread of the module idle in its wait, with nothing queued",
                 [] { return hooks::moduleThreadsIdle(nullptr); }, timeoutMs, [] {
                   std::string threads;
                   hooks::moduleThreadsIdle(&threads);
                   return threads + "trace:\n" + trace::read().dump();
                 });
}

int screenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int screenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
