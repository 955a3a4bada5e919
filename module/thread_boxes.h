// The boxes and dialogs a thread of the module shows (the drop's questions and reasons, the
// icons' rename message, the shell's confirmations and dialogs during a file operation or a menu
// command) must not hold up the stop. Around each call that may show one, the thread watches
// the dialogs made on it: none comes up once the stop has come, and one already up is closed by
// the thread itself as a Cancel (its Cancel button, else No, else OK). A timer of the thread
// looks at the stop flag while the box waits in its own message loop, so that the host's thread
// never walks, asks or posts to another thread's windows, which that thread may be taking down.
#ifndef KVALE_MODULE_THREAD_BOXES_H
#define KVALE_MODULE_THREAD_BOXES_H

#include <windows.h>

// Once the library is loaded and as it goes: the thread slot that tells a module thread's watch.
void openThreadBoxSlot();
void closeThreadBoxSlot();

enum { BoxWatchMaxDialogs = 8 };

struct BoxWatch {
  BoxWatch* outer;  // a watch around this one on the same thread
  HHOOK hook;       // the outermost watch's
  UINT_PTR timer;
  int count;
  HWND dialogs[BoxWatchMaxDialogs];  // the top-level dialogs made during the watch, still up
};

// A module thread's flag and innermost watch, kept by the thread itself (on its stack) for as
// long as it runs.
struct ThreadBoxes {
  volatile LONG* stopping;
  BoxWatch* watch;
};

// On a thread of the module, first thing: the flag its boxes answer to.
void answerBoxesOnStop(ThreadBoxes* boxes, volatile LONG* stopping);

// Before the call: false when it is not to run (a module thread once the stop has come); else
// the watch begins (on a thread with no stop flag, the host's, it watches nothing).
BOOL beginBoxWatch(BoxWatch* watch);
// After the call, on the same thread.
void endBoxWatch(BoxWatch* watch);

#endif
