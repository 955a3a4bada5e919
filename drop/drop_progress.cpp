#include "drop/drop_progress.h"

#include "drop/progress_place.h"

enum {
  UpdateIntervalMs = 100,
  // Wine raises a window it has just shown some milliseconds later (20 ms measured), and tells
  // the window nothing of it; in its first seconds the updates put it back below a full-screen
  // window. Past them only a change of the foreground does.
  SettleMs = 2000,
  TextSize = 400,
  TemplateWords = 512,
  LineCount = 4  // the text lines, ProgressTextId and ProgressAmountId to ProgressItemId
};

static const int LineIds[LineCount] = {ProgressTextId, ProgressAmountId, ProgressRateId,
                                       ProgressItemId};

// One item is copied at a time, so one window at most; it belongs to the worker's thread.
static DropControl* shownControl;
static DWORD lastUpdate;
static DWORD shownAt;
// What each line says (they start empty), so that only changes go out.
static WCHAR shownLines[LineCount][TextSize];
static WCHAR folderName[DropPathSize];
// Told of each change of the foreground window while the window is up.
static HWINEVENTHOOK foregroundHook;

// A frame, the part done in the selection colour, the rest in the window colour.
static void drawBar(const DRAWITEMSTRUCT* item) {
  RECT rect = item->rcItem;
  FrameRect(item->hDC, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&rect, -1, -1);
  LONG_PTR position = GetWindowLongPtrW(item->hwndItem, GWLP_USERDATA);
  if (position < 0) position = 0;
  if (position > BarFull) position = BarFull;
  RECT done = rect;
  done.right = rect.left + (LONG)((rect.right - rect.left) * position / BarFull);
  RECT rest = rect;
  rest.left = done.right;
  FillRect(item->hDC, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
  FillRect(item->hDC, &rest, GetSysColorBrush(COLOR_WINDOW));
}

static INT_PTR CALLBACK progressDialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      return FALSE;  // no focus given: the window must not take the keyboard by itself
    case WM_MOUSEACTIVATE:
      // WS_EX_NOACTIVATE keeps it from being activated at all; a click of the user's does.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, MA_ACTIVATE);
      return TRUE;
    case WM_DRAWITEM:
      if (wParam != ProgressBarId) return FALSE;
      drawBar((const DRAWITEMSTRUCT*)lParam);
      return TRUE;
    case WM_COMMAND:
      // Esc comes as IDCANCEL too; Enter (IDOK) does nothing, as no button is the default.
      if (LOWORD(wParam) == IDCANCEL && shownControl != NULL) {
        InterlockedExchange(&shownControl->cancelled, 1);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Appends text to the template at *at, terminator included.
static void putText(WORD* words, int* at, const WCHAR* text) {
  do {
    words[(*at)++] = (WORD)*text;
  } while (*text++ != 0);
}

static void alignToDword(int* at) {
  if (*at % 2 != 0) ++*at;
}

// A dialog template in memory: a caption, the lines, the bar and a Cancel button, in dialog
// units. Not topmost and not activated when shown (showWithoutFocus shows it).
static const DLGTEMPLATE* progressTemplate() {
  static DWORD storage[TemplateWords / 2];  // DWORD-aligned, as templates must be
  WORD* words = (WORD*)storage;
  ZeroMemory(storage, sizeof storage);
  DLGTEMPLATE* dialog = (DLGTEMPLATE*)words;
  dialog->style = WS_POPUP | WS_CAPTION | DS_CENTER | DS_MODALFRAME | DS_SETFONT;
  dialog->dwExtendedStyle = WS_EX_NOACTIVATE;
  dialog->cx = 230;
  dialog->cy = 78;
  int at = sizeof(DLGTEMPLATE) / sizeof(WORD);
  words[at++] = 0;  // no menu
  words[at++] = 0;  // the standard dialog class
  putText(words, &at, L"kVale");
  words[at++] = 8;  // points
  putText(words, &at, L"MS Shell Dlg");
  const DWORD line = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
  struct Item {
    DWORD style;
    short x, y, cx, cy;
    WORD id, classAtom;
    const WCHAR* text;
  } items[] = {
      {line, 7, 7, 216, 9, ProgressTextId, 0x0082, L""},
      {WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 7, 19, 216, 9, ProgressBarId, 0x0082, L""},
      {line, 7, 32, 216, 9, ProgressAmountId, 0x0082, L""},
      {line, 7, 43, 216, 9, ProgressRateId, 0x0082, L""},
      {line, 7, 60, 150, 9, ProgressItemId, 0x0082, L""},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 173, 57, 50, 14, IDCANCEL, 0x0080,
       L"Cancel"},
  };
  dialog->cdit = sizeof items / sizeof items[0];
  for (const Item& item : items) {
    alignToDword(&at);
    DLGITEMTEMPLATE* entry = (DLGITEMTEMPLATE*)(words + at);
    entry->style = item.style;
    entry->x = item.x;
    entry->y = item.y;
    entry->cx = item.cx;
    entry->cy = item.cy;
    entry->id = item.id;
    at += sizeof(DLGITEMTEMPLATE) / sizeof(WORD);
    words[at++] = 0xFFFF;
    words[at++] = item.classAtom;
    putText(words, &at, item.text);
    words[at++] = 0;  // no creation data
  }
  return dialog;
}

static BOOL sameText(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static void setLine(HWND window, int line, const WCHAR* text) {
  if (sameText(shownLines[line], text)) return;
  int i = 0;
  do {
    shownLines[line][i] = text[i];
  } while (text[i++] != 0 && i < TextSize);
  shownLines[line][TextSize - 1] = 0;
  SetDlgItemTextW(window, LineIds[line], text);
}

static void writeProgress(HWND window, const DropControl* control) {
  const ProgressFacts* facts = &control->facts;
  DropChar text[TextSize];
  headlineText(text, TextSize, facts, (const DropChar*)control->name, (const DropChar*)folderName);
  setLine(window, 0, (const WCHAR*)text);
  amountText(text, TextSize, facts);
  setLine(window, 1, (const WCHAR*)text);
  rateText(text, TextSize, facts);
  setLine(window, 2, (const WCHAR*)text);
  itemText(text, TextSize, facts);
  setLine(window, 3, (const WCHAR*)text);
  HWND bar = GetDlgItem(window, ProgressBarId);
  LONG_PTR position = barPosition(facts);
  if (bar != NULL && GetWindowLongPtrW(bar, GWLP_USERDATA) != position) {
    SetWindowLongPtrW(bar, GWLP_USERDATA, position);
    InvalidateRect(bar, NULL, FALSE);
  }
}

// A full-screen program that comes to the front after the window was shown gets it below
// itself. Called on this thread, from its message handling, as the hook is out of context.
static void CALLBACK foregroundChanged(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
  if (shownControl != NULL && shownControl->progress != NULL) {
    keepBelowFullScreen(shownControl->progress);
  }
}

HWND showProgressWindow(DropControl* control) {
  shownControl = control;
  ZeroMemory(shownLines, sizeof shownLines);
  folderName[0] = 0;
  if (control->folder != NULL) {
    folderShownName((DropChar*)folderName, DropPathSize, (const DropChar*)control->folder);
  }
  HWND window = CreateDialogIndirectParamW(NULL, progressTemplate(), NULL, progressDialogProc, 0);
  if (window == NULL) return NULL;
  writeProgress(window, control);
  lastUpdate = GetTickCount();
  shownAt = lastUpdate;
  control->progress = window;
  // Before it shows: a change of the foreground while it comes up is not missed.
  foregroundHook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, NULL,
                                   foregroundChanged, 0, 0, WINEVENT_OUTOFCONTEXT);
  showWithoutFocus(window);
  return window;
}

void closeProgressWindow(DropControl* control) {
  if (foregroundHook != NULL) UnhookWinEvent(foregroundHook);
  foregroundHook = NULL;
  DestroyWindow(control->progress);
  control->progress = NULL;
  shownControl = NULL;
}

void updateProgressWindow(DropControl* control) {
  DWORD now = GetTickCount();
  if (now - lastUpdate >= UpdateIntervalMs) {
    lastUpdate = now;
    writeProgress(control->progress, control);
    if (now - shownAt < SettleMs) keepBelowFullScreen(control->progress);
  }
  MSG msg;
  while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageW(control->progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
