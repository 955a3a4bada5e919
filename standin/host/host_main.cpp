// kvale-host.exe: a small shell host for trying a desktop module by hand or from a script.
//
//   kvale-host.exe [--config FILE] [--module PATH] [--folder DIR] [--trace] [--fail-on-dialog]
//                  [--answer-dialogs] [--at-once] [--reload-elsewhere] [--dpi-aware]
//
// With --dpi-aware the host declares itself per-monitor DPI aware (v2, else v1) before it makes
// any window (most hosts of this family declare no awareness, which is the default).
//
// With --fail-on-dialog, for scripts that answer no dialog, a dialog box that comes up (a message
// box of the module's, say) is printed as `dialog: "CAPTION" "TEXT"` and ends the host with
// status 3 at once. With --answer-dialogs (which wins over it) each box is printed so, once, and
// stays open until an `answer` command presses one of its buttons.
//
// A recycle unloads the module (FreeLibrary) and loads it again, as the family's hosts do. With
// --reload-elsewhere the host first reserves the address range the module was loaded at, so that
// it comes back at another address, unless something still holds it loaded.
//
// Lines and shell requests wait while the module is busy (see drainActions); with --at-once they
// are acted on as they arrive, also inside a message loop of the module's (a message box's), as
// the family's hosts do.
//
// It loads the configuration into the stand-in lsapi.dll, creates the host window, loads the
// module and starts it, then runs the message loop and prints what it sees. Commands come from
// standard input, one per line:
//   version          ask the registered windows for both forms of their version answer
//   recycle          stop the module, reload the configuration, start it again
//   quit             stop the module and end
//   drop P1;P2...    hand the files to the module's window as a drop from the shell would
//   threads          print the number of threads the process has now
//   answer BUTTON    press yes, no, ok or cancel on the dialog box shown now; taken at once,
//                    also while the module waits inside that box
//   anything else    handed to LSExecute(hostWindow, line, SW_SHOWNORMAL): a registered bang
//                    command runs its callback, any other command is printed as `run: ...`
// The end of the input ends the host as `quit` does.
#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <string>

#include "host/lsapi.h"
#include "standin/host/host_dialogs.h"
#include "standin/host/host_dpi.h"
#include "standin/host/host_drop.h"
#include "standin/host/host_input.h"
#include "standin/host/host_module.h"
#include "standin/host/host_output.h"
#include "standin/host/host_window.h"
#include "standin/lsapi/standin_api.h"

namespace {

struct HostOptions {
  char config[MAX_PATH];
  char module[MAX_PATH];
  char folder[MAX_PATH];
  bool trace;
  bool failOnDialog;
  bool dpiAware;
  bool answerDialogs;
  bool atOnce;
  bool reloadElsewhere;
};

enum ActionKind { ActionLine, ActionInputEnd, ActionInterrupt, ActionShellRequest };

struct Action {
  ActionKind kind;
  std::string text;
  WPARAM code;
};

// The host's state. Everything here is used on the window thread only.
HostOptions options;
HostedModule module;
HWND hostWindow;
WNDPROC hostWindowBaseProc;
std::deque<Action> pending;
bool draining;
int moduleDispatchDepth;  // > 0 while the message loop is inside a module window's procedure
bool finished;

// Actions wait while the module is busy (inside its window procedure or inside a call the host
// made), so that a line or a request arriving through a nested message loop, such as that of
// a message box, never stops or re-enters the module under its own feet.
void performAction(const Action& action);

void drainActions() {
  if (options.atOnce && !finished) {
    // Each action as it comes, nested in whatever the thread is doing.
    while (!pending.empty() && !finished) {
      Action action = pending.front();
      pending.pop_front();
      performAction(action);
    }
    return;
  }
  if (draining || moduleDispatchDepth > 0 || finished) return;
  draining = true;
  while (!pending.empty() && !finished) {
    Action action = pending.front();
    pending.pop_front();
    performAction(action);
  }
  draining = false;
}

void queueAction(ActionKind kind, const char* text, WPARAM code) {
  Action action;
  action.kind = kind;
  if (text != NULL) action.text = text;
  action.code = code;
  pending.push_back(action);
  drainActions();
}

void loadConfig() {
  int loaded = standinConfigLoadFile(options.config);
  printLine("config: %s%s", options.config,
            loaded ? "" : " (not readable: the configuration is empty)");
  char note[1024];
  for (int i = 0; standinConfigNote(i, note, sizeof note); ++i) printLine("config: %s", note);
}

void finish(const char* why) {
  printLine("%s: stopping", why);
  moduleStop(&module);
  finished = true;
  PostQuitMessage(0);
}

// The address range the module was loaded at, held reserved so that the next load goes
// elsewhere; released once the module is loaded again.
void* reservedPlace;

void reserveOldPlace(HMODULE library, SIZE_T size) {
  reservedPlace = VirtualAlloc(library, size, MEM_RESERVE, PAGE_NOACCESS);
  if (reservedPlace != NULL) {
    printLine("recycle: old place 0x%llx reserved", (unsigned long long)(uintptr_t)library);
  } else {
    printLine("recycle: old place 0x%llx not free: the module is still loaded there",
              (unsigned long long)(uintptr_t)library);
  }
}

void recycle() {
  printLine("recycle: stopping");
  moduleStop(&module);
  HMODULE oldPlace = module.library;
  SIZE_T oldSize = moduleImageSize(&module);
  moduleUnload(&module);
  loadConfig();
  if (options.reloadElsewhere && oldPlace != NULL) reserveOldPlace(oldPlace, oldSize);
  bool loaded = moduleLoad(&module, options.module);
  if (reservedPlace != NULL) VirtualFree(reservedPlace, 0, MEM_RELEASE);
  reservedPlace = NULL;
  if (!loaded) return;
  moduleStart(&module, hostWindow, options.folder);
}

int buttonId(const std::string& name) {
  if (name == "yes") return IDYES;
  if (name == "no") return IDNO;
  if (name == "ok") return IDOK;
  if (name == "cancel") return IDCANCEL;
  return 0;
}

int processThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

void trimBlanks(std::string* text) {
  const char* blanks = " \t\r\n";
  size_t begin = text->find_first_not_of(blanks);
  if (begin == std::string::npos) {
    text->clear();
    return;
  }
  size_t end = text->find_last_not_of(blanks);
  *text = text->substr(begin, end - begin + 1);
}

void performLine(std::string line) {
  trimBlanks(&line);
  if (line.empty()) return;
  printLine("> %s", line.c_str());
  if (line == "quit") {
    finish("quit");
  } else if (line == "recycle") {
    recycle();
  } else if (line == "threads") {
    printLine("threads: %d", processThreadCount());
  } else if (line == "version") {
    moduleQueryVersions();
  } else if (line.compare(0, 5, "drop ") == 0) {
    bool handled = hostDropFiles(hostWindow, line.c_str() + 5);
    printLine("drop: %s", handled ? "handled" : "no path, or no window of the module accepts files");
  } else {
    HINSTANCE result = LSExecute(hostWindow, line.c_str(), SW_SHOWNORMAL);
    printLine("execute: = 0x%llx", (unsigned long long)(uintptr_t)result);
    printWorkAreaIfChanged();
  }
}

void performShellRequest(WPARAM code) {
  if (code == SHELLREQUEST_CLOSE) {
    printLine("shell request: %u (close)", (unsigned)code);
    finish("close");
  } else if (code == SHELLREQUEST_RECYCLE) {
    printLine("shell request: %u (recycle)", (unsigned)code);
    recycle();
  } else {
    printLine("shell request: %u (ignored)", (unsigned)code);
  }
}

void performAction(const Action& action) {
  switch (action.kind) {
    case ActionLine: performLine(action.text); break;
    case ActionInputEnd: finish("end of input"); break;
    case ActionInterrupt: finish("interrupted"); break;
    case ActionShellRequest: performShellRequest(action.code); break;
  }
}

void onShellRequest(WPARAM code, void*) { queueAction(ActionShellRequest, NULL, code); }

// Input lines reach the window thread through the host window; the host window library knows
// nothing of them, so they are taken here before its procedure.
LRESULT CALLBACK hostProgramProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == HostInputMessage) {
    char* line = (char*)lParam;
    if (wParam == 1) {
      queueAction(ActionInterrupt, NULL, 0);
    } else if (line == NULL) {
      queueAction(ActionInputEnd, NULL, 0);
    } else {
      std::string text(line);
      free(line);
      if (text.compare(0, 7, "answer ") == 0) {
        // Not queued: the module may be waiting inside the very box this answers.
        printLine("> %s", text.c_str());
        int id = buttonId(text.substr(7, text.find_last_not_of(" \t\r") - 6));
        if (id == 0) {
          printLine("answer: say yes, no, ok or cancel");
        } else {
          dialogAnswer(id);
        }
        return 0;
      }
      queueAction(ActionLine, text.c_str(), 0);
    }
    return 0;
  }
  return CallWindowProcA(hostWindowBaseProc, hwnd, msg, wParam, lParam);
}

BOOL WINAPI onConsoleControl(DWORD) {
  return PostMessageA(hostWindow, HostInputMessage, 1, 0);
}

void __cdecl printRun(HWND, const char* command, int, void*) { printLine("run: %s", command); }

void __cdecl printTrace(const char* line, void*) { printLine("trace: %s", line); }

// What a module says through OutputDebugStringA (the wallpaper names an image it cannot show
// and why): the call raises DBG_PRINTEXCEPTION_C, seen here first and printed with the trace;
// the search goes on, so the system's own handling (a debugger's output) is kept.
LONG CALLBACK printDebugString(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
    const char* text = (const char*)record->ExceptionInformation[1];
    size_t length = (size_t)record->ExceptionInformation[0];
    if (text != NULL && length > 0 && length < 4096) {
      if (text[length - 1] == 0) --length;
      printLine("trace: debug: %.*s", (int)length, text);
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The directory of `path` with its trailing backslash, or "" when it has none.
void directoryOf(const char* path, char* out, size_t size) {
  const char* slash = strrchr(path, '\\');
  const char* other = strrchr(path, '/');
  if (other > slash) slash = other;
  size_t length = slash != NULL ? (size_t)(slash - path) + 1 : 0;
  if (length >= size) length = 0;
  memcpy(out, path, length);
  out[length] = 0;
}

bool copyOption(char* out, const char* value) {
  if (value == NULL || strlen(value) >= MAX_PATH) return false;
  strcpy(out, value);
  return true;
}

void usage() {
  printLine("usage: kvale-host.exe [--config FILE] [--module PATH] [--folder DIR] [--trace] "
            "[--fail-on-dialog] [--answer-dialogs] [--at-once] [--reload-elsewhere] "
            "[--dpi-aware]");
}

// Defaults: kvale.rc and kvale.dll beside this program; the module's own folder.
bool readOptions(int argc, char** argv) {
  char exeDir[MAX_PATH];
  char exePath[MAX_PATH];
  DWORD got = GetModuleFileNameA(NULL, exePath, MAX_PATH);
  if (got == 0 || got >= MAX_PATH) exePath[0] = 0;
  directoryOf(exePath, exeDir, sizeof exeDir);
  snprintf(options.config, MAX_PATH, "%skvale.rc", exeDir);
  snprintf(options.module, MAX_PATH, "%skvale.dll", exeDir);
  bool folderGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    bool ok = true;
    if (strcmp(arg, "--config") == 0) {
      ok = copyOption(options.config, value);
      ++i;
    } else if (strcmp(arg, "--module") == 0) {
      ok = copyOption(options.module, value);
      ++i;
    } else if (strcmp(arg, "--folder") == 0) {
      ok = copyOption(options.folder, value);
      folderGiven = true;
      ++i;
    } else if (strcmp(arg, "--trace") == 0) {
      options.trace = true;
    } else if (strcmp(arg, "--fail-on-dialog") == 0) {
      options.failOnDialog = true;
    } else if (strcmp(arg, "--dpi-aware") == 0) {
      options.dpiAware = true;
    } else if (strcmp(arg, "--answer-dialogs") == 0) {
      options.answerDialogs = true;
    } else if (strcmp(arg, "--at-once") == 0) {
      options.atOnce = true;
    } else if (strcmp(arg, "--reload-elsewhere") == 0) {
      options.reloadElsewhere = true;
    } else {
      ok = false;
    }
    if (!ok) {
      usage();
      return false;
    }
  }
  char fullModule[MAX_PATH];
  got = GetFullPathNameA(options.module, MAX_PATH, fullModule, NULL);
  if (got > 0 && got < MAX_PATH) strcpy(options.module, fullModule);
  if (!folderGiven) directoryOf(options.module, options.folder, sizeof options.folder);
  return true;
}

int runMessageLoop() {
  MSG msg;
  int result;
  while ((result = GetMessageA(&msg, NULL, 0, 0)) > 0) {
    TranslateMessage(&msg);
    bool toModule = msg.hwnd != hostWindow;
    if (toModule) ++moduleDispatchDepth;
    DispatchMessageA(&msg);
    if (toModule) {
      --moduleDispatchDepth;
      drainActions();
    }
  }
  return result < 0 ? 1 : (int)msg.wParam;
}

}  // namespace

int main(int argc, char** argv) {
  outputStart();
  if (!readOptions(argc, argv)) return 2;
  if (options.dpiAware) {
    const char* scope = declarePerMonitorAware();
    if (scope == NULL) {
      printLine("host: --dpi-aware: the platform has no per-monitor awareness");
      return 2;
    }
    printLine("host: per-monitor DPI aware (%s)", scope);
  }
  if (options.answerDialogs) {
    options.failOnDialog = false;
    if (!dialogPrintStart()) {
      printLine("host: cannot watch for dialog boxes");
      return 2;
    }
  }
  if (options.failOnDialog && !dialogWatchStart()) {
    printLine("host: cannot watch for dialog boxes");
    return 2;
  }
  standinSetRunSink(printRun, NULL);
  if (options.trace) {
    standinSetTraceSink(printTrace, NULL);
    AddVectoredExceptionHandler(1, printDebugString);
  }
  loadConfig();

  hostWindow = hostWindowCreate(GetModuleHandleA(NULL), onShellRequest, NULL);
  if (hostWindow == NULL) {
    printLine("host: cannot create the host window (error %lu)", GetLastError());
    return 2;
  }
  hostWindowBaseProc =
      (WNDPROC)SetWindowLongPtrA(hostWindow, GWLP_WNDPROC, (LONG_PTR)hostProgramProc);
  printLine("host: window 0x%llx", (unsigned long long)(uintptr_t)hostWindow);

  if (!moduleLoad(&module, options.module)) {
    hostWindowDestroy(hostWindow);
    return 2;
  }
  if (!moduleStart(&module, hostWindow, options.folder)) {
    moduleUnload(&module);
    hostWindowDestroy(hostWindow);
    return 1;
  }
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
  if (!inputStart(hostWindow)) {
    printLine("host: cannot read standard input");
    PostMessageA(hostWindow, HostInputMessage, 0, 0);
  }
  int exitCode = runMessageLoop();
  moduleStop(&module);
  moduleUnload(&module);
  hostWindowDestroy(hostWindow);
  printLine("host: exit %d", exitCode);
  return exitCode;
}
