// The fixture every test of the shipped DLL uses: kvale.dll and the stand-in lsapi.dll loaded
// once in this process, the module's imports hooked (hooks.h), a host window of the stand-in
// host's class standing in for the host, and one trace holding platform and host calls.
//
// Each test configures the stand-in host, starts the module with start(), looks at the trace,
// and the fixture stops the module in TearDown if the test did not. Handles are named in the
// trace: HOST (the host window), KVALE (the module's instance), DESK (the desktop window, from
// the moment it exists), NULL.
#ifndef KVALE_TESTS_HARNESS_MODULE_TEST_H
#define KVALE_TESTS_HARNESS_MODULE_TEST_H

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/hooks.h"
#include "harness/trace.h"

// A command the module handed to the host's LSExecute that was not a bang command.
struct RunRecord {
  HWND owner;
  std::string command;
  int show;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // --- the stand-in host's configuration (replaces it; may be called before each start)
  void configure(const std::string& text);

  // --- the module's life
  // initModuleEx(host(), module(), folder); clears the trace first. Returns its result.
  int start(const char* folder = "C:\\kvale-test\\");
  // quitModule(module()), when started. The trace is not cleared.
  void stop();
  bool started() const;

  HWND host() const;       // the host window (a real top-level window, hidden)
  HMODULE module() const;  // kvale.dll
  // The module's window: the top-level window of class "DesktopBackgroundClass" in this
  // process, null when there is none.
  HWND desktop() const;

  // --- what the host saw
  const std::vector<RunRecord>& runs() const;  // in the order they were run
  void clearRuns();
  // HM_SHELLREQUEST codes (wParam) sent or posted to the host window, in order.
  const std::vector<WPARAM>& shellRequests() const;
  // Windows registered with the host for a message (HM_REGISTERMESSAGE minus
  // HM_UNREGISTERMESSAGE).
  std::vector<HWND> registeredFor(UINT message) const;
  // Runs a bang or other command through the stand-in host's LSExecute on this thread, as the
  // host would (the module's callback runs before it returns).
  void execute(const char* command);

  // --- messages
  // Dispatches this thread's messages until done() holds or timeoutMs passed; true when done.
  // Use a generous bound: no test may depend on tight timing.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  // Dispatches this thread's messages for about ms milliseconds.
  void pumpFor(int ms);
  // As pumpUntil, for an assertion: on failure it names `what` it waited for, how long, and
  // what seen() (when given) tells of the state at the end.
  ::testing::AssertionResult waitFor(const char* what, const std::function<bool()>& done,
                                     int timeoutMs, const std::function<std::string()>& seen = nullptr);
  // Dispatches messages until every thread of the module is idle again (hooks::moduleThreadsIdle):
  // each work handed over before (a drop queued, say) is done. On failure it says each thread's
  // state and gives the trace.
  ::testing::AssertionResult waitForModuleThreadsIdle(int timeoutMs = 60000);
};

// The screen size the tests' X display has (Xvfb runs at 1024 x 768).
int screenWidth();
int screenHeight();

#endif
