/*
 * Finds the library from the address of its own code and counts references to it.
 */
#include "drop/drop_hold.h"

static BOOL moduleRunning;

void noteModuleRunning(BOOL running) { moduleRunning = running; }

HMODULE holdModuleForDrop() {
  HMODULE self = NULL;
  // No unchanged-refcount flag is passed, so success raises the load count.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCWSTR)(void*)&holdModuleForDrop,
                          &self)) {
    return NULL;
  }
  return self;
}

void releaseModuleAfterDrop(HMODULE held) {
  if (held != NULL && moduleRunning) FreeLibrary(held);
}
