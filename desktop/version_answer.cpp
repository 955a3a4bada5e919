#include "desktop/version_answer.h"

#include "kvale_version.h"

static const char ModuleFileName[] = "kvale.dll";
static const char ModuleVersion[] = KVALE_VERSION_TEXT;  // from the file VERSION
static const char ModuleDate[] = "2000.09.04";
static const char ModuleAuthor[] = "tolm";
static const char ShortFormat[] = "%s: %s";
static const char LongFormat[] = "%s: %s - %s - %s";

// The host sends no buffer size; it relies on the long answer fitting VersionAnswerMaxSize bytes,
// so a longer version text must not build rather than be cut short.
enum {
  LongAnswerLength = (sizeof ModuleFileName - 1) + 2 + (sizeof ModuleVersion - 1) + 3 +
                     (sizeof ModuleDate - 1) + 3 + (sizeof ModuleAuthor - 1)
};
static_assert(LongAnswerLength < VersionAnswerMaxSize, "the long version answer must fit");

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
