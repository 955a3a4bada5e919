// The floor the module's start is measured against: the least a desktop module can do. It
// registers a class, creates a hidden full-screen window, shows it without activating it, and on
// stop destroys the window and unregisters the class. It reads no configuration and talks to no
// host.
//
// Built a second time with FLOOR_PAINTS_DESKTOP as floor-paint.dll, whose window also paints the
// desktop when its background is erased, as a desktop must. Showing a full-screen window erases
// it at once, so that build tells how much of a start is the painting alone.
//
// Built a third time with FLOOR_COVERS_VIRTUAL_SCREEN too, as floor-paint-all.dll, whose painting
// window covers the virtual screen (every monitor), as the module's does with kValeAllMonitors.
#include <windows.h>

#if defined(FLOOR_COVERS_VIRTUAL_SCREEN)
static const char FloorClassName[] = "BenchFloorPaintAllMonitorsClass";
#elif defined(FLOOR_PAINTS_DESKTOP)
static const char FloorClassName[] = "BenchFloorPaintDesktopClass";
#else
static const char FloorClassName[] = "BenchFloorDesktopClass";
#endif
static HWND FloorWindow;

static LRESULT CALLBACK floorWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
#ifdef FLOOR_PAINTS_DESKTOP
  if (msg == WM_ERASEBKGND) {
    PaintDesktop((HDC)wParam);
    return 1;
  }
#endif
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

extern "C" __declspec(dllexport) int __cdecl initModuleEx(HWND, HINSTANCE instance, LPCSTR) {
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = floorWndProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  windowClass.lpszClassName = FloorClassName;
  if (!RegisterClassA(&windowClass)) return 1;
#ifdef FLOOR_COVERS_VIRTUAL_SCREEN
  FloorWindow = CreateWindowExA(WS_EX_TOOLWINDOW, FloorClassName, "",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                GetSystemMetrics(SM_XVIRTUALSCREEN),
                                GetSystemMetrics(SM_YVIRTUALSCREEN),
                                GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                GetSystemMetrics(SM_CYVIRTUALSCREEN), NULL, NULL, instance, NULL);
#else
  FloorWindow = CreateWindowExA(WS_EX_TOOLWINDOW, FloorClassName, "",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                NULL, NULL, instance, NULL);
#endif
  if (FloorWindow == NULL) {
    UnregisterClassA(FloorClassName, instance);
    return 1;
  }
  ShowWindow(FloorWindow, SW_SHOWNOACTIVATE);
  return 0;
}

extern "C" __declspec(dllexport) int __cdecl quitModule(HINSTANCE instance) {
  DestroyWindow(FloorWindow);
  FloorWindow = NULL;
  return UnregisterClassA(FloorClassName, instance);
}
