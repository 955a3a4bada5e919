#include "harness/platform.h"

#include "harness/run_summary.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <vector>

const char* wineVersion() {
  typedef const char*(__cdecl * WineGetVersion)(void);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == NULL) return nullptr;
  WineGetVersion get = (WineGetVersion)(void*)GetProcAddress(ntdll, "wine_get_version");
  return get != nullptr ? get() : nullptr;
}

bool runningOnWine() {
  static const int onWine = wineVersion() != nullptr ? 1 : 0;
  return onWine != 0;
}

void leftOutOnWindows(const std::string& what) {
  if (runningOnWine()) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr
                         ? std::string(test->test_suite_name()) + "." + test->name()
                         : std::string("?");
  printf("[ LEFT OUT ] %s: %s\n", name.c_str(), what.c_str());
  fflush(stdout);
  noteLeftOut(name, what);
}

namespace {

std::vector<RECT>* foundAreas = nullptr;

BOOL CALLBACK collectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info)) {
    ((std::vector<RECT>*)param)->push_back(info.rcWork);
  }
  return TRUE;
}

}  // namespace

void keepMachineWorkAreas() {
  if (foundAreas != nullptr) return;
  foundAreas = new std::vector<RECT>;
  // The primary's own answer first: it is the one a program reads, where the monitor list and
  // the process's area part ways (Wine's one area per process).
  RECT primary;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &primary, 0)) foundAreas->push_back(primary);
  EnumDisplayMonitors(NULL, NULL, collectWorkArea, (LPARAM)foundAreas);
}

void restoreMachineWorkAreas() {
  if (foundAreas == nullptr) return;
  // The primary's last, for a system that keeps only the last area set. On Windows the other
  // programs' maximised windows are told, as the module's own sets tell them.
  const UINT tell = runningOnWine() ? 0 : SPIF_SENDCHANGE;
  for (size_t i = foundAreas->size(); i-- > 0;) {
    RECT r = (*foundAreas)[i];
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &r, tell);
  }
}
