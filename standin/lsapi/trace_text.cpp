/*
 * Builds one call's line piece by piece in a fixed buffer. traceBegin resets the state, the
 * argument functions extend the list, a result function closes the parenthesis, traceWrittenText
 * may follow, and traceLine terminates the text. Every append to a TraceText ends in appendRaw,
 * which keeps the bound for them all. traceQuote shares only the escaping: it fills a caller's
 * buffer and cuts by its own rule.
 */
#include "standin/lsapi/trace_text.h"

#include <stdio.h>
#include <string.h>

static const char CutMark[] = "...";

static void appendRaw(TraceText* trace, const char* text, int length) {
  if (trace->overflowed) return;
  // Room is kept for the cut mark, so an overflowing line can always say so.
  int room = TraceLineMaxChars - (int)(sizeof CutMark - 1) - trace->length;
  // Ordinary pieces stop at 32765 characters, so the mark brings the length to 32768 at most and
  // the last array element stays free for the terminator. A piece that does not fit is dropped
  // whole, and the flag turns away later ones, so nothing follows the mark.
  if (length > room) {
    trace->overflowed = true;
    memcpy(trace->chars + trace->length, CutMark, sizeof CutMark - 1);
    trace->length += (int)(sizeof CutMark - 1);
    return;
  }
  memcpy(trace->chars + trace->length, text, (size_t)length);
  trace->length += length;
}

static void appendText(TraceText* trace, const char* text) {
  appendRaw(trace, text, (int)strlen(text));
}

// Returns the piece's length, 1, 2 or 4. out gets no terminator, so the length must travel with
// it.
static int escapeChar(unsigned char c, char out[5]) {
  switch (c) {
    case '\\': memcpy(out, "\\\\", 2); return 2;
    case '"': memcpy(out, "\\\"", 2); return 2;
    case '\n': memcpy(out, "\\n", 2); return 2;
    case '\r': memcpy(out, "\\r", 2); return 2;
    case '\t': memcpy(out, "\\t", 2); return 2;
    default: break;
  }
  // Byte 0xe9 becomes \xe9: its high half, 14, picks e and its low half picks 9.
  if (c < 0x20 || c >= 0x7f) {
    static const char Digits[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = Digits[c >> 4];
    out[3] = Digits[c & 15];
    return 4;
  }
  out[0] = (char)c;
  return 1;
}

static void appendQuoted(TraceText* trace, const char* text, int maxChars) {
  if (text == NULL) {
    appendText(trace, "NULL");
    return;
  }
  appendRaw(trace, "\"", 1);
  int limit = maxChars < TraceQuotedMaxChars ? maxChars : TraceQuotedMaxChars;
  int i = 0;
  for (; i < limit && text[i] != 0; ++i) {
    char escaped[5];
    appendRaw(trace, escaped, escapeChar((unsigned char)text[i], escaped));
  }
  appendRaw(trace, "\"", 1);
  // The mark needs 4096 characters written, a caller's limit above that, and text left over.
  // Testing i against maxChars first keeps text[i] from being read beyond the caller's limit.
  if (i == TraceQuotedMaxChars && i < maxChars && text[i] != 0) appendText(trace, CutMark);
}

static void appendPointer(TraceText* trace, const void* pointer) {
  if (pointer == NULL) {
    appendText(trace, "NULL");
    return;
  }
  char text[24];
  snprintf(text, sizeof text, "0x%llx", (unsigned long long)(uintptr_t)pointer);
  appendText(trace, text);
}

static void appendInt(TraceText* trace, long long value) {
  char text[24];
  snprintf(text, sizeof text, "%lld", value);
  appendText(trace, text);
}

static void nextArg(TraceText* trace) {
  if (trace->needComma) appendRaw(trace, ", ", 2);
  trace->needComma = true;
}

void traceBegin(TraceText* trace, const char* name) {
  trace->length = 0;
  trace->overflowed = false;
  trace->needComma = false;
  appendText(trace, name);
  appendRaw(trace, "(", 1);
}

void traceArgString(TraceText* trace, const char* text) {
  nextArg(trace);
  uintptr_t value = (uintptr_t)text;
  if (text != NULL && value < 0x10000) {
    char number[16];
    snprintf(number, sizeof number, "#%u", (unsigned)value);
    appendText(trace, number);
    return;
  }
  // One more than the quoting limit, so that a string of over 4096 characters passes the i <
  // maxChars test and gets its mark.
  appendQuoted(trace, text, TraceQuotedMaxChars + 1);
}

void traceArgPointer(TraceText* trace, const void* pointer) {
  nextArg(trace);
  appendPointer(trace, pointer);
}

void traceArgInt(TraceText* trace, long long value) {
  nextArg(trace);
  appendInt(trace, value);
}

void traceResultInt(TraceText* trace, long long value) {
  appendText(trace, ") = ");
  appendInt(trace, value);
}

void traceResultPointer(TraceText* trace, const void* pointer) {
  appendText(trace, ") = ");
  appendPointer(trace, pointer);
}

void traceResultHex(TraceText* trace, uintptr_t value) {
  char text[24];
  snprintf(text, sizeof text, ") = 0x%llx", (unsigned long long)value);
  appendText(trace, text);
}

void traceWrittenText(TraceText* trace, const char* text, int size) {
  appendRaw(trace, " ", 1);
  appendQuoted(trace, text, size);
}

const char* traceLine(TraceText* trace) {
  trace->chars[trace->length] = 0;
  return trace->chars;
}

// Appends a piece only when it fits whole, so a cut never splits an escape.
static bool putPiece(char* out, int outSize, int* length, const char* piece, int pieceLength) {
  if (*length + pieceLength > outSize - 1) return false;
  memcpy(out + *length, piece, (size_t)pieceLength);
  *length += pieceLength;
  return true;
}

int traceQuote(char* out, int outSize, const char* text, int maxChars) {
  if (out == NULL || outSize <= 0) return 0;
  int length = 0;
  if (text == NULL) {
    putPiece(out, outSize, &length, "NULL", 4);
  } else if (putPiece(out, outSize, &length, "\"", 1)) {
    bool fits = true;
    for (int i = 0; fits && i < maxChars && text[i] != 0; ++i) {
      char escaped[5];
      fits = putPiece(out, outSize, &length, escaped, escapeChar((unsigned char)text[i], escaped));
    }
    // A cut leaves out the closing quote and adds no mark: with outSize 5, abcdef gives the
    // opening quote and abc, length 4.
    if (fits) putPiece(out, outSize, &length, "\"", 1);
  }
  out[length] = 0;
  return length;
}
