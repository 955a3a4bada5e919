/*
 * Loads a module library, starts and stops it through its two exported functions, and prints what
 * it has registered after each of these calls. The HostedModule carries the library handle, both
 * function pointers and the started flag from one step to the next, in the order load, start,
 * stop, unload. Loading clears the whole struct, so an earlier library must be unloaded first or
 * its handle is lost.
 */
#include "standin/host/host_module.h"

#include <stdio.h>
#include <string.h>

#include "host/lsapi.h"
#include "standin/host/host_output.h"
#include "standin/host/host_window.h"
#include "standin/lsapi/standin_api.h"

enum { ListMax = 64, VersionBufferSize = 256, BangNameSize = 256 };

static const char* messageName(UINT message) {
  switch (message) {
    case HM_SHELLREQUEST: return "HM_SHELLREQUEST";
    case HM_REGISTERMESSAGE: return "HM_REGISTERMESSAGE";
    case HM_UNREGISTERMESSAGE: return "HM_UNREGISTERMESSAGE";
    case HM_QUERYVERSION: return "HM_QUERYVERSION";
    default: return "unknown";
  }
}

static void printBangs(const char* prefix) {
  int count = standinBangCount();
  for (int i = 0; i < count; ++i) {
    char name[BangNameSize];
    if (standinBangName(i, name, sizeof name)) printLine("%sbang: %s", prefix, name);
  }
}

// One line per message: its number, its name and the windows registered for it.
static int printRegistrations(const char* prefix) {
  UINT messages[ListMax];
  int messageCount = hostRegisteredMessages(messages, ListMax);
  for (int m = 0; m < messageCount; ++m) {
    HWND windows[ListMax];
    int windowCount = hostRegisteredWindows(messages[m], windows, ListMax);
    // An entry takes at most 19 characters, a blank, "0x" and 16 hex digits, so 64 windows need
    // 1216 of the 1281 bytes and `used` stays below the size.
    char list[ListMax * 20 + 1];
    int used = 0;
    list[0] = 0;
    for (int w = 0; w < windowCount; ++w) {
      used += snprintf(list + used, sizeof list - (size_t)used, " 0x%llx",
                       (unsigned long long)(uintptr_t)windows[w]);
    }
    printLine("%sregistered: %u (%s):%s", prefix, messages[m], messageName(messages[m]), list);
  }
  return messageCount;
}

bool moduleLoad(HostedModule* module, const char* path) {
  memset(module, 0, sizeof *module);
  module->library = LoadLibraryA(path);
  if (module->library == NULL) {
    printLine("module: cannot load %s (error %lu)", path, GetLastError());
    return false;
  }
  module->initModuleEx = (InitModuleExProc)(void*)GetProcAddress(module->library, "initModuleEx");
  module->quitModule = (QuitModuleProc)(void*)GetProcAddress(module->library, "quitModule");
  if (module->initModuleEx == NULL || module->quitModule == NULL) {
    printLine("module: %s lacks initModuleEx or quitModule", path);
    FreeLibrary(module->library);
    // Leaves no stale handle behind, so a later moduleUnload does nothing.
    module->library = NULL;
    return false;
  }
  printLine("module: %s", path);
  printLine("module loaded at 0x%llx", (unsigned long long)(uintptr_t)module->library);
  return true;
}

bool moduleStart(HostedModule* module, HWND hostWindow, const char* folder) {
  int result = module->initModuleEx(hostWindow, (HINSTANCE)module->library, folder);
  // Only a result of 0 counts as started; after any other, moduleStop returns at once and
  // quitModule is not called. What the module registered is printed in both cases.
  module->started = result == 0;
  printLine("start: initModuleEx = %d%s", result, module->started ? "" : " (not started)");
  printBangs("");
  if (printRegistrations("") == 0) printLine("registered: none");
  printWorkAreaIfChanged();
  return module->started;
}

void moduleStop(HostedModule* module) {
  if (!module->started) return;
  // Cleared before the call, so a second stop, such as the one after the message loop when a quit
  // has already stopped the module, does not call quitModule again.
  module->started = false;
  int result = module->quitModule((HINSTANCE)module->library);
  printLine("stop: quitModule = %d", result);
  // Whatever is still registered after quitModule is printed as left over; this has to come before
  // the bangs are cleared, or they would not show.
  printBangs("left ");
  printRegistrations("left ");
  standinClearBangs();
  printWorkAreaIfChanged();
}

void moduleUnload(HostedModule* module) {
  if (module->library != NULL) FreeLibrary(module->library);
  module->library = NULL;
}

// Reads the size from the headers of the mapped image, so it must be called before moduleUnload;
// gives 0 when nothing is loaded.
SIZE_T moduleImageSize(const HostedModule* module) {
  if (module->library == NULL) return 0;
  const BYTE* base = (const BYTE*)module->library;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  return nt->OptionalHeader.SizeOfImage;
}

// The buffer is larger than any answer needs; its last byte stays a terminator whatever the
// window writes before it, so the text printed is always bounded.
static void printVersion(HWND window, WPARAM form) {
  char buffer[VersionBufferSize];
  memset(buffer, '#', sizeof buffer);
  buffer[sizeof buffer - 1] = 0;
  LRESULT length = SendMessageA(window, HM_QUERYVERSION, form, (LPARAM)buffer);
  // The search leaves out the last byte, which holds the host's own zero. If a window writes "ab"
  // with no terminator, only '#' follows, no zero is found and the answer is printed as not
  // terminated.
  bool terminated = memchr(buffer, 0, sizeof buffer - 1) != NULL;
  buffer[sizeof buffer - 1] = 0;
  printLine("version %u from 0x%llx: %lld \"%s\"%s", (unsigned)form,
            (unsigned long long)(uintptr_t)window, (long long)length, buffer,
            terminated ? "" : " (not terminated)");
}

void moduleQueryVersions() {
  HWND windows[ListMax];
  int count = hostRegisteredWindows(HM_QUERYVERSION, windows, ListMax);
  if (count == 0) printLine("version: no window registered for HM_QUERYVERSION");
  for (int i = 0; i < count; ++i) {
    printVersion(windows[i], 0);
    printVersion(windows[i], 1);
  }
}

void printWorkAreaIfChanged() {
  static RECT printed;
  static bool havePrinted;
  RECT area;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return;
  // The first successful call prints in any case, later ones only when the rectangle differs from
  // the last one printed, also across a recycle.
  if (havePrinted && EqualRect(&area, &printed)) return;
  printed = area;
  havePrinted = true;
  printLine("work area: %ld %ld %ld %ld", area.left, area.top, area.right, area.bottom);
}
