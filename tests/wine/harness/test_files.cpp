#include "harness/test_files.h"

#include <shlobj.h>
#include <string.h>

bool makeTempFolder(const char* prefix, std::string* path) {
  static int serial = 0;
  char temp[MAX_PATH];
  DWORD length = GetTempPathA(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) return false;
  *path = std::string(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++serial);
  removeTree(*path);  // left by an earlier process of the same id
  return CreateDirectoryA(path->c_str(), NULL) != 0;
}

void removeTree(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    for (const std::string& name : folderNames(path)) removeTree(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
  } else {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  }
}

bool writeFile(const std::string& path, const std::string& contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, contents.data(), (DWORD)contents.size(), &written, NULL);
  CloseHandle(file);
  return ok && written == contents.size();
}

bool pathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

HDROP makeDrop(const std::vector<std::string>& paths) {
  size_t listBytes = paths.empty() ? 2 : 1;
  for (const std::string& path : paths) listBytes += path.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + listBytes);
  if (memory == NULL) return NULL;
  DROPFILES* header = (DROPFILES*)GlobalLock(memory);
  header->pFiles = sizeof(DROPFILES);
  // Where in the window's client area the files were let go; the module does not read it.
  header->pt.x = 40;
  header->pt.y = 30;
  header->fNC = FALSE;
  header->fWide = FALSE;
  char* list = (char*)(header + 1);
  for (const std::string& path : paths) {
    memcpy(list, path.c_str(), path.size() + 1);
    list += path.size() + 1;
  }
  *list = 0;  // an empty list's second terminator is the zeroed byte after it
  GlobalUnlock(memory);
  return (HDROP)memory;
}
