// Which of the module's threads are idle: each worker of the module sleeps in
// WaitForSingleObject on an event of its own until work is queued and the event is set. A
// worker that is in that wait, and has come back from a wait on the event since it was last
// set, has taken everything queued before that SetEvent and finished it; it stays so until the
// next SetEvent. That holds however the worker's calls and the host's interleave in the trace.
#include <windows.h>

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "harness/hook_call.h"
#include "harness/hooks.h"

namespace hooks {

namespace {

struct ThreadWaits {
  bool waiting = false;
  HANDLE object = nullptr;    // of the wait in progress, else of the last one
  DWORD ms = 0;
  uint64_t began = 0;         // when the wait in progress began
  uint64_t returned = 0;      // when the last wait on `object` returned
  bool ended = false;         // in FreeLibraryAndExitThread
};

// No handle is kept: the tests count the process's handles and threads.
struct MadeThread {
  DWORD id;
};

struct Watch {
  CRITICAL_SECTION lock;
  uint64_t clock = 0;  // one tick per watched event
  std::map<DWORD, ThreadWaits> threads;   // every thread that called a watched function
  std::map<uint64_t, uint64_t> lastSet;   // event handle value -> when it was last set
  std::vector<MadeThread> made;
  Watch() { InitializeCriticalSection(&lock); }
};

Watch& watch() {
  static Watch* w = new Watch;  // never destroyed: a worker may still run at process exit
  return *w;
}

struct Locked {
  Locked() { EnterCriticalSection(&watch().lock); }
  ~Locked() { LeaveCriticalSection(&watch().lock); }
};

uint64_t key(HANDLE handle) { return (uint64_t)(uintptr_t)handle; }

std::string hexText(uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789abcdef"[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

bool threadGone(DWORD id) {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
  if (thread == nullptr) return true;
  bool gone = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return gone;
}

// Forgets the threads that ended; `gone` was looked up outside the lock (system calls).
void forget(const std::vector<DWORD>& gone) {
  std::vector<MadeThread>& all = watch().made;
  for (size_t i = 0; i < all.size();) {
    bool isGone = false;
    for (DWORD id : gone) isGone = isGone || id == all[i].id;
    if (isGone) {
      watch().threads.erase(all[i].id);
      all.erase(all.begin() + (ptrdiff_t)i);
    } else {
      ++i;
    }
  }
}

std::vector<DWORD> goneThreads() {
  std::vector<MadeThread> made;
  {
    Locked locked;
    made = watch().made;
  }
  std::vector<DWORD> gone;
  for (const MadeThread& thread : made) {
    if (threadGone(thread.id)) gone.push_back(thread.id);
  }
  return gone;
}

}  // namespace

void watchThreadMade(HANDLE thread, DWORD id) {
  if (thread == nullptr) return;
  if (id == 0) id = GetThreadId(thread);
  std::vector<DWORD> gone = goneThreads();  // a test of many starts keeps the list short
  Locked locked;
  forget(gone);
  // An ended thread whose id the new one got: its record is not the new thread's (which, had it
  // waited already, would have begun it anew itself).
  std::vector<MadeThread>& all = watch().made;
  for (size_t i = 0; i < all.size();) {
    if (all[i].id == id) {
      all.erase(all.begin() + (ptrdiff_t)i);
    } else {
      ++i;
    }
  }
  ThreadWaits& waits = watch().threads[id];
  if (waits.ended) waits = ThreadWaits();
  all.push_back(MadeThread{id});
}

// The calling thread's record; one left by an ended thread whose id came back is begun anew.
ThreadWaits& ownWaits() {
  ThreadWaits& waits = watch().threads[GetCurrentThreadId()];
  if (waits.ended) waits = ThreadWaits();
  return waits;
}

void watchWaitBegins(HANDLE object, DWORD ms) {
  Locked locked;
  ThreadWaits& waits = ownWaits();
  if (waits.object != object) waits.returned = 0;
  waits.waiting = true;
  waits.object = object;
  waits.ms = ms;
  waits.began = ++watch().clock;
}

void watchWaitEnds(HANDLE object) {
  Locked locked;
  ThreadWaits& waits = ownWaits();
  waits.waiting = false;
  waits.object = object;
  waits.returned = ++watch().clock;
}

void watchEventSet(HANDLE event) {
  Locked locked;
  watch().lastSet[key(event)] = ++watch().clock;
}

void watchHandleClosed(HANDLE handle) {
  Locked locked;
  watch().lastSet.erase(key(handle));  // a later event may get the same value
}

void watchThreadEnds() {
  Locked locked;
  watch().threads[GetCurrentThreadId()].ended = true;
}

bool moduleThreadsIdle(std::string* seen) {
  std::vector<DWORD> gone = goneThreads();
  Locked locked;
  forget(gone);
  const std::vector<MadeThread>& all = watch().made;
  bool idle = true;
  std::string text;
  for (const MadeThread& thread : all) {
    const ThreadWaits& waits = watch().threads[thread.id];
    auto set = watch().lastSet.find(key(waits.object));
    uint64_t lastSet = set != watch().lastSet.end() ? set->second : 0;
    text += "thread " + std::to_string(thread.id) + ": ";
    if (waits.ended) {
      text += "ending (FreeLibraryAndExitThread)\n";
      continue;
    }
    bool threadIdle = waits.waiting && waits.returned >= lastSet;
    if (waits.waiting) {
      text += "in WaitForSingleObject(" + hexText(key(waits.object)) + ", " +
              hexText(waits.ms) + ") since #" + std::to_string(waits.began);
    } else {
      text += "running, not in a wait";
    }
    if (waits.object == nullptr) {
      text += ", never in a wait yet";
    } else {
      text += "; its last wait on " + hexText(key(waits.object)) + " returned at #" +
              std::to_string(waits.returned) + ", which was last set at #" +
              std::to_string(lastSet);
    }
    text += threadIdle ? ": idle\n" : ": busy\n";
    idle = idle && threadIdle;
  }
  if (seen != nullptr) {
    *seen = all.empty() ? std::string("no thread of the module runs\n") : text;
  }
  return idle;
}

}  // namespace hooks
