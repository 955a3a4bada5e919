/*
 * Keeps one table, shared by every host window of the process, of which window wants which
 * message. Requests come in as messages to hostWindowProc, which passes registration lists to
 * applyMessageList and shell requests to the handler given at creation. The query functions read
 * the same table under a shared lock, while changes take it exclusively. A host's entries leave
 * the table when they are unregistered or when that host window is destroyed.
 */
#include "standin/host/host_window.h"

#include <stdlib.h>
#include <string.h>

#include "host/lsapi.h"

static const char HostClassName[] = "kValeStandinHost";

enum {
  RegistrationMax = 1024,
  MessageListMax = 256  // a registration list is read no further than this
};

// Allocated by hostWindowCreate, reached through the window's GWLP_USERDATA, and freed by the
// window procedure in WM_NCDESTROY.
struct HostWindowData {
  HostShellRequestHandler onShellRequest;
  void* ctx;
};

// One HM_REGISTERMESSAGE entry: `window` wants `message`, registered with `host`.
struct Registration {
  HWND host;
  UINT message;
  HWND window;
};

// Registrations in the order they came. Read by the tests from any thread, hence the lock.
static SRWLOCK registrationLock = SRWLOCK_INIT;
static Registration registrations[RegistrationMax];
static int registrationCount;

// The caller holds the lock exclusively. Later entries move down one place instead of the last
// filling the gap, because the queries promise registration order. With 5 entries and index 1,
// three entries move.
static void removeAt(int index) {
  memmove(&registrations[index], &registrations[index + 1],
          sizeof(Registration) * (size_t)(registrationCount - index - 1));
  --registrationCount;
}

// Applies a 0-terminated message list: registers or unregisters `window` for each message.
// Returns 1 when every message of the list was applied.
static LRESULT applyMessageList(HWND host, HWND window, const UINT32* list, bool add) {
  if (list == NULL) return 0;
  LRESULT all = 1;
  AcquireSRWLockExclusive(&registrationLock);
  for (int i = 0; i < MessageListMax && list[i] != 0; ++i) {
    UINT message = list[i];
    if (add) {
      // A full table does not end the loop or undo earlier entries: the remaining messages are
      // still walked, and the result 0 tells that the list was applied only in part.
      if (registrationCount == RegistrationMax) {
        all = 0;
        continue;
      }
      Registration entry = {host, message, window};
      registrations[registrationCount++] = entry;
      continue;
    }
    // Unregistering takes back the earliest matching registration.
    int found = -1;
    for (int r = 0; r < registrationCount && found < 0; ++r) {
      const Registration& entry = registrations[r];
      if (entry.host == host && entry.message == message && entry.window == window) found = r;
    }
    if (found >= 0) {
      removeAt(found);
    } else {
      // A message that was not registered makes the result 0, but the rest of the list is still
      // taken back.
      all = 0;
    }
  }
  ReleaseSRWLockExclusive(&registrationLock);
  return all;
}

static void forgetHost(HWND host) {
  AcquireSRWLockExclusive(&registrationLock);
  // Walking backwards matters: removeAt shifts only entries that were already looked at, so none
  // is skipped.
  for (int r = registrationCount - 1; r >= 0; --r) {
    if (registrations[r].host == host) removeAt(r);
  }
  ReleaseSRWLockExclusive(&registrationLock);
}

static LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HostWindowData* data = (HostWindowData*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  switch (msg) {
    case WM_NCCREATE: {
      const CREATESTRUCTA* create = (const CREATESTRUCTA*)lParam;
      // From here on other messages find their data; those sent before this one see null. The
      // break leads to DefWindowProcA, whose result lets the creation go on.
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)create->lpCreateParams);
      break;
    }
    case WM_NCDESTROY:
      forgetHost(hwnd);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      free(data);
      break;
    case HM_REGISTERMESSAGE:
      return applyMessageList(hwnd, (HWND)wParam, (const UINT32*)lParam, true);
    case HM_UNREGISTERMESSAGE:
      return applyMessageList(hwnd, (HWND)wParam, (const UINT32*)lParam, false);
    case HM_SHELLREQUEST:
      if (data != NULL && data->onShellRequest != NULL) data->onShellRequest(wParam, data->ctx);
      return 0;
    case WM_CLOSE:
      // Only hostWindowDestroy ends the host window.
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND hostWindowCreate(HINSTANCE instance, void (*onShellRequest)(WPARAM code, void* ctx),
                      void* ctx) {
  WNDCLASSA windowClass;
  // The class is registered once per instance; a later window finds it here and goes straight to
  // creation.
  if (!GetClassInfoA(instance, HostClassName, &windowClass)) {
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = HostClassName;
    if (!RegisterClassA(&windowClass)) return NULL;
  }
  HostWindowData* data = (HostWindowData*)calloc(1, sizeof(HostWindowData));
  if (data == NULL) return NULL;
  data->onShellRequest = onShellRequest;
  data->ctx = ctx;
  HWND window = CreateWindowExA(0, HostClassName, "kVale stand-in host", WS_OVERLAPPED, 0, 0, 0,
                                0, NULL, NULL, instance, data);
  if (window == NULL) free(data);
  return window;
}

// DestroyWindow works only on the thread that created the window, so call this there.
void hostWindowDestroy(HWND hostWindow) {
  if (hostWindow != NULL) DestroyWindow(hostWindow);
}

// Entries of all hosts are searched, not those of one host window.
int hostRegisteredWindows(UINT message, HWND* out, int max) {
  if (out == NULL || max <= 0) return 0;
  int copied = 0;
  AcquireSRWLockShared(&registrationLock);
  for (int r = 0; r < registrationCount && copied < max; ++r) {
    if (registrations[r].message == message) out[copied++] = registrations[r].window;
  }
  ReleaseSRWLockShared(&registrationLock);
  return copied;
}

int hostRegisteredMessages(UINT* out, int max) {
  if (out == NULL || max <= 0) return 0;
  int copied = 0;
  AcquireSRWLockShared(&registrationLock);
  for (int r = 0; r < registrationCount && copied < max; ++r) {
    bool seen = false;
    // Searches what was already copied, so messages 5, 7, 5 come out as 5, 7.
    for (int i = 0; i < copied && !seen; ++i) seen = out[i] == registrations[r].message;
    if (!seen) out[copied++] = registrations[r].message;
  }
  ReleaseSRWLockShared(&registrationLock);
  return copied;
}
