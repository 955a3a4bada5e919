// Paths of a theme written for Windows, read by the native checker: "\" is a separator as it is
// for the host on Windows, and a drive letter is mapped to a folder by --drive C:=DIR. Pure: no
// platform headers. The Windows build reads paths as they stand and uses none of this.
#ifndef KVALE_CHECKER_CHECK_PATHS_H
#define KVALE_CHECKER_CHECK_PATHS_H

#include <stddef.h>

enum { CheckDriveCount = 26, CheckPathSize = 3 * 4096, CheckDriveProblemSize = 80 };

struct CheckDrives {
  const char* folders[CheckDriveCount];  // by letter A..Z; null: not mapped
};

// Adds "C:=DIR" (any case of the letter, DIR not empty). 0 with `problem` filled when it does not
// read or the letter is mapped already.
int addDriveOption(CheckDrives* drives, const char* text, char* problem, int size);

// The drive letter of "C:..." in upper case, or 0 when the path has none.
char pathDriveLetter(const char* path);

// `path` as the native file system names it: "\" turned into "/", and a drive letter replaced by
// its folder ("C:\x" and "C:x" both give DIR/x). 0 when the path has a drive letter that no
// --drive maps, or when the result does not fit `size` bytes.
int nativeThemePath(const CheckDrives* drives, const char* path, char* mapped, int size);

// How a path was found: as written; only in other letter cases (part by part, as Windows finds
// names); not at all; or at a part that two names match in other cases (Windows holds only one).
enum CheckCaseKind { CheckCaseAsWritten, CheckCaseFolded, CheckCaseMissing, CheckCaseAmbiguous };
enum { CheckCaseNamesSize = 600 };

struct CheckCaseLookup {
  int kind;
  char native[CheckPathSize];      // AsWritten, Folded: the native path to read
  char found[CheckPathSize];       // Folded: the path as written, each part in the case found
  char names[CheckCaseNamesSize];  // Ambiguous: "A" and "B" in FOLDER (as found up to there)
};

// Looks `path` up as Windows would on this file system: as written first, and otherwise part by
// part below the drive's folder (for a drive letter) or the current folder, without regard to
// the case of ASCII letters. The drive's folder itself is taken as given. Fills `lookup`, returns
// its kind; a path that nativeThemePath cannot map is Missing with `native` empty.
int lookUpThemePath(const CheckDrives* drives, const char* path, CheckCaseLookup* lookup);

// A ConfigFileReader over lookUpThemePath; `context` is the CheckDrives.
int readThemeFile(void* context, const char* path, char** bytes, size_t* length);

// The ConfigPathNote of readThemeFile: a path read in another case, or an ambiguous one.
int themePathNote(void* context, const char* path, char* text, int size);

#endif
