/*
 * Builds the configuration texts as newline-ended lines in one string. The realistic and the large
 * text share their settings lines and the same builder for binding lines, so they differ only in
 * how many bindings each key gets; the click text stands apart with two lines of its own. The
 * command constants go into the bindings and are also what a run sink compares with, so both sides
 * change together.
 */
#include "bench/bench_configs.h"

#include <windows.h>
#include <stdio.h>

const char WheelAwayCommand[] = "!DesktopPrevious";
const char ClickCommand[] = "!BenchClick";

// The wheel has to stay last: bindingLine knows it by index 5.
static const char* const BindingKeys[6] = {"*kValeMButton1",  "*kValeMButton2",
                                           "*kValeMButton3",  "*kValeMButtonX1",
                                           "*kValeMButtonX2", "*kValeMWheelScroll"};
static const char* const Modifiers[4] = {".none", "SHIFT", "CTRL", "CTRL+SHIFT"};

static std::string settingsLines(const std::string& desktopFolder) {
  return "kValeDesktopFolder \"" + desktopFolder + "\"\n"
         "kValeDoubleClickTime 250\n"
         "kValeClearWorkAreaOnExit true\n"
         "kValeWorkArea 0 0 0 -30\n";
}

// One binding line: for the wheel, press = toward the user, click = away.
static std::string bindingLine(int key, const std::string& modifier, int serial) {
  char line[512];
  if (key == 5) {
    // The wheel without a modifier gets the bare commands, so that the away command equals
    // WheelAwayCommand exactly. Other lines carry the serial: SHIFT with serial 1 ends in
    // "!DesktopNext 1; !DesktopPrevious 1]".
    if (modifier == ".none") {
      snprintf(line, sizeof line, "%s [%s; !DesktopNext; %s]\n", BindingKeys[key],
               modifier.c_str(), WheelAwayCommand);
    } else {
      snprintf(line, sizeof line, "%s [%s; !DesktopNext %d; !DesktopPrevious %d]\n",
               BindingKeys[key], modifier.c_str(), serial, serial);
    }
  } else {
    snprintf(line, sizeof line,
             "%s [%s; !Popup \"C:\\Program Files\\Menu %d\\menu.exe\"; !ToggleTaskbar %d; "
             "!ShowAllWindows %d]\n",
             BindingKeys[key], modifier.c_str(), serial, serial, serial);
  }
  return line;
}

std::string realisticConfig(const std::string& desktopFolder) {
  std::string text = settingsLines(desktopFolder);
  for (int key = 0; key < 6; ++key) {
    for (int m = 0; m < 4; ++m) text += bindingLine(key, Modifiers[m], m);
  }
  return text;
}

std::string largeConfig(const std::string& desktopFolder, int linesPerKey) {
  std::string text = settingsLines(desktopFolder);
  for (int key = 0; key < 6; ++key) {
    for (int i = 0; i < linesPerKey; ++i) {
      // Six lines per key give the four named modifiers, then Hyper4 and Hyper5. Four lines per
      // key give the same text as realisticConfig.
      std::string modifier = i < 4 ? Modifiers[i] : "Hyper" + std::to_string(i);
      text += bindingLine(key, modifier, i);
    }
  }
  return text;
}

std::string clickConfig(int doubleClickTimeMs) {
  return "kValeDoubleClickTime " + std::to_string(doubleClickTimeMs) + "\n" +
         "*kValeMButton1 [.none; !BenchPress; " + ClickCommand + "; !BenchDouble]\n";
}

std::string benchDesktopFolder() {
  char temp[MAX_PATH];
  DWORD length = GetTempPathA(MAX_PATH, temp);
  // A result of MAX_PATH or more means the path did not fit and the buffer cannot be used.
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string folder = std::string(temp) + "kvale-bench-desktop";
  // The result is not checked, because the call also fails when the folder is left from an earlier
  // run. The attributes decide instead, and a plain file of that name yields the empty string.
  CreateDirectoryA(folder.c_str(), NULL);
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::string();
  }
  return folder;
}
