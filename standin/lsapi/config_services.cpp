// The configuration services of the stand-in lsapi.dll: GetRC*, LCOpen, LCReadNextConfig,
// LCClose, and the standin* calls that set the configuration up.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/lsapi.h"
#include "config/config_text.h"
#include "standin/lsapi/service_trace.h"
#include "standin/lsapi/standin_api.h"

// A configuration stays alive while the host holds it as the loaded one or a cursor reads it.
struct SharedConfig {
  ConfigText text;
  // One use for loadedConfig and one for each cursor reading it. Once the configuration is shared,
  // the count changes only under the services lock.
  int users;
};

// A cursor's handle carries its slot and a serial number, so a closed or made-up handle is
// recognised and refused instead of being read through.
enum { CursorSlots = 256, CursorSlotBits = 8 };

// The slot is in use exactly while config is set; serial tells apart the successive cursors that
// used the same slot.
struct Cursor {
  SharedConfig* config;  // null = slot free
  uintptr_t serial;
  int nextLine;
};

// Null until a configuration is set or currentText makes an empty one.
static SharedConfig* loadedConfig;
static Cursor cursors[CursorSlots];
// Starts at 1, so even the first handle in slot 0 is not null: (1 << 8) | 0 is 256.
static uintptr_t nextSerial = 1;
// Nonzero makes LCOpen return null for any path; cursors that are already open keep working.
static int openFails;

// The caller owns the single use and either hands it on or gives it back with releaseConfig. The
// memory is zeroed, so the text holds no stray pointers before it is filled.
static SharedConfig* newSharedConfig() {
  SharedConfig* shared = (SharedConfig*)calloc(1, sizeof(SharedConfig));
  if (shared != NULL) shared->users = 1;
  return shared;
}

// Drops one use and frees at the last one; null is accepted. A loaded configuration with two open
// cursors has 3 users, so replacing it leaves 2 and the text stays until both cursors are closed.
// Hold the lock unless the configuration has not been shared yet.
static void releaseConfig(SharedConfig* shared) {
  if (shared == NULL || --shared->users > 0) return;
  configTextFree(&shared->text);
  free(shared);
}

// Gives the loaded configuration, making an empty one first if there is none. Lock held.
static const ConfigText* currentText() {
  if (loadedConfig == NULL) {
    loadedConfig = newSharedConfig();
    if (loadedConfig == NULL) return NULL;
    configTextParse(&loadedConfig->text, NULL, 0);
  }
  return &loadedConfig->text;
}

// Takes over the caller's use of `shared`. Null is allowed: the next currentText then makes an
// empty configuration.
static void replaceLoadedConfig(SharedConfig* shared) {
  lockServices();
  releaseConfig(loadedConfig);
  loadedConfig = shared;
  unlockServices();
}

// The file is read before the lock is taken. The new configuration replaces the old one even when
// loading fails, so a result of 0 does not mean that the earlier settings are still in force.
extern "C" int __cdecl standinConfigLoadFile(const char* path) {
  SharedConfig* shared = newSharedConfig();
  int loaded = 0;
  if (shared != NULL && readableText(path)) loaded = configTextLoadFile(&shared->text, path);
  replaceLoadedConfig(shared);
  return loaded;
}

// Text that cannot be read is handed to the parser as null, and the loaded configuration is
// replaced all the same.
extern "C" void __cdecl standinConfigSetText(const char* text) {
  SharedConfig* shared = newSharedConfig();
  if (shared != NULL) configTextParseString(&shared->text, readableText(text) ? text : NULL);
  replaceLoadedConfig(shared);
}

extern "C" int __cdecl standinConfigNote(int index, char* buffer, int size) {
  if (buffer == NULL || size <= 0) return 0;
  buffer[0] = 0;
  lockServices();
  const ConfigText* text = currentText();
  int found = 0;
  if (text != NULL && index >= 0 && index < text->noteCount) {
    char note[ConfigNoteTextSize + 200];
    configNoteText(text, index, note, sizeof note);
    // Gives "file:line: note". snprintf cuts the text to the buffer and terminates it, and a cut
    // note still counts as found.
    snprintf(buffer, (size_t)size, "%s:%d: %s", configFileName(text, text->notes[index].file),
             text->notes[index].number, note);
    found = 1;
  }
  unlockServices();
  return found;
}

extern "C" void __cdecl standinSetLCOpenFails(int fails) {
  lockServices();
  openFails = fails;
  unlockServices();
}

extern "C" int __cdecl standinOpenCursorCount(void) {
  lockServices();
  int count = 0;
  // Each comparison adds 1 for a used slot and 0 for a free one.
  for (int i = 0; i < CursorSlots; ++i) count += cursors[i].config != NULL;
  unlockServices();
  return count;
}

// The bytes a service wrote into a caller's buffer, for the trace.
static void traceWritten(TraceText* trace, const char* buffer, int size, bool wrote) {
  if (wrote) traceWrittenText(trace, buffer, size);
}

BOOL __cdecl GetRCBool(LPCSTR key, BOOL ifFound) {
  // The answer when the key cannot be read or there is no configuration: the opposite of ifFound,
  // so 0 for any nonzero ifFound and 1 for 0.
  BOOL result = !ifFound;
  if (readableText(key)) {
    lockServices();
    const ConfigText* text = currentText();
    if (text != NULL) result = configReadBool(text, key, ifFound);
    unlockServices();
  }
  // The trace comes after the lock is released and the result is settled. When traceStart gives
  // null, the arguments are not formatted at all.
  if (TraceText* trace = traceStart("GetRCBool")) {
    traceArgString(trace, key);
    traceArgInt(trace, ifFound);
    traceResultInt(trace, result);
    traceFinish(trace);
  }
  return result;
}

int __cdecl GetRCInt(LPCSTR key, int defaultValue) {
  // Stays the result when the key is unreadable or no configuration could be made.
  int result = defaultValue;
  if (readableText(key)) {
    lockServices();
    const ConfigText* text = currentText();
    if (text != NULL) result = configReadInt(text, key, defaultValue);
    unlockServices();
  }
  if (TraceText* trace = traceStart("GetRCInt")) {
    traceArgString(trace, key);
    traceArgInt(trace, defaultValue);
    traceResultInt(trace, result);
    traceFinish(trace);
  }
  return result;
}

// GetRCString and GetRCLine: a key that cannot be read counts as absent.
static BOOL readValue(LPCSTR key, LPSTR buffer, int size, LPCSTR defaultValue, bool firstWord) {
  // Without room for even a terminator nothing is looked up, and the callers use the same test to
  // decide whether there is a buffer to trace.
  if (buffer == NULL || size <= 0) return FALSE;
  const char* fallback = readableText(defaultValue) ? defaultValue : NULL;
  const char* lookup = readableText(key) ? key : NULL;
  lockServices();
  const ConfigText* text = currentText();
  // The lookup runs entirely under the lock, so replaceLoadedConfig cannot free the text while it
  // is being read.
  int found = firstWord ? configReadString(text, lookup, buffer, size, fallback)
                        : configReadLine(text, lookup, buffer, size, fallback);
  unlockServices();
  return found ? TRUE : FALSE;
}

// The default comes before the size here, but after it in GetRCLine; mind the order when changing
// either call.
BOOL __cdecl GetRCString(LPCSTR key, LPSTR buffer, LPCSTR defaultValue, int bufferSize) {
  BOOL result = readValue(key, buffer, bufferSize, defaultValue, true);
  if (TraceText* trace = traceStart("GetRCString")) {
    traceArgString(trace, key);
    traceArgPointer(trace, buffer);
    traceArgString(trace, defaultValue);
    traceArgInt(trace, bufferSize);
    traceResultInt(trace, result);
    // The buffer is traced even when the key was not found, since it was handed to the reader
    // together with the default.
    traceWritten(trace, buffer, bufferSize, buffer != NULL && bufferSize > 0);
    traceFinish(trace);
  }
  return result;
}

BOOL __cdecl GetRCLine(LPCSTR key, LPSTR buffer, int bufferSize, LPCSTR defaultValue) {
  BOOL result = readValue(key, buffer, bufferSize, defaultValue, false);
  if (TraceText* trace = traceStart("GetRCLine")) {
    traceArgString(trace, key);
    traceArgPointer(trace, buffer);
    traceArgInt(trace, bufferSize);
    traceArgString(trace, defaultValue);
    traceResultInt(trace, result);
    traceWritten(trace, buffer, bufferSize, buffer != NULL && bufferSize > 0);
    traceFinish(trace);
  }
  return result;
}

// The serial sits above the low 8 bits and the slot within them: serial 5 in slot 3 gives 0x503.
static void* handleOf(int slot) {
  return (void*)((cursors[slot].serial << CursorSlotBits) | (uintptr_t)slot);
}

// The cursor a handle names, or null. Lock held.
static Cursor* cursorOf(void* handle) {
  uintptr_t value = (uintptr_t)handle;
  // Masking keeps the index within 0 to 255 for any handle value, which needs CursorSlots to stay
  // equal to 1 << CursorSlotBits. For 0x503 the slot is 3 and the serial 5; if the slot was reused
  // since, its serial differs and the handle is refused.
  Cursor* cursor = &cursors[value & (CursorSlots - 1)];
  if (cursor->config == NULL || cursor->serial != (value >> CursorSlotBits)) return NULL;
  return cursor;
}

// Takes a free slot for `shared` (whose use passes to the cursor). Lock held.
static void* openCursor(SharedConfig* shared) {
  for (int slot = 0; slot < CursorSlots; ++slot) {
    if (cursors[slot].config != NULL) continue;
    cursors[slot].config = shared;
    cursors[slot].serial = nextSerial;
    cursors[slot].nextLine = 0;
    // Serials stay within the bits above the slot and never come back to 0.
    nextSerial = (nextSerial + 1) & (UINTPTR_MAX >> CursorSlotBits);
    // A 32-bit build reaches this after serial 0xFFFFFF. Skipping 0 keeps a null handle from ever
    // matching slot 0.
    if (nextSerial == 0) nextSerial = 1;
    return handleOf(slot);
  }
  // No slot was free, so the use that was passed in is given back here; callers must not release
  // it again.
  releaseConfig(shared);
  return NULL;
}

void* __cdecl LCOpen(const char* path) {
  void* handle = NULL;
  lockServices();
  // Read in a short lock of its own, because the file branch below must not hold the lock while
  // loading.
  bool fails = openFails != 0;
  unlockServices();
  if (!fails && path == NULL) {
    lockServices();
    if (currentText() != NULL) {
      // Counted before openCursor, which either keeps this use in the cursor or releases it when
      // the table is full.
      ++loadedConfig->users;
      handle = openCursor(loadedConfig);
    }
    unlockServices();
  } else if (!fails && readableText(path)) {
    // The file is read outside the lock; only the cursor table needs it.
    SharedConfig* shared = newSharedConfig();
    if (shared != NULL && configTextLoadFile(&shared->text, path)) {
      lockServices();
      handle = openCursor(shared);
      unlockServices();
    } else {
      // Nobody else has seen this configuration, so no lock is needed; it may also be null after a
      // failed allocation.
      releaseConfig(shared);
    }
  }
  if (TraceText* trace = traceStart("LCOpen")) {
    traceArgString(trace, path);
    traceResultPointer(trace, handle);
    traceFinish(trace);
  }
  return handle;
}

// Each cursor has a single position, whatever key is asked for, so switching keys continues from
// there instead of starting over. An unknown or closed handle gives 0.
int __cdecl LCReadNextConfig(void* handle, const char* key, char* buffer, int size) {
  int result = 0;
  if (readableText(key) && buffer != NULL && size > 0) {
    lockServices();
    Cursor* cursor = cursorOf(handle);
    if (cursor != NULL) {
      const ConfigText* text = &cursor->config->text;
      // The reader returns a line index, where 0 is a valid hit, so it is turned into 1 or 0 by
      // comparing with 0.
      result = configReadNextLine(text, key, &cursor->nextLine, buffer, size) >= 0;
    }
    unlockServices();
  }
  if (TraceText* trace = traceStart("LCReadNextConfig")) {
    traceArgPointer(trace, handle);
    traceArgString(trace, key);
    traceArgPointer(trace, buffer);
    traceArgInt(trace, size);
    traceResultInt(trace, result);
    // Only a successful read is traced as written; otherwise the buffer may hold whatever the
    // caller left in it.
    traceWritten(trace, buffer, size, result != 0);
    traceFinish(trace);
  }
  return result;
}

int __cdecl LCClose(void* handle) {
  int result = 0;
  lockServices();
  Cursor* cursor = cursorOf(handle);
  if (cursor != NULL) {
    releaseConfig(cursor->config);
    // Frees the slot, so closing the same handle again finds no cursor and returns 0.
    cursor->config = NULL;
    result = 1;
  }
  unlockServices();
  if (TraceText* trace = traceStart("LCClose")) {
    traceArgPointer(trace, handle);
    traceResultInt(trace, result);
    traceFinish(trace);
  }
  return result;
}
