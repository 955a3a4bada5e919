// kvale-check natively reads a theme written for Windows: "\" as a separator and drive letters
// mapped with --drive, for includes and for whether the desktop folder exists.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "checker/check_config.h"
#include "checker/check_folder.h"
#include "checker/check_paths.h"

namespace {

// Tests how theme paths written for Windows become paths the running system can open, first as
// string mapping alone, then on small trees of real files. The mapping tests run tables through
// addDriveOption and nativeThemePath. The two fixtures build a tree below the test temp folder,
// load a theme with configTextLoadFileWith, passing readThemeFile as the reader and the drives as
// its context, and hand the result to checkConfiguration. Includes are therefore settled before
// the desktop folder is judged, and check() gives the same drives to both steps. TearDown releases
// the report and configuration, then deletes files before the folders that hold them.
struct PathCase {
  const char* path;
  const char* mapped;  // null: not read (a drive no --drive maps)
};

// The folders come from the options the test adds: C is /mnt/c and D is /d/. A drive letter counts
// in either case, and a path without a slash after the colon, such as C:x.rc, is taken from the
// drive's folder and becomes /mnt/c/x.rc.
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
  // The room needed is that of the result, not of the path given: /mnt/c/x.rc has 11 characters.
  // Of the plain names, seven characters and the terminating null fill the 8 bytes exactly, while
  // eight would need 9.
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
  // All rows add to this one set, so their order matters: c:=/other is refused because the row
  // before it has already taken C.
  CheckDrives drives = {};
  for (const auto& c : cases) {
    char problem[CheckDriveProblemSize] = "";
    int accepted = addDriveOption(&drives, c.option, problem, sizeof problem);
    EXPECT_EQ(c.problem[0] == 0 ? 1 : 0, accepted) << c.option;
    if (!accepted) EXPECT_STREQ(c.problem, problem) << c.option;
  }
  // The slot is the upper-case letter's distance from A, so z lands in slot 25. C still holding
  // /mnt/c shows that the refused second option changed nothing.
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
    // On disk the backslashes are single. $ThemeDir$ turns the first include into
    // night\monitors.rc, which is relative to the theme's folder, while the second include and the
    // desktop folder need drive C:.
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
    // rmdir takes empty folders alone, so the order runs from the deepest up to the root. A test
    // may have removed /c/Desk already; that call then fails and its result is not looked at.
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
    // The folder check takes its drives from the report, so they have to be set before
    // checkConfiguration runs.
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
  // With no folder for C: nothing can be said about the desktop folder, so its state is unchecked
  // rather than missing, and it adds no warning of its own: the single one below is the include's.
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
  // The folder goes away after the check, and the direct call then finds it missing, so the state
  // is looked up afresh. A folder without a drive letter, or no drives at all, leaves it
  // unchecked.
  rmdir((root + "/c/Desk").c_str());
  EXPECT_EQ(CheckFolderMissing, desktopFolderState("C:\\Desk", &drives));
  EXPECT_EQ(CheckFolderUnchecked, desktopFolderState("Desk", &drives));
  EXPECT_EQ(CheckFolderUnchecked, desktopFolderState("C:\\Desk", nullptr));
}

}  // namespace

namespace {

// Names found as Windows finds them: in any letter case, part by part below a drive's folder.
class CheckerCase : public ::testing::Test {
 protected:
  void SetUp() override {
    root = ::testing::TempDir() + "kvale-check-case-" + std::to_string(getpid());
    // Twins beside twins, and X.rc beside x.rc below, can exist together just on a file system
    // that tells letter cases apart; the ambiguous rows need one.
    for (const char* folder : {"", "/c", "/c/Themes", "/c/Themes/Night", "/c/Pair", "/c/Twins",
                               "/c/twins", "/c/Desk"}) {
      made.push_back(root + folder);
      mkdir(made.back().c_str(), 0755);
    }
    for (const char* name : {"/c/Themes/Night/Monitors.rc", "/c/Themes/Night/look.rc",
                             "/c/Pair/x.rc", "/c/Pair/X.rc", "/c/Pair/a.rc", "/c/Pair/A.rc"}) {
      write(name, "kValeDoubleClickTime 400\n");
    }
    c = root + "/c";
    drives.folders['C' - 'A'] = c.c_str();
  }

  void TearDown() override {
    releaseCheckReport(&report);
    configTextFree(&config);
    for (auto file = files.rbegin(); file != files.rend(); ++file) remove(file->c_str());
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) rmdir(folder->c_str());
  }

  void write(const char* name, const char* text) {
    files.push_back(root + name);
    FILE* file = fopen(files.back().c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs(text, file);
    fclose(file);
  }

  // The theme file `text`, read from the folder C:\Themes with the checker's reader and notes.
  void check(const char* text) {
    write("/c/Themes/theme.rc", text);
    ConfigReadOptions options = {};
    options.baseFolder = "C:\\Themes";
    options.readFile = readThemeFile;
    options.readContext = &drives;
    options.pathNote = themePathNote;
    // The theme itself has a Windows path, so the load depends on readThemeFile mapping C: to the
    // tree; the text was written there under its native name.
    ASSERT_EQ(1, configTextLoadFileWith(&config, "C:\\Themes\\theme.rc", &options));
    report.drives = &drives;
    const int32_t screens[] = {1024, 768};
    checkConfiguration(&config, "theme.rc", screens, 1, &report);
  }

  std::string root, c;
  std::vector<std::string> made, files;
  CheckDrives drives = {};
  ConfigText config = {};
  CheckReport report = {};
};

struct CaseLookUp {
  const char* path;
  int kind;
  const char* shown;  // Folded: the path as found; Ambiguous: the names
};

const CaseLookUp CaseLookUps[] = {
    {"C:\\Themes\\Night\\Monitors.rc", CheckCaseAsWritten, ""},
    {"C:\\themes\\NIGHT\\monitors.RC", CheckCaseFolded, "C:\\Themes\\Night\\Monitors.rc"},
    {"c:/THEMES/Night/LOOK.rc", CheckCaseFolded, "c:/Themes/Night/look.rc"},
    {"C:themes\\night\\Look.rc", CheckCaseFolded, "C:Themes\\Night\\look.rc"},
    {"C:\\Themes\\Night\\none.rc", CheckCaseMissing, ""},
    {"C:\\Themes\\Nights\\look.rc", CheckCaseMissing, ""},
    // A name that stands as written is read even beside its twin in another case.
    {"C:\\Pair\\x.rc", CheckCaseAsWritten, ""},
    {"C:\\PAIR\\x.RC", CheckCaseAmbiguous, "\"X.rc\" and \"x.rc\" in C:\\Pair"},
    {"C:\\Pair\\A.RC", CheckCaseAmbiguous, "\"A.rc\" and \"a.rc\" in C:\\Pair"},
    {"C:\\TWINS\\f.rc", CheckCaseAmbiguous, "\"Twins\" and \"twins\" in C:\\"},
    {"E:\\x.rc", CheckCaseMissing, ""},
};

TEST_F(CheckerCase, PathsAreFoundInAnyCasePartByPart) {
  CheckCaseLookup lookup;
  for (const CaseLookUp& c : CaseLookUps) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.kind, lookUpThemePath(&drives, c.path, &lookup));
    if (c.kind == CheckCaseFolded) EXPECT_STREQ(c.shown, lookup.found);
    if (c.kind == CheckCaseAmbiguous) EXPECT_STREQ(c.shown, lookup.names);
    if (c.kind == CheckCaseFolded || c.kind == CheckCaseAsWritten) {
      struct stat facts;
      EXPECT_EQ(0, stat(lookup.native, &facts)) << lookup.native;
    }
  }
  // A path without a drive letter is looked up the same way, and the drive's own folder is taken
  // as given.
  std::string plain = root + "/c/THEMES/night/monitors.rc";
  EXPECT_EQ(CheckCaseFolded, lookUpThemePath(&drives, plain.c_str(), &lookup));
  EXPECT_EQ(root + "/c/Themes/Night/Monitors.rc", lookup.found);
  std::string upper = root + "/C";
  CheckDrives wrong = {};
  wrong.folders['C' - 'A'] = upper.c_str();
  EXPECT_EQ(CheckCaseMissing, lookUpThemePath(&wrong, "C:\\Themes\\Night\\look.rc", &lookup));
}

TEST_F(CheckerCase, IncludesAndTheFolderInOtherCasesAreReadAndNamed) {
  // The include is relative to C:\Themes and folds to Night\Monitors.rc, whose line gives the 400;
  // a difference in case warns but does not stop the reading.
  check("include Night\\MONITORS.rc\nkValeDesktopFolder C:\\DESK\n");
  EXPECT_EQ(400, report.settings[CheckDoubleClickTime].number);
  EXPECT_EQ(CheckFolderExists, report.folderState);
  ASSERT_EQ(2, report.warningCount);
  EXPECT_STREQ("include found as \"" "C:\\Themes\\Night\\Monitors.rc" "\": the letter case "
               "differs, as Windows allows",
               report.warnings[0].text);
  EXPECT_STREQ("the desktop folder found as \"C:\\Desk\": the letter case differs, as Windows "
               "allows",
               report.warnings[1].text);
}

TEST_F(CheckerCase, AnAmbiguousPairIsNamedAndNotRead) {
  // X.RC matches neither X.rc nor x.rc as written, so choosing one would be a guess: the include
  // is left out and the double-click time stays at its default. The folder is unchecked, not
  // missing, for the same reason, and the .. stays in the folder name the warning gives.
  check("include ..\\Pair\\X.RC\nkValeDesktopFolder C:\\TWINS\n");
  EXPECT_EQ(1, report.settings[CheckDoubleClickTime].numberIsDefault);
  EXPECT_EQ(CheckFolderUnchecked, report.folderState);
  ASSERT_EQ(2, report.warningCount);
  EXPECT_STREQ("include: \"X.rc\" and \"x.rc\" in C:\\Themes\\..\\Pair differ only in letter "
               "case, and Windows holds only one of them: the include is not read",
               report.warnings[0].text);
  EXPECT_STREQ("the desktop folder: \"Twins\" and \"twins\" in C:\\ differ only in letter case, "
               "and Windows holds only one of them",
               report.warnings[1].text);
}

}  // namespace
