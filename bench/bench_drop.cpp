// The host thread's longest wait while a 1 GiB file dropped on the desktop is copied: a second
// thread pings the desktop window every 5 ms and keeps the longest time to an answer. Once with
// the copy on the host's thread (as without kValeCopyInBackground), once with it.
#include <windows.h>

#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/bench_ping.h"
#include "standin/host/drop_block.h"

namespace {

const LONGLONG DropBytes = 1024LL * 1024 * 1024;
const double DropGoalMs = 16.0;  // one frame

bool makeSparse(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end;
  end.QuadPart = DropBytes;
  bool ok = SetFilePointerEx(file, end, NULL, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

// The copy is whole and closed.
bool copyDone(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool whole = GetFileSizeEx(file, &size) && size.QuadPart == DropBytes;
  CloseHandle(file);
  return whole;
}

std::wstring wide(const std::string& text) {
  std::wstring out;
  for (char c : text) out += (wchar_t)(unsigned char)c;  // the bench's folders are ASCII
  return out;
}

// One drop of the 1 GiB file; the longest wait in ms, or a negative number with `why`.
double longestWaitOfOneDrop(const BenchContext& context, bool background, std::string* why) {
  std::string folder = context.desktopFolder;
  std::wstring source = wide(folder) + L"-source.bin";
  std::wstring copy = wide(folder) + L"\\kvale-bench-desktop-source.bin";  // its name
  DeleteFileW(copy.c_str());
  if (!makeSparse(source)) {
    *why = "cannot make the 1 GiB file";
    return -1;
  }
  std::string config = "kValeDesktopFolder \"" + folder + "\"\n";
  if (background) config += "kValeCopyInBackground true\n";
  context.standin.configSetText(config.c_str());
  const BenchModule& module = context.kvale;
  if (module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "") != 0) {
    *why = "kvale.dll did not start";
    DeleteFileW(source.c_str());
    return -1;
  }
  drainMessages();
  WindowPing probe = {registeredDesktopWindow(), 0, 0, 0.0, 0};
  HANDLE thread = CreateThread(NULL, 0, pingWindow, &probe, 0, NULL);
  // One answer before the drop, so that the longest wait covers the whole copy.
  double started = nowMs();
  while (probe.pings < 1 && nowMs() - started < 10000) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    drainMessages();
  }
  std::vector<std::wstring> paths(1, source);
  PostMessageW(probe.window, WM_DROPFILES, (WPARAM)dropBlock(paths), 0);
  double deadline = nowMs() + 120000;
  while (!copyDone(copy) && nowMs() < deadline) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    drainMessages();
  }
  bool done = copyDone(copy);
  probe.stop = 1;
  while (WaitForSingleObject(thread, 5) == WAIT_TIMEOUT) drainMessages();
  CloseHandle(thread);
  module.quitModule((HINSTANCE)module.library);
  drainMessages();
  DeleteFileW(copy.c_str());
  DeleteFileW(source.c_str());
  if (!done || probe.pings < 2) {
    *why = done ? "the probe got no answer" : "the copy did not end";
    return -1;
  }
  return probe.longestMs;
}

}  // namespace

void measureDropWait(const BenchContext& context, std::vector<Figure>* figures) {
  std::string why;
  double here = longestWaitOfOneDrop(context, false, &why);
  if (here < 0) {
    figures->push_back(figureFailed("drop_wait_host", "longest wait of the host's thread, 1 GiB "
                                    "drop copied on it", why));
  } else {
    figures->push_back(figureContext("drop_wait_host",
                                     "longest wait of the host's thread, 1 GiB drop copied on it",
                                     formatNumber(here, 1) + " ms"));
  }
  double background = longestWaitOfOneDrop(context, true, &why);
  const char* label = "longest wait of the host's thread, 1 GiB drop with kValeCopyInBackground";
  if (background < 0) {
    figures->push_back(figureFailed("drop_wait_background", label, why));
  } else {
    figures->push_back(figureAtMost("drop_wait_background", label, background, 1, " ms",
                                    DropGoalMs));
  }
}
