// Screen scaling in place of the platform's: the module's run-time lookup of
// SetThreadDpiAwarenessContext (through its GetProcAddress import) is answered with a hook, and
// while a scaling is given (fakeScaling) that hook keeps a thread context of its own, which the
// monitor and metric hooks use to turn the fake layout's real pixels into what a thread in that
// context sees, and which the module's window procedures run in (the context their window was
// created in), as the system does.
#include <string.h>

#include <map>

#include "harness/hook_call.h"
#include "harness/hooks.h"
#include "harness/trace.h"

using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::str;

namespace hooks {

namespace {

const char SetContextName[] = "SetThreadDpiAwarenessContext";
const char DpiForMonitorName[] = "GetDpiForMonitor";

bool faked = false;
FakeScaling scaling;
intptr_t current = 0;  // the fake thread context, -1 .. -5
int leaks = 0;
std::map<HWND, intptr_t> windowContexts;
RECT fakeWork;  // the work area, in real pixels
bool workSet = false;

intptr_t contextOf(Awareness awareness) {
  switch (awareness) {
    case Awareness::Unaware: return -1;
    case Awareness::System: return -2;
    case Awareness::PerMonitor: return -3;
    default: return -4;
  }
}

bool validContext(intptr_t context) {
  if (context == -4) return scaling.v2;
  return context == -1 || context == -2 || context == -3 || context == -5;
}

// Named as the system's constants are (DPI_AWARENESS_CONTEXT_...).
std::string contextText(intptr_t context) {
  switch (context) {
    case -1: return "UNAWARE";
    case -2: return "SYSTEM_AWARE";
    case -3: return "PER_MONITOR_AWARE";
    case -4: return "PER_MONITOR_AWARE_V2";
    case -5: return "UNAWARE_GDISCALED";
    default: return ptr((const void*)context);
  }
}

int systemDpi() { return primaryDpi(); }

decltype(&GetProcAddress) realGetProcAddress;
typedef HANDLE(WINAPI* SetContextFunction)(HANDLE);
SetContextFunction realSetContext;

HANDLE WINAPI hookSetThreadDpiAwarenessContext(HANDLE context) {
  Call call(SetContextName);
  HANDLE result;
  if (call.scripted) {
    result = (HANDLE)call.result();
  } else if (faked) {
    intptr_t wanted = (intptr_t)context;
    result = validContext(wanted) ? (HANDLE)current : NULL;
    if (result != NULL) current = wanted;
  } else {
    result = realSetContext != nullptr ? realSetContext(context) : NULL;
  }
  call.done(contextText((intptr_t)context), result == NULL ? "NULL" : contextText((intptr_t)result));
  return result;
}

// The dpi a thread in the current context counts a monitor of `dpi` in.
int seenDpi(int dpi);

typedef HRESULT(WINAPI* DpiForMonitorFunction)(HMONITOR, int, UINT*, UINT*);
DpiForMonitorFunction realDpiForMonitor;

// A monitor of the fake layout has the dpi the layout gives it, as the thread's context sees
// it; any other goes to the platform.
HRESULT WINAPI hookGetDpiForMonitor(HMONITOR monitor, int kind, UINT* x, UINT* y) {
  Call call(DpiForMonitorName);
  HRESULT result;
  int dpi = fakeMonitorDpi(monitor);
  if (call.scripted) {
    result = (HRESULT)call.result();
  } else if (dpi > 0 && x != nullptr && y != nullptr) {
    *x = *y = (UINT)(faked ? seenDpi(dpi) : dpi);
    result = S_OK;
  } else {
    result = realDpiForMonitor != nullptr ? realDpiForMonitor(monitor, kind, x, y) : E_NOTIMPL;
  }
  call.done(join({ptr(monitor), num(kind)}),
                 SUCCEEDED(result) && x != nullptr ? "S_OK, dpi " + num((int64_t)*x) + dpiSuffix()
                                                   : fmt::hex((uint64_t)(uint32_t)result));
  return result;
}

FARPROC WINAPI hookGetProcAddress(HMODULE module, LPCSTR name) {
  bool named = name != nullptr && !IS_INTRESOURCE(name);
  if (named && strcmp(name, DpiForMonitorName) == 0) {
    Call call("GetProcAddress");
    FARPROC found = realGetProcAddress(module, name);
    realDpiForMonitor = (DpiForMonitorFunction)(void*)found;
    FARPROC result = call.scripted ? (FARPROC)call.result() : (FARPROC)(void*)hookGetDpiForMonitor;
    call.done(join({ptr(module), str(name)}), result == nullptr ? "NULL" : "HOOK");
    return result;
  }
  bool dpiName = named && strcmp(name, SetContextName) == 0;
  if (!dpiName) return realGetProcAddress(module, name);  // the runtime's own lookups
  Call call("GetProcAddress");
  FARPROC found = realGetProcAddress(module, name);
  if (found != nullptr) realSetContext = (SetContextFunction)(void*)found;
  FARPROC result = nullptr;
  if (call.scripted) {
    result = (FARPROC)call.result();
  } else if (faked ? scaling.functions : found != nullptr) {
    result = (FARPROC)(void*)hookSetThreadDpiAwarenessContext;
  }
  std::string moduleText = module == GetModuleHandleA("user32.dll") ? "USER32" : ptr(module);
  call.done(join({moduleText, str(name)}), result == nullptr ? "NULL" : "HOOK");
  return result;
}

int seenDpi(int dpi) {
  switch (current) {
    case -1:
    case -5: return 96;
    case -2: return systemDpi();
    default: return dpi;
  }
}

}  // namespace

void fakeScaling(const FakeScaling& given) {
  faked = true;
  scaling = given;
  current = contextOf(given.host);
  leaks = 0;
  windowContexts.clear();
  workSet = false;
}

void clearScaling() {
  faked = false;
  windowContexts.clear();
}

std::string threadContext() { return faked ? contextText(current) : "not faked"; }

std::string windowContext(HWND hwnd) {
  auto found = windowContexts.find(hwnd);
  return found == windowContexts.end() ? "none" : contextText(found->second);
}

int contextLeaks() { return leaks; }

bool dpiFaked() { return faked; }

std::string dpiSuffix() { return faked ? " in " + contextText(current) : ""; }

RECT seenRect(const RECT& physical, int dpi) {
  if (!faked) return physical;
  int seen = seenDpi(dpi);
  RECT r = {MulDiv(physical.left, seen, dpi), MulDiv(physical.top, seen, dpi),
            MulDiv(physical.right, seen, dpi), MulDiv(physical.bottom, seen, dpi)};
  return r;
}

RECT physicalRect(const RECT& seen, int dpi) {
  if (!faked) return seen;
  int from = seenDpi(dpi);
  RECT r = {MulDiv(seen.left, dpi, from), MulDiv(seen.top, dpi, from),
            MulDiv(seen.right, dpi, from), MulDiv(seen.bottom, dpi, from)};
  return r;
}

void dpiWindowCreated(HWND hwnd) {
  if (faked && hwnd != nullptr) windowContexts[hwnd] = current;
}

intptr_t dpiEnterWindow(HWND hwnd) {
  if (!faked) return 0;
  auto found = windowContexts.find(hwnd);
  if (found == windowContexts.end()) return 0;
  intptr_t before = current;
  current = found->second;
  return before;
}

void dpiLeaveWindow(HWND hwnd, intptr_t before) {
  if (!faked || before == 0) return;
  auto found = windowContexts.find(hwnd);
  // The procedure leaves the thread in the context it was called in.
  if (found != windowContexts.end() && current != found->second) ++leaks;
  current = before;
}

BOOL dpiWorkArea(UINT action, PVOID value) {
  if (!workSet) {
    fakeWork = primaryWork();
    workSet = true;
  }
  RECT* r = (RECT*)value;
  if (action == SPI_GETWORKAREA) {
    if (r == nullptr) return FALSE;
    *r = seenRect(fakeWork, monitorDpiAt(fakeWork, false));
    return TRUE;
  }
  if (r == nullptr) return FALSE;  // as Wine: a null rectangle is refused
  fakeWork = physicalRect(*r, monitorDpiAt(*r, true));
  return TRUE;
}

#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

void addDpiHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {HOOK("kernel32.dll", GetProcAddress)};
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
