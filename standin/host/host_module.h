// The module as the stand-in host holds it: loading the library, starting and stopping it, and
// printing what the module asked of the host (bang commands, registered windows, work area).
// Every call into the module is made on the thread that runs the host window.
#ifndef KVALE_STANDIN_HOST_MODULE_H
#define KVALE_STANDIN_HOST_MODULE_H

#include <windows.h>

typedef int(__cdecl* InitModuleExProc)(HWND hostWindow, HINSTANCE moduleInstance,
                                       LPCSTR folder);
typedef int(__cdecl* QuitModuleProc)(HINSTANCE moduleInstance);

struct HostedModule {
  HMODULE library;
  InitModuleExProc initModuleEx;
  QuitModuleProc quitModule;
  bool started;
};

// Loads the library and finds both entry points; prints why when it cannot.
bool moduleLoad(HostedModule* module, const char* path);
// initModuleEx(hostWindow, library, folder); prints the result, then the bang commands and the
// registered windows. True when the module started (result 0).
bool moduleStart(HostedModule* module, HWND hostWindow, const char* folder);
// quitModule when started; prints the result and whatever the module left registered (which is
// then forgotten, so that a new start is not refused).
void moduleStop(HostedModule* module);
void moduleUnload(HostedModule* module);
// The size of the loaded module's image in memory, 0 when none is loaded.
SIZE_T moduleImageSize(const HostedModule* module);

// Asks every window registered for HM_QUERYVERSION for both forms of its answer and prints them.
void moduleQueryVersions();
// Prints the system work area when it differs from the one printed last.
void printWorkAreaIfChanged();

#endif
