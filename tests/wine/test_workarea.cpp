// The work area as a user meets it, on the shipped DLL: the area configured with kValeWorkArea at
// start, the !KVALESETWORKAREA and !KVALERESETWORKAREA bang commands, the area applied again
// after a display change, and the clearing at stop. Every case reads the real system work area
// back and checks the SystemParametersInfoA calls the module made.
//
// The expected rectangles are written for the 1024 x 768 test display; on a screen of another
// size the cases are skipped.
#include <windows.h>

#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/platform.h"
#include "harness/window_facts.h"
#include "standin/lsapi/standin_api.h"

namespace {

const int Width = 1024;
const int Height = 768;
const RECT Screen = {0, 0, Width, Height};
// A system work area smaller than the screen on every side, for the sides start-up keeps.
const RECT SystemArea = {50, 40, 900, 700};
// A configured area with every side inside the screen, for the sides a bang keeps.
const char SidesConfig[] = "kValeWorkArea 100 900 50 700\n";
const RECT Sides = {100, 50, 900, 700};

std::string setLine(int uiParam, const RECT& r) {
  return "SystemParametersInfoA(0x2f, " + std::to_string(uiParam) + ", " + rectText(r) + ", 2) = 1";
}

// Set from the test program itself, whose calls are not traced.
void setSystemWorkArea(const RECT& r) {
  RECT copy = r;
  SystemParametersInfoA(SPI_SETWORKAREA, 0, &copy, 0);
}

trace::View workAreaCalls() {
  return trace::read().topLevel().only({"SystemParametersInfoA"});
}

class WorkAreaTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    if (screenWidth() != Width || screenHeight() != Height) {
      GTEST_SKIP() << "the cases are written for a 1024 x 768 screen; this one is "
                   << screenWidth() << " x " << screenHeight();
    }
    setSystemWorkArea(Screen);
    ASSERT_EQ(rectText(Screen), rectText(systemWorkArea()));
  }

  void TearDown() override {
    ModuleTest::TearDown();
    // A display change without recycling may have left an area for a screen that is not there;
    // then the machine's own areas, as the program found them.
    setSystemWorkArea(Screen);
    restoreMachineWorkAreas();
  }

  // Starts the module with `config` on a system work area of `before`.
  void startWith(const std::string& config, const RECT& before = Screen) {
    setSystemWorkArea(before);
    configure(config);
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
  }

  // Stops the module and gives the screen back, between the cases of one test.
  void stopAndRestore() {
    stop();
    setSystemWorkArea(Screen);
  }

  void displayChange(int width, int height) {
    SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
  }

  // After one action: exactly one application, with uiParam 1, and the system reports it.
  void expectAppliedOnce(const RECT& expected) {
    EXPECT_TRACE(workAreaCalls(), {setLine(1, expected)});
    EXPECT_EQ(rectText(expected), rectText(systemWorkArea()));
  }

  // A display change to the same screen applies the custom area again when the module holds it
  // on, and the whole screen when it holds it off: this shows the flag as the last action left
  // it, for sides that normalise to themselves.
  void expectFlagShownByDisplayChange(bool on, const RECT& custom) {
    trace::clear();
    displayChange(Width, Height);
    SCOPED_TRACE(on ? "custom area on" : "custom area off");
    expectAppliedOnce(on ? custom : Screen);
  }
};

// ---------------------------------------------------------------------------------------------
// Start-up: the configured line over the system's work area, applied once with uiParam 0

struct StartCase {
  const char* name;
  const char* config;
  RECT before;   // the system work area when the module starts
  RECT applied;  // what start-up applies
  bool on;       // the custom area afterwards: the truth reading of kValeWorkArea
};

const StartCase StartCases[] = {
    {"no key: the whole screen, area off", "", Screen, Screen, false},
    {"no key over a smaller system area: the default line covers every side", "", SystemArea,
     Screen, false},
    {"four numbers", "kValeWorkArea 0 0 0 -30\n", Screen, {0, 0, 1024, 738}, true},
    {"four numbers that make the whole screen", "kValeWorkArea 0,0,0,0\n", SystemArea, Screen,
     true},
    {".none keeps the system's sides", "kValeWorkArea .NONE .none 20\n", SystemArea,
     {50, 20, 900, 700}, true},
    {"a short line keeps the system's other sides", "kValeWorkArea 10\n", SystemArea,
     {10, 40, 900, 700}, true},
    {"two values, the left from the far edge", "kValeWorkArea -300 0\n", SystemArea,
     {724, 40, 1024, 700}, true},
    {"kept sides are normalised too", "kValeWorkArea .none\n", {900, 0, 1000, 768},
     {0, 0, 1000, 768}, true},
    {"a false word turns the area off yet is read as a left of 0", "kValeWorkArea off\n",
     SystemArea, {0, 40, 900, 700}, false},
};

TEST_F(WorkAreaTest, StartAppliesTheConfiguredLineOverTheSystemArea) {
  for (const StartCase& c : StartCases) {
    SCOPED_TRACE(c.name);
    startWith(c.config, c.before);
    if (HasFatalFailure()) return;
    // The system's area is read first; the one application of start-up has uiParam 0.
    EXPECT_TRACE(workAreaCalls(), {"SystemParametersInfoA(0x30, 0, " + rectText(c.before) +
                                       ", 0) = 1",
                                   setLine(0, c.applied)});
    EXPECT_EQ(rectText(c.applied), rectText(systemWorkArea()));
    expectFlagShownByDisplayChange(c.on, c.applied);
    stopAndRestore();
  }
}

// ---------------------------------------------------------------------------------------------
// !KVALESETWORKAREA with a value text

struct SetCase {
  const char* name;
  const char* config;  // the custom sides before the bang: the screen, or Sides
  const char* args;
  RECT applied;
  bool on;
};

const RECT Bottom30 = {0, 0, 1024, 738};

const SetCase SetCases[] = {
    // The worked examples.
    {"0,0,0,0 is the whole screen", "", "0,0,0,0", Screen, false},
    {"a bottom counted from the far edge", "", "0 0 0 -30", Bottom30, true},
    {"a left counted from the far edge, a right of 0 to the edge", "", "-300,0,0,0",
     {724, 0, 1024, 768}, true},
    {"a left too near the right edge falls to 0", "", "900,0,0,0", Screen, false},
    {"a right 201 beyond the left stays", "", "100,301,0,0", {100, 0, 301, 768}, true},
    {"a right 200 beyond the left goes to the edge", "", "100,300,0,0", {100, 0, 1024, 768},
     true},
    // The thresholds on each side.
    {"a left of W - 201 stays", "", "823 0 0 0", {823, 0, 1024, 768}, true},
    {"a left of W - 200 falls to 0", "", "824 0 0 0", Screen, false},
    {"a left beyond the screen falls to 0", "", "5000 0 0 0", Screen, false},
    {"a top of H - 201 stays", "", "0 0 567 0", {0, 567, 1024, 768}, true},
    {"a top of H - 200 falls to 0", "", "0 0 568 0", Screen, false},
    {"a bottom 201 below the top stays", "", "0 0 100 301", {0, 100, 1024, 301}, true},
    {"a bottom 200 below the top goes to the edge", "", "0 0 100 300", {0, 100, 1024, 768},
     true},
    {"a right before the left goes to the edge", "", "600 500 0 0", {600, 0, 1024, 768}, true},
    {"negative right and bottom count from the far edges", "", "10 -24 20 -68",
     {10, 20, 1000, 700}, true},
    // The value syntax.
    {"quoted values read as bare numbers", "", "'10' \"500\" '0' \"0\"", {10, 0, 500, 768},
     true},
    {"runs of every separator make no empty values", "", ",\t'10' ,\"500\"\t, , 0",
     {10, 0, 500, 768}, true},
    {".none in any case keeps its side", SidesConfig, ".NONE, .none, 20", {100, 20, 900, 700},
     true},
    {".none on every side keeps them all", SidesConfig, ".None .nONE .none .NONE", Sides, true},
    {"one value sets only the left", SidesConfig, "40", {40, 50, 900, 700}, true},
    {"values after the fourth are ignored", SidesConfig, "0 0 0 -30 55 -66", Bottom30, true},
    {"a word reads as 0", SidesConfig, "abc .none .none .none", {0, 50, 900, 700}, true},
    {"near misses of .none read as 0", SidesConfig, ".nonex none .none .none",
     {0, 50, 1024, 700}, true},
    {"a sign without digits reads as 0", SidesConfig, "- + .none .none", {0, 50, 1024, 700},
     true},
    {"digits stop at the first other character", "", "+50 -0 12px 0", {50, 12, 1024, 768},
     true},
    // Beyond the 32-bit range a value saturates; wrapping would give 100 and -100.
    {"a large positive value saturates", "", "4294967396 0 0 0", Screen, false},
    {"a large negative value saturates", "", "0 0 0 -4294967396", Screen, false},
};

TEST_F(WorkAreaTest, SetBangAppliesTheValueText) {
  for (const SetCase& c : SetCases) {
    SCOPED_TRACE(std::string(c.name) + ": \"" + c.args + "\"");
    startWith(c.config);
    if (HasFatalFailure()) return;
    trace::clear();
    execute((std::string("!KVALESETWORKAREA ") + c.args).c_str());
    expectAppliedOnce(c.applied);
    expectFlagShownByDisplayChange(c.on, c.applied);
    stopAndRestore();
  }
}

// ---------------------------------------------------------------------------------------------
// Sequences of bangs and display changes: what each step applies

struct Step {
  const char* command;  // a command for LSExecute, or null for a display change
  int width, height;    // the new screen of a display change
  RECT applied;
};

Step run(const char* command, const RECT& applied) { return Step{command, 0, 0, applied}; }
Step display(int width, int height, const RECT& applied) {
  return Step{nullptr, width, height, applied};
}

struct SequenceCase {
  const char* name;
  const char* config;
  std::vector<Step> steps;
};

const SequenceCase SequenceCases[] = {
    {"no argument applies the screen and keeps the custom sides",
     "kValeWorkArea 0 0 0 -30\n",
     {run("!KVALESETWORKAREA", Screen), display(1024, 768, Screen),
      run("!KVALESETWORKAREA    ", Screen),
      // A text with no values turns the area on and applies the kept sides again.
      run("!KVALESETWORKAREA ,", Bottom30), display(1024, 768, Bottom30),
      run("!KVALESETWORKAREA \"'\t,", Bottom30)}},
    {"reset goes back to the area of start-up",
     "kValeWorkArea 0 0 0 -30\n",
     {run("!KVALESETWORKAREA 100 900 50 700", Sides), run("!KVALERESETWORKAREA", Bottom30),
      display(1024, 768, Bottom30), run("!KVALESETWORKAREA .none .none 20", {0, 20, 1024, 738}),
      run("!KVALERESETWORKAREA 1 2 3 4", Bottom30)}},
    {"reset turns the area on again after no argument",
     "kValeWorkArea 0 0 0 -30\n",
     {run("!KVALESETWORKAREA", Screen), run("!KVALERESETWORKAREA", Bottom30)}},
    {"reset to a whole-screen start turns the area off",
     "",
     {run("!KVALESETWORKAREA 0 0 0 -30", Bottom30), run("!KVALERESETWORKAREA", Screen),
      display(1280, 1024, {0, 0, 1280, 1024})}},
    {"a display change keeps the stored pixel positions",
     "kValeWorkArea 0 0 0 -30\n",
     {display(1280, 1024, Bottom30), display(1024, 768, Bottom30)}},
    {"sides counted from the far edge stay where start-up put them",
     "kValeWorkArea -300 0 0 -30\n",
     {display(1280, 1024, {724, 0, 1024, 738})}},
    {"with the area off a display change applies each new screen",
     "",
     {display(1280, 1024, {0, 0, 1280, 1024}), display(800, 600, {0, 0, 800, 600}),
      display(1024, 768, Screen)}},
    // Start-up applied the whole screen, but the truth reading of the key holds the area on:
    // its sides are pixel positions of the old screen, smaller than the new one.
    {"an area on that equals the screen at start",
     "kValeWorkArea 0 0 0 0\n",
     {display(1280, 1024, {0, 0, 1024, 768}), display(1024, 768, Screen),
      display(1280, 1024, {0, 0, 1280, 1024})}},
    {"the thresholds follow the new screen",
     "kValeWorkArea 500 900 50 700\n",
     {display(640, 480, {0, 50, 900, 700})}},
    // A left counted back past 0 stays negative once; each later application adds the width
    // again.
    {"a left far beyond the left edge",
     "",
     {run("!KVALESETWORKAREA -2000 0 0 0", {-976, 0, 0, 768}),
      display(1024, 768, {48, 0, 1024, 768})}},
};

TEST_F(WorkAreaTest, BangsAndDisplayChangesApplyTheKeptArea) {
  for (const SequenceCase& c : SequenceCases) {
    SCOPED_TRACE(c.name);
    startWith(c.config);
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1) + ": " +
                   (step.command != nullptr ? std::string(step.command)
                                            : "display " + std::to_string(step.width) + "x" +
                                                  std::to_string(step.height)));
      trace::clear();
      if (step.command != nullptr) {
        execute(step.command);
      } else {
        displayChange(step.width, step.height);
      }
      expectAppliedOnce(step.applied);
    }
    EXPECT_TRUE(runs().empty()) << "a bang went to the host as a plain command";
    stopAndRestore();
  }
}

TEST_F(WorkAreaTest, DisplayChangeWithRecyclingLeavesTheArea) {
  startWith("kValeWorkArea 0 0 0 -30\nkValeRecycleOnRezChange true\n");
  if (HasFatalFailure()) return;
  trace::clear();
  displayChange(1280, 1024);
  EXPECT_TRACE(workAreaCalls(), {});
  EXPECT_EQ(rectText(Bottom30), rectText(systemWorkArea()));
  // The module still works on the old screen: the whole screen is 1024 x 768 to it.
  execute("!KVALESETWORKAREA");
  expectAppliedOnce(Screen);
}

// ---------------------------------------------------------------------------------------------
// Stop: the area given back, or left in force

struct StopCase {
  const char* name;
  const char* config;
  const char* bang;  // run before the stop, or null
  bool clears;
  RECT before;  // the area in force before the stop
  // A display change to 1280 x 1024 is reported first while the screen stays 1024 x 768: the
  // whole screen given back is the one the system has at the stop, not the last one reported.
  bool reportedLargerScreen;
};

const StopCase StopCases[] = {
    {"clearing on, configured area", "kValeWorkArea 0 0 0 -30\nkValeClearWorkAreaOnExit true\n",
     nullptr, true, Bottom30, false},
    {"clearing on, area from a bang", "kValeClearWorkAreaOnExit yes\n",
     "!KVALESETWORKAREA 100 900 50 700", true, Sides, false},
    {"clearing on, area off", "kValeClearWorkAreaOnExit 1\n", nullptr, true, Screen, false},
    {"clearing on, after a reported display change",
     "kValeWorkArea 0 0 0 -30\nkValeClearWorkAreaOnExit true\n", nullptr, true,
     Bottom30, true},
    {"clearing absent", "kValeWorkArea 0 0 0 -30\n", nullptr, false, Bottom30, false},
    {"clearing off", "kValeWorkArea 0 0 0 -30\nkValeClearWorkAreaOnExit false\n",
     "!KVALESETWORKAREA 100 900 50 700", false, Sides, false},
};

TEST_F(WorkAreaTest, StopClearsTheAreaOnlyWhenConfigured) {
  for (const StopCase& c : StopCases) {
    SCOPED_TRACE(c.name);
    startWith(c.config);
    if (HasFatalFailure()) return;
    if (c.bang != nullptr) execute(c.bang);
    if (c.reportedLargerScreen) displayChange(1280, 1024);
    ASSERT_EQ(rectText(c.before), rectText(systemWorkArea()));
    trace::clear();
    stop();
    trace::View calls = workAreaCalls();
    if (c.clears) {
      // The clear asks for no rectangle, with uiParam 0; where the system refuses that (Wine
      // does), the whole screen is set instead.
      ASSERT_GE(calls.size(), 1u) << trace::read().dump();
      EXPECT_TRUE(trace::lineMatches("SystemParametersInfoA(0x2f, 0, NULL, 2) = <*>",
                                     calls.lines[0].text))
          << calls.dump();
      std::vector<std::string> expected = {calls.lines[0].text};
      if (trace::lineMatches("<*> = 0", calls.lines[0].text)) expected.push_back(setLine(0, Screen));
      EXPECT_TRACE(calls, expected);
      EXPECT_EQ(rectText(Screen), rectText(systemWorkArea()));
      // The clear is the first thing the stop does.
      EXPECT_TRUE(trace::containsInOrder(
          trace::read().topLevel(),
          {"SystemParametersInfoA(0x2f, 0, NULL, 2) = <*>", "SendMessageA(HOST, 0x2430<*>",
           "RemoveBangCommand(\"!KVALESETWORKAREA\") = 1"}))
          << trace::read().dump();
    } else {
      EXPECT_TRACE(calls, {});
      EXPECT_EQ(rectText(c.before), rectText(systemWorkArea()));
    }
    setSystemWorkArea(Screen);
  }
}

// ---------------------------------------------------------------------------------------------
// The bang commands: registered at start, removed at stop

TEST_F(WorkAreaTest, BangsAreRegisteredAtStartAndRemovedAtStop) {
  startWith("kValeWorkArea 0 0 0 -30\n");
  if (HasFatalFailure()) return;
  // Registered after the settings were read and the area first applied, before the host is
  // told of the window.
  EXPECT_TRUE(trace::containsInOrder(
      trace::read().topLevel(),
      {"GetRCBool(\"kValeWorkArea\", 1) = 1",
       "GetRCLine(\"kValeWorkArea\", <*>, 256, \"0,0,0,0\") = 1 \"0 0 0 -30\"",
       "SystemParametersInfoA(0x30, 0, <*>", "SystemParametersInfoA(0x2f, 0, <*>",
       "AddBangCommand(\"!KVALESETWORKAREA\", <*>) = 1",
       "AddBangCommand(\"!KVALERESETWORKAREA\", <*>) = 1", "SendMessageA(HOST, 0x242f<*>"}))
      << trace::read().dump();
  EXPECT_EQ(2u, trace::read().only({"AddBangCommand"}).size());
  ASSERT_EQ(2, standinBangCount());
  char name[64];
  ASSERT_TRUE(standinBangName(0, name, sizeof name));
  EXPECT_STREQ("!KVALESETWORKAREA", name);
  ASSERT_TRUE(standinBangName(1, name, sizeof name));
  EXPECT_STREQ("!KVALERESETWORKAREA", name);

  trace::clear();
  stop();
  EXPECT_TRACE(trace::read().only({"AddBangCommand", "RemoveBangCommand"}),
               {"RemoveBangCommand(\"!KVALESETWORKAREA\") = 1",
                "RemoveBangCommand(\"!KVALERESETWORKAREA\") = 1"});
  EXPECT_TRUE(trace::containsInOrder(
      trace::read().topLevel(),
      {"SendMessageA(HOST, 0x2430<*>", "RemoveBangCommand(\"!KVALESETWORKAREA\") = 1",
       "RemoveBangCommand(\"!KVALERESETWORKAREA\") = 1", "DestroyWindow(DESK) = 1"}))
      << trace::read().dump();
  EXPECT_EQ(0, standinBangCount());

  // Once gone, the names are plain commands to the host and the area stays.
  trace::clear();
  execute("!KVALESETWORKAREA 100 900 50 700");
  execute("!KVALERESETWORKAREA");
  EXPECT_TRACE(workAreaCalls(), {});
  ASSERT_EQ(2u, runs().size());
  EXPECT_EQ("!KVALESETWORKAREA 100 900 50 700", runs()[0].command);
  EXPECT_EQ(rectText(Bottom30), rectText(systemWorkArea()));
}

}  // namespace
