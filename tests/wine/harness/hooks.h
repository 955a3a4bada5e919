// Records the calls kvale.dll makes to user32, kernel32, shell32 and the C runtime's heap, by
// patching the module's import address table in this process (once). Each hook writes
// `Name(args) = result` into the shared trace (trace.h) and passes the call on to the real
// function, unless a test scripted the result.
//
// Formats: handles and pointers 0x.. (NULL), message numbers, styles and flags 0x.., other
// numbers decimal, strings quoted (wide ones as L"..", see format.h), RECT and WINDOWPOS
// arguments by their contents (a RECT the call writes is shown as written), SendMessageA's list
// for the host registration messages as {9265, 0}. Calls returning nothing have no " = result".
#ifndef KVALE_TESTS_HARNESS_HOOKS_H
#define KVALE_TESTS_HARNESS_HOOKS_H

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace hooks {

// Patches the module's imports; later calls do nothing.
void install(HMODULE module);

// For measuring: patches only the module's heap imports, whose hooks then count the calls and
// pass them on, keeping no record of the blocks and writing no trace. Returns how many imports
// were patched: 0 when the module imports none, or when hooks are in already.
int installHeapCounter(HMODULE module);

// For measuring a call's cost: patches the module's imports of user32, kernel32, shell32, the
// host's lsapi.dll and the C runtime's heap with wrappers that take the time around each call
// and do nothing else (hooks already in the slots, such as the heap counter, stay beneath
// them), and GetProcAddress hands out a timed SetThreadDpiAwarenessContext. Up to four modules;
// a module again only after removeCallTimers. Returns how many imports were patched.
int installCallTimer(HMODULE module);
struct CallTime {
  const char* dll;  // lower case
  const char* function;
  long calls;
  double allMs;  // from the call to its return
  double ownMs;  // without the timed calls made while it ran (by the module's window procedure)
  double firstOwnMs;  // the own time of the first of the calls
};
// Since the timer went in or the last clear: one entry per timed import of the module.
std::vector<CallTime> callTimes(HMODULE module);
void clearCallTimes();  // of every timed module
// Puts back what the slots held before the timers; the times stay readable.
void removeCallTimers();

// Imports from user32, kernel32 and shell32 that have no hook and are not known runtime
// internals: each is a platform call the trace would miss.
std::vector<std::string> unrecordedImports();

// --- scripted results, per function, consumed in order by the next calls
// The next `times` calls of `function` return `result` (with `lastError` set) without calling
// the real function.
void script(const char* function, intptr_t result, int times = 1, DWORD lastError = 0);
// The next `times` calls of `function` go to the real function; queue before script() to
// script a later call.
void scriptPassThrough(const char* function, int times);
int pendingScripts();  // calls still scripted (or passed through) but not made
void clearScripts();

// While on, GetMessageTime gives `time` (a script still comes first): a test sets the time of
// each message it sends, and a pause takes no waiting.
void fakeMessageTime(bool on, LONG time);

// --- a monitor layout in place of the display's
struct FakeMonitor {
  RECT rect;  // virtual-screen coordinates, in real pixels
  RECT work;
  bool primary;
  int dpi = 96;  // its scale while fakeScaling is on: 96 = 100 %, 144 = 150 %, 192 = 200 %
};
// Until called again with an empty list: EnumDisplayMonitors lists these monitors (handles named
// MON0, MON1, ... in the trace, in this order), GetMonitorInfoA answers for them, and
// GetSystemMetrics gives the primary's size for SM_CXSCREEN and SM_CYSCREEN and the rectangle
// around them all for the virtual-screen metrics. The window itself is still the display's.
void fakeMonitors(const std::vector<FakeMonitor>& monitors);

// --- screen scaling in place of the platform's (needs a fakeMonitors layout)
// The module's GetProcAddress("SetThreadDpiAwarenessContext") is recorded and answered with a
// hook (HOOK in the trace, NULL for a platform without the function). While a scaling is given,
// that hook keeps a fake thread context (starting as `host`), the metric, monitor and work-area
// hooks give what a thread in it would see (each monitor's pixels times 96 / its dpi when
// unaware, times the primary's dpi / its dpi when system aware, as they are when per-monitor
// aware; the work area is kept by the hooks, and a null rectangle refused), their trace lines end
// in " in CONTEXT", and the module's window procedures run in their window's creation context.
enum class Awareness { Unaware, System, PerMonitor, PerMonitorV2 };
struct FakeScaling {
  bool functions = true;  // false: the platform has no SetThreadDpiAwarenessContext
  bool v2 = true;         // the per-monitor v2 context exists
  Awareness host = Awareness::Unaware;
};
void fakeScaling(const FakeScaling& scaling);
void clearScaling();
std::string threadContext();          // "UNAWARE", "PER_MONITOR_AWARE_V2", ...
std::string windowContext(HWND hwnd);  // the context it was created in, "none" when not seen
// Window procedures that returned with the thread in another context than they were called in.
int contextLeaks();

// MessageBoxA and MessageBoxW answer IDOK without showing a box unless scripted or this is on
// (then a real box appears and waits for an answer).
void allowRealMessageBoxes(bool allow);

// Each ReadFile of the module waits this long first (0: not at all), as a slow disk or share
// would: for seeing a copy in the middle without copying gigabytes.
void slowReads(int ms);
// Each FindNextFileW of the module waits this long first (0: not at all), as a slow share lists
// a folder: for a folder's count that runs out of time.
void slowFolderSteps(int ms);
// Each WaitForSingleObject of the module returns this long after its real wait did (0: at
// once), as a thread woken on a loaded machine runs again only later.
void slowWakes(int ms);
// Each thread of the module, at its last call (FreeLibraryAndExitThread, which gives back the
// thread's reference on the module), waits this long first (0: not at all), as a thread slow to
// wind down: for a stop whose threads all end late at once.
void slowThreadEnds(int ms);
// Each GetFileAttributesW of the module waits this long first (0: not at all), as a loaded
// machine or a slow disk answers: for a thread with a long run of such calls before it.
void slowFileLooks(int ms);
// Each MoveFileExW of the module waits this long first (0: not at all), as a rename onto a file
// another program holds takes its time: for a stop or Cancel among the tries of a move.
void slowMoves(int ms);

// --- the module's threads (those it made with CreateThread), told from the worker hooks
// True when every one that still runs is idle: in WaitForSingleObject on an event, having come
// back from a wait on that event since the event was last set (SetEvent). A worker queues its
// work before it sets its event, so everything queued before that is then done; the state stays
// until the next SetEvent. *seen (when given) gets each thread's state, for a failure message.
bool moduleThreadsIdle(std::string* seen);

// --- the module's heap (malloc, calloc, realloc, free, _strdup, strdup)
struct HeapCalls {
  long allocations;  // malloc, calloc, _strdup, strdup, realloc to a non-zero size
  long frees;        // free of a non-null block, realloc to size 0
};
HeapCalls heapCalls();  // made since the hooks went in
int liveBlocks();   // blocks the module allocated since install() and has not freed
int doubleFrees();  // frees of a block already freed; these are not passed on
// Records heap calls in the trace. A freed block is shown with its text when it holds one
// (`free(0x.. "text")`), else with its size (`free(0x.. [32 bytes])`).
void recordHeap(bool on);

// --- the module's window procedures (wrapped when the module registers a class)
// Records each message they receive: `WndProc(DESK, 0x46, 0x0, {..}) = 0`, at the depth of the
// caller; a WINDOWPOS is shown as received and, after the result, as left by the procedure.
void recordWindowProc(bool on);

// --- the wallpaper's GDI objects and COM (counted, not traced)
// Bitmaps, memory DCs and brushes the module made and has not deleted.
int liveGdiObjects();
// The threads on which the module called CoInitializeEx, in order, and how many of its
// successful calls were not yet balanced by CoUninitialize.
std::vector<DWORD> comThreads();
int comOpenCount();

// --- OLE drops
// The drop target the module registered last (RegisterDragDrop), not referenced; null before.
// A test hands it a data object directly, as the platform does in a drag.
IDropTarget* registeredDropTarget();
// --- the icons' shell calls and icon handles (hooks_icons.cpp)
// Icons the module drew (DrawIconEx) and has not destroyed since.
int liveIcons();
// The shell calls (SHGetFileInfoW, SHGetImageList, SHParseDisplayName, SHGetDesktopFolder,
// SHGetKnownFolderPath, CoCreateInstance) the module made on this thread, by name, in order.
std::vector<std::string> shellCallsOnThread(DWORD thread);
// Forgets the shell calls seen so far (other tests' on this thread among them).
void forgetShellCalls();
// The shell's info tips stood in for (hooks_tips.cpp): every item's is "Tip of NAME", its
// GetInfoTip noted among the shell calls. Off by default; the desktop folder asked for after
// the change is the one it holds for.
void fakeInfoTips(bool on);

}  // namespace hooks

#endif
