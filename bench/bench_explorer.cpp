// Side by side with Wine's own desktop: 100 shortcuts in the prefix's Public Desktop, which Wine's
// desktop (`explorer.exe /desktop=NAME,1024x768`) shows as launchers and the module shows as
// icons (kValeDesktopFolder naming the same folder). Each is timed the same way, from the screen:
// the display is read back every few milliseconds (the screen DC, which under Wine's X driver is
// the X root window, every X window on it included), and "shown" is the first moment the screen
// holds the picture it then keeps for two seconds, counted from the start (the explorer process
// made; initModuleEx called). The bottom strip of the screen is left out of the comparison: Wine's
// desktop has its task bar there.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "tests/wine/icon_files.h"

namespace {

const int Shortcuts = 100;
const double SteadyMs = 2000, BoundMs = 60000;
const int LeftOutBottom = 48;

struct ScreenReader {
  int width, height;
  HDC screen, copy;
  HBITMAP bitmap;
  HGDIOBJ before;
  const DWORD* bits;
};

bool openReader(ScreenReader* r) {
  r->width = GetSystemMetrics(SM_CXSCREEN);
  r->height = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r->width;
  info.bmiHeader.biHeight = -r->height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  r->screen = GetDC(NULL);
  r->bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  r->copy = CreateCompatibleDC(r->screen);
  r->bits = (const DWORD*)bits;
  if (r->screen == NULL || r->bitmap == NULL || r->copy == NULL) return false;
  r->before = SelectObject(r->copy, r->bitmap);
  return true;
}

void closeReader(ScreenReader* r) {
  if (r->copy != NULL) {
    SelectObject(r->copy, r->before);
    DeleteDC(r->copy);
  }
  if (r->bitmap != NULL) DeleteObject(r->bitmap);
  if (r->screen != NULL) ReleaseDC(NULL, r->screen);
}

// A hash of the screen's pixels above the bottom strip.
unsigned long long readScreen(ScreenReader* r) {
  BitBlt(r->copy, 0, 0, r->width, r->height, r->screen, 0, 0, SRCCOPY);
  GdiFlush();
  unsigned long long hash = 1469598103934665603ULL;
  size_t count = (size_t)r->width * (size_t)(r->height - LeftOutBottom);
  for (size_t i = 0; i < count; ++i) {
    hash ^= r->bits[i] & 0xFFFFFF;
    hash *= 1099511628211ULL;
  }
  return hash;
}

struct Shown {
  double firstChange;  // the screen first differed from before the start; -1: never
  double steady;       // it first held its last picture; -1: not steady within the bound
};

// Reads the screen, pumping this thread's messages, until it keeps one picture for SteadyMs.
Shown untilSteady(ScreenReader* r, unsigned long long before, double began) {
  Shown shown = {-1, -1};
  unsigned long long last = before;
  double lastChange = nowMs();
  while (nowMs() - began < BoundMs) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    drainMessages();
    unsigned long long now = readScreen(r);
    double at = nowMs();
    if (now != last) {
      if (shown.firstChange < 0) shown.firstChange = at - began;
      last = now;
      lastChange = at;
    } else if (shown.firstChange >= 0 && at - lastChange >= SteadyMs) {
      shown.steady = lastChange - began;
      return shown;
    }
  }
  return shown;
}

std::string publicDesktop() {
  char path[MAX_PATH] = "";
  DWORD got = GetEnvironmentVariableA("PUBLIC", path, MAX_PATH);
  if (got == 0 || got >= MAX_PATH) return "";
  return std::string(path) + "\\Desktop";
}

bool makeShortcuts(const std::string& folder) {
  CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  bool made = true;
  for (int i = 0; i < Shortcuts && made; ++i) {
    char name[48];
    snprintf(name, sizeof name, "\\kvale-bench-%03d.lnk", i);
    made = writeShortcut(folder + name, "C:\\windows\\notepad.exe", "");
  }
  CoUninitialize();
  return made;
}

void removeShortcuts(const std::string& folder) {
  for (int i = 0; i < Shortcuts; ++i) {
    char name[48];
    snprintf(name, sizeof name, "\\kvale-bench-%03d.lnk", i);
    DeleteFileA((folder + name).c_str());
  }
}

std::string shownText(const Shown& s) {
  return formatNumber(s.steady, 0) + " ms (its first change of the screen at " +
         formatNumber(s.firstChange, 0) + " ms)";
}

}  // namespace

void measureExplorer(const BenchContext& context, std::vector<Figure>* figures) {
  const char* key = "explorer_shown";
  const char* label = "Wine's own desktop (explorer.exe /desktop=NAME,1024x768): 100 shortcuts shown, from its start";
  const char* ownLabel = "the module, the same 100 shortcuts as icons with a wallpaper colour, from initModuleEx";
  std::string folder = publicDesktop();
  ScreenReader reader = {};
  if (folder.empty() || !makeShortcuts(folder)) {
    figures->push_back(figureFailed(key, label, "cannot make the shortcuts in the Public Desktop"));
    removeShortcuts(folder);
    return;
  }
  if (!openReader(&reader)) {
    figures->push_back(figureFailed(key, label, "cannot read the screen back"));
    closeReader(&reader);
    removeShortcuts(folder);
    return;
  }

  // Wine's desktop, in a process of its own, ended by this bench when measured.
  char command[] = "explorer.exe /desktop=kvalebench,1024x768";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  unsigned long long before = readScreen(&reader);
  double began = nowMs();
  Shown explorer = {-1, -1};
  if (CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    explorer = untilSteady(&reader, before, began);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (explorer.steady < 0) {
    figures->push_back(figureFailed(key, label, explorer.firstChange < 0 ? "its window never showed"
                                                                        : "the screen never held still"));
  } else {
    figures->push_back(figureContext(key, label, shownText(explorer)));
  }

  // The module over the same folder, with a colour behind the icons and its layout file apart.
  Sleep(500);
  std::string layout = context.desktopFolder + "-explorer-layout.txt";
  DeleteFileA(layout.c_str());
  std::string config = "kValeRecycleOnRezChange false\nkValeIcons\nkValeWallpaperColor 203040\n"
                       "kValeDesktopFolder \"" + folder + "\\\"\nkValeIconsLayoutFile \"" + layout + "\"\n";
  const BenchModule& module = context.kvale;
  context.standin.configSetText(config.c_str());
  before = readScreen(&reader);
  began = nowMs();
  Shown own = {-1, -1};
  if (module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "") == 0) {
    own = untilSteady(&reader, before, began);
    module.quitModule((HINSTANCE)module.library);
    drainMessages();
  }
  if (own.steady < 0) {
    figures->push_back(figureFailed("explorer_module_shown", ownLabel, "the icons never held still"));
  } else if (explorer.steady >= 0) {
    figures->push_back(figureAtMost("explorer_module_shown", ownLabel, own.steady, 0, " ms", explorer.steady));
    figures->push_back(figureContext("explorer_module_first", "the module's first change of the screen",
                                     formatNumber(own.firstChange, 0) + " ms"));
  } else {
    figures->push_back(figureContext("explorer_module_shown", ownLabel, shownText(own)));
  }
  closeReader(&reader);
  removeShortcuts(folder);
  DeleteFileA(layout.c_str());
}
