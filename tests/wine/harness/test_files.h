// Files for tests that copy, drop or list them: a temporary folder of the test's own, plain
// file writes and reads from the test program (whose calls are not traced), and drops built
// the way the shell builds them. Paths and names are UTF-8 text here and reach the system
// through its wide calls, so a name holds any character whatever the ANSI code page.
#ifndef KVALE_TESTS_HARNESS_TEST_FILES_H
#define KVALE_TESTS_HARNESS_TEST_FILES_H

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <string>
#include <vector>

// UTF-8 to UTF-16 and back.
std::wstring wideText(const std::string& utf8);
std::string utf8Text(const std::wstring& wide);

// The text in the ANSI code page, when every character of it has its own spelling there (no
// replacement, no nearest look-alike); false otherwise.
bool ansiSpelling(const std::string& utf8, std::string* ansi);

// Makes an empty folder PREFIX-PID-SERIAL under the system's temporary folder, so that tests
// running at once in other processes, and earlier tests of this one, never share it. *path is
// set to the folder's name whenever the temporary folder is known, even when making it failed.
bool makeTempFolder(const char* prefix, std::string* path);

bool makeFolder(const std::string& path);

// Removes a file, or a folder with everything inside it; read-only files too.
void removeTree(const std::string& path);

// Creates or replaces a file with exactly these bytes.
bool writeFile(const std::string& path, const std::string& contents);

// The file's bytes, or `missing` when it cannot be opened.
std::string readFile(const std::string& path, const std::string& missing);

bool pathExists(const std::string& path);

// Names in a folder, "." and ".." left out, in the order the system lists them.
std::vector<std::string> folderNames(const std::string& folder);

// Every file below `folder` by its path relative to it, with its bytes ("<no such file>" when
// it cannot be read); folders end in "\" with no bytes; links are listed, not followed.
std::map<std::string, std::string> treeOf(const std::string& folder);

// A drop as the shell hands it over: movable global memory holding a DROPFILES header, then
// each path with its terminator, then one more terminator (two for an empty list, so that a
// reader looking for the double terminator stays inside the block). The receiver frees it with
// DragFinish. makeDrop builds it wide (fWide set), as the shell does; makeAnsiDrop takes paths
// already spelled in the ANSI code page (ansiSpelling) and builds the older 8-bit form.
HDROP makeDrop(const std::vector<std::string>& paths);
HDROP makeAnsiDrop(const std::vector<std::string>& ansiPaths);

#endif
