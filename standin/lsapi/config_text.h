// The stand-in host's configuration: a text of `Key value` lines, read the way the host services
// answer. Plain C++ without platform headers, so it also builds natively for tests and fuzzing.
//
// Line rules: leading and trailing blanks (space, tab, CR, VT, FF) are dropped; an empty line or
// one whose first character is ';' is skipped; the key is the first run of non-blank characters
// and is compared without regard to ASCII case; the value is the rest after the blanks that follow
// the key. A key may stand on many lines. A value's first word may be quoted with " or '.
//
// Bounds: at most ConfigTextMaxBytes of text are kept (the rest is ignored, and a file that is
// larger is refused), a line keeps at most ConfigLineMaxChars characters (the rest of that line
// is ignored), at most ConfigMaxLines lines are kept.
#ifndef KVALE_STANDIN_CONFIG_TEXT_H
#define KVALE_STANDIN_CONFIG_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ConfigTextMaxBytes = 1024 * 1024,
  ConfigLineMaxChars = 4095,
  ConfigMaxLines = 65536,
  ConfigKeyMaxChars = ConfigLineMaxChars
};

// One kept line, as offsets into ConfigText.text. The line runs from `start` for `length`
// characters (key included); its key is the first `keyLength` of them; its value starts at
// `valueStart` and runs for `valueLength` characters (0 when the key stands alone). `number` is
// its place among the physical lines of the text, counted from 1.
typedef struct ConfigLine {
  int number;
  int start;
  int length;
  int keyLength;
  int valueStart;
  int valueLength;
} ConfigLine;

typedef struct ConfigText {
  char* text;  // heap copy of the kept text
  int textLength;
  ConfigLine* lines;
  int lineCount;
} ConfigText;

// A piece of the text: not terminated.
typedef struct ConfigSpan {
  const char* chars;
  int length;
} ConfigSpan;

// Fills `config` from `length` bytes of `text` (zero bytes in it are read as blanks). Any
// previous content must have been freed. 1 = done; 0 = out of memory (config is then empty).
// A null text reads as an empty one.
int configTextParse(ConfigText* config, const char* text, size_t length);
// As configTextParse with a C string, read up to ConfigTextMaxBytes characters.
int configTextParseString(ConfigText* config, const char* text);
// Reads a file (a UTF-8 byte order mark at its start is skipped). 1 = loaded; 0 = the file
// could not be read, is larger than ConfigTextMaxBytes, or memory ran out (config is then empty).
int configTextLoadFile(ConfigText* config, const char* path);
void configTextFree(ConfigText* config);

// Index of the first line at or after `fromLine` whose key is `key`, or -1. A null key or one
// longer than ConfigKeyMaxChars matches nothing.
int configFindLine(const ConfigText* config, const char* key, int fromLine);

ConfigSpan configLineText(const ConfigText* config, int line);   // the whole line, key included
ConfigSpan configValueText(const ConfigText* config, int line);  // everything after the key
ConfigSpan configFirstWord(const ConfigText* config, int line);  // first word, quotes removed

// Copies a span into buffer with a terminator, truncated to size - 1 characters. Writes nothing
// when buffer is null or size <= 0. Returns the number of characters copied.
int configCopySpan(ConfigSpan span, char* buffer, int size);

// --- the service answers
// ifFound when the key is present and its first word is not false, off or no (any case);
// otherwise !ifFound.
int configReadBool(const ConfigText* config, const char* key, int ifFound);
// The first word as a decimal integer (optional sign); defaultValue when the key is absent or
// the word is not a number that fits an int.
int configReadInt(const ConfigText* config, const char* key, int defaultValue);
// The first word without quotes (configReadString) or the whole value text (configReadLine),
// or defaultValue (null reads as "") when the key is absent, copied as configCopySpan does.
// 1 = the key was found; 0 = the default was given or nothing could be written.
int configReadString(const ConfigText* config, const char* key, char* buffer, int size,
                     const char* defaultValue);
int configReadLine(const ConfigText* config, const char* key, char* buffer, int size,
                   const char* defaultValue);
// LCReadNextConfig's step for a cursor standing at *nextLine: the next line of `key` from there,
// whole, copied as configCopySpan does, and the cursor moved past it. Gives that line's index, or
// -1 when no line of `key` is left (the cursor then stands at the end, so later reads find none).
int configReadNextLine(const ConfigText* config, const char* key, int* nextLine, char* buffer,
                       int size);

#ifdef __cplusplus
}
#endif

#endif
