// click_probe.exe: a bare full-screen window with the desktop window's class style and window
// styles (CS_DBLCLKS; WS_EX_TOOLWINDOW; WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), shown
// without activation, that reports what a real click on it brings: activation messages, the
// button press and release. It holds none of the module's code, so it tells the platform's part
// of a click from the module's.
//
//   click_probe.exe [--pin] [--no-activate] [--ex-noactivate] [--seconds N]
//   click_probe.exe --destroy-foreground [--pin] [--no-activate] [--ex-noactivate]
//   click_probe.exe --virtual-screen [--seconds N]
//
//   --pin          on each activation and focus message, move the window to the bottom without
//                  activating it (SetWindowPos HWND_BOTTOM, SWP_NOACTIVATE), as the desktop does
//   --no-activate  answer WM_MOUSEACTIVATE with MA_NOACTIVATE instead of DefWindowProcA
//   --ex-noactivate  create the window with WS_EX_NOACTIVATE as well
//   --seconds N    give up after N seconds (default 10)
//   --destroy-foreground  no click: a second, small window is made the foreground window and
//                  destroyed, as a closing application is; the system then activates another
//                  window. Passes when a 50 ms timer still ticks for 3 s afterwards (the loop
//                  still gets out of PeekMessage)
//   --virtual-screen  no click: the window covers the whole virtual screen (all monitors), as the
//                  desktop window does with kValeAllMonitors; prints `ready` with its win32
//                  rectangle and stays up until it is ended or N seconds (default 30) have gone
//                  by, then exits 0. A script compares the X window the platform made for it
//                  with the desktop window's
//
// Prints `ready` once shown, then one line per message of interest and, at the end, how many
// times the message loop woke up. Exits 0 once a WM_LBUTTONUP has come, 1 when it did not come
// in time (a watchdog thread ends the process then).
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HWND probeWindow;
static bool pin;
static bool noActivate;
static bool released;
static bool exNoActivate;
static bool destroyForeground;
static bool virtualScreen;
static volatile LONG ticks;

static void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  putchar('\n');
  fflush(stdout);
}

static LRESULT CALLBACK probeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      say("WM_MOUSEACTIVATE");
      if (noActivate) return MA_NOACTIVATE;
      break;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      say("activation message 0x%04x wParam %lu", msg, (unsigned long)wParam);
      if (pin) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
      break;
    case WM_TIMER:
      InterlockedIncrement(&ticks);
      return 0;
    case WM_LBUTTONDOWN:
      say("WM_LBUTTONDOWN");
      return 0;
    case WM_LBUTTONUP:
      say("WM_LBUTTONUP");
      released = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

static unsigned long wakes;
static int seconds = 10;

// The bound is kept by a thread of its own: a message loop that never gets out of PeekMessage
// would never look at a clock.
static DWORD WINAPI watchdog(LPVOID) {
  Sleep((DWORD)seconds * 1000);
  if (virtualScreen) {
    say("shown for %d s", seconds);
    ExitProcess(0);
  }
  if (destroyForeground) {
    say("the timer ticked %ld times; the loop woke %lu times; foreground is %s", ticks, wakes,
        GetForegroundWindow() == probeWindow ? "this window" : "another window");
    ExitProcess(ticks >= 40 ? 0 : 1);
  }
  say("no release in %d s; the loop woke %lu times; foreground is %s", seconds, wakes,
      GetForegroundWindow() == probeWindow ? "this window" : "another window");
  ExitProcess(1);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--pin") == 0) {
      pin = true;
    } else if (strcmp(argv[i], "--no-activate") == 0) {
      noActivate = true;
    } else if (strcmp(argv[i], "--ex-noactivate") == 0) {
      exNoActivate = true;
    } else if (strcmp(argv[i], "--destroy-foreground") == 0) {
      destroyForeground = true;
      seconds = 3;
    } else if (strcmp(argv[i], "--virtual-screen") == 0) {
      virtualScreen = true;
      seconds = 30;
    } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = atoi(argv[++i]);
    } else {
      say("usage: click_probe.exe [--destroy-foreground | --virtual-screen] [--pin] [--no-activate] "
          "[--ex-noactivate] [--seconds N]");
      return 2;
    }
  }
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = probeProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  windowClass.lpszClassName = "KValeClickProbe";
  if (!RegisterClassA(&windowClass)) return 2;
  int left = 0, top = 0;
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  if (virtualScreen) {
    left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  }
  DWORD exStyle = WS_EX_TOOLWINDOW | (exNoActivate ? WS_EX_NOACTIVATE : 0);
  probeWindow = CreateWindowExA(exStyle, windowClass.lpszClassName, "",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, left, top, width, height,
                                NULL, NULL, windowClass.hInstance, NULL);
  if (probeWindow == NULL) return 2;
  SetWindowPos(probeWindow, HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  ShowWindow(probeWindow, SW_SHOWNOACTIVATE);
  if (virtualScreen) {
    RECT shown;
    GetWindowRect(probeWindow, &shown);
    say("ready (%ld,%ld)-(%ld,%ld)", shown.left, shown.top, shown.right, shown.bottom);
    HANDLE thread = CreateThread(NULL, 0, watchdog, NULL, 0, NULL);
    if (thread == NULL) return 2;
    CloseHandle(thread);
    for (;;) {
      MSG msg;
      if (GetMessageA(&msg, NULL, 0, 0) <= 0) return 0;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  say("ready %dx%d%s%s%s", width, height, pin ? " pin" : "", noActivate ? " no-activate" : "",
      exNoActivate ? " ex-noactivate" : "");
  if (destroyForeground) {
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                                 NULL, NULL, windowClass.hInstance, NULL);
    SetForegroundWindow(other);
    DestroyWindow(other);
    say("the other window is gone; foreground is %s",
        GetForegroundWindow() == probeWindow ? "this window" : "another window");
    SetTimer(probeWindow, 1, 50, NULL);
  }
  HANDLE thread = CreateThread(NULL, 0, watchdog, NULL, 0, NULL);
  if (thread == NULL) return 2;
  CloseHandle(thread);
  while (!released) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 100, QS_ALLINPUT);
    ++wakes;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  say("released; the loop woke %lu times; foreground is %s", wakes,
      GetForegroundWindow() == probeWindow ? "this window" : "another window");
  DestroyWindow(probeWindow);
  return 0;
}
