// Puts the hooks into the module's import address table.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "harness/hook_call.h"
#include "harness/hooks.h"
#include "harness/pe_tables.h"

namespace hooks {

namespace {

// Redirects a module's imports to the hooks: the add functions fill one table, duplicates are
// refused, and each import slot with a match is patched while its former target goes into the
// hook's real pointer. install uses all the groups and installHeapCounter the heap's alone;
// whichever runs first claims installedModule, and later calls to either do nothing.
// unrecordedImports then holds the same table against the module's imports.
HMODULE installedModule = nullptr;
std::vector<HookEntry> installedHooks;

// Imports the C runtime start-up and its thread and frame support make in the module; the
// module's own code does not call them.
const char* const RuntimeInternals[] = {
    "DeleteCriticalSection", "EnterCriticalSection", "InitializeCriticalSection",
    "LeaveCriticalSection", "GetLastError", "SetLastError", "Sleep", "TlsAlloc", "TlsFree",
    "TlsGetValue", "TlsSetValue", "VirtualProtect", "VirtualQuery", "FreeLibrary",
    "GetModuleHandleA", "GetModuleHandleW", "GetProcAddress", "LoadLibraryA", "LoadLibraryW",
    "SetUnhandledExceptionFilter", "UnhandledExceptionFilter", "GetCurrentProcess",
    "GetCurrentProcessId", "GetCurrentThreadId", "GetTickCount", "QueryPerformanceCounter",
    "GetSystemTimeAsFileTime", "TerminateProcess", "IsDebuggerPresent", "RtlCaptureContext",
    "RtlLookupFunctionEntry", "RtlVirtualUnwind", "RtlAddFunctionTable", "RtlUnwindEx",
};

// The cast matters: tolower is undefined for a negative char other than EOF.
std::string lowerCase(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// Compares exact case. An import by ordinal has an empty name and so never matches.
bool isRuntimeInternal(const std::string& function) {
  for (const char* name : RuntimeInternals) {
    if (function == name) return true;
  }
  return false;
}

// An import from USER32.dll finds an entry for user32.dll, but function names must agree in case.
// The pointer goes into installedHooks, so it is good only until the table grows.
const HookEntry* hookFor(const ImportSlot& slot) {
  std::string dll = lowerCase(slot.dll);
  for (const HookEntry& entry : installedHooks) {
    if (dll == entry.dll && slot.function == entry.function) return &entry;
  }
  return nullptr;
}

// Each import has one hook: of two entries for the same function only the first would be
// patched in, and whatever the other one records would silently never be recorded.
void refuseTwoHooksForOne() {
  for (size_t i = 0; i < installedHooks.size(); ++i) {
    // Starting past i compares each pair once and no entry with itself.
    for (size_t j = i + 1; j < installedHooks.size(); ++j) {
      const HookEntry& a = installedHooks[i];
      const HookEntry& b = installedHooks[j];
      if (lowerCase(a.dll) == lowerCase(b.dll) && strcmp(a.function, b.function) == 0) {
        fprintf(stderr, "test harness: %s!%s is hooked twice\n", a.dll, a.function);
        abort();
      }
    }
  }
}

int patchHooked(HMODULE module) {
  int patched = 0;
  for (const ImportSlot& slot : importSlots(module)) {
    // Slots without a hook keep their address, so those calls go straight to Windows.
    const HookEntry* entry = hookFor(slot);
    if (entry == nullptr) continue;
    *entry->real = patchImportSlot(slot.slot, entry->hook);
    ++patched;
  }
  return patched;
}

}  // namespace

void install(HMODULE module) {
  if (installedModule != nullptr) return;
  installedModule = module;
  addUser32Hooks(&installedHooks);
  addMonitorHooks(&installedHooks);
  addDpiHooks(&installedHooks);
  addSystemHooks(&installedHooks);
  addWorkerHooks(&installedHooks);
  addProgressHooks(&installedHooks);
  addHeapHooks(&installedHooks);
  addWallpaperHooks(&installedHooks);
  addOleHooks(&installedHooks);
  addIconHooks(&installedHooks);
  addTipHooks(&installedHooks);
  // Has to follow the last add, to see the whole table, and precede the patching.
  refuseTwoHooksForOne();
  patchHooked(module);
}

// Returns the number of slots patched, or 0 when a module was already taken.
int installHeapCounter(HMODULE module) {
  if (installedModule != nullptr) return 0;
  installedModule = module;
  // Set before the patching, so it holds from the first hooked call.
  keepHeapBlocks(false);
  addHeapHooks(&installedHooks);
  return patchHooked(module);
}

std::vector<std::string> unrecordedImports() {
  std::vector<std::string> missing;
  if (installedModule == nullptr) return missing;
  for (const ImportSlot& slot : importSlots(installedModule)) {
    std::string dll = lowerCase(slot.dll);
    // Imports from other DLLs, such as gdi32.dll or ole32.dll, are not reported.
    if (dll != "user32.dll" && dll != "kernel32.dll" && dll != "shell32.dll") continue;
    if (hookFor(slot) != nullptr || isRuntimeInternal(slot.function)) continue;
    missing.push_back(slot.dll + "!" + (slot.function.empty() ? "(by ordinal)" : slot.function));
  }
  return missing;
}

}  // namespace hooks
