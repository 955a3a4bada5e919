#include "standin/host/host_output.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdarg.h>
#include <stdio.h>

// Lines from the reader thread and the window thread never interleave.
static SRWLOCK outputLock = SRWLOCK_INIT;

void outputStart() { _setmode(_fileno(stdout), _O_BINARY); }

void printLine(const char* format, ...) {
  AcquireSRWLockExclusive(&outputLock);
  va_list args;
  va_start(args, format);
  vfprintf(stdout, format, args);
  va_end(args);
  fputc('\n', stdout);
  fflush(stdout);
  ReleaseSRWLockExclusive(&outputLock);
}
