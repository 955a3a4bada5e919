/*
 * Answers the host's line-reading calls from one configuration and logs each call in the report.
 * serveCheckLines sets the shared state first; LCOpen then rewinds, and LCReadNextConfig moves
 * NextLine on and notes the delivered line for lastServedLine. Both pointers are kept, so their
 * objects must outlive the serving.
 */
#include "checker/check_lines.h"

#include "host/lsapi_lines.h"

static const ConfigText* Served;
static CheckReport* Recorder;
static int NextLine;
static int LastLine = -1;
static char CursorToken;  // the one handle: the checker reads one key at a time

// Stores the `key` pointer without copying the text. A question is dropped when there is no report
// or makeRoomFor fails.
void recordQuestion(CheckReport* report, int kind, const char* key) {
  if (report == 0 ||
      !makeRoomFor((void**)&report->questions, report->questionCount, sizeof(CheckQuestion))) {
    return;
  }
  report->questions[report->questionCount].kind = kind;
  report->questions[report->questionCount].key = key;
  ++report->questionCount;
}

void serveCheckLines(const ConfigText* config, CheckReport* report) {
  Served = config;
  Recorder = report;
  NextLine = 0;
  LastLine = -1;
}

int lastServedLine() { return LastLine; }

extern "C" void* LSAPI_CALL LCOpen(const char*) {
  recordQuestion(Recorder, AskLinesOpen, 0);
  NextLine = 0;
  return Served != 0 ? &CursorToken : 0;
}

extern "C" int LSAPI_CALL LCReadNextConfig(void* handle, const char* key, char* buffer, int size) {
  recordQuestion(Recorder, AskNextLine, key);
  if (handle != &CursorToken || Served == 0 || buffer == 0 || size <= 0) return 0;
  int line = configReadNextLine(Served, key, &NextLine, buffer, size);
  // A read that finds nothing leaves LastLine on the line delivered before.
  if (line < 0) return 0;
  LastLine = line;
  return 1;
}

extern "C" int LSAPI_CALL LCClose(void* handle) {
  recordQuestion(Recorder, AskLinesClose, 0);
  return handle == &CursorToken;
}
