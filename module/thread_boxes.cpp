#include "module/thread_boxes.h"

namespace {

// How often a box of a module thread looks at the stop flag: well within the stop's bound.
enum { BoxWatchMs = 50, DialogClassAtom = 32770 };

DWORD BoxSlot = TLS_OUT_OF_INDEXES;

ThreadBoxes* threadBoxes() {
  if (BoxSlot == TLS_OUT_OF_INDEXES) return NULL;
  return (ThreadBoxes*)TlsGetValue(BoxSlot);
}

BOOL stopCame(const ThreadBoxes* boxes) { return boxes->stopping != NULL && *boxes->stopping; }

BOOL isDialogClass(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return (ULONG_PTR)name == DialogClassAtom;
  static const WCHAR Dialog[] = L"#32770";
  for (int i = 0; i < (int)(sizeof Dialog / sizeof Dialog[0]); ++i) {
    if (name[i] != Dialog[i]) return FALSE;
  }
  return TRUE;
}

void forget(BoxWatch* watch, HWND window) {
  for (int i = 0; i < watch->count; ++i) {
    if (watch->dialogs[i] != window) continue;
    watch->dialogs[i] = watch->dialogs[--watch->count];
    return;
  }
}

// The thread's own dialogs as they are made and go; none once the stop has come.
LRESULT CALLBACK watchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  ThreadBoxes* boxes = threadBoxes();
  BoxWatch* watch = boxes != NULL ? boxes->watch : NULL;
  if (watch != NULL && code == HCBT_CREATEWND) {
    const CREATESTRUCTW* made = ((const CBT_CREATEWNDW*)lParam)->lpcs;
    if (!(made->style & WS_CHILD) && isDialogClass(made->lpszClass)) {
      if (stopCame(boxes)) return 1;  // refused: the box's call fails as if cancelled
      if (watch->count < BoxWatchMaxDialogs) watch->dialogs[watch->count++] = (HWND)wParam;
    }
  } else if (watch != NULL && code == HCBT_DESTROYWND) {
    for (BoxWatch* w = watch; w != NULL; w = w->outer) forget(w, (HWND)wParam);
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

// The button a stop presses: Cancel, else No, else OK; a dialog with none of them is closed.
void closeAsCancel(HWND dialog) {
  static const int Buttons[] = {IDCANCEL, IDNO, IDOK};
  for (int button : Buttons) {
    if (GetDlgItem(dialog, button) != NULL) {
      PostMessageA(dialog, WM_COMMAND, (WPARAM)button, 0);
      return;
    }
  }
  PostMessageA(dialog, WM_CLOSE, 0, 0);
}

// Runs in the box's message loop, on the box's own thread.
void CALLBACK lookAtStop(HWND, UINT, UINT_PTR, DWORD) {
  ThreadBoxes* boxes = threadBoxes();
  if (boxes == NULL || !stopCame(boxes)) return;
  for (BoxWatch* w = boxes->watch; w != NULL; w = w->outer) {
    for (int i = 0; i < w->count; ++i) closeAsCancel(w->dialogs[i]);
  }
}

}  // namespace

void openThreadBoxSlot() { BoxSlot = TlsAlloc(); }

void closeThreadBoxSlot() {
  if (BoxSlot != TLS_OUT_OF_INDEXES) TlsFree(BoxSlot);
  BoxSlot = TLS_OUT_OF_INDEXES;
}

void answerBoxesOnStop(ThreadBoxes* boxes, volatile LONG* stopping) {
  boxes->stopping = stopping;
  boxes->watch = NULL;
  if (BoxSlot != TLS_OUT_OF_INDEXES) TlsSetValue(BoxSlot, boxes);
}

BOOL beginBoxWatch(BoxWatch* watch) {
  ZeroMemory(watch, sizeof *watch);
  ThreadBoxes* boxes = threadBoxes();
  if (boxes == NULL) return TRUE;
  if (stopCame(boxes)) return FALSE;
  watch->outer = boxes->watch;
  boxes->watch = watch;
  if (watch->outer != NULL) return TRUE;  // the outermost watch's hook and timer serve it
  watch->hook = SetWindowsHookExW(WH_CBT, watchDialogs, NULL, GetCurrentThreadId());
  // A stop between here and the box's loop is seen at the timer's first round.
  watch->timer = SetTimer(NULL, 0, BoxWatchMs, lookAtStop);
  return TRUE;
}

void endBoxWatch(BoxWatch* watch) {
  ThreadBoxes* boxes = threadBoxes();
  if (boxes == NULL || boxes->watch != watch) return;
  if (watch->timer != 0) KillTimer(NULL, watch->timer);
  if (watch->hook != NULL) UnhookWindowsHookEx(watch->hook);
  boxes->watch = watch->outer;
}
