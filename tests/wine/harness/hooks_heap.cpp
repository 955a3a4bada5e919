// Hooks for the C runtime heap functions the module imports. They count the calls and keep the
// set of blocks the module holds, so a test can see leaks and double frees, and record into the
// trace only when asked (the module allocates often). Only counting, for the benchmark, they keep
// no blocks.
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::join;
using fmt::num;
using fmt::ptr;

namespace hooks {

namespace {

bool heapRecorded = false;
bool blocksKept = true;
volatile LONG allocationCalls = 0;
volatile LONG freeCalls = 0;

struct Heap {
  CRITICAL_SECTION lock;
  std::map<void*, size_t> live;  // block -> size
  std::set<void*> freed;         // freed and not handed out again
  int doubleFrees = 0;
  Heap() { InitializeCriticalSection(&lock); }
};

Heap& heap() {
  static Heap* h = new Heap;
  return *h;
}

struct Locked {
  Locked() { EnterCriticalSection(&heap().lock); }
  ~Locked() { LeaveCriticalSection(&heap().lock); }
};

void keep(void* block, size_t size) {
  if (block == nullptr || !blocksKept) return;
  Locked locked;
  heap().live[block] = size;
  heap().freed.erase(block);
}

enum FreeKind { FreeOfLive, FreeOfForeign, FreeTwice };

// A block that is exactly one terminated text: its first zero is its last byte, and no control
// character comes before it. A table of pointers has no zero byte either where the heap lies
// above 16 MB (Wine 10's 32-bit heap does), but its bytes are not all text.
bool isOneText(const char* bytes, size_t size) {
  if (size == 0 || memchr(bytes, 0, size) != bytes + size - 1) return false;
  for (size_t i = 0; i + 1 < size; ++i) {
    unsigned char c = (unsigned char)bytes[i];
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Takes the block out of the live set; *text, when given, describes it for the trace.
FreeKind release(void* block, std::string* text) {
  if (!blocksKept) return FreeOfForeign;  // nothing known of it: passed on
  Locked locked;
  auto found = heap().live.find(block);
  if (found == heap().live.end()) {
    if (heap().freed.count(block) != 0) {
      ++heap().doubleFrees;
      if (text != nullptr) *text = ptr(block) + " [freed before]";
      return FreeTwice;
    }
    if (text != nullptr) *text = ptr(block) + " [not from the module]";
    return FreeOfForeign;
  }
  size_t size = found->second;
  const char* bytes = (const char*)block;
  if (text != nullptr) {
    // A block that is exactly one terminated text is shown as that text.
    if (isOneText(bytes, size)) {
      *text = ptr(block) + " " + fmt::strn(bytes, size);
    } else {
      *text = ptr(block) + " [" + num((int64_t)size) + " bytes]";
    }
  }
  heap().live.erase(found);
  heap().freed.insert(block);
  return FreeOfLive;
}

bool isFreed(void* block) {
  if (!blocksKept) return false;
  Locked locked;
  if (heap().live.count(block) != 0 || heap().freed.count(block) == 0) return false;
  ++heap().doubleFrees;
  return true;
}

typedef void* (__cdecl* MallocFn)(size_t);
typedef void* (__cdecl* CallocFn)(size_t, size_t);
typedef void* (__cdecl* ReallocFn)(void*, size_t);
typedef void(__cdecl* FreeFn)(void*);
typedef char* (__cdecl* StrdupFn)(const char*);

void countAllocation() { InterlockedIncrement(&allocationCalls); }
void countFree() { InterlockedIncrement(&freeCalls); }

MallocFn realmalloc;
void* __cdecl hookmalloc(size_t size) {
  Call call("malloc", heapRecorded);
  countAllocation();
  void* block = call.scripted ? (void*)call.result() : realmalloc(size);
  if (!call.scripted) keep(block, size);
  if (call.recorded) call.done(num((int64_t)size), ptr(block));
  return block;
}

CallocFn realcalloc;
void* __cdecl hookcalloc(size_t count, size_t size) {
  Call call("calloc", heapRecorded);
  countAllocation();
  void* block = call.scripted ? (void*)call.result() : realcalloc(count, size);
  if (!call.scripted) keep(block, count * size);
  if (call.recorded) call.done(join({num((int64_t)count), num((int64_t)size)}), ptr(block));
  return block;
}

ReallocFn realrealloc;
void* __cdecl hookrealloc(void* old, size_t size) {
  Call call("realloc", heapRecorded);
  if (size != 0) {
    countAllocation();
  } else if (old != nullptr) {
    countFree();
  }
  void* block;
  if (call.scripted) {
    block = (void*)call.result();
  } else if (old != nullptr && isFreed(old)) {
    block = nullptr;  // a realloc of a freed block is a double free too; not passed on
  } else {
    block = realrealloc(old, size);
    // The old block is gone when a new one came back, or when size 0 freed it.
    if (old != nullptr && (block != nullptr || size == 0)) release(old, nullptr);
    keep(block, size);
  }
  if (call.recorded) call.done(join({ptr(old), num((int64_t)size)}), ptr(block));
  return block;
}

FreeFn realfree;
void __cdecl hookfree(void* block) {
  Call call("free", heapRecorded);
  std::string text = "NULL";
  if (block != nullptr) countFree();
  if (block != nullptr && !call.scripted) {
    if (release(block, call.recorded ? &text : nullptr) != FreeTwice) realfree(block);
  }
  if (call.recorded) call.doneNoResult(text);
}

StrdupFn real_strdup;
char* __cdecl hook_strdup(const char* text) {
  Call call("_strdup", heapRecorded);
  countAllocation();
  char* copy = call.scripted ? (char*)call.result() : real_strdup(text);
  if (!call.scripted && copy != nullptr) keep(copy, strlen(copy) + 1);
  if (call.recorded) call.done(fmt::str(text), ptr(copy));
  return copy;
}

StrdupFn realstrdup;
char* __cdecl hookstrdup(const char* text) {
  Call call("strdup", heapRecorded);
  countAllocation();
  char* copy = call.scripted ? (char*)call.result() : realstrdup(text);
  if (!call.scripted && copy != nullptr) keep(copy, strlen(copy) + 1);
  if (call.recorded) call.done(fmt::str(text), ptr(copy));
  return copy;
}

}  // namespace

int liveBlocks() {
  Locked locked;
  return (int)heap().live.size();
}

int doubleFrees() {
  Locked locked;
  return heap().doubleFrees;
}

void recordHeap(bool on) { heapRecorded = on; }

void keepHeapBlocks(bool keep) { blocksKept = keep; }

HeapCalls heapCalls() {
  HeapCalls calls;
  calls.allocations = InterlockedCompareExchange(&allocationCalls, 0, 0);
  calls.frees = InterlockedCompareExchange(&freeCalls, 0, 0);
  return calls;
}

#define HOOK(name) {"msvcrt.dll", #name, (void*)hook##name, (void**)&real##name}

void addHeapHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK(malloc), HOOK(calloc), HOOK(realloc), HOOK(free), HOOK(_strdup), HOOK(strdup),
  };
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
