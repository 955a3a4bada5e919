#include "standin/host/host_drop.h"

#include <shlobj.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct WindowSearch {
  HWND exclude;
  HWND found;
};

BOOL CALLBACK findAcceptingWindow(HWND hwnd, LPARAM param) {
  WindowSearch* search = (WindowSearch*)param;
  if (hwnd == search->exclude) return TRUE;
  if ((GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0) return TRUE;
  search->found = hwnd;
  return FALSE;
}

std::vector<std::string> splitPaths(const char* paths) {
  std::vector<std::string> out;
  std::string text(paths);
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(begin, end - begin);
    size_t first = path.find_first_not_of(" \t\"");
    size_t last = path.find_last_not_of(" \t\"");
    if (first != std::string::npos) out.push_back(path.substr(first, last - first + 1));
    begin = end + 1;
  }
  return out;
}

// A typed path as UTF-16: read as UTF-8 when it is well-formed UTF-8 (what a terminal here
// types), otherwise in the ANSI code page (a Windows console or a file written there).
std::wstring widePath(const std::string& path) {
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int units = MultiByteToWideChar(codePage, flags, path.data(), (int)path.size(), NULL, 0);
  if (units <= 0) {
    codePage = CP_ACP;
    flags = 0;
    units = MultiByteToWideChar(codePage, flags, path.data(), (int)path.size(), NULL, 0);
  }
  if (units <= 0) return std::wstring();
  std::wstring wide((size_t)units, L'\0');
  MultiByteToWideChar(codePage, flags, path.data(), (int)path.size(), &wide[0], units);
  return wide;
}

}  // namespace

bool hostDropFiles(HWND hostWindow, const char* paths) {
  std::vector<std::string> list = splitPaths(paths != NULL ? paths : "");
  if (list.empty()) return false;
  WindowSearch search = {hostWindow, NULL};
  EnumThreadWindows(GetCurrentThreadId(), findAcceptingWindow, (LPARAM)&search);
  if (search.found == NULL) return false;
  // The block, wide as the shell builds it: the header, then each path with its terminator,
  // then one more terminator.
  std::vector<std::wstring> wide;
  for (const std::string& path : list) wide.push_back(widePath(path));
  size_t size = sizeof(DROPFILES) + sizeof(wchar_t);
  for (const std::wstring& path : wide) size += (path.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (memory == NULL) return false;
  DROPFILES* files = (DROPFILES*)GlobalLock(memory);
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  wchar_t* at = (wchar_t*)((char*)files + sizeof(DROPFILES));
  for (const std::wstring& path : wide) {
    memcpy(at, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    at += path.size() + 1;
  }
  GlobalUnlock(memory);
  // Sent rather than posted: the drop is handled before the host takes its next command, so a
  // `quit` typed right after it cannot end the module first.
  SendMessageA(search.found, WM_DROPFILES, (WPARAM)memory, 0);
  return true;
}
