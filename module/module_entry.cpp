// The two exports the host calls, and the library entry point.
#include <windows.h>

#include "desktop/desktop_picture.h"
#include "desktop/desktop_window.h"
#include "drop/drop_hold.h"
#include "drop/drop_settings.h"
#include "drop/drop_worker.h"
#include "drop/ole_drops.h"
#include "host/lsapi.h"
#include "icons/icon_drag.h"
#include "icons/icon_settings.h"
#include "icons/icon_view.h"
#include "module/desktop_create.h"
#include "module/dpi_context.h"
#include "module/module_state.h"
#include "module/module_thread.h"
#include "module/thread_boxes.h"
#include "module/settings.h"
#include "mouse/binding_table.h"
#include "mouse/wheel_dispatch.h"
#include "wallpaper/wallpaper.h"
#include "workarea/workarea.h"

static const char StartErrorTitle[] = "kVale";
static const LONG_PTR SHELL_WINDOW_MARKER = 0x49474541;

// The messages this window answers for the host, 0-terminated.
static const UINT32 HostMessageList[] = {HM_QUERYVERSION, 0};

static void showStartError(const char* text) {
  MessageBoxA(NULL, text, StartErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    openThreadBoxSlot();
  } else if (reason == DLL_PROCESS_DETACH) {
    closeThreadBoxSlot();
  }
  return TRUE;
}

extern "C" __declspec(dllexport) int __cdecl initModuleEx(HWND hostWindow,
                                                          HINSTANCE moduleInstance, LPCSTR) {
  HostWindow = hostWindow;
  ModuleInstance = moduleInstance;
  TheWorkArea.startingFlag = TRUE;
  // Until the settings say otherwise the window is the primary's, also on a start after a stop
  // that had kValeAllMonitors on: the position rewrite may run while the window is created.
  AllMonitorsOn = FALSE;
  AwareWindowOn = FALSE;  // likewise the host's awareness until kValeDpiAware is read
  resetWheelSums();  // no part of a notch survives a stop

  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = desktopWndProc;
  windowClass.hInstance = ModuleInstance;
  windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  windowClass.lpszClassName = DesktopClassName;
  if (!RegisterClassA(&windowClass)) {
    showStartError("Error registering Desktop window class");
    return 1;
  }

  SetRectEmpty(&TheWorkArea.customRect);
  int screenWidth, screenHeight;
  readScreenSize(&screenWidth, &screenHeight);
  SetRect(&ScreenRect, 0, 0, screenWidth, screenHeight);

  DesktopWindow = createDesktopWindow(&ScreenRect);
  if (DesktopWindow == NULL) {
    showStartError("Error creating Desktop window!");
    // A class left registered would outlive this DLL with a window procedure pointing into
    // unloaded code, and the next start could not register it again.
    UnregisterClassA(DesktopClassName, ModuleInstance);
    return 1;
  }

  TheSettings = loadSettings();
  TheWorkArea.customAreaFlag = TheSettings.workAreaEnabled;
  AddBangCommand("!KVALESETWORKAREA", setWorkAreaBang);
  AddBangCommand("!KVALERESETWORKAREA", resetWorkAreaBang);
  startWallpaper();  // nothing without a wallpaper key
  startIcons();      // nothing without kValeIcons
  SendMessageA(HostWindow, HM_REGISTERMESSAGE, (WPARAM)DesktopWindow, (LPARAM)HostMessageList);
  if (GetFileAttributesA(TheSettings.desktopFolder) != INVALID_FILE_ATTRIBUTES) {
    DragAcceptFiles(DesktopWindow, TRUE);
    // The icons take drops onto themselves and drag out through OLE alone.
    if (DragDropOn || TheIconSettings.on) startOleDrops(DesktopWindow);  // WM_DROPFILES stays too
  }
  SetWindowLongPtrA(DesktopWindow, GWLP_USERDATA, SHELL_WINDOW_MARKER);
  SetWindowPos(DesktopWindow, HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  ShowWindow(DesktopWindow, SW_SHOWNOACTIVATE);
  noteModuleRunning(TRUE);
  return 0;
}

extern "C" __declspec(dllexport) int __cdecl quitModule(HINSTANCE moduleInstance) {
  noteModuleRunning(FALSE);
  cancelIconsDrag();  // a drag of icons out ends at its next look, once this stop has returned
  revokeOleDrops();
  // One deadline for all the module's threads: each is asked to end first, then each is waited
  // for with what remains, so that they wind down side by side and the stop stays within 2 s.
  DWORD deadline = moduleStopDeadline();
  askDropWorkerToStop();
  askWallpaperToStop();
  askIconsToStop();
  waitForDropWorker(deadline);
  stopOleDrops();
  finishWallpaperStop(deadline);
  finishIconsStop(deadline);
  dropDesktopPicture();
  if (TheSettings.clearWorkAreaOnExit) clearWorkArea();
  for (int source = 0; source < BindingSourceCount; ++source) {
    releaseBindingTable(&BindingTables[source]);
  }
  resetWheelSums();
  SendMessageA(HostWindow, HM_UNREGISTERMESSAGE, (WPARAM)DesktopWindow, (LPARAM)HostMessageList);
  RemoveBangCommand("!KVALESETWORKAREA");
  RemoveBangCommand("!KVALERESETWORKAREA");
  DestroyWindow(DesktopWindow);
  DesktopWindow = NULL;
  return UnregisterClassA(DesktopClassName, moduleInstance);
}
