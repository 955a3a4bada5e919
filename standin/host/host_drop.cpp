#include "standin/host/host_drop.h"

#include <string>
#include <vector>

#include "standin/host/drop_block.h"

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
  // Wide, as the shell builds its drops.
  std::vector<std::wstring> wide;
  for (const std::string& path : list) wide.push_back(widePath(path));
  HGLOBAL memory = dropBlock(wide);
  if (memory == NULL) return false;
  // Sent rather than posted: the drop is handled before the host takes its next command, so a
  // `quit` typed right after it cannot end the module first.
  SendMessageA(search.found, WM_DROPFILES, (WPARAM)memory, 0);
  return true;
}
