// Counts the heap calls a loaded module makes, by pointing its C runtime heap imports (malloc,
// calloc, realloc, free, _strdup, strdup) and its system heap imports (HeapAlloc, HeapReAlloc,
// HeapFree, LocalAlloc, LocalFree, GlobalAlloc, GlobalFree) at counting wrappers that pass each
// call on.
#ifndef KVALE_BENCH_HEAP_COUNT_H
#define KVALE_BENCH_HEAP_COUNT_H

#include <windows.h>

struct HeapCounts {
  long allocations;  // malloc, calloc, strdup, realloc to a non-zero size, Heap/Local/GlobalAlloc,
                     // HeapReAlloc
  long frees;        // free, HeapFree, LocalFree, GlobalFree of a non-null block; realloc to 0
};

// Patches the module's heap imports. Returns how many imports were patched (0: the module
// imports none of them, so there is nothing to count).
int heapCountInstall(HMODULE module);
HeapCounts heapCountRead();

#endif
