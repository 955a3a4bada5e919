#include "standin/host/host_dialogs.h"

#include <windows.h>

#include <string.h>

#include "standin/host/host_output.h"

enum {
  WatchIntervalMs = 50,
  DialogTextMaxUnits = 1024,     // caption and text are printed no longer than this
  DialogTextControlId = 0xFFFF,  // the static control that holds a message box's text
  // How long the watch waits for a box's thread to read the box for it. That thread is inside
  // the box's own loop, which answers at once; a box whose thread answers nothing within this
  // is printed with its caption and text empty.
  AskTimeoutMs = 10000
};

// A box's caption and text are read by the box's own thread, never by the watch: asking for the
// children of another thread's window while that thread takes the window down can set Wine 10's
// server looping for ever (seen with GetDlgItem here and in the module's stop). The watch hooks
// the messages sent to that thread's windows (WH_CALLWNDPROC, for that thread alone), sends the
// box AskMessage, and the hook, on the box's thread, fills in `asked` and returns. Only the
// watching thread asks, one box at a time; an answer that comes after the watch stopped waiting
// carries an old number and is dropped.
struct BoxReading {
  CRITICAL_SECTION lock;
  UINT message;    // AskMessage, registered at the watch's start
  WPARAM number;   // the ask now waited for
  HWND box;
  bool read;
  WCHAR caption[DialogTextMaxUnits];
  WCHAR text[DialogTextMaxUnits];
};
static BoxReading asked;

// On the box's thread: the box's own window and its own child, read without a message.
static LRESULT CALLBACK readBoxOnItsThread(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* sent = (const CWPSTRUCT*)lParam;
  if (code == HC_ACTION && sent != NULL && sent->message == asked.message) {
    EnterCriticalSection(&asked.lock);
    if (sent->wParam == asked.number && sent->hwnd == asked.box && !asked.read) {
      if (InternalGetWindowText(sent->hwnd, asked.caption, DialogTextMaxUnits) <= 0) {
        asked.caption[0] = 0;
      }
      HWND control = GetDlgItem(sent->hwnd, DialogTextControlId);
      if (control == NULL ||
          InternalGetWindowText(control, asked.text, DialogTextMaxUnits) <= 0) {
        asked.text[0] = 0;
      }
      asked.read = true;
    }
    LeaveCriticalSection(&asked.lock);
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

static void startReading() {
  InitializeCriticalSection(&asked.lock);
  asked.message = RegisterWindowMessageA("kvale-host: read your box");
}

static void utf8(const WCHAR* text, char* out, int size) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL);
  if (bytes <= 0) out[0] = 0;
  out[size - 1] = 0;
}

// The box's caption and text in UTF-8, as the box's thread read them; false (both empty) when
// that thread did not answer within AskTimeoutMs or the box went meanwhile.
static bool readBox(HWND box, DWORD thread, char* caption, char* text, int size) {
  caption[0] = text[0] = 0;
  if (asked.message == 0) return false;
  EnterCriticalSection(&asked.lock);
  WPARAM number = ++asked.number;
  asked.box = box;
  asked.read = false;
  LeaveCriticalSection(&asked.lock);
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, readBoxOnItsThread, NULL, thread);
  if (hook == NULL) return false;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(box, asked.message, number, 0, SMTO_NORMAL, AskTimeoutMs, &ignored);
  UnhookWindowsHookEx(hook);
  EnterCriticalSection(&asked.lock);
  bool read = asked.read;
  if (read) {
    utf8(asked.caption, caption, size);
    utf8(asked.text, text, size);
  }
  ++asked.number;  // a late answer is dropped
  LeaveCriticalSection(&asked.lock);
  return read;
}

// A shown dialog box of this process; its thread in `thread`.
static bool isShownDialog(HWND window, DWORD* thread) {
  DWORD process = 0;
  *thread = GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return false;
  char className[16];
  return GetClassNameA(window, className, sizeof className) != 0 &&
         strcmp(className, "#32770") == 0;
}

static BOOL CALLBACK reportDialog(HWND window, LPARAM) {
  DWORD thread = 0;
  if (!isShownDialog(window, &thread)) return TRUE;
  char caption[DialogTextMaxUnits * 3];
  char text[DialogTextMaxUnits * 3];
  readBox(window, thread, caption, text, sizeof caption);
  printLine("dialog: \"%s\" \"%s\"", caption, text);
  printLine("host: a dialog box came up that nobody answers: exit %d", HostDialogExitCode);
  ExitProcess(HostDialogExitCode);
  return FALSE;
}

enum { PrintedMax = 32 };
static HWND printedBefore[PrintedMax], printedNow[PrintedMax];
static int printedBeforeCount, printedNowCount;

// Prints each box the first time a pass sees it; a box is forgotten once a pass misses it.
static BOOL CALLBACK printDialog(HWND window, LPARAM) {
  DWORD thread = 0;
  if (!isShownDialog(window, &thread) || printedNowCount == PrintedMax) return TRUE;
  printedNow[printedNowCount++] = window;
  for (int i = 0; i < printedBeforeCount; ++i) {
    if (printedBefore[i] == window) return TRUE;
  }
  char caption[DialogTextMaxUnits * 3];
  char text[DialogTextMaxUnits * 3];
  readBox(window, thread, caption, text, sizeof caption);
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
  startReading();
  HANDLE thread = CreateThread(NULL, 0, printDialogs, NULL, 0, NULL);
  if (thread == NULL) return false;
  CloseHandle(thread);
  return true;
}

static BOOL CALLBACK findShownDialog(HWND window, LPARAM found) {
  DWORD thread = 0;
  if (!isShownDialog(window, &thread)) return TRUE;
  *(HWND*)found = window;
  return FALSE;
}

// On the host's thread, which must not wait on the box's: the box's caption is its own text,
// read without a message, and the button is a posted WM_COMMAND.
bool dialogAnswer(int id) {
  HWND box = NULL;
  EnumWindows(findShownDialog, (LPARAM)&box);
  if (box == NULL) {
    printLine("answer: no dialog box is shown");
    return false;
  }
  WCHAR captionUnits[DialogTextMaxUnits];
  if (InternalGetWindowText(box, captionUnits, DialogTextMaxUnits) <= 0) captionUnits[0] = 0;
  char caption[DialogTextMaxUnits * 3];
  utf8(captionUnits, caption, sizeof caption);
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
  startReading();
  HANDLE thread = CreateThread(NULL, 0, watchDialogs, NULL, 0, NULL);
  if (thread == NULL) return false;
  CloseHandle(thread);
  return true;
}
