/*
 * Shows a message box only while a box watch is held; when the watch is refused, the answer is
 * given without a box.
 */
#include "drop/drop_box.h"

#include "module/thread_boxes.h"

// The mask drops icon and default-button bits, so MB_YESNO | MB_ICONQUESTION still gives IDNO.
static int stopAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK; }

int dropBoxA(const char* text, const char* caption, UINT type) {
  BoxWatch watch;
  if (!beginBoxWatch(&watch)) return stopAnswer(type);
  int answer = MessageBoxA(NULL, text, caption, type);
  endBoxWatch(&watch);
  return answer;
}

int dropBoxW(const WCHAR* text, const WCHAR* caption, UINT type) {
  BoxWatch watch;
  if (!beginBoxWatch(&watch)) return stopAnswer(type);
  int answer = MessageBoxW(NULL, text, caption, type);
  endBoxWatch(&watch);
  return answer;
}
