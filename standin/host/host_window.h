// The stand-in host's main window: a hidden top-level window of class "kValeStandinHost" that
// keeps the windows a module registers for host messages and reports the module's shell
// requests. Used by the stand-in host program and by the tests of the module.
#ifndef KVALE_STANDIN_HOST_WINDOW_H
#define KVALE_STANDIN_HOST_WINDOW_H

#include <windows.h>

// Called for every HM_SHELLREQUEST that reaches the window, on the window's thread.
typedef void (*HostShellRequestHandler)(WPARAM code, void* ctx);

// Creates the window (hidden) on the calling thread, registering the class for `instance` the
// first time. onShellRequest may be null. Null when the window could not be made.
HWND hostWindowCreate(HINSTANCE instance, void (*onShellRequest)(WPARAM code, void* ctx),
                      void* ctx);
// Destroys the window; the registrations made with it are forgotten.
void hostWindowDestroy(HWND hostWindow);

// Copies into out (at most max) the windows registered for `message` with HM_REGISTERMESSAGE
// and not yet unregistered, in the order of registration; returns how many it copied. A window
// registered twice stands twice until it is unregistered twice.
int hostRegisteredWindows(UINT message, HWND* out, int max);
// Copies into out (at most max) each message that has at least one registered window, in the
// order of first registration; returns how many it copied.
int hostRegisteredMessages(UINT* out, int max);

#endif
