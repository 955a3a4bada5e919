// What the test program finds itself running on, and the machine state it must give back.
//
// Wine is told from Windows by ntdll's `wine_get_version` export, which Windows lacks. Where
// Wine and Windows differ in what a case can see (Wine keeps one work area per process, for
// one), the case asserts everywhere what holds on both and the rest under Wine only; on Windows
// it names what it left out with leftOutOnWindows, since nothing here proves that part there.
#ifndef KVALE_TESTS_HARNESS_PLATFORM_H
#define KVALE_TESTS_HARNESS_PLATFORM_H

#include <string>

// Wine's version text ("8.0"), or null on Windows.
const char* wineVersion();
bool runningOnWine();

// On Windows: prints `[ LEFT OUT ] Suite.Case: what` for the running case and keeps it for the
// run's summary (run_summary.h). Under Wine: nothing, as the part left out is asserted there.
void leftOutOnWindows(const std::string& what);

// The work area of every monitor as the program found it, read once at the first call; the
// later calls give each monitor that area back. On Windows the work area belongs to the whole
// session (the taskbar keeps its place by it), so every test gives it back when done, failed
// or not.
void keepMachineWorkAreas();
void restoreMachineWorkAreas();

#endif
