// Hooks for the monitor calls (EnumDisplayMonitors, GetMonitorInfoA) and the layout a test can
// give the module in place of the display's: the monitors listed, their information, and the
// screen and virtual-screen metrics that go with them.
#include "harness/hook_call.h"
#include "harness/hooks.h"
#include "harness/trace.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::rect;

namespace hooks {

namespace {

// Holds the monitors a test describes; while it is empty, enumeration and monitor information come
// from Windows and fakeMetric declines. Fake handles are built from positions in this list, so
// they hold only for the current layout. Rectangles are stored in pixels and mostly pass through
// seenRect with their monitor's DPI before they are handed out. A scripted result goes before the
// layout.
std::vector<FakeMonitor> fakeLayout;
// The second monitor's handle is 0x7E01. A base above zero keeps the first from being NULL.
const uintptr_t FakeHandleBase = 0x7E00;

HMONITOR fakeHandle(size_t index) { return (HMONITOR)(FakeHandleBase + index); }

// The fake monitor a handle stands for, or -1.
int fakeIndex(HMONITOR monitor) {
  uintptr_t value = (uintptr_t)monitor;
  // With two monitors, 0x7E02 and NULL both give -1, as does a handle left from a longer layout.
  if (value < FakeHandleBase || value >= FakeHandleBase + fakeLayout.size()) return -1;
  return (int)(value - FakeHandleBase);
}

decltype(&EnumDisplayMonitors) realEnumDisplayMonitors;
BOOL WINAPI hookEnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  Call call("EnumDisplayMonitors");
  std::string args = join({ptr(dc), rect(clip), ptr((const void*)proc), hex((uint64_t)data)});
  BOOL result;
  // A scripted call does not run the callback at all.
  if (call.scripted) {
    result = (BOOL)call.result();
  } else if (!fakeLayout.empty()) {
    result = TRUE;
    for (size_t i = 0; i < fakeLayout.size(); ++i) {
      // A fresh copy for each turn, so a callback that writes to it cannot change the layout.
      RECT r = seenRect(fakeLayout[i].rect, fakeLayout[i].dpi);
      if (!proc(fakeHandle(i), dc, &r, data)) break;
    }
  } else {
    result = realEnumDisplayMonitors(dc, clip, proc, data);
  }
  call.done(args, num(result) + dpiSuffix());
  return result;
}

std::string monitorInfoText(const MONITORINFO* info) {
  if (info == nullptr) return "NULL";
  return "{size " + num(info->cbSize) + ", monitor " + rect(&info->rcMonitor) + ", work " +
         rect(&info->rcWork) + ", flags " + hex(info->dwFlags) + "}";
}

decltype(&GetMonitorInfoA) realGetMonitorInfoA;
// A scripted result fills nothing in. A real handle, or a structure with too small a cbSize, goes
// to the real function.
BOOL WINAPI hookGetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  Call call("GetMonitorInfoA");
  BOOL result;
  int index = fakeIndex(monitor);
  if (call.scripted) {
    result = (BOOL)call.result();
  } else if (index >= 0 && info != nullptr && info->cbSize >= sizeof(MONITORINFO)) {
    info->rcMonitor = seenRect(fakeLayout[index].rect, fakeLayout[index].dpi);
    info->rcWork = seenRect(fakeLayout[index].work, fakeLayout[index].dpi);
    info->dwFlags = fakeLayout[index].primary ? MONITORINFOF_PRIMARY : 0;
    result = TRUE;
  } else {
    result = realGetMonitorInfoA(monitor, info);
  }
  // The structure is shown only after success, since a failed call may have left it unfilled.
  call.done(join({ptr(monitor), monitorInfoText(result ? info : nullptr)}),
            num(result) + dpiSuffix());
  return result;
}

}  // namespace

// Replaces the whole layout; an empty list goes back to the real monitors.
void fakeMonitors(const std::vector<FakeMonitor>& monitors) {
  fakeLayout = monitors;
  for (size_t i = 0; i < fakeLayout.size(); ++i) {
    std::string name = "MON" + std::to_string(i);
    // Static, so the text given to nameHandle outlives this call.
    static char names[16][8];
    // Monitors past the sixteenth still work but get no name. The longest, MON15, fits the 8
    // bytes.
    if (i < 16) {
      snprintf(names[i], sizeof names[i], "%s", name.c_str());
      trace::nameHandle((const void*)fakeHandle(i), names[i]);
    }
  }
}

namespace {

// Needs a layout that is not empty. Without a primary mark the first monitor serves; of several
// marked, the last.
const FakeMonitor* primaryMonitor() {
  const FakeMonitor* primary = &fakeLayout[0];
  for (const FakeMonitor& m : fakeLayout) {
    if (m.primary) primary = &m;
  }
  return primary;
}

}  // namespace

// Gives -1 for a handle that is not fake, so the caller can tell it from a DPI.
int fakeMonitorDpi(HMONITOR monitor) {
  int index = fakeIndex(monitor);
  return index < 0 ? -1 : fakeLayout[index].dpi;
}

int primaryDpi() { return fakeLayout.empty() ? 96 : primaryMonitor()->dpi; }

// In the layout's own pixels, not passed through seenRect.
RECT primaryWork() {
  RECT none = {0, 0, 0, 0};
  return fakeLayout.empty() ? none : primaryMonitor()->work;
}

// The seen flag must match how r was measured: true for the thread's scaled view, false for
// pixels.
int monitorDpiAt(const RECT& r, bool seen) {
  if (fakeLayout.empty()) return 96;
  POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  for (const FakeMonitor& m : fakeLayout) {
    RECT where = seen ? seenRect(m.rect, m.dpi) : m.rect;
    // PtInRect leaves out the right and bottom edges, so a centre on the border of two adjoining
    // monitors belongs to one. A centre on none gets the primary's DPI.
    if (PtInRect(&where, centre)) return m.dpi;
  }
  return primaryMonitor()->dpi;
}

// False means value was not written and the caller must find the metric elsewhere.
bool fakeMetric(int index, int* value) {
  if (fakeLayout.empty()) return false;
  // Everything as the thread's (fake) context sees it; in pixels when no scaling is given.
  const FakeMonitor* primary = primaryMonitor();
  RECT first = seenRect(primary->rect, primary->dpi);
  RECT all = first;
  for (const FakeMonitor& m : fakeLayout) {
    RECT seen = seenRect(m.rect, m.dpi);
    // With a primary from 0 to 1920 and another from -1280 to 0, the union starts at -1280 and is
    // 3200 wide.
    UnionRect(&all, &all, &seen);
  }
  switch (index) {
    case SM_CXSCREEN: *value = first.right - first.left; return true;
    case SM_CYSCREEN: *value = first.bottom - first.top; return true;
    case SM_XVIRTUALSCREEN: *value = all.left; return true;
    case SM_YVIRTUALSCREEN: *value = all.top; return true;
    case SM_CXVIRTUALSCREEN: *value = all.right - all.left; return true;
    case SM_CYVIRTUALSCREEN: *value = all.bottom - all.top; return true;
    case SM_CMONITORS: *value = (int)fakeLayout.size(); return true;
    default: return false;
  }
}

#define HOOK(name) {"user32.dll", #name, (void*)hook##name, (void**)&real##name}

// Both entries name user32.dll in lower case, as hookFor's comparison needs.
void addMonitorHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {HOOK(EnumDisplayMonitors), HOOK(GetMonitorInfoA)};
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
