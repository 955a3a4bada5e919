// kvale-check natively reads a theme written for Windows: "\" as a separator and drive letters
// mapped with --drive, for includes and for whether the desktop folder exists.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "checker/check_config.h"
#include "checker/check_folder.h"
#include "checker/check_paths.h"

namespace {

struct PathCase {
  const char* path;
  const char* mapped;  // null: not read (a drive no --drive maps)
};

const PathCase PathCases[] = {
    {"night\\monitors.rc", "night/monitors.rc"},
    {"night/monitors.rc", "night/monitors.rc"},
    {"./night\\sub/more.rc", "./night/sub/more.rc"},
    {"C:\\Themes\\night\\monitors.rc", "/mnt/c/Themes/night/monitors.rc"},
    {"c:/Themes/x.rc", "/mnt/c/Themes/x.rc"},
    {"C:x.rc", "/mnt/c/x.rc"},
    {"D:\\x.rc", "/d/x.rc"},  // the folder's trailing / is not doubled
    {"E:\\x.rc", nullptr},
    {"/abs/x.rc", "/abs/x.rc"},
};

TEST(CheckerPaths, WindowsPathsAsTheNativeFileSystemNamesThem) {
  CheckDrives drives = {};
  char problem[CheckDriveProblemSize];
  ASSERT_EQ(1, addDriveOption(&drives, "c:=/mnt/c", problem, sizeof problem));
  ASSERT_EQ(1, addDriveOption(&drives, "D:=/d/", problem, sizeof problem));
  for (const PathCase& c : PathCases) {
    SCOPED_TRACE(c.path);
    char mapped[CheckPathSize];
    int read = nativeThemePath(&drives, c.path, mapped, sizeof mapped);
    ASSERT_EQ(c.mapped != nullptr ? 1 : 0, read);
    if (read) EXPECT_STREQ(c.mapped, mapped);
  }
  // A result that does not fit is not read.
  char small[8];
  EXPECT_EQ(0, nativeThemePath(&drives, "C:\\x.rc", small, sizeof small));
  EXPECT_EQ(0, nativeThemePath(&drives, "abcdefgh", small, sizeof small));
  EXPECT_EQ(1, nativeThemePath(&drives, "abcdefg", small, sizeof small));
}

TEST(CheckerPaths, DriveOptionsAndTheirRefusals) {
  struct {
    const char* option;
    const char* problem;  // empty: accepted
  } cases[] = {
      {"C:=/mnt/c", ""},
      {"c:=/other", "--drive C: is given twice"},
      {"D:", "--drive needs LETTER:=DIR, e.g. C:=/mnt/c"},
      {"D:=", "--drive needs LETTER:=DIR, e.g. C:=/mnt/c"},
      {"DD:=/x", "--drive needs LETTER:=DIR, e.g. C:=/mnt/c"},
      {"1:=/x", "--drive needs LETTER:=DIR, e.g. C:=/mnt/c"},
      {"z:=/z", ""},
  };
  CheckDrives drives = {};
  for (const auto& c : cases) {
    char problem[CheckDriveProblemSize] = "";
    int accepted = addDriveOption(&drives, c.option, problem, sizeof problem);
    EXPECT_EQ(c.problem[0] == 0 ? 1 : 0, accepted) << c.option;
    if (!accepted) EXPECT_STREQ(c.problem, problem) << c.option;
  }
  EXPECT_STREQ("/mnt/c", drives.folders['C' - 'A']);
  EXPECT_STREQ("/z", drives.folders['Z' - 'A']);
}

// A theme on disk: an include written with "\" relative to the theme, one absolute on drive C:,
// and a desktop folder on C:, read with and without --drive.
class CheckerTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    root = ::testing::TempDir() + "kvale-check-paths-" + std::to_string(getpid());
    for (const char* folder : {"", "/theme", "/theme/night", "/c", "/c/Themes", "/c/Desk"}) {
      mkdir((root + folder).c_str(), 0755);
    }
    write("/theme/night/monitors.rc", "kValeWorkArea 0 0 0 -30\n");
    write("/c/Themes/more.rc", "kValeDoubleClickTime 400\n");
    write("/theme/theme.rc",
          "ThemeDir \"night\"\ninclude \"$ThemeDir$\\monitors.rc\"\n"
          "include \"C:\\Themes\\more.rc\"\nkValeDesktopFolder C:\\Desk\n");
  }

  void TearDown() override {
    releaseCheckReport(&report);
    configTextFree(&config);
    for (const char* name : {"/theme/night/monitors.rc", "/c/Themes/more.rc", "/theme/theme.rc"}) {
      remove((root + name).c_str());
    }
    for (const char* folder : {"/theme/night", "/theme", "/c/Themes", "/c/Desk", "/c", ""}) {
      rmdir((root + folder).c_str());
    }
  }

  void write(const char* name, const char* text) {
    FILE* file = fopen((root + name).c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs(text, file);
    fclose(file);
  }

  void check(const CheckDrives* drives) {
    std::string base = root + "/theme";
    ConfigReadOptions options = {};
    options.baseFolder = base.c_str();
    options.readFile = readThemeFile;
    options.readContext = (void*)drives;
    std::string file = base + "/theme.rc";
    ASSERT_EQ(1, configTextLoadFileWith(&config, file.c_str(), &options));
    report.drives = drives;
    const int32_t screens[] = {1024, 768};
    checkConfiguration(&config, "theme.rc", screens, 1, &report);
  }

  std::string root;
  ConfigText config = {};
  CheckReport report = {};
};

TEST_F(CheckerTheme, BackslashIncludesAreReadAndDrivesNeedMapping) {
  CheckDrives none = {};
  check(&none);
  EXPECT_STREQ("0 0 0 -30", report.settings[CheckWorkAreaLine].text);
  EXPECT_EQ(1, report.settings[CheckDoubleClickTime].numberIsDefault);
  EXPECT_EQ(CheckFolderUnchecked, report.folderState);
  ASSERT_EQ(1, report.warningCount);
  EXPECT_STREQ("include \"C:\\Themes\\more.rc\": the file cannot be read: its lines are left out "
               "(no --drive maps C:)",
               report.warnings[0].text);
}

TEST_F(CheckerTheme, AMappedDriveReadsAbsolutePathsAndTheFolder) {
  CheckDrives drives = {};
  std::string c = root + "/c";
  drives.folders['C' - 'A'] = c.c_str();
  check(&drives);
  EXPECT_EQ(400, report.settings[CheckDoubleClickTime].number);
  EXPECT_EQ(CheckFolderExists, report.folderState);
  EXPECT_EQ(0, report.warningCount);
  rmdir((root + "/c/Desk").c_str());
  EXPECT_EQ(CheckFolderMissing, desktopFolderState("C:\\Desk", &drives));
  EXPECT_EQ(CheckFolderUnchecked, desktopFolderState("Desk", &drives));
  EXPECT_EQ(CheckFolderUnchecked, desktopFolderState("C:\\Desk", nullptr));
}

}  // namespace
