/*
 * Plays the host's configuration reader from a list in memory. A test resets the state and adds
 * lines; LCOpen then puts the cursor at the start, each LCReadNextConfig copies out the next line
 * of the wanted key, and LCClose ends the round. Script, cursor and counters sit in one global
 * object, so a test has to reset it first or it sees what the test before it left.
 */
#include "tests/native/config_lines_double.h"

#include <string.h>

#include <string>
#include <vector>

#include "host/lsapi_lines.h"

namespace {

struct ScriptedLine {
  std::string key;
  std::string text;
};

struct ConfigLinesState {
  std::vector<ScriptedLine> lines;
  size_t position = 0;  // next line to consider
  int openFails = 0;
  int isOpen = 0;
  OverlongDelivery overlong = OverlongTerminated;
  ConfigLinesStats stats = {};
};

ConfigLinesState state;

// The handle is the address of this object: a value the loader cannot mistake for null.
char handleToken;

int sameKey(const std::string& a, const char* b) {
  size_t length = strlen(b);
  if (a.size() != length) return 0;
  for (size_t i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return 0;
  }
  return 1;
}

}  // namespace

void resetConfigLines() { state = ConfigLinesState(); }

void addConfigLine(const char* key, const char* line, size_t length) {
  state.lines.push_back(ScriptedLine{key, std::string(line, length)});
}

void addConfigLine(const char* key, const char* line) { addConfigLine(key, line, strlen(line)); }

void setConfigOpenFails(int fails) { state.openFails = fails; }

void setOverlongDelivery(OverlongDelivery delivery) { state.overlong = delivery; }

ConfigLinesStats configLinesStats() {
  ConfigLinesStats stats = state.stats;
  // Derived on each request, not counted; a reader that forgot LCClose shows as 1.
  stats.openHandles = stats.opens - stats.closes;
  return stats;
}

extern "C" void* LCOpen(const char* path) {
  // Any path but null is refused, as is every open while the failure switch is set; neither
  // touches the cursor.
  if (path != 0 || state.openFails) {
    ++state.stats.failedOpens;
    return 0;
  }
  if (state.isOpen) ++state.stats.misuses;  // one cursor at a time is all the loader needs
  ++state.stats.opens;
  state.isOpen = 1;
  state.position = 0;
  return &handleToken;
}

extern "C" int LCReadNextConfig(void* handle, const char* key, char* buffer, int size) {
  ++state.stats.reads;
  if (handle != &handleToken || !state.isOpen || key == 0 || buffer == 0 || size <= 0) {
    ++state.stats.misuses;
    return 0;
  }
  while (state.position < state.lines.size()) {
    // The cursor moves past lines of other keys too, so they are gone until LCOpen rewinds it.
    const ScriptedLine& line = state.lines[state.position++];
    if (!sameKey(line.key, key)) continue;
    size_t room = (size_t)size;
    // Strictly less, to leave a byte for the terminator: with size 4096, a text of 4095 fits and
    // one of 4096 is overlong.
    if (line.text.size() < room) {
      memcpy(buffer, line.text.data(), line.text.size());
      buffer[line.text.size()] = 0;
    } else if (state.overlong == OverlongTerminated) {
      memcpy(buffer, line.text.data(), room - 1);
      buffer[room - 1] = 0;
    } else {
      memcpy(buffer, line.text.data(), room);
    }
    return 1;
  }
  return 0;
}

extern "C" int LCClose(void* handle) {
  if (handle != &handleToken || !state.isOpen) {
    ++state.stats.misuses;
    return 0;
  }
  state.isOpen = 0;
  ++state.stats.closes;
  return 1;
}
