// Builds the stand-in host's trace lines: `Name(arg, arg) = result`, strings quoted with C
// escapes, null pointers as NULL, other pointers as 0x + lowercase hex, numbers in decimal.
// Plain C++ without platform headers. A line never grows past its buffer: what does not fit is
// dropped and the line ends in "..." instead.
#ifndef KVALE_STANDIN_TRACE_TEXT_H
#define KVALE_STANDIN_TRACE_TEXT_H

#include <stddef.h>
#include <stdint.h>

enum {
  TraceLineMaxChars = 32 * 1024,
  TraceQuotedMaxChars = 4096  // longer strings are cut and followed by ...
};

struct TraceText {
  char chars[TraceLineMaxChars + 1];
  int length;
  bool overflowed;
  bool needComma;  // inside the argument list
};

void traceBegin(TraceText* trace, const char* name);  // "Name("
// A string argument; one whose value is below 0x10000 is an integer given in place of a string
// (as resource names are) and is written #value without being read.
void traceArgString(TraceText* trace, const char* text);
void traceArgPointer(TraceText* trace, const void* pointer);
void traceArgInt(TraceText* trace, long long value);
void traceResultInt(TraceText* trace, long long value);     // ") = value"
void traceResultPointer(TraceText* trace, const void* pointer);
void traceResultHex(TraceText* trace, uintptr_t value);     // ") = 0x.." even for zero
// After a result: " " and at most `size` characters of text (up to its terminator), quoted.
void traceWrittenText(TraceText* trace, const char* text, int size);
// The finished, terminated line.
const char* traceLine(TraceText* trace);

// Writes at most maxChars of `text` (up to its terminator) quoted with escapes into out, cut to
// outSize bytes with the terminator; a null text gives NULL. Returns the length written.
int traceQuote(char* out, int outSize, const char* text, int maxChars);

#endif
