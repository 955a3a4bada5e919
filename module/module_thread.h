// A thread of the module's own (the drop's copier, the wallpaper's decoder): it holds its own
// reference on the module's library, taken before it exists and given back as it ends, so a stop
// that gives up waiting and a host that unloads the library right after never pull code from
// under it; and the stop's wait for it is bounded.
//
// The module's stop ends within 2 s whatever its threads do: quitModule takes one deadline, asks
// every thread to end, and only then waits for each until that same moment, so that the threads
// wind down side by side. A thread still running at the deadline is left to end on its own: it
// holds the module, so the host's unload comes only after it.
#ifndef KVALE_MODULE_MODULE_THREAD_H
#define KVALE_MODULE_MODULE_THREAD_H

#include <windows.h>

struct ModuleThread {
  HANDLE thread;
  DWORD threadId;
  HMODULE self;  // the thread's own reference on the module
};

// Takes the reference, then starts main(param). False (nothing held, nothing started) when
// either fails. The thread must end with endModuleThread(its ModuleThread's self).
BOOL startModuleThread(ModuleThread* thread, LPTHREAD_START_ROUTINE main, void* param);

// The thread's last call: gives the reference back and ends the thread, so nothing of the module
// runs after it. `self` must be read before the thread lets go of what holds it.
void endModuleThread(HMODULE self);

// The threads' share of the stop's 2 s: the rest (the layout's save, the windows' destruction)
// has room on a loaded machine.
enum { ModuleThreadsStopMs = 1750 };

// quitModule's deadline for all the threads, as a GetTickCount value.
DWORD moduleStopDeadline();

// On the stopping thread: waits until `deadline` (moduleStopDeadline) for the thread to end, handling the messages sent to
// this thread meanwhile (the thread may be waiting on one). eachRound, when not null, runs before
// every wait of pollMs. Closes the handle either way; true when the thread ended in time.
BOOL waitModuleThread(ModuleThread* thread, DWORD deadline, DWORD pollMs,
                      void (*eachRound)(DWORD threadId));

#endif
