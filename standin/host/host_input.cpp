/*
 * Cuts standard input into lines on a reader thread and posts each one to the window that
 * inputStart stored before creating that thread. The line buffer outlives each read, so a line may
 * span several chunks, and the null pointer is posted last, behind all the lines.
 */
#include "standin/host/host_input.h"

#include <stdlib.h>
#include <string.h>

#include "standin/host/host_output.h"

static HWND inputWindow;

static void postLine(const char* line, int length) {
  char* copy = (char*)malloc((size_t)length + 1);
  if (copy == NULL) {
    printLine("input: out of memory, line dropped");
    return;
  }
  memcpy(copy, line, (size_t)length);
  copy[length] = 0;
  // A successful post hands the copy to the window's thread; after a failed one nobody else would
  // free it.
  if (!PostMessageA(inputWindow, HostInputMessage, 0, (LPARAM)copy)) free(copy);
}

// Reads with ReadFile rather than the C runtime's stdin, so the process can end while this thread
// still waits for input without a runtime lock being held.
static DWORD WINAPI readInput(LPVOID) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  static char line[InputLineMaxChars + 1];
  int length = 0;
  bool tooLong = false;
  char chunk[4096];
  DWORD got = 0;
  while (input != NULL && input != INVALID_HANDLE_VALUE &&
         ReadFile(input, chunk, sizeof chunk, &got, NULL) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      char c = chunk[i];
      if (c == '\n') {
        if (tooLong) {
          printLine("input: line longer than %d characters ignored", InputLineMaxChars);
        } else {
          postLine(line, length);
        }
        length = 0;
        tooLong = false;
      } else if (length < InputLineMaxChars) {
        line[length++] = c;
      } else {
        // A line of 8191 characters still passes; one more marks it too long, and the rest is
        // skipped up to the newline.
        tooLong = true;
      }
    }
  }
  // Input may end without a newline, so the last line is posted here.
  if (length > 0 && !tooLong) postLine(line, length);
  PostMessageA(inputWindow, HostInputMessage, 0, 0);
  return 0;
}

bool inputStart(HWND window) {
  inputWindow = window;
  HANDLE thread = CreateThread(NULL, 0, readInput, NULL, 0, NULL);
  if (thread == NULL) return false;
  CloseHandle(thread);
  return true;
}
