#include "desktop/version_answer.h"

static const char ModuleFileName[] = "kvale.dll";
static const char ModuleVersion[] = "0.70";
static const char ModuleDate[] = "2000.09.04";
static const char ModuleAuthor[] = "tolm";
static const char ShortFormat[] = "%s: %s";
static const char LongFormat[] = "%s: %s - %s - %s";

// Fills each "%s" of format with the next argument, never writing more than `size` bytes.
static int fillFormat(char* out, int size, const char* format, const char* const* args, int count) {
  int length = 0;
  int next = 0;
  for (const char* f = format; *f != 0 && length < size - 1; ++f) {
    if (f[0] == '%' && f[1] == 's' && next < count) {
      for (const char* a = args[next++]; *a != 0 && length < size - 1; ++a) out[length++] = *a;
      ++f;
    } else {
      out[length++] = *f;
    }
  }
  out[length] = 0;
  return length;
}

int buildVersionAnswer(uintptr_t form, char* buffer) {
  if (buffer == 0) return 0;
  const char* const args[] = {ModuleFileName, ModuleVersion, ModuleDate, ModuleAuthor};
  if (form == 0) return fillFormat(buffer, VersionAnswerMaxSize, ShortFormat, args, 2);
  if (form == 1) return fillFormat(buffer, VersionAnswerMaxSize, LongFormat, args, 4);
  buffer[0] = 0;
  return 0;
}
