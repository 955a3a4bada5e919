// What tests read back about windows and the screen from the test program itself (these calls
// are not traced), and the text forms the expectations compare.
#ifndef KVALE_TESTS_HARNESS_WINDOW_FACTS_H
#define KVALE_TESTS_HARNESS_WINDOW_FACTS_H

#include <windows.h>

#include <string>

// {left, top, right, bottom}, as trace lines write a rectangle.
std::string rectText(const RECT& r);

// {0, 0, width, height - bottomCut} for the current screen.
std::string screenText(int bottomCut = 0);

// The window's rectangle on the screen; {-1, -1, -1, -1} when it cannot be read.
RECT windowRect(HWND hwnd);

// The window covers exactly the screen.
bool fullScreen(HWND hwnd);

// The window belongs to this process.
bool ownWindow(HWND hwnd);

// The system's work area now; {-1, -1, -1, -1} when it cannot be read.
RECT systemWorkArea();

#endif
