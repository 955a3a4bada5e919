// display_probe.exe: what another program of the same desktop does and sees, for the end-to-end
// tests of display changes and screen scaling.
//
//   display_probe.exe --mode W H   changes the primary monitor's mode for real
//                                  (ChangeDisplaySettingsExA with CDS_UPDATEREGISTRY), which
//                                  sends every top-level window WM_DISPLAYCHANGE; prints
//                                  `mode WxH: result N, screen WxH, heard WxH`: the screen as
//                                  this program reads it after the call, and the size that a
//                                  hidden window of its own heard in WM_DISPLAYCHANGE (`heard
//                                  none` when none came); exits 0 when the call succeeded
//   display_probe.exe --window     finds the desktop window (class "DesktopBackgroundClass", any
//                                  process) and prints `window: dpi N, rect L T R B` read in
//                                  the per-monitor aware context (real pixels; dpi 0 where the
//                                  platform lacks GetDpiForWindow); exits 1 when there is none
//   display_probe.exe --screens default|aware
//                                  in the context of a program that declares no awareness (as
//                                  the stand-in host by default), or per-monitor aware (v2,
//                                  else v1, as with its --dpi-aware): `screen W H`, then
//                                  `monitor L T R B` for each monitor, the primary first: what
//                                  the host counts in
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef HANDLE(WINAPI* SetContextFn)(HANDLE);
typedef UINT(WINAPI* DpiForWindowFn)(HWND);

// What the hidden window heard: the last WM_DISPLAYCHANGE's size, or -1.
static int heardWidth = -1, heardHeight = -1;

static LRESULT CALLBACK listenForChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DISPLAYCHANGE) {
    heardWidth = LOWORD(lParam);
    heardHeight = HIWORD(lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window of this thread, never shown: the change's broadcast reaches it like every
// other program's, so the probe can tell a change that no window heard of.
static HWND makeListener() {
  WNDCLASSA type;
  ZeroMemory(&type, sizeof type);
  type.lpfnWndProc = listenForChange;
  type.hInstance = GetModuleHandleA(NULL);
  type.lpszClassName = "KvaleDisplayProbeListener";
  if (!RegisterClassA(&type)) return NULL;
  return CreateWindowExA(WS_EX_TOOLWINDOW, type.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, NULL,
                         NULL, type.hInstance, NULL);
}

static int changeMode(int width, int height) {
  HWND listener = makeListener();
  if (listener == NULL) {
    printf("mode %dx%d: no window to hear the change\n", width, height);
    return 1;
  }
  DEVMODEA mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = (DWORD)width;
  mode.dmPelsHeight = (DWORD)height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  LONG result = ChangeDisplaySettingsExA(NULL, &mode, NULL, CDS_UPDATEREGISTRY, NULL);
  // The broadcast comes from this thread's own call, so it is in by now; anything queued too.
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  char heard[32] = "none";
  if (heardWidth >= 0) snprintf(heard, sizeof heard, "%dx%d", heardWidth, heardHeight);
  printf("mode %dx%d: result %ld, screen %dx%d, heard %s\n", width, height, result,
         GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), heard);
  DestroyWindow(listener);
  return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

static int showWindow() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  SetContextFn setContext =
      (SetContextFn)(void*)GetProcAddress(user32, "SetThreadDpiAwarenessContext");
  DpiForWindowFn dpiForWindow = (DpiForWindowFn)(void*)GetProcAddress(user32, "GetDpiForWindow");
  // Per-monitor aware (v2, else v1): real pixels.
  if (setContext != NULL && setContext((HANDLE)(INT_PTR)-4) == NULL) setContext((HANDLE)(INT_PTR)-3);
  HWND desktop = FindWindowA("DesktopBackgroundClass", NULL);
  if (desktop == NULL) {
    printf("window: none\n");
    return 1;
  }
  RECT r = {0, 0, 0, 0};
  GetWindowRect(desktop, &r);
  printf("window: dpi %u, rect %ld %ld %ld %ld\n", dpiForWindow ? dpiForWindow(desktop) : 0u,
         (long)r.left, (long)r.top, (long)r.right, (long)r.bottom);
  return 0;
}

static BOOL CALLBACK printMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM primaryPass) {
  MONITORINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  bool primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  if (primary != (primaryPass != 0)) return TRUE;
  printf("monitor %ld %ld %ld %ld\n", (long)info.rcMonitor.left, (long)info.rcMonitor.top,
         (long)info.rcMonitor.right, (long)info.rcMonitor.bottom);
  return TRUE;
}

static int showScreens(const char* context) {
  SetContextFn setContext = (SetContextFn)(void*)GetProcAddress(
      GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext");
  if (strcmp(context, "aware") == 0 && setContext != NULL &&
      setContext((HANDLE)(INT_PTR)-4) == NULL) {
    setContext((HANDLE)(INT_PTR)-3);
  }
  printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  EnumDisplayMonitors(NULL, NULL, printMonitor, 1);
  EnumDisplayMonitors(NULL, NULL, printMonitor, 0);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--screens") == 0) return showScreens(argv[2]);
  if (argc == 4 && strcmp(argv[1], "--mode") == 0) return changeMode(atoi(argv[2]), atoi(argv[3]));
  if (argc == 2 && strcmp(argv[1], "--window") == 0) return showWindow();
  fprintf(stderr, "usage: display_probe.exe --mode W H | --window | --screens default|aware\n");
  return 2;
}
