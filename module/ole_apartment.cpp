#include "module/ole_apartment.h"

#include <objbase.h>
#include <ole2.h>
#include <string.h>

// The platform's apartment types and the qualifier of a thread that joined none itself
// (objidl.h names them APTTYPE and APTTYPEQUALIFIER; older SDKs lack the function).
enum { ApartmentSingle = 0, ApartmentMulti = 1, ApartmentNeutral = 2, ApartmentMain = 3 };
enum { QualifierImplicitMulti = 1 };
typedef HRESULT(WINAPI* GetApartmentTypeCall)(int* type, int* qualifier);

static BOOL OleStarted;
static int OleHolds;          // drags in progress on the host's thread
static BOOL OleStopPending;   // a stop came while one was

void noteDragDrop(const char* text) {
  char note[160];
  const char prefix[] = "kvale: drag and drop: ";
  size_t length = strlen(text);
  if (length > sizeof note - sizeof prefix) length = sizeof note - sizeof prefix;
  memcpy(note, prefix, sizeof prefix - 1);
  memcpy(note + sizeof prefix - 1, text, length);
  note[sizeof prefix - 1 + length] = 0;
  OutputDebugStringA(note);
}

// True when the thread is in a multi-threaded (or neutral) apartment already; a platform without
// the question gives false, and OleInitialize's answer tells. A thread that never started COM
// counts as in the implicit multi-threaded apartment as soon as any other thread of the process
// has one (the wallpaper's thread does, while it decodes): that thread has no apartment of its
// own and OleInitialize gives it a single-threaded one.
static BOOL threadIsMultiThreaded() {
  HMODULE ole = GetModuleHandleW(L"ole32.dll");
  GetApartmentTypeCall getType =
      ole != NULL ? (GetApartmentTypeCall)(void*)GetProcAddress(ole, "CoGetApartmentType") : NULL;
  if (getType == NULL) return FALSE;
  int type = -1, qualifier = 0;
  if (FAILED(getType(&type, &qualifier))) return FALSE;  // no apartment yet
  if (type == ApartmentMulti && qualifier == QualifierImplicitMulti) return FALSE;
  return type == ApartmentMulti || type == ApartmentNeutral;
}

BOOL startOleApartment() {
  OleStarted = FALSE;
  if (threadIsMultiThreaded()) {
    noteDragDrop("the host's thread is multi-threaded; drops stay WM_DROPFILES");
    return FALSE;
  }
  HRESULT result = OleInitialize(NULL);
  if (result == RPC_E_CHANGED_MODE) {
    noteDragDrop("the host's thread is multi-threaded; drops stay WM_DROPFILES");
    return FALSE;
  }
  if (FAILED(result)) {
    noteDragDrop("OLE could not be started; drops stay WM_DROPFILES");
    return FALSE;
  }
  OleStarted = TRUE;  // S_OK or S_FALSE: either is balanced by one OleUninitialize
  return TRUE;
}

void stopOleApartment() {
  if (!OleStarted) return;
  OleStarted = FALSE;
  if (OleHolds > 0) {
    OleStopPending = TRUE;  // DoDragDrop is still below on this thread's stack
    return;
  }
  OleUninitialize();
}

void holdOleApartment() { ++OleHolds; }

void letGoOleApartment() {
  if (OleHolds > 0) --OleHolds;
  if (OleHolds == 0 && OleStopPending) {
    OleStopPending = FALSE;
    OleUninitialize();
  }
}
