// A scripted stand-in for the host's three line-reading services (host/lsapi_lines.h), so that the
// binding-table loader runs natively. Lines are served per key, in the order they were added.
#ifndef KVALE_TESTS_CONFIG_LINES_DOUBLE_H
#define KVALE_TESTS_CONFIG_LINES_DOUBLE_H

#include <stddef.h>

// How a line that does not fit the reader's buffer is delivered.
enum OverlongDelivery {
  OverlongTerminated,     // size - 1 characters and the terminator
  OverlongUnterminated    // the buffer filled to the last byte, no terminator
};

// Forgets every line and count; LCOpen succeeds again; overlong lines come terminated.
void resetConfigLines();

// Adds one line of `length` bytes (any bytes, zeros included: they are copied as they are) served
// for `key`. Keys are matched without regard to ASCII case.
void addConfigLine(const char* key, const char* line, size_t length);
void addConfigLine(const char* key, const char* line);

void setConfigOpenFails(int fails);
void setOverlongDelivery(OverlongDelivery delivery);

struct ConfigLinesStats {
  int opens;          // successful LCOpen calls
  int failedOpens;    // LCOpen calls that gave null
  int closes;         // LCClose calls with the handle LCOpen gave
  int reads;          // LCReadNextConfig calls
  int misuses;        // calls with a wrong handle, null key/buffer, size <= 0, or after close
  int openHandles;    // opens - closes
};

ConfigLinesStats configLinesStats();

#endif
