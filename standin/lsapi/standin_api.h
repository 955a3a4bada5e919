// What the stand-in lsapi.dll offers its own host program and the tests besides the ten host
// services (host/lsapi.h): the configuration it answers from, the trace of every service call,
// where commands that are not bang commands go, and a look at the bang registry.
//
// Trace lines read `Name(arg, arg) = result`, one per service call, written once its result is
// known (so the calls a bang command makes come before the LSExecute that ran it). Strings are
// quoted with C escapes (\\ \" \n \r \t, other bytes below 0x20 or from 0x7f as \xNN) and cut
// after 4096 characters with "..." following; a string argument below 0x10000 shows as #number.
// Null pointers read NULL, other pointers and handles 0x + lowercase hex; LSExecute's result is a
// status in the shape of a handle and always reads 0x.. (0x0 included). Services that fill a
// buffer add the text they wrote: `= 1 "text"`; when they wrote nothing no text follows.
#ifndef KVALE_STANDIN_API_H
#define KVALE_STANDIN_API_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the configuration with a file's `Key value` lines. 1 = loaded; 0 = unreadable or
// larger than 1 MiB (the configuration is then empty).
int __cdecl standinConfigLoadFile(const char* path);
// Replaces the configuration with a text (null = empty; read up to 1 MiB).
void __cdecl standinConfigSetText(const char* text);
// What the reading of the loaded configuration met (an include that cannot be read, an include
// loop, an expression that cannot be read ...), one note per index from 0, as "FILE:LINE: text".
// 1 = copied (cut to fit, terminated); 0 = no such note (an empty text is written when size > 0).
int __cdecl standinConfigNote(int index, char* buffer, int size);

// Receives each trace line (no line end). Called on the thread that called the service.
typedef void(__cdecl* StandinTraceSink)(const char* line, void* ctx);
void __cdecl standinSetTraceSink(StandinTraceSink sink, void* ctx);  // null = off

// Receives each command given to LSExecute that is not a bang command, before LSExecute returns.
typedef void(__cdecl* StandinRunSink)(HWND owner, const char* command, int show, void* ctx);
void __cdecl standinSetRunSink(StandinRunSink sink, void* ctx);  // null = off

// The registered bang commands, in the order they were added.
int __cdecl standinBangCount(void);
// Copies the name at index with its terminator. 1 = copied; 0 = no such index, or it does not fit
// (then an empty text is written when size > 0).
int __cdecl standinBangName(int index, char* buffer, int size);
// Forgets every bang command without tracing: for a host whose module is gone and left some.
void __cdecl standinClearBangs(void);

// While fails is nonzero, LCOpen gives null (and is traced so).
void __cdecl standinSetLCOpenFails(int fails);
// Handles given by LCOpen that were not yet closed.
int __cdecl standinOpenCursorCount(void);

#ifdef __cplusplus
}
#endif

#endif
