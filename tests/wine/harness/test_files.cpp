/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and does file work for tests through
 * the system's wide calls. Paths are widened just before each call, and names found on disk come
 * back through utf8Text. Removing and listing trees both recurse over folderNames, and a temporary
 * folder is cleared with removeTree before makeFolder creates it. The two drop builders differ in
 * the kind of string they hand to dropBlock.
 */
#include "harness/test_files.h"

#include "standin/host/drop_block.h"

std::wstring wideText(const std::string& utf8) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  // The first call only measures. With an explicit length no terminator is counted: the two UTF-8
  // bytes of "é" give one unit.
  int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), NULL, 0);
  std::wstring wide((size_t)units, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &wide[0], units);
  return wide;
}

// Measures, then converts, as wideText does; a euro sign is one unit and becomes three bytes.
std::string utf8Text(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), NULL, 0, NULL, NULL);
  std::string utf8((size_t)bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), &utf8[0], bytes, NULL, NULL);
  return utf8;
}

// Decides by a round trip: converts to the code page, converts back and compares. When the
// comparison fails, *ansi still holds the substituted text, so use it only after true. Empty text
// succeeds with an empty result.
bool ansiSpelling(const std::string& utf8, std::string* ansi) {
  std::wstring wide = wideText(utf8);
  ansi->clear();
  if (wide.empty()) return true;
  UINT codePage = GetACP();
  int bytes = WideCharToMultiByte(codePage, 0, wide.data(), (int)wide.size(), NULL, 0, NULL, NULL);
  if (bytes <= 0) return false;
  ansi->assign((size_t)bytes, '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), (int)wide.size(), &(*ansi)[0], bytes, NULL, NULL);
  // A character without a spelling comes back as the default character or as its nearest
  // look-alike: either way, not as itself.
  int units = MultiByteToWideChar(codePage, 0, ansi->data(), bytes, NULL, 0);
  std::wstring back((size_t)units, L'\0');
  MultiByteToWideChar(codePage, 0, ansi->data(), bytes, &back[0], units);
  return back == wide;
}

bool makeTempFolder(const char* prefix, std::string* path) {
  static int serial = 0;
  wchar_t temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  // When the buffer is too small the call returns the size it needs, and `temp` holds no path to
  // use.
  if (length == 0 || length >= MAX_PATH) return false;
  *path = utf8Text(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++serial);
  removeTree(*path);  // left by an earlier process of the same id
  return makeFolder(*path);
}

// Creates the last level only; false when the parent is missing or the name is already taken.
bool makeFolder(const std::string& path) {
  return CreateDirectoryW(wideText(path).c_str(), NULL) != 0;
}

void removeTree(const std::string& path) {
  std::wstring wide = wideText(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // The contents go first, since RemoveDirectoryW takes only an empty folder.
    for (const std::string& name : folderNames(path)) removeTree(path + "\\" + name);
    RemoveDirectoryW(wide.c_str());
  } else {
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
  }
}

bool writeFile(const std::string& path, const std::string& contents) {
  HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, contents.data(), (DWORD)contents.size(), &written, NULL);
  CloseHandle(file);
  // A short write counts as a failure even when the call itself succeeded.
  return ok && written == contents.size();
}

std::string readFile(const std::string& path, const std::string& missing) {
  // Sharing for writing lets this read a file that another handle still has open for writing, if
  // that handle shares reading.
  HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return missing;
  // The loop ends at the first read that gives no bytes. A read that fails midway ends it too, and
  // what was read so far is returned.
  std::string contents;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) contents.append(buffer, got);
  CloseHandle(file);
  return contents;
}

bool pathExists(const std::string& path) {
  return GetFileAttributesW(wideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wideText(folder + "\\*").c_str(), &found);
  // A missing folder gives an empty list, just as an empty one does.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = utf8Text(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// `folder` is the real path and `prefix` the same place relative to the root: a file "b.txt" in
// subfolder "a" gets the key "a\b.txt", after "a\" for the folder itself.
static void listTree(const std::string& folder, const std::string& prefix,
                     std::map<std::string, std::string>* out) {
  for (const std::string& name : folderNames(folder)) {
    std::string path = folder + "\\" + name;
    DWORD attributes = GetFileAttributesW(wideText(path).c_str());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[prefix + name + "\\"] = "";
      // Following a link that points to a folder above it could recurse without end.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) listTree(path, prefix + name + "\\", out);
    } else {
      (*out)[prefix + name] = readFile(path, "<no such file>");
    }
  }
}

// The map sorts by path, so two trees compare equal whatever order the system listed them in.
std::map<std::string, std::string> treeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  listTree(folder, "", &tree);
  return tree;
}

HDROP makeDrop(const std::vector<std::string>& paths) {
  std::vector<std::wstring> wide;
  for (const std::string& path : paths) wide.push_back(wideText(path));
  return (HDROP)dropBlock(wide);
}

// The bytes are passed on as they are, without conversion.
HDROP makeAnsiDrop(const std::vector<std::string>& ansiPaths) {
  return (HDROP)dropBlock(ansiPaths);
}
