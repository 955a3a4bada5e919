// The module's start and stop on the shipped DLL: initModuleEx and quitModule held call for call
// against the platform and host calls each must make, in their order; the settings read with
// every host call; the two start errors; the release of the binding tables; repeated starts.
#include <windows.h>

#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/window_facts.h"
#include "standin/lsapi/standin_api.h"

namespace {

const char ClassName[] = "DesktopBackgroundClass";
const UINT HostQueryVersion = 9265;
const LONG_PTR ShellWindowMarker = 0x49474541;

typedef int(__cdecl* InitModuleEx)(HWND, HINSTANCE, const char*);
typedef int(__cdecl* QuitModule)(HINSTANCE);

// The seven input sources in reading order: disable key, binding key. The first six are read
// together; the sideways scroll's keys come after every other key.
struct SourceKeys {
  const char* disableKey;
  const char* bindingKey;
};
const int FirstSources = 6, TiltSource = 6;
const SourceKeys Sources[7] = {
    {"kValeDisableMButton1", "*kValeMButton1"},   {"kValeDisableMButton2", "*kValeMButton2"},
    {"kValeDisableMButton3", "*kValeMButton3"},   {"kValeDisableMButtonX1", "*kValeMButtonX1"},
    {"kValeDisableMButtonX2", "*kValeMButtonX2"}, {"kValeDisableMWheelScroll", "*kValeMWheelScroll"},
    {"kValeDisableMWheelTilt", "*kValeMWheelTilt"},
};

std::string q(const std::string& text) { return fmt::str(text.c_str()); }
std::string n(long long value) { return std::to_string(value); }

std::vector<std::string>& operator+=(std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A start as the host configuration makes it: the configuration, and what each setting reads.
struct SettingsCase {
  const char* name;
  std::vector<std::string> settings;  // `Key value` lines other than binding lines
  std::vector<std::string> bindings;  // binding lines, each beginning with its key as read
  bool configCannotOpen;              // LCOpen gives null
  int disableDoubleClick;             // what GetRCBool gives for each truth value
  const char* disabled;               // per source, '1' where its disable key reads on
  const char* folder;                 // the desktop folder text ("" when absent)
  int recycle;
  int doubleClickTime;  // 0: absent, the system's double-click time stands
  int clearOnExit;
  int workAreaOn;
  int workAreaBottomCut;  // the start's work area: the whole screen less this at the bottom
};

// Cases are named by their name in test output.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

const SettingsCase SettingsCases[] = {
    {"empty configuration", {}, {}, false, 0, "0000000", "", 0, 0, 0, 0, 0},
    {"every setting given",
     {"kValeDisableDoubleClick on", "kValeDesktopFolder C:\\windows", "kValeRecycleOnRezChange yes",
      "kValeDoubleClickTime 321", "kValeClearWorkAreaOnExit true", "kValeWorkArea 0 0 0 -30"},
     {"*kValeMButton1 [.none; a; b; c]", "*kValeMButton1 [CTRL; d; e]",
      "*kValeMButtonX2 [SHIFT; f; g; h]", "*kValeMWheelScroll [.none; up; down]",
      "*kValeMWheelTilt [CTRL; left; right]"},
     false, 1, "0000000", "C:\\windows", 1, 321, 1, 1, 30},
    {"words that read off",
     {"kValeDisableDoubleClick off", "kValeDisableMButton1 false", "kValeDisableMButton2 No",
      "kValeClearWorkAreaOnExit OFF", "kValeRecycleOnRezChange no", "kValeWorkArea no",
      "kValeDoubleClickTime fast"},
     {"*kValeMButton2 [.none; x; y]"},
     false, 0, "0000000", "", 0, 0, 0, 0, 0},
    {"some sources disabled, folder missing",
     {"kValeDisableMButton2 on", "kValeDisableMButtonX1", "kValeDisableMWheelScroll 0",
      "kValeDesktopFolder C:\\kvale-no-such-folder"},
     {"*kValeMButton2 [.none; x; y]", "*kValeMButton3 [.none; m; n]",
      "*kValeMButtonX1 [.none; x1; y1]", "*kValeMWheelScroll [.none; up; down]"},
     false, 0, "0101010", "C:\\kvale-no-such-folder", 0, 0, 0, 0, 0},
    {"every source disabled",
     {"kValeDisableMButton1 on", "kValeDisableMButton2 on", "kValeDisableMButton3 on",
      "kValeDisableMButtonX1 on", "kValeDisableMButtonX2 on", "kValeDisableMWheelScroll on",
      "kValeDisableMWheelTilt on"},
     {"*kValeMButton1 [.none; a; b]", "*kValeMButton2 [.none; a; b]", "*kValeMButton3 [.none; a; b]",
      "*kValeMButtonX1 [.none; a; b]", "*kValeMButtonX2 [.none; a; b]",
      "*kValeMWheelScroll [.none; a; b]", "*kValeMWheelTilt [.none; a; b]"},
     false, 0, "1111111", "", 0, 0, 0, 0, 0},
    {"configuration cannot be opened for line reading",
     {"kValeDisableMButton3 on"},
     {"*kValeMButton1 [.none; a; b]", "*kValeMWheelScroll [.none; a; b]"},
     true, 0, "0010000", "", 0, 0, 0, 0, 0},
};

const SettingsCase& caseNamed(const char* name) {
  for (const SettingsCase& c : SettingsCases) {
    if (strcmp(c.name, name) == 0) return c;
  }
  return SettingsCases[0];
}

std::string configText(const SettingsCase& c) {
  std::string text;
  for (const std::string& line : c.settings) text += line + "\n";
  for (const std::string& line : c.bindings) text += line + "\n";
  return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The host calls of one table load: the configuration opened, every line of the key read until
// the host says there is none, closed again.
std::vector<std::string> tableLoadLines(const SettingsCase& c, const char* key) {
  if (c.configCannotOpen) return {"LCOpen(NULL) = NULL"};
  std::vector<std::string> lines = {"LCOpen(NULL) = <*>"};
  std::string read = "LCReadNextConfig(<*>, " + q(key) + ", <*>, 4096) = ";
  for (const std::string& binding : c.bindings) {
    if (startsWith(binding, std::string(key) + " ")) lines.push_back(read + "1 " + q(binding));
  }
  lines.push_back(read + "0");
  lines.push_back("LCClose(<*>) = <*>");
  return lines;
}

// A source's disable key, then its table unless that reads on.
void sourceLines(const SettingsCase& c, int source, std::vector<std::string>* lines) {
  bool off = c.disabled[source] == '1';
  lines->push_back("GetRCBool(" + q(Sources[source].disableKey) + ", 1) = " + n(off));
  if (!off) *lines += tableLoadLines(c, Sources[source].bindingKey);
}

// loadSettings: every setting in its order, the enabled tables, then the work-area start-up.
std::vector<std::string> settingsLines(const SettingsCase& c) {
  int systemTime = (int)GetDoubleClickTime();
  std::vector<std::string> lines = {"GetRCBool(\"kValeDisableDoubleClick\", 1) = " +
                                    n(c.disableDoubleClick)};
  for (int source = 0; source < FirstSources; ++source) sourceLines(c, source, &lines);
  std::string area = screenText(c.workAreaBottomCut);
  lines += {
      "GetRCString(\"kValeDesktopFolder\", <*>, \"\", 260) = <*>",
      "GetRCBool(\"kValeRecycleOnRezChange\", 1) = " + n(c.recycle),
      "GetDoubleClickTime() = " + n(systemTime),
      "GetRCInt(\"kValeDoubleClickTime\", " + n(systemTime) + ") = " +
          n(c.doubleClickTime != 0 ? c.doubleClickTime : systemTime),
      "GetRCBool(\"kValeClearWorkAreaOnExit\", 1) = " + n(c.clearOnExit),
      "GetRCBool(\"kValeWorkArea\", 1) = " + n(c.workAreaOn),
      "GetRCLine(\"kValeWorkArea\", <*>, 256, \"0,0,0,0\") = <*>",
      // The fixture leaves the whole screen as the work area before each test.
      "SystemParametersInfoA(0x30, 0, " + screenText() + ", 0) = 1",
      "SystemParametersInfoA(0x2f, 0, " + area + ", 2) = <*>",
      "CopyRect(" + area + ", " + area + ") = <*>",
      // The keys for several monitors come last; absent, they ask the system nothing.
      "GetRCBool(\"kValeAllMonitors\", 1) = 0",
  };
  for (int monitor = 2; monitor <= 9; ++monitor) {
    lines.push_back("GetRCLine(\"kValeWorkArea" + n(monitor) + "\", <*>, 256, \"\") = <*>");
  }
  // Off, the screen-scaling key asks the platform nothing.
  lines.push_back("GetRCBool(\"kValeDpiAware\", 1) = 0");
  // The drop's keys after them.
  lines.push_back("GetRCBool(\"kValeCopyInBackground\", 1) = 0");
  lines.push_back("GetRCBool(\"kValeCopyFolders\", 1) = 0");
  lines.push_back("GetRCBool(\"kValeDragDrop\", 1) = 0");
  // The wallpaper's keys after them; absent, they ask the platform nothing.
  lines.push_back("GetRCString(\"kValeWallpaper\", <*>, \"\", 260) = <*>");
  lines.push_back("GetRCString(\"kValeWallpaperStyle\", <*>, \"\", 32) = <*>");
  lines.push_back("GetRCString(\"kValeWallpaperColor\", <*>, \"\", 32) = <*>");
  for (int monitor = 2; monitor <= 9; ++monitor) {
    lines.push_back("GetRCString(\"kValeWallpaper" + n(monitor) + "\", <*>, \"\", 260) = <*>");
    lines.push_back("GetRCString(\"kValeWallpaperStyle" + n(monitor) + "\", <*>, \"\", 32) = <*>");
  }
  lines.push_back("GetRCInt(\"kValeWallpaperInterval\", 30) = 30");
  lines.push_back("GetRCBool(\"kValeWallpaperShuffle\", 1) = 0");
  // The sideways scroll's keys after them.
  sourceLines(c, TiltSource, &lines);
  // The icons' keys last of all; without kValeIcons they start nothing.
  lines += {
      "GetRCBool(\"kValeIcons\", 1) = 0",
      "GetRCInt(\"kValeIconSize\", 48) = 48",
      "GetRCLine(\"kValeIconSpacing\", <*>, 128, \"\") = <*>",
      "GetRCBool(\"kValeIconsAutoArrange\", 1) = 0",
      "GetRCBool(\"kValeIconsFreePlacement\", 1) = 0",
      "GetRCString(\"kValeIconTextColor\", <*>, \"\", 128) = <*>",
      "GetRCLine(\"kValeIconFont\", <*>, 128, \"\") = <*>",
      "GetRCString(\"kValeIconsLayoutFile\", <*>, \"\", 260) = <*>",
  };
  return lines;
}

std::string cursorText() { return fmt::ptr(LoadCursorA(NULL, IDC_ARROW)); }

std::string classLine(const char* result) {
  return "RegisterClassA({style 0x8, proc <*>, clsExtra 0, wndExtra 0, instance KVALE, icon NULL, "
         "cursor " + cursorText() + ", brush NULL, menu NULL, class \"DesktopBackgroundClass\"}) = " +
         result;
}

std::string createLine(const char* result) {
  return "CreateWindowExA(0x80, \"DesktopBackgroundClass\", \"\", 0x86000000, 0, 0, " +
         n(screenWidth()) + ", " + n(screenHeight()) + ", NULL, NULL, KVALE, NULL) = " + result;
}

// Start steps 1 to 5, up to the window creation.
std::vector<std::string> windowLines(const char* classResult, const char* createResult) {
  return {
      "LoadCursorA(NULL, #32512) = " + cursorText(),
      classLine(classResult),
      "SetRectEmpty({0, 0, 0, 0}) = <*>",
      "GetSystemMetrics(0) = " + n(screenWidth()),
      "GetSystemMetrics(1) = " + n(screenHeight()),
      "SetRect(" + screenText() + ", 0, 0, " + n(screenWidth()) + ", " + n(screenHeight()) +
          ") = <*>",
      createLine(createResult),
  };
}

#ifdef _WIN64
const char* const MarkLine = "SetWindowLongPtrA(DESK, -21, 0x49474541) = <*>";
#else
const char* const MarkLine = "SetWindowLongA(DESK, -21, 0x49474541) = <*>";
#endif

// The whole start that succeeds.
std::vector<std::string> startLines(const SettingsCase& c) {
  std::vector<std::string> lines = windowLines("<*>", "DESK");
  lines += settingsLines(c);
  DWORD attributes = GetFileAttributesA(c.folder);
  lines += {
      "AddBangCommand(\"!KVALESETWORKAREA\", <*>) = <*>",
      "AddBangCommand(\"!KVALERESETWORKAREA\", <*>) = <*>",
      "SendMessageA(HOST, 0x242f, DESK, {9265, 0}) = <*>",
      "GetFileAttributesA(" + q(c.folder) + ") = " + fmt::hex(attributes),
  };
  if (attributes != INVALID_FILE_ATTRIBUTES) lines.push_back("DragAcceptFiles(DESK, 1)");
  lines += {
      MarkLine,
      "SetWindowPos(DESK, 0x1, 0, 0, 0, 0, 0x413) = <*>",
      "ShowWindow(DESK, 4) = <*>",
  };
  return lines;
}

const char* const ClearLine = "SystemParametersInfoA(0x2f, 0, NULL, 2) = <*>";
const char* const RefusedClearLine = "SystemParametersInfoA(0x2f, 0, NULL, 2) = 0";

// The whole stop. `released` are the frees of the table release when the heap is recorded.
std::vector<std::string> stopLines(bool clearOnExit, bool clearRefused,
                                   const std::vector<std::string>& released = {}) {
  std::vector<std::string> lines;
  if (clearOnExit) {
    lines.push_back(ClearLine);
    // Where the system refuses a null rectangle (Wine does), the whole screen, as large as it
    // is at the stop, is given back.
    if (clearRefused) {
      lines += {"GetSystemMetrics(0) = " + n(screenWidth()),
                "GetSystemMetrics(1) = " + n(screenHeight()),
                "SystemParametersInfoA(0x2f, 0, " + screenText() + ", 2) = <*>"};
    }
  }
  lines += released;
  lines += {
      "SendMessageA(HOST, 0x2430, DESK, {9265, 0}) = <*>",
      "RemoveBangCommand(\"!KVALESETWORKAREA\") = <*>",
      "RemoveBangCommand(\"!KVALERESETWORKAREA\") = <*>",
      "DestroyWindow(DESK) = 1",
      "UnregisterClassA(\"DesktopBackgroundClass\", KVALE) = 1",
  };
  return lines;
}

bool anyLineMatches(const trace::View& view, const char* pattern) {
  return view.matching(pattern).size() > 0;
}

// The calls the module made itself; rectangle comparisons of the work-area normalisation are left
// to the work-area tests.
trace::View ownCalls() {
  return trace::read().topLevel().without({"EqualRect", "IsRectEmpty"});
}

// Every LCOpen handle is the one its lines are read from and that is closed, and none stays open.
::testing::AssertionResult lineReadingClosed() {
  std::string handle;
  for (const std::string& line : trace::read().topLevel().texts()) {
    const std::string opened = "LCOpen(NULL) = ";
    if (startsWith(line, opened)) {
      handle = line.substr(opened.size());
    } else if (startsWith(line, "LCReadNextConfig(") || startsWith(line, "LCClose(")) {
      std::string used = line.substr(line.find('(') + 1);
      used = used.substr(0, used.find_first_of(",)"));
      if (handle.empty() || handle == "NULL" || used != handle) {
        return ::testing::AssertionFailure() << line << " does not use the open handle " << handle;
      }
      if (startsWith(line, "LCClose(")) handle.clear();
    }
  }
  if (standinOpenCursorCount() != 0) {
    return ::testing::AssertionFailure() << standinOpenCursorCount() << " handles left open";
  }
  return ::testing::AssertionSuccess();
}

bool classRegistered(HMODULE instance) {
  WNDCLASSA info;
  return GetClassInfoA(instance, ClassName, &info) != FALSE;
}

std::vector<std::string> bangNames() {
  std::vector<std::string> names;
  for (int i = 0; i < standinBangCount(); ++i) {
    char name[128];
    if (standinBangName(i, name, sizeof name)) names.push_back(name);
  }
  return names;
}

class StartStopTest : public ModuleTest {
 protected:
  void TearDown() override {
    hooks::recordHeap(false);
    hooks::clearScripts();
    ModuleTest::TearDown();
  }

  // Starts with the case's configuration and holds the whole start against it.
  void startAndCheck(const SettingsCase& c) {
    configure(configText(c));
    standinSetLCOpenFails(c.configCannotOpen ? 1 : 0);
    ASSERT_EQ(0, start());
    standinSetLCOpenFails(0);
    ASSERT_TRACE(ownCalls(), startLines(c));
    ASSERT_TRUE(lineReadingClosed());
  }

  void stopAndCheck(const SettingsCase& c, const std::vector<std::string>& released = {}) {
    trace::clear();
    stop();
    bool refused = anyLineMatches(trace::read(), RefusedClearLine);
    EXPECT_TRACE(ownCalls(), stopLines(c.clearOnExit != 0, refused, released));
  }
};

// ---------------------------------------------------------------------------------------------
// The whole start and stop, for each kind of configuration

class SettingsTest : public StartStopTest,
                     public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, StartAndStopMakeEveryCallInOrder) {
  const SettingsCase& c = GetParam();
  startAndCheck(c);
  HWND desk = desktop();
  ASSERT_NE(nullptr, desk);
  // The window takes drops exactly when the folder existed at start.
  bool accepts = (GetWindowLongA(desk, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  EXPECT_EQ(GetFileAttributesA(c.folder) != INVALID_FILE_ATTRIBUTES, accepts);
  stopAndCheck(c);
}

INSTANTIATE_TEST_SUITE_P(Configurations, SettingsTest, ::testing::ValuesIn(SettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != 0; ++p) {
                             if (isalnum((unsigned char)*p)) name += *p;
                           }
                           return name;
                         });

// Width first, then height, as the screen rectangle is written.
TEST_F(StartStopTest, ScreenSizeIsReadWidthThenHeight) {
  ASSERT_EQ(0, start());
  EXPECT_TRACE(trace::read().topLevel().only({"GetSystemMetrics"}),
               {"GetSystemMetrics(0) = " + n(screenWidth()),
                "GetSystemMetrics(1) = " + n(screenHeight())});
}

TEST_F(StartStopTest, EverySourceDisabledNeverOpensTheConfigurationNorReleasesAnything) {
  const SettingsCase& c = caseNamed("every source disabled");
  ASSERT_STREQ("1111111", c.disabled);
  configure(configText(c));
  ASSERT_EQ(0, start());
  EXPECT_EQ(0u, trace::read().only({"LCOpen", "LCReadNextConfig", "LCClose"}).size())
      << trace::read().dump();
  hooks::recordHeap(true);
  trace::clear();
  stop();
  EXPECT_EQ(0u, trace::read().only({"free", "realloc"}).size()) << trace::read().dump();
}

// What the start leaves in the window system and the host, and what the stop takes away.
TEST_F(StartStopTest, StartLeavesAMarkedBottomWindowRegisteredAndStopRemovesAll) {
  ASSERT_EQ(0, start());
  HWND desk = desktop();
  ASSERT_NE(nullptr, desk);
  EXPECT_EQ(ShellWindowMarker, GetWindowLongPtrA(desk, GWLP_USERDATA));
#ifdef _WIN64
  // The pointer-sized call, and no other.
  EXPECT_EQ(1u, trace::read().topLevel().matching(MarkLine).size());
  EXPECT_EQ(0u, trace::read().only({"SetWindowLongA"}).size());
#endif
  EXPECT_TRUE(IsWindowVisible(desk));
  EXPECT_EQ((DWORD)CS_DBLCLKS, (DWORD)GetClassLongA(desk, GCL_STYLE));
  EXPECT_EQ((LONG)WS_EX_TOOLWINDOW, GetWindowLongA(desk, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(screenText(), rectText(windowRect(desk)));
  EXPECT_EQ(std::vector<HWND>{desk}, registeredFor(HostQueryVersion));
  EXPECT_EQ((std::vector<std::string>{"!KVALESETWORKAREA", "!KVALERESETWORKAREA"}), bangNames());

  stop();
  EXPECT_FALSE(IsWindow(desk));
  EXPECT_EQ(nullptr, desktop());
  EXPECT_FALSE(classRegistered(module()));
  EXPECT_TRUE(registeredFor(HostQueryVersion).empty());
  EXPECT_TRUE(bangNames().empty());
}

// Every user32, kernel32 and shell32 function the module imports lands in the trace.
TEST_F(StartStopTest, EveryPlatformImportIsRecorded) {
  EXPECT_EQ(std::vector<std::string>{}, hooks::unrecordedImports());
}

// quitModule gives the result of the class unregistration, for the instance passed to it.
TEST_F(StartStopTest, QuitModuleReportsTheClassUnregistration) {
  InitModuleEx init = (InitModuleEx)(void*)GetProcAddress(module(), "initModuleEx");
  QuitModule quit = (QuitModule)(void*)GetProcAddress(module(), "quitModule");
  ASSERT_NE(nullptr, init);
  ASSERT_NE(nullptr, quit);
  HINSTANCE program = GetModuleHandleA(NULL);
  trace::nameHandle(program, "PROGRAM");

  struct QuitCase {
    HINSTANCE instance;
    const char* instanceName;
    int result;
  };
  // Unregistering with another instance than the class's fails, and the class stays.
  const QuitCase cases[] = {{module(), "KVALE", 1}, {program, "PROGRAM", 0}};
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.instanceName);
    ASSERT_EQ(0, init(host(), module(), "C:\\kvale-test\\"));
    trace::clear();
    int result = quit(c.instance);
    EXPECT_EQ(c.result != 0, result != 0);
    std::vector<std::string> expected = {std::string("UnregisterClassA(\"DesktopBackgroundClass\", ") +
                                         c.instanceName + ") = " + n(c.result)};
    EXPECT_TRACE(trace::read().topLevel().only({"UnregisterClassA"}), expected);
    EXPECT_EQ(c.result == 0, classRegistered(module()));
    if (classRegistered(module())) UnregisterClassA(ClassName, module());
  }
}

// ---------------------------------------------------------------------------------------------
// Start errors

enum class Failure { ScriptedClass, ClassTaken, ScriptedWindow };

struct StartErrorCase {
  const char* name;
  Failure failure;
  int boxAnswer;  // what MessageBoxA gives; 0: the box could not be shown
};

// Cases are named by their name in test output.
void PrintTo(const StartErrorCase& c, std::ostream* out) { *out << c.name; }

const StartErrorCase StartErrorCases[] = {
    {"ClassRegistrationFails", Failure::ScriptedClass, IDOK},
    {"ClassRegistrationFailsAndBoxFails", Failure::ScriptedClass, 0},
    {"ClassAlreadyRegistered", Failure::ClassTaken, IDOK},
    {"WindowCreationFails", Failure::ScriptedWindow, IDOK},
    {"WindowCreationFailsAndBoxIsCancelled", Failure::ScriptedWindow, IDCANCEL},
};

class StartErrorTest : public StartStopTest,
                       public ::testing::WithParamInterface<StartErrorCase> {};

// `view` is `head` in order, then exactly the `tail` lines in any order.
::testing::AssertionResult headThenAnyOrder(const trace::View& view,
                                            const std::vector<std::string>& head,
                                            const std::vector<std::string>& tail) {
  std::vector<std::string> expected = head;
  expected += tail;
  if (trace::sequenceIs(view, expected)) return ::testing::AssertionSuccess();
  std::vector<std::string> swapped = head;
  swapped.insert(swapped.end(), tail.rbegin(), tail.rend());
  return trace::sequenceIs(view, swapped);
}

TEST_P(StartErrorTest, OneBoxThenResultOneAndNothingElseAndTheNextStartSucceeds) {
  const StartErrorCase& c = GetParam();
  configure(configText(caseNamed("every setting given")));
  hooks::script("MessageBoxA", c.boxAnswer);
  std::string box = "MessageBoxA(NULL, \"";
  if (c.failure == Failure::ScriptedWindow) {
    hooks::script("CreateWindowExA", 0, 1, ERROR_NOT_ENOUGH_MEMORY);
    box += "Error creating Desktop window!";
  } else {
    if (c.failure == Failure::ScriptedClass) {
      hooks::script("RegisterClassA", 0, 1, ERROR_NOT_ENOUGH_MEMORY);
    } else {
      WNDCLASSA taken = {};
      taken.lpfnWndProc = DefWindowProcA;
      taken.hInstance = module();
      taken.lpszClassName = ClassName;
      ASSERT_NE(0, RegisterClassA(&taken));
    }
    box += "Error registering Desktop window class";
  }
  box += "\", \"kVale\", 0x1010) = " + n(c.boxAnswer);

  EXPECT_EQ(1, start());
  EXPECT_EQ(0, hooks::pendingScripts());
  if (c.failure == Failure::ScriptedWindow) {
    // The class is taken back: it would outlive the DLL and block the next start.
    EXPECT_TRUE(headThenAnyOrder(ownCalls(), windowLines("<*>", "NULL"),
                                 {box, "UnregisterClassA(\"DesktopBackgroundClass\", KVALE) = 1"}));
  } else {
    EXPECT_TRACE(ownCalls(), {"LoadCursorA(NULL, #32512) = " + cursorText(), classLine("0"), box});
  }
  // Not a call to the host at any depth, and nothing left behind.
  EXPECT_EQ(0u, trace::read()
                    .only({"GetRC", "LCOpen", "LCReadNextConfig", "LCClose", "AddBangCommand",
                           "RemoveBangCommand", "LSExecute"})
                    .size());
  EXPECT_EQ(nullptr, desktop());
  EXPECT_TRUE(registeredFor(HostQueryVersion).empty());
  EXPECT_TRUE(bangNames().empty());
  if (c.failure == Failure::ClassTaken) {
    EXPECT_TRUE(UnregisterClassA(ClassName, module()));
  } else {
    EXPECT_FALSE(classRegistered(module()));
  }

  hooks::clearScripts();
  startAndCheck(caseNamed("empty configuration"));
  stopAndCheck(caseNamed("empty configuration"));
}

INSTANTIATE_TEST_SUITE_P(Failures, StartErrorTest, ::testing::ValuesIn(StartErrorCases),
                         [](const ::testing::TestParamInfo<StartErrorCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Binding tables at stop, and starts after stops

// Each table's entries, in order: press, click, double-click command, then the modifier; then
// the entry array. A missing fourth field is a copy of its own, freed like the others.
TEST_F(StartStopTest, StopReleasesEveryTableTextOnceInOrder) {
  configure(
      "*kValeMButton1 [.none; a1; b1; c1]\n"
      "*kValeMButton1 [CTRL; a2; b2]\n"
      "*kValeMButton2 [ctrl; x; y]\n"
      "*kValeMButton2 [CTRL; skipped; skipped]\n"
      "*kValeMButton2 no brackets\n"
      "*kValeMButton3 [SHIFT; a3; b3; c3]\n"
      "*kValeMWheelScroll [.none; up; down]\n");
  int liveBefore = hooks::liveBlocks();
  int doubleBefore = hooks::doubleFrees();
  ASSERT_EQ(0, start());
  EXPECT_GT(hooks::liveBlocks(), liveBefore);

  hooks::recordHeap(true);
  trace::clear();
  stop();
  hooks::recordHeap(false);
  const char* const Array = "free(<*> [<*> bytes])";
  auto text = [](const char* t) { return "free(<*> " + q(t) + ")"; };
  std::vector<std::string> released = {
      text("a1"), text("b1"), text("c1"), text(".none"),                                  //
      text("a2"), text("b2"), text("b2"), text("CTRL"), Array,                            // Button1
      text("x"), text("y"), text("y"), text("ctrl"), Array,                               // Button2
      text("a3"), text("b3"), text("c3"), text("SHIFT"), Array,                           // Button3
      text("up"), text("down"), text("down"), text(".none"), Array,                       // Wheel
  };
  EXPECT_TRACE(ownCalls(), stopLines(false, false, released));
  EXPECT_EQ(liveBefore, hooks::liveBlocks());
  EXPECT_EQ(doubleBefore, hooks::doubleFrees());
}

// A start after a stop reads the configuration anew and makes the same calls as the first; each
// stop gives back everything its start took.
TEST_F(StartStopTest, EveryStartAfterAStopIsLikeTheFirst) {
  const char* const rounds[] = {"every setting given", "every setting given",
                                "empty configuration", "some sources disabled, folder missing",
                                "every setting given"};
  int liveBefore = hooks::liveBlocks();
  int doubleBefore = hooks::doubleFrees();
  int round = 0;
  for (const char* name : rounds) {
    SCOPED_TRACE("round " + n(++round) + ": " + name);
    const SettingsCase& c = caseNamed(name);
    ASSERT_STREQ(name, c.name);
    startAndCheck(c);
    stopAndCheck(c);
    EXPECT_EQ(liveBefore, hooks::liveBlocks());
    EXPECT_EQ(doubleBefore, hooks::doubleFrees());
    EXPECT_EQ(nullptr, desktop());
    EXPECT_FALSE(classRegistered(module()));
  }
}

}  // namespace
