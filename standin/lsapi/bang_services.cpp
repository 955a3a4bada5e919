// The command services of the stand-in lsapi.dll: the bang registry (AddBangCommand,
// RemoveBangCommand), LSExecute, the run sink, and the standinBang* look at the registry.
//
// LSExecute never starts a program: a command whose first word is a registered bang name goes to
// that bang's callback, every other command goes to the run sink.
#include <stdlib.h>
#include <string.h>

#include "host/lsapi.h"
#include "standin/lsapi/service_trace.h"
#include "standin/lsapi/standin_api.h"

enum {
  BangMaxCount = 256,
  BangNameMaxChars = 255,
  CommandMaxChars = 64 * 1024  // a longer command is refused, not cut
};

struct BangEntry {
  char name[BangNameMaxChars + 1];
  BangCommandProc callback;
};

static BangEntry bangs[BangMaxCount];  // in the order they were added
static int bangCount;
static StandinRunSink runSink;
static void* runContext;

// What LSExecute hands back: shaped like the instance handle a program start would give, where
// values up to 32 mean failure.
static const uintptr_t ExecuteDone = 33;
static const uintptr_t ExecuteRefused = 0;

static bool isCommandBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// True when `name` (terminated) equals the `length` characters at `text`, ignoring ASCII case.
static bool nameMatches(const char* name, const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (name[i] == 0 || lowerAscii(name[i]) != lowerAscii(text[i])) return false;
  }
  return name[length] == 0;
}

// Length of a text that may be read, or -1 when it is longer than maxChars.
static int boundedLength(const char* text, int maxChars) {
  int length = 0;
  while (text[length] != 0) {
    if (length == maxChars) return -1;
    ++length;
  }
  return length;
}

// Index of the bang named by `length` characters at `text`, or -1. Lock held.
static int findBang(const char* text, int length) {
  for (int i = 0; i < bangCount; ++i) {
    if (nameMatches(bangs[i].name, text, length)) return i;
  }
  return -1;
}

// A second registration of a name that is already there is refused: the first one stays.
BOOL __cdecl AddBangCommand(LPCSTR name, BangCommandProc callback) {
  BOOL result = FALSE;
  int length = readableText(name) ? boundedLength(name, BangNameMaxChars) : -1;
  if (length > 0 && callback != NULL) {
    lockServices();
    if (bangCount < BangMaxCount && findBang(name, length) < 0) {
      memcpy(bangs[bangCount].name, name, (size_t)length + 1);
      bangs[bangCount].callback = callback;
      ++bangCount;
      result = TRUE;
    }
    unlockServices();
  }
  if (TraceText* trace = traceStart("AddBangCommand")) {
    traceArgString(trace, name);
    traceArgPointer(trace, (const void*)callback);
    traceResultInt(trace, result);
    traceFinish(trace);
  }
  return result;
}

BOOL __cdecl RemoveBangCommand(LPCSTR name) {
  BOOL result = FALSE;
  int length = readableText(name) ? boundedLength(name, BangNameMaxChars) : -1;
  if (length > 0) {
    lockServices();
    int index = findBang(name, length);
    if (index >= 0) {
      memmove(&bangs[index], &bangs[index + 1], sizeof(BangEntry) * (size_t)(bangCount - index - 1));
      --bangCount;
      result = TRUE;
    }
    unlockServices();
  }
  if (TraceText* trace = traceStart("RemoveBangCommand")) {
    traceArgString(trace, name);
    traceResultInt(trace, result);
    traceFinish(trace);
  }
  return result;
}

// Runs a bang: the callback gets its own writable copy of the arguments, since a bang may cut
// its argument text in place, and it runs with no lock held so that it can call the services.
static uintptr_t runBang(BangCommandProc callback, HWND owner, const char* args) {
  char* copy = NULL;
  if (args != NULL) {
    size_t size = strlen(args) + 1;
    copy = (char*)malloc(size);
    if (copy == NULL) return ExecuteRefused;
    memcpy(copy, args, size);
  }
  callback(owner, copy);
  free(copy);
  return ExecuteDone;
}

HINSTANCE __cdecl LSExecute(HWND owner, LPCSTR command, int showCommand) {
  uintptr_t result = ExecuteRefused;
  int length = readableText(command) ? boundedLength(command, CommandMaxChars) : -1;
  if (length > 0) {
    const char* word = command;
    while (isCommandBlank(*word)) ++word;
    const char* wordEnd = word;
    while (*wordEnd != 0 && !isCommandBlank(*wordEnd)) ++wordEnd;
    if (wordEnd > word) {
      lockServices();
      int index = findBang(word, (int)(wordEnd - word));
      BangCommandProc callback = index >= 0 ? bangs[index].callback : NULL;
      StandinRunSink sink = runSink;
      void* ctx = runContext;
      unlockServices();
      if (callback != NULL) {
        const char* args = wordEnd;
        while (isCommandBlank(*args)) ++args;
        result = runBang(callback, owner, *args != 0 ? args : NULL);
      } else {
        if (sink != NULL) sink(owner, command, showCommand, ctx);
        result = ExecuteDone;
      }
    }
  }
  if (TraceText* trace = traceStart("LSExecute")) {
    traceArgPointer(trace, owner);
    traceArgString(trace, command);
    traceArgInt(trace, showCommand);
    traceResultHex(trace, result);
    traceFinish(trace);
  }
  return (HINSTANCE)result;
}

extern "C" void __cdecl standinSetRunSink(StandinRunSink sink, void* ctx) {
  lockServices();
  runSink = sink;
  runContext = ctx;
  unlockServices();
}

extern "C" int __cdecl standinBangCount(void) {
  lockServices();
  int count = bangCount;
  unlockServices();
  return count;
}

extern "C" int __cdecl standinBangName(int index, char* buffer, int size) {
  if (buffer == NULL || size <= 0) return 0;
  int copied = 0;
  buffer[0] = 0;
  lockServices();
  if (index >= 0 && index < bangCount) {
    size_t length = strlen(bangs[index].name);
    if (length < (size_t)size) {
      memcpy(buffer, bangs[index].name, length + 1);
      copied = 1;
    }
  }
  unlockServices();
  return copied;
}

extern "C" void __cdecl standinClearBangs(void) {
  lockServices();
  bangCount = 0;
  unlockServices();
}
