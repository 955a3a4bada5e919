#include "drop/drop_box.h"

// How often a box of a worker looks at the stop flag: well within the stop's bound.
enum { BoxWatchMs = 50 };

static DWORD StopSlot = TLS_OUT_OF_INDEXES;

void openDropBoxSlot() { StopSlot = TlsAlloc(); }

void closeDropBoxSlot() {
  if (StopSlot != TLS_OUT_OF_INDEXES) TlsFree(StopSlot);
  StopSlot = TLS_OUT_OF_INDEXES;
}

void answerBoxesOnStop(volatile LONG* stopping) {
  if (StopSlot != TLS_OUT_OF_INDEXES) TlsSetValue(StopSlot, (void*)stopping);
}

// The worker's flag on its thread; null on any other (the host's).
static volatile LONG* threadStopFlag() {
  if (StopSlot == TLS_OUT_OF_INDEXES) return NULL;
  return (volatile LONG*)TlsGetValue(StopSlot);
}

static int stopAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK; }

// Each top-level window of this thread that is a box: No when it asks, else OK. The progress
// window (Cancel only) and the platform's own windows of the thread have neither button.
static BOOL CALLBACK answerOwnBox(HWND window, LPARAM) {
  WPARAM answer = 0;
  if (GetDlgItem(window, IDNO) != NULL) {
    answer = IDNO;
  } else if (GetDlgItem(window, IDOK) != NULL) {
    answer = IDOK;
  }
  if (answer != 0) PostMessageA(window, WM_COMMAND, answer, 0);
  return TRUE;
}

// Runs in the box's message loop, on the worker's thread.
static void CALLBACK lookAtStop(HWND, UINT, UINT_PTR, DWORD) {
  volatile LONG* stopping = threadStopFlag();
  if (stopping != NULL && *stopping) EnumThreadWindows(GetCurrentThreadId(), answerOwnBox, 0);
}

// Before a box: false when it is not to come up (a worker's thread once the stop has come);
// else *timer watches the stop on a worker's thread (0 on any other).
static BOOL beginBox(UINT_PTR* timer) {
  *timer = 0;
  volatile LONG* stopping = threadStopFlag();
  if (stopping == NULL) return TRUE;
  if (*stopping) return FALSE;
  // A stop between here and the box's loop is seen at the timer's first round.
  *timer = SetTimer(NULL, 0, BoxWatchMs, lookAtStop);
  return TRUE;
}

static void endBox(UINT_PTR timer) {
  if (timer != 0) KillTimer(NULL, timer);
}

int dropBoxA(const char* text, const char* caption, UINT type) {
  UINT_PTR timer;
  if (!beginBox(&timer)) return stopAnswer(type);
  int answer = MessageBoxA(NULL, text, caption, type);
  endBox(timer);
  return answer;
}

int dropBoxW(const WCHAR* text, const WCHAR* caption, UINT type) {
  UINT_PTR timer;
  if (!beginBox(&timer)) return stopAnswer(type);
  int answer = MessageBoxW(NULL, text, caption, type);
  endBox(timer);
  return answer;
}
