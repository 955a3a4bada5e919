/*
 * Creates a hidden, unowned popup over a given rectangle; its window class must be registered
 * first, or the result is NULL.
 */
#include "module/desktop_create.h"

#include "module/module_state.h"

const char DesktopClassName[] = "DesktopBackgroundClass";

HWND createDesktopWindow(const RECT* cover) {
  // The tool style keeps it off the taskbar; edges -1920 and 1920 give width 3840.
  return CreateWindowExA(WS_EX_TOOLWINDOW, DesktopClassName, "",
                         WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, cover->left, cover->top,
                         cover->right - cover->left, cover->bottom - cover->top, NULL, NULL,
                         ModuleInstance, NULL);
}
