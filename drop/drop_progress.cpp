#include "drop/drop_progress.h"

enum { UpdateIntervalMs = 100, TextSize = 400, TemplateWords = 256 };

// One item is copied at a time, so one window at most; it belongs to the worker's thread.
static DropControl* shownControl;
static DWORD lastUpdate;

static INT_PTR CALLBACK progressDialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL && shownControl != NULL) {
    InterlockedExchange(&shownControl->cancelled, 1);
    return TRUE;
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

// A dialog template in memory: a caption, the text line and a Cancel button, in dialog units.
static const DLGTEMPLATE* progressTemplate() {
  static DWORD storage[TemplateWords / 2];  // DWORD-aligned, as templates must be
  WORD* words = (WORD*)storage;
  ZeroMemory(storage, sizeof storage);
  DLGTEMPLATE* dialog = (DLGTEMPLATE*)words;
  dialog->style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_CENTER | DS_MODALFRAME;
  dialog->dwExtendedStyle = WS_EX_TOPMOST;
  dialog->cdit = 2;
  dialog->cx = 220;
  dialog->cy = 62;
  int at = sizeof(DLGTEMPLATE) / sizeof(WORD);
  words[at++] = 0;  // no menu
  words[at++] = 0;  // the standard dialog class
  putText(words, &at, L"kVale");
  struct Item {
    DWORD style;
    short x, y, cx, cy;
    WORD id, classAtom;
    const WCHAR* text;
  } items[2] = {
      {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 7, 7, 206, 28, ProgressTextId, 0x0082, L""},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 163, 41, 50, 14, IDCANCEL, 0x0080,
       L"Cancel"},
  };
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

// Appends the decimal digits of value.
static void putNumber(WCHAR* text, int* at, int size, ULONGLONG value) {
  WCHAR digits[24];
  int count = 0;
  do {
    digits[count++] = (WCHAR)(L'0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0 && *at < size - 1) text[(*at)++] = digits[--count];
}

static void putWords(WCHAR* text, int* at, int size, const WCHAR* words) {
  while (*words != 0 && *at < size - 1) text[(*at)++] = *words++;
}

// "Copying NAME" and, below it, "DONE of TOTAL MB".
static void writeProgressText(HWND window, const DropControl* control, LONGLONG done,
                              LONGLONG total) {
  WCHAR text[TextSize];
  int at = 0;
  putWords(text, &at, TextSize, L"Copying ");
  putWords(text, &at, TextSize, control->name);
  putWords(text, &at, TextSize, L"\r\n");
  const ULONGLONG megabyte = 1024 * 1024;
  putNumber(text, &at, TextSize, (ULONGLONG)done / megabyte);
  putWords(text, &at, TextSize, L" of ");
  putNumber(text, &at, TextSize, (ULONGLONG)total / megabyte);
  putWords(text, &at, TextSize, L" MB");
  text[at] = 0;
  SetDlgItemTextW(window, ProgressTextId, text);
}

HWND showProgressWindow(DropControl* control) {
  shownControl = control;
  lastUpdate = GetTickCount() - UpdateIntervalMs;
  return CreateDialogIndirectParamW(NULL, progressTemplate(), NULL, progressDialogProc, 0);
}

void updateProgressWindow(DropControl* control, LONGLONG done, LONGLONG total) {
  DWORD now = GetTickCount();
  if (now - lastUpdate >= UpdateIntervalMs) {
    lastUpdate = now;
    writeProgressText(control->progress, control, done, total);
  }
  MSG msg;
  while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageW(control->progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
