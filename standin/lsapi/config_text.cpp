/*
 * Turns a configuration text into a table of lines and answers key lookups from it. Both loaders
 * end in configTextParse, which copies the text into one block and lets addLine record offsets
 * into it. Lookups go through configFindLine, where the first matching line wins, and then cut a
 * value or first word out of the line as a span. Spans of found lines point into that block
 * without a terminator, so they are valid only until configTextFree.
 */
#include "standin/lsapi/config_text.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The newline is missing because it separates lines before this is asked. The carriage return is
// included, so "\r\n" endings are trimmed away.
static bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Only A to Z are folded, independent of the locale; other bytes must match exactly.
static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static bool sameTextIgnoringCase(const char* a, const char* b, int length) {
  for (int i = 0; i < length; ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Frees nothing. A configuration that already holds text must go through configTextFree before it
// is parsed or loaded again, or its memory is lost.
static void clearConfig(ConfigText* config) {
  config->text = NULL;
  config->textLength = 0;
  config->lines = NULL;
  config->lineCount = 0;
}

// Finds the kept part of the physical line [begin, end), the number-th of the text, and records
// it when it is not empty or a comment.
static void addLine(ConfigText* config, int begin, int end, int number) {
  const char* text = config->text;
  while (begin < end && isBlank(text[begin])) ++begin;
  // The limit counts from the first nonblank character, and trailing blanks are trimmed after the
  // cut, so a shortened line does not end in a blank either.
  if (end - begin > ConfigLineMaxChars) end = begin + ConfigLineMaxChars;
  while (end > begin && isBlank(text[end - 1])) --end;
  // A semicolon starts a comment only as the first nonblank character; further on it belongs to
  // the key or value.
  if (begin == end || text[begin] == ';') return;
  if (config->lineCount >= ConfigMaxLines) return;
  ConfigLine* line = &config->lines[config->lineCount++];
  line->number = number;
  line->start = begin;
  line->length = end - begin;
  // For "  Width  40 px" at offset 0, start is 2, keyLength 5, valueStart 9 and valueLength 5. A
  // line with a key alone gets valueLength 0.
  int keyEnd = begin;
  while (keyEnd < end && !isBlank(text[keyEnd])) ++keyEnd;
  line->keyLength = keyEnd - begin;
  int valueStart = keyEnd;
  while (valueStart < end && isBlank(text[valueStart])) ++valueStart;
  line->valueStart = valueStart;
  line->valueLength = end - valueStart;
}

// Returns 0 only for a null config or failed allocation; null or empty text gives a valid
// configuration without lines. Text over ConfigTextMaxBytes is cut, whereas configTextLoadFile
// refuses such a file.
int configTextParse(ConfigText* config, const char* text, size_t length) {
  if (config == NULL) return 0;
  clearConfig(config);
  if (text == NULL) length = 0;
  if (length > (size_t)ConfigTextMaxBytes) length = ConfigTextMaxBytes;
  config->text = (char*)malloc(length + 1);
  if (config->text == NULL) return 0;
  if (length > 0) memcpy(config->text, text, length);
  for (size_t i = 0; i < length; ++i) {
    // Zero bytes become blanks, so the copy has a single terminator at its end and "a\0b" reads as
    // key a with value b.
    if (config->text[i] == 0) config->text[i] = ' ';
  }
  config->text[length] = 0;
  config->textLength = (int)length;

  // Newlines plus one is an upper bound for the lines kept. With the same ConfigMaxLines cap here
  // and in addLine, the array cannot overflow.
  int physicalLines = 1;
  for (size_t i = 0; i < length; ++i) {
    if (config->text[i] == '\n') ++physicalLines;
  }
  if (physicalLines > ConfigMaxLines) physicalLines = ConfigMaxLines;
  config->lines = (ConfigLine*)malloc(sizeof(ConfigLine) * (size_t)physicalLines);
  if (config->lines == NULL) {
    configTextFree(config);
    return 0;
  }
  int lineBegin = 0;
  int lineNumber = 1;
  for (int i = 0; i <= config->textLength; ++i) {
    if (i == config->textLength || config->text[i] == '\n') {
      addLine(config, lineBegin, i, lineNumber++);
      lineBegin = i + 1;
    }
  }
  return 1;
}

int configTextParseString(ConfigText* config, const char* text) {
  size_t length = 0;
  if (text != NULL) {
    while (length < (size_t)ConfigTextMaxBytes && text[length] != 0) ++length;
  }
  return configTextParse(config, text, length);
}

int configTextLoadFile(ConfigText* config, const char* path) {
  if (config == NULL) return 0;
  // Cleared before anything can fail, so after a failure the configuration is empty and may still
  // go to configTextFree.
  clearConfig(config);
  if (path == NULL) return 0;
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  // One byte more than the bound tells a file that is too large.
  char* bytes = (char*)malloc((size_t)ConfigTextMaxBytes + 1);
  if (bytes == NULL) {
    fclose(file);
    return 0;
  }
  size_t length = fread(bytes, 1, (size_t)ConfigTextMaxBytes + 1, file);
  bool failed = ferror(file) != 0 || length > (size_t)ConfigTextMaxBytes;
  fclose(file);
  int loaded = 0;
  if (!failed) {
    size_t skip = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first key.
    if (length >= 3 && (unsigned char)bytes[0] == 0xef && (unsigned char)bytes[1] == 0xbb &&
        (unsigned char)bytes[2] == 0xbf) {
      skip = 3;
    }
    loaded = configTextParse(config, bytes + skip, length - skip);
  }
  free(bytes);
  return loaded;
}

void configTextFree(ConfigText* config) {
  if (config == NULL) return;
  free(config->text);
  free(config->lines);
  // Clearing the pointers makes a second call harmless.
  clearConfig(config);
}

int configFindLine(const ConfigText* config, const char* key, int fromLine) {
  if (config == NULL || key == NULL || config->lines == NULL) return -1;
  int keyLength = 0;
  // An overlong key is refused instead of cut, so it cannot match a shorter one by accident.
  while (key[keyLength] != 0) {
    if (keyLength == ConfigKeyMaxChars) return -1;
    ++keyLength;
  }
  if (fromLine < 0) fromLine = 0;
  for (int i = fromLine; i < config->lineCount; ++i) {
    const ConfigLine* line = &config->lines[i];
    // Equal lengths are required first, so "Wid" does not find "Width" and the comparison stays
    // inside both texts. An empty key finds nothing, since every recorded line has a key of at
    // least one character.
    if (line->keyLength == keyLength &&
        sameTextIgnoringCase(config->text + line->start, key, keyLength)) {
      return i;
    }
  }
  return -1;
}

static bool validLine(const ConfigText* config, int line) {
  return config != NULL && config->lines != NULL && line >= 0 && line < config->lineCount;
}

// Points to an empty string, not null, so callers can use chars without a check.
static ConfigSpan emptySpan() {
  ConfigSpan span = {"", 0};
  return span;
}

ConfigSpan configLineText(const ConfigText* config, int line) {
  if (!validLine(config, line)) return emptySpan();
  ConfigSpan span = {config->text + config->lines[line].start, config->lines[line].length};
  return span;
}

ConfigSpan configValueText(const ConfigText* config, int line) {
  if (!validLine(config, line)) return emptySpan();
  ConfigSpan span = {config->text + config->lines[line].valueStart,
                     config->lines[line].valueLength};
  return span;
}

ConfigSpan configFirstWord(const ConfigText* config, int line) {
  ConfigSpan value = configValueText(config, line);
  if (value.length == 0) return value;
  char quote = value.chars[0];
  // Text up to the matching quote is the word, without the quotes: "My Font" followed by bold
  // gives My Font. The other kind of quote may stand inside, and an unclosed quote runs to the end
  // of the value.
  if (quote == '"' || quote == '\'') {
    int end = 1;
    while (end < value.length && value.chars[end] != quote) ++end;
    ConfigSpan word = {value.chars + 1, end - 1};
    return word;
  }
  int end = 0;
  while (end < value.length && !isBlank(value.chars[end])) ++end;
  ConfigSpan word = {value.chars, end};
  return word;
}

int configCopySpan(ConfigSpan span, char* buffer, int size) {
  if (buffer == NULL || size <= 0) return 0;
  int count = span.length;
  if (count < 0 || span.chars == NULL) count = 0;
  // Leaves room for the terminator: 6 characters into a buffer of 4 copies 3 and returns 3.
  if (count > size - 1) count = size - 1;
  if (count > 0) memcpy(buffer, span.chars, (size_t)count);
  buffer[count] = 0;
  return count;
}

static bool spanIs(ConfigSpan span, const char* word) {
  int length = (int)strlen(word);
  return span.length == length && sameTextIgnoringCase(span.chars, word, length);
}

int configReadBool(const ConfigText* config, const char* key, int ifFound) {
  int line = configFindLine(config, key, 0);
  if (line < 0) return !ifFound;
  ConfigSpan word = configFirstWord(config, line);
  // Any other word, even "0" or a missing value, counts as found and gives ifFound.
  if (spanIs(word, "false") || spanIs(word, "off") || spanIs(word, "no")) return !ifFound;
  return ifFound;
}

// The whole word must be a decimal number with an optional sign; "12px" or a lone "-" gives the
// default.
int configReadInt(const ConfigText* config, const char* key, int defaultValue) {
  int line = configFindLine(config, key, 0);
  if (line < 0) return defaultValue;
  ConfigSpan word = configFirstWord(config, line);
  int i = 0;
  bool negative = false;
  if (i < word.length && (word.chars[i] == '+' || word.chars[i] == '-')) {
    negative = word.chars[i] == '-';
    ++i;
  }
  if (i == word.length) return defaultValue;
  long long value = 0;
  for (; i < word.length; ++i) {
    char c = word.chars[i];
    if (c < '0' || c > '9') return defaultValue;
    value = value * 10 + (c - '0');
    // Checked at each digit so that value cannot overflow. One more than INT_MAX passes for the
    // sake of INT_MIN: "-2147483648" is accepted, while "2147483648" is turned down after the
    // loop.
    if (value > (long long)INT_MAX + 1) return defaultValue;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return defaultValue;
  return (int)value;
}

// Copies the default, reading no more of it than fits.
static void copyDefault(const char* defaultValue, char* buffer, int size) {
  ConfigSpan span = emptySpan();
  if (defaultValue != NULL) {
    int length = 0;
    while (length < size - 1 && defaultValue[length] != 0) ++length;
    span.chars = defaultValue;
    span.length = length;
  }
  configCopySpan(span, buffer, size);
}

// A missing key still fills the buffer, with the default or an empty string; the result 0 only
// tells that the text did not come from the configuration.
static int readValue(const ConfigText* config, const char* key, char* buffer, int size,
                     const char* defaultValue, bool firstWordOnly) {
  if (buffer == NULL || size <= 0) return 0;
  int line = configFindLine(config, key, 0);
  if (line < 0) {
    copyDefault(defaultValue, buffer, size);
    return 0;
  }
  ConfigSpan span = firstWordOnly ? configFirstWord(config, line) : configValueText(config, line);
  configCopySpan(span, buffer, size);
  return 1;
}

int configReadString(const ConfigText* config, const char* key, char* buffer, int size,
                     const char* defaultValue) {
  return readValue(config, key, buffer, size, defaultValue, true);
}

int configReadLine(const ConfigText* config, const char* key, char* buffer, int size,
                   const char* defaultValue) {
  return readValue(config, key, buffer, size, defaultValue, false);
}

// Copies the whole line including its key. nextLine must not be null, and the caller starts it at
// 0. With keys a, b, a, asking for "a" returns 0, then 2, then -1, and leaves nextLine at 3, so
// further calls keep returning -1.
int configReadNextLine(const ConfigText* config, const char* key, int* nextLine, char* buffer,
                       int size) {
  int line = configFindLine(config, key, *nextLine);
  if (line < 0) {
    *nextLine = config != NULL ? config->lineCount : 0;
    return -1;
  }
  configCopySpan(configLineText(config, line), buffer, size);
  *nextLine = line + 1;
  return line;
}
