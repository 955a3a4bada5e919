/*
 * Asks the system directly for window and screen facts. Every rectangle starts at -1 so that a
 * failed read stays recognisable and cannot pass for a full-screen window.
 */
#include "harness/window_facts.h"

#include "harness/format.h"
#include "harness/module_test.h"

std::string rectText(const RECT& r) { return fmt::rect(&r); }

std::string screenText(int bottomCut) {
  RECT screen = {0, 0, screenWidth(), screenHeight() - bottomCut};
  return rectText(screen);
}

RECT windowRect(HWND hwnd) {
  RECT r = {-1, -1, -1, -1};
  GetWindowRect(hwnd, &r);
  return r;
}

bool fullScreen(HWND hwnd) {
  RECT r = windowRect(hwnd);
  return r.left == 0 && r.top == 0 && r.right == screenWidth() && r.bottom == screenHeight();
}

bool ownWindow(HWND hwnd) {
  // Starts at 0, never this process's id, so an unresolved handle gives false.
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return process == GetCurrentProcessId();
}

RECT systemWorkArea() {
  RECT r = {-1, -1, -1, -1};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}
