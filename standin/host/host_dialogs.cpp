#include "standin/host/host_dialogs.h"

#include <windows.h>

#include <string.h>

#include "standin/host/host_output.h"

enum {
  WatchIntervalMs = 50,
  DialogTextMaxUnits = 1024,     // caption and text are printed no longer than this
  DialogTextControlId = 0xFFFF   // the static control that holds a message box's text
};

// UTF-8 of a window's text, read without sending it a message: the thread that owns the box is
// inside the box's own loop, and a thread that hangs must not hang the watch too.
static void windowTextUtf8(HWND window, char* out, int size) {
  WCHAR text[DialogTextMaxUnits];
  int units = window != NULL ? InternalGetWindowText(window, text, DialogTextMaxUnits) : 0;
  int bytes = units > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, units, out, size - 1, NULL, NULL)
                        : 0;
  out[bytes > 0 ? bytes : 0] = 0;
}

static BOOL CALLBACK reportDialog(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char className[16];
  if (GetClassNameA(window, className, sizeof className) == 0 ||
      strcmp(className, "#32770") != 0) {
    return TRUE;
  }
  char caption[DialogTextMaxUnits * 3];
  char text[DialogTextMaxUnits * 3];
  windowTextUtf8(window, caption, sizeof caption);
  windowTextUtf8(GetDlgItem(window, DialogTextControlId), text, sizeof text);
  printLine("dialog: \"%s\" \"%s\"", caption, text);
  printLine("host: a dialog box came up that nobody answers: exit %d", HostDialogExitCode);
  ExitProcess(HostDialogExitCode);
  return FALSE;
}

static DWORD WINAPI watchDialogs(LPVOID) {
  for (;;) {
    EnumWindows(reportDialog, 0);
    Sleep(WatchIntervalMs);
  }
}

bool dialogWatchStart() {
  HANDLE thread = CreateThread(NULL, 0, watchDialogs, NULL, 0, NULL);
  if (thread == NULL) return false;
  CloseHandle(thread);
  return true;
}
