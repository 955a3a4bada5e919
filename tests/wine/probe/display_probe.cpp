// display_probe.exe: what another program of the same desktop does and sees, for the end-to-end
// tests of display changes and screen scaling.
//
//   display_probe.exe --mode W H   changes the primary monitor's mode for real
//                                  (ChangeDisplaySettingsExA with CDS_UPDATEREGISTRY), which
//                                  sends every window WM_DISPLAYCHANGE; prints
//                                  `mode WxH: result N, screen WxH`; exits 0 when the call
//                                  succeeded
//   display_probe.exe --window     finds the desktop window (class "DesktopBackgroundClass", any
//                                  process) and prints `window: dpi N, rect L T R B` read in
//                                  the per-monitor aware context (real pixels; dpi 0 where the
//                                  platform lacks GetDpiForWindow); exits 1 when there is none
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef HANDLE(WINAPI* SetContextFn)(HANDLE);
typedef UINT(WINAPI* DpiForWindowFn)(HWND);

static int changeMode(int width, int height) {
  DEVMODEA mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = (DWORD)width;
  mode.dmPelsHeight = (DWORD)height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  LONG result = ChangeDisplaySettingsExA(NULL, &mode, NULL, CDS_UPDATEREGISTRY, NULL);
  printf("mode %dx%d: result %ld, screen %dx%d\n", width, height, result,
         GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

static int showWindow() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  SetContextFn setContext =
      (SetContextFn)(void*)GetProcAddress(user32, "SetThreadDpiAwarenessContext");
  DpiForWindowFn dpiForWindow = (DpiForWindowFn)(void*)GetProcAddress(user32, "GetDpiForWindow");
  if (setContext != NULL) setContext((HANDLE)(INT_PTR)-4);  // per-monitor aware v2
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

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--mode") == 0) return changeMode(atoi(argv[2]), atoi(argv[3]));
  if (argc == 2 && strcmp(argv[1], "--window") == 0) return showWindow();
  fprintf(stderr, "usage: display_probe.exe --mode W H | --window\n");
  return 2;
}
