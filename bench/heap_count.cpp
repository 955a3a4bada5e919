/*
 * Swaps a module's import-table slots for wrappers that add to shared totals and then call the
 * function the slot held before. Installing goes through the module's DLL names, tries a fixed set
 * of functions on each, and keeps the old addresses in static pointers for the wrappers. What a
 * DLL allocates inside itself, or what is called through a pointer from GetProcAddress, is not
 * counted. Nothing resets the totals, so the cost of a stretch is the difference of two readings.
 */
#include "bench/heap_count.h"

#include <ctype.h>
#include <stddef.h>
#include <string.h>

#include "bench/pe_imports.h"

// The calling convention is part of each type: on 32-bit x86 the runtime's functions are __cdecl
// and the system's are WINAPI (__stdcall), and a mismatch would unbalance the stack.
typedef void* (__cdecl* MallocFn)(size_t);
typedef void* (__cdecl* CallocFn)(size_t, size_t);
typedef void* (__cdecl* ReallocFn)(void*, size_t);
typedef void(__cdecl* FreeFn)(void*);
typedef char*(__cdecl* StrdupFn)(const char*);
typedef LPVOID(WINAPI* HeapAllocFn)(HANDLE, DWORD, SIZE_T);
typedef LPVOID(WINAPI* HeapReAllocFn)(HANDLE, DWORD, LPVOID, SIZE_T);
typedef BOOL(WINAPI* HeapFreeFn)(HANDLE, DWORD, LPVOID);
typedef HLOCAL(WINAPI* LocalAllocFn)(UINT, SIZE_T);
typedef HLOCAL(WINAPI* LocalFreeFn)(HLOCAL);
typedef HGLOBAL(WINAPI* GlobalAllocFn)(UINT, SIZE_T);
typedef HGLOBAL(WINAPI* GlobalFreeFn)(HGLOBAL);

static MallocFn realMalloc;
static CallocFn realCalloc;
static ReallocFn realRealloc;
static FreeFn realFree;
static StrdupFn realStrdup;
// Kept apart from realStrdup because a module may import both names, and each wrapper must go on
// to its own original.
static StrdupFn realUnderscoreStrdup;
static HeapAllocFn realHeapAlloc;
static HeapReAllocFn realHeapReAlloc;
static HeapFreeFn realHeapFree;
static LocalAllocFn realLocalAlloc;
static LocalFreeFn realLocalFree;
static GlobalAllocFn realGlobalAlloc;
static GlobalFreeFn realGlobalFree;
static HeapCounts counts;

static void* __cdecl countMalloc(size_t size) {
  ++counts.allocations;
  return realMalloc(size);
}

static void* __cdecl countCalloc(size_t number, size_t size) {
  ++counts.allocations;
  return realCalloc(number, size);
}

// A resize counts as one allocation and no free, so malloc, realloc to 20 bytes and free give two
// allocations and one free. realloc(NULL, 0) counts as neither.
static void* __cdecl countRealloc(void* block, size_t size) {
  if (size != 0) {
    ++counts.allocations;
  } else if (block != NULL) {
    ++counts.frees;
  }
  return realRealloc(block, size);
}

static void __cdecl countFree(void* block) {
  if (block != NULL) ++counts.frees;
  realFree(block);
}

static char* __cdecl countStrdup(const char* text) {
  ++counts.allocations;
  return realStrdup(text);
}

static char* __cdecl countUnderscoreStrdup(const char* text) {
  ++counts.allocations;
  return realUnderscoreStrdup(text);
}

// The system heap, for a module that goes around the C runtime.
static LPVOID WINAPI countHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  ++counts.allocations;
  return realHeapAlloc(heap, flags, size);
}

static LPVOID WINAPI countHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  ++counts.allocations;
  return realHeapReAlloc(heap, flags, block, size);
}

static BOOL WINAPI countHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  if (block != NULL) ++counts.frees;
  return realHeapFree(heap, flags, block);
}

static HLOCAL WINAPI countLocalAlloc(UINT flags, SIZE_T size) {
  ++counts.allocations;
  return realLocalAlloc(flags, size);
}

static HLOCAL WINAPI countLocalFree(HLOCAL block) {
  if (block != NULL) ++counts.frees;
  return realLocalFree(block);
}

static HGLOBAL WINAPI countGlobalAlloc(UINT flags, SIZE_T size) {
  ++counts.allocations;
  return realGlobalAlloc(flags, size);
}

static HGLOBAL WINAPI countGlobalFree(HGLOBAL block) {
  if (block != NULL) ++counts.frees;
  return realGlobalFree(block);
}

// The C runtime DLLs a MinGW or Visual C++ build takes its heap from.
static bool isRuntimeDll(const std::string& name) {
  std::string lower;
  for (char c : name) lower += (char)tolower((unsigned char)c);
  // Only the start is compared, in lower case, so MSVCRT.dll and api-ms-win-crt-heap-l1-1-0.dll
  // both match.
  return lower.compare(0, 6, "msvcrt") == 0 || lower.compare(0, 8, "ucrtbase") == 0 ||
         lower.compare(0, 14, "api-ms-win-crt") == 0;
}

// Fn is deduced from both the wrapper and the pointer, so a pair that differs in signature or
// calling convention does not compile. *real keeps its value when nothing was patched.
template <typename Fn>
static int patchOne(HMODULE module, const std::string& dll, const char* name, Fn wrapper,
                    Fn* real) {
  void* previous = patchImport(module, dll.c_str(), name, (void*)wrapper);
  if (previous == NULL) return 0;
  *real = (Fn)previous;
  return 1;
}

// Meant to run once per module: a second pass would find the wrapper in the slot, store it as the
// real function and make it call itself without end.
int heapCountInstall(HMODULE module) {
  int patched = 0;
  for (const std::string& dll : importedDllNames(module)) {
    if (_stricmp(dll.c_str(), "kernel32.dll") == 0) {
      patched += patchOne(module, dll, "HeapAlloc", &countHeapAlloc, &realHeapAlloc);
      patched += patchOne(module, dll, "HeapReAlloc", &countHeapReAlloc, &realHeapReAlloc);
      patched += patchOne(module, dll, "HeapFree", &countHeapFree, &realHeapFree);
      patched += patchOne(module, dll, "LocalAlloc", &countLocalAlloc, &realLocalAlloc);
      patched += patchOne(module, dll, "LocalFree", &countLocalFree, &realLocalFree);
      patched += patchOne(module, dll, "GlobalAlloc", &countGlobalAlloc, &realGlobalAlloc);
      patched += patchOne(module, dll, "GlobalFree", &countGlobalFree, &realGlobalFree);
      continue;
    }
    // A delay-loaded runtime passes this test despite the suffix on its name, but patchImport then
    // finds no DLL so named and patches nothing.
    if (!isRuntimeDll(dll)) continue;
    patched += patchOne(module, dll, "malloc", &countMalloc, &realMalloc);
    patched += patchOne(module, dll, "calloc", &countCalloc, &realCalloc);
    patched += patchOne(module, dll, "realloc", &countRealloc, &realRealloc);
    patched += patchOne(module, dll, "free", &countFree, &realFree);
    patched += patchOne(module, dll, "strdup", &countStrdup, &realStrdup);
    patched += patchOne(module, dll, "_strdup", &countUnderscoreStrdup, &realUnderscoreStrdup);
  }
  return patched;
}

HeapCounts heapCountRead() { return counts; }
