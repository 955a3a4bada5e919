// A test program that hangs, for the time limit of run-tests.cmd (tests/archive/archive_test.sh
// puts it into a copy of the archive): it starts a second copy of itself with --child, and both
// sleep for ten minutes. The time limit must end both.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--child") == 0) {
    Sleep(600000);
    return 0;
  }
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(0, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  wchar_t command[MAX_PATH + 16];
  _snwprintf(command, MAX_PATH + 16, L"\"%ls\" --child", self);
  command[MAX_PATH + 15] = 0;
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  if (!CreateProcessW(0, command, 0, 0, FALSE, 0, 0, 0, &startup, &child)) return 2;
  printf("sleeper: started child %lu, sleeping\n", (unsigned long)child.dwProcessId);
  fflush(stdout);
  Sleep(600000);
  return 0;
}
