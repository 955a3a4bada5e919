// The host shell's services (imported by name from lsapi.dll, C calling convention) and the
// host window messages the module sends, posts and answers.
#ifndef KVALE_HOST_LSAPI_H
#define KVALE_HOST_LSAPI_H

#include <windows.h>

#include "lsapi_lines.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (LSAPI_CALL *BangCommandProc)(HWND caller, LPCSTR args);

BOOL LSAPI_CALL GetRCBool(LPCSTR key, BOOL ifFound);
int LSAPI_CALL GetRCInt(LPCSTR key, int defaultValue);
BOOL LSAPI_CALL GetRCString(LPCSTR key, LPSTR buffer, LPCSTR defaultValue, int bufferSize);
BOOL LSAPI_CALL GetRCLine(LPCSTR key, LPSTR buffer, int bufferSize, LPCSTR defaultValue);
BOOL LSAPI_CALL AddBangCommand(LPCSTR name, BangCommandProc callback);
BOOL LSAPI_CALL RemoveBangCommand(LPCSTR name);
HINSTANCE LSAPI_CALL LSExecute(HWND owner, LPCSTR command, int showCommand);

#ifdef __cplusplus
}
#endif

// Host window messages.
#define HM_SHELLREQUEST 9260       // posted to the host window; wParam = request code
#define HM_REGISTERMESSAGE 9263    // sent; wParam = window, lParam = 0-terminated UINT32 list
#define HM_UNREGISTERMESSAGE 9264  // sent; same arguments as the registration
#define HM_QUERYVERSION 9265       // sent by the host; wParam = form, lParam = text buffer

#define SHELLREQUEST_RECYCLE 0
#define SHELLREQUEST_CLOSE 3

#endif
