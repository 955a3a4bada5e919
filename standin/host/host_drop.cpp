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

}  // namespace

bool hostDropFiles(HWND hostWindow, const char* paths) {
  std::vector<std::string> list = splitPaths(paths != NULL ? paths : "");
  if (list.empty()) return false;
  WindowSearch search = {hostWindow, NULL};
  EnumThreadWindows(GetCurrentThreadId(), findAcceptingWindow, (LPARAM)&search);
  if (search.found == NULL) return false;
  // The block: the header, then each path with its terminator, then one more terminator.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& path : list) size += path.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (memory == NULL) return false;
  DROPFILES* files = (DROPFILES*)GlobalLock(memory);
  files->pFiles = sizeof(DROPFILES);
  char* at = (char*)files + sizeof(DROPFILES);
  for (const std::string& path : list) {
    memcpy(at, path.c_str(), path.size() + 1);
    at += path.size() + 1;
  }
  GlobalUnlock(memory);
  // Sent rather than posted: the drop is handled before the host takes its next command, so a
  // `quit` typed right after it cannot end the module first.
  SendMessageA(search.found, WM_DROPFILES, (WPARAM)memory, 0);
  return true;
}
