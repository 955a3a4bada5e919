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

// A shown dialog box of this process, or null.
static bool isShownDialog(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return false;
  char className[16];
  return GetClassNameA(window, className, sizeof className) != 0 &&
         strcmp(className, "#32770") == 0;
}

enum { PrintedMax = 32 };
static HWND printedBefore[PrintedMax], printedNow[PrintedMax];
static int printedBeforeCount, printedNowCount;

// Prints each box the first time a pass sees it; a box is forgotten once a pass misses it.
static BOOL CALLBACK printDialog(HWND window, LPARAM) {
  if (!isShownDialog(window) || printedNowCount == PrintedMax) return TRUE;
  printedNow[printedNowCount++] = window;
  for (int i = 0; i < printedBeforeCount; ++i) {
    if (printedBefore[i] == window) return TRUE;
  }
  char caption[DialogTextMaxUnits * 3];
  char text[DialogTextMaxUnits * 3];
  windowTextUtf8(window, caption, sizeof caption);
  windowTextUtf8(GetDlgItem(window, DialogTextControlId), text, sizeof text);
  printLine("dialog: \"%s\" \"%s\"", caption, text);
  return TRUE;
}

static DWORD WINAPI printDialogs(LPVOID) {
  for (;;) {
    printedNowCount = 0;
    EnumWindows(printDialog, 0);
    memcpy(printedBefore, printedNow, sizeof printedNow);
    printedBeforeCount = printedNowCount;
    Sleep(WatchIntervalMs);
  }
}

bool dialogPrintStart() {
  HANDLE thread = CreateThread(NULL, 0, printDialogs, NULL, 0, NULL);
  if (thread == NULL) return false;
  CloseHandle(thread);
  return true;
}

static BOOL CALLBACK findShownDialog(HWND window, LPARAM found) {
  if (!isShownDialog(window)) return TRUE;
  *(HWND*)found = window;
  return FALSE;
}

bool dialogAnswer(int id) {
  HWND box = NULL;
  EnumWindows(findShownDialog, (LPARAM)&box);
  if (box == NULL) {
    printLine("answer: no dialog box is shown");
    return false;
  }
  char caption[DialogTextMaxUnits * 3];
  windowTextUtf8(box, caption, sizeof caption);
  printLine("answer: %d to \"%s\"", id, caption);
  PostMessageA(box, WM_COMMAND, (WPARAM)id, 0);
  return true;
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
