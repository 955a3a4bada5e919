// kvale-check [--screen WxH ...] [--monitor WxH[@X,Y][/PERCENT] ...] [--scale PERCENT]
//             [--picture FILE.svg] [--format text|json] [--set Name=Value ...] [--base DIR]
//             [--drive C:=DIR ...] FILE
//
// Tells a theme author what the module will do with a configuration: each setting's value and
// where it came from, what became of every binding line and why, what each gesture runs, the
// work area on each screen size, and warnings about keys that are likely typos. Exit status 0:
// nothing skipped and no warning; 1: something skipped or warned; 2: FILE cannot be read (or the
// command line is wrong). --questions lists the host calls the module makes for FILE instead.
// FILE is read as the host reads it, with its includes (relative ones taken from --base DIR,
// by default FILE's folder); --set gives a variable the host defines itself, such as the
// theme's folder. The native build reads the theme's paths as the host on Windows does, "\" as a
// separator, and --drive maps a drive letter to a folder so that absolute paths are read too.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checker/check_config.h"
#include "checker/check_output.h"
#include "checker/check_paths.h"

enum {
  ExitClean = 0,
  ExitFindings = 1,
  ExitUnreadable = 2,
  MaxScreenSide = 1000000,
  MaxSettings = 64,
  FolderSize = 4096
};

static const char Usage[] =
    "usage: kvale-check [--screen WxH ...] [--monitor WxH[@X,Y][/PERCENT] ...]\n"
    "                   [--scale PERCENT] [--picture FILE.svg] [--format text|json]\n"
    "                   [--set Name=Value ...] [--base DIR]\n"
    "                   [--drive C:=DIR ...] FILE   (--drive: the native build only)\n"
    "       kvale-check --questions FILE   (the host calls the module makes for FILE, in order)\n";

// "WxH" with two positive whole numbers.
static int readScreen(const char* text, int32_t* width, int32_t* height) {
  char* end;
  long w = strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return 0;
  const char* second = end + 1;
  long h = strtol(second, &end, 10);
  if (end == second || *end != 0) return 0;
  if (w <= 0 || h <= 0 || w > MaxScreenSide || h > MaxScreenSide) return 0;
  *width = (int32_t)w;
  *height = (int32_t)h;
  return 1;
}

static int usageError(const char* problem, const char* argument = "") {
  fprintf(stderr, "kvale-check: %s%s\n%s", problem, argument, Usage);
  return ExitUnreadable;
}

// "Name=Value" with a name of letters, digits and _ . - (a key the host could read).
static int readSetting(const char* text) {
  int length = 0;
  while (text[length] != 0 && text[length] != '=') {
    char c = text[length];
    int fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
    if (!fits) return 0;
    ++length;
  }
  return length > 0 && length <= ConfigNameMaxChars && text[length] == '=';
}

// The folder part of `path` ("" when it has none).
static void folderOf(const char* path, char* folder, int size) {
  int end = 0;
  for (int i = 0; path[i] != 0; ++i) {
    if (path[i] == '/' || path[i] == '\\') end = i;
  }
  if (end == 0 && path[0] != '/' && path[0] != '\\') {
    folder[0] = 0;
    return;
  }
  snprintf(folder, (size_t)size, "%.*s", end == 0 ? 1 : end, path);
}

int main(int argc, char** argv) {
  int32_t screens[2 * CheckMaxScreens];
  int screenCount = 0;
  int json = 0;
  int questions = 0;
  const char* file = 0;
  const char* settings[MaxSettings];
  int settingCount = 0;
  const char* base = 0;
  const char* picture = 0;
  CheckMonitorReport monitors;
  memset(&monitors, 0, sizeof monitors);
  CheckDrives drives;
  memset(&drives, 0, sizeof drives);
  CheckScaleReport scale;
  memset(&scale, 0, sizeof scale);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      printf("%s", Usage);
      return ExitClean;
    } else if (strcmp(arg, "--version") == 0) {
      printf("kvale-check for %s\n", checkModuleVersion());
      return ExitClean;
    } else if (strcmp(arg, "--questions") == 0) {
      questions = 1;
    } else if (strcmp(arg, "--screen") == 0) {
      if (i + 1 >= argc) return usageError("--screen needs WxH");
      if (screenCount == CheckMaxScreens) return usageError("at most 8 screen sizes");
      if (!readScreen(argv[++i], &screens[2 * screenCount], &screens[2 * screenCount + 1])) {
        return usageError("--screen needs WxH, e.g. 1280x1024");
      }
      ++screenCount;
    } else if (strcmp(arg, "--monitor") == 0) {
      WorkRect rect;
      int placed, percent = 0;
      char head[64];
      if (i + 1 >= argc || !splitMonitorScale(argv[i + 1], head, sizeof head, &percent) ||
          !readMonitorOption(head, &rect, &placed)) {
        return usageError("--monitor needs WxH or WxH@X,Y, e.g. 1280x1024@-1280,0, and may end "
                          "in /PERCENT, 100 to 500");
      }
      if (percent != 0 && monitors.given < CheckScaleMonitors) {
        scale.monitorPercent[monitors.given] = percent;
        scale.shown = 1;
      }
      ++i;
      char problem[CheckMonitorProblemSize];
      if (!addMonitorOption(&monitors, rect, placed, problem, sizeof problem)) {
        return usageError(problem);
      }
    } else if (strcmp(arg, "--scale") == 0) {
      if (i + 1 >= argc || (scale.percent = readScalePercent(argv[i + 1])) == 0) {
        return usageError("--scale needs PERCENT, 100 to 500");
      }
      ++i;
      scale.shown = 1;
    } else if (strcmp(arg, "--picture") == 0) {
      if (i + 1 >= argc) return usageError("--picture needs FILE.svg");
      picture = argv[++i];
      monitors.picture = 1;
    } else if (strcmp(arg, "--format") == 0) {
      if (i + 1 >= argc) return usageError("--format needs text or json");
      const char* format = argv[++i];
      if (strcmp(format, "json") == 0) {
        json = 1;
      } else if (strcmp(format, "text") == 0) {
        json = 0;
      } else {
        return usageError("--format needs text or json");
      }
    } else if (strcmp(arg, "--set") == 0) {
      if (i + 1 >= argc || !readSetting(argv[i + 1])) {
        return usageError("--set needs Name=Value, e.g. ThemeDir=C:\\Themes\\Blue\\");
      }
      if (settingCount == MaxSettings) return usageError("at most 64 --set options");
      settings[settingCount++] = argv[++i];
    } else if (strcmp(arg, "--drive") == 0) {
#if defined(_WIN32)
      return usageError("--drive serves the native build: on Windows drive letters are read as "
                        "they stand");
#else
      char problem[CheckDriveProblemSize];
      if (i + 1 >= argc) return usageError("--drive needs LETTER:=DIR, e.g. C:=/mnt/c");
      if (!addDriveOption(&drives, argv[++i], problem, sizeof problem)) return usageError(problem);
#endif
    } else if (strcmp(arg, "--base") == 0) {
      if (i + 1 >= argc) return usageError("--base needs DIR");
      base = argv[++i];
    } else if (arg[0] == '-' && arg[1] != 0) {
      return usageError("unknown option ", arg);
    } else if (file != 0) {
      return usageError("one FILE only");
    } else {
      file = arg;
    }
  }
  if (file == 0) return usageError("no FILE given");
  // With monitors given, kValeWorkArea is previewed on the primary alone: it is the primary's.
  int screensAreMonitors = screenCount == 0 && monitors.given > 0;
  if (screensAreMonitors) {
    screens[0] = monitors.rects[0].right - monitors.rects[0].left;
    screens[1] = monitors.rects[0].bottom - monitors.rects[0].top;
    screenCount = 1;
  } else if (screenCount == 0) {
    const int32_t Defaults[] = {1024, 768, 1920, 1080};
    memcpy(screens, Defaults, sizeof Defaults);
    screenCount = 2;
  }

  char folder[FolderSize];
  if (base == 0) {
    folderOf(file, folder, sizeof folder);
    base = folder;
  }
  ConfigReadOptions options;
  memset(&options, 0, sizeof options);
  options.baseFolder = base;
  options.settings = settings;
  options.settingCount = settingCount;
#if !defined(_WIN32)
  options.readFile = readThemeFile;
  options.readContext = &drives;
  options.pathNote = themePathNote;
#endif
  ConfigText config;
  if (!configTextLoadFileWith(&config, file, &options)) {
#if !defined(_WIN32)
    char letter = pathDriveLetter(file);
    if (letter != 0 && drives.folders[letter - 'A'] == 0) {
      fprintf(stderr, "kvale-check: cannot read %s (no --drive maps %c:)\n", file, letter);
      return ExitUnreadable;
    }
#endif
    fprintf(stderr, "kvale-check: cannot read %s\n", file);
    return ExitUnreadable;
  }
  CheckReport report;
  memset(&report, 0, sizeof report);
  report.monitors = monitors;
  report.screensAreMonitors = screensAreMonitors;
#if !defined(_WIN32)
  report.drives = &drives;
#endif
  report.scale = scale;
  checkConfiguration(&config, file, screens, screenCount, &report);
  if (picture != 0) {
    FILE* svg = fopen(picture, "w");
    if (svg != 0) {
      writeMonitorPictureWithIcons(svg, &report.monitors, report.scale.shown ? &report.scale : 0,
                                   &report.wallpaper, report.drives, &report.icons);
    }
    if (svg == 0 || fclose(svg) != 0) {
      fprintf(stderr, "kvale-check: cannot write %s\n", picture);
      releaseCheckReport(&report);
      configTextFree(&config);
      return ExitUnreadable;
    }
  }
  if (questions) {
    writeCheckQuestions(stdout, &report);
  } else if (json) {
    writeCheckJson(stdout, &report);
  } else {
    writeCheckText(stdout, &report);
  }
  int status = checkExitStatus(&report);
  releaseCheckReport(&report);
  configTextFree(&config);
  if (fflush(stdout) != 0) return ExitUnreadable;
  return status;
}
