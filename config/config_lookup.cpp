// Finding a key's lines, expanding variables, and the answers the host's services give.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "config/config_text.h"

namespace {

// Replacements one expansion may make, so that variables that double up at each level end soon.
enum { MaxReplacements = 4096, TokenBufferSize = ConfigLineMaxChars + 1 };

// Blanks as a table built at compile time: a token's scan tests one entry per character.
struct BlankTable {
  bool blank[256];
};

constexpr BlankTable makeBlankTable() {
  BlankTable table = {};
  for (int c = 0; c < 256; ++c) {
    table.blank[c] = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  }
  return table;
}

constexpr BlankTable blankTable = makeBlankTable();

bool isBlank(char c) { return blankTable.blank[(unsigned char)c]; }

// Each byte with ASCII letters lowered, read from a table: no branch per character. Built at
// compile time, so it is ready before any static initialiser could read a configuration.
struct FoldTable {
  unsigned char lower[256];
};

constexpr FoldTable makeFoldTable() {
  FoldTable table = {};
  for (int c = 0; c < 256; ++c) {
    table.lower[c] = (unsigned char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  return table;
}

constexpr FoldTable foldTable = makeFoldTable();

bool sameTextIgnoringCase(const char* a, const char* b, int length) {
  // Keys under a block's prefix run to hundreds of characters, mostly written alike: the bytes
  // are compared as such first, and folded only when they differ.
  if (memcmp(a, b, (size_t)length) == 0) return true;
  for (int i = 0; i < length; ++i) {
    if (foldTable.lower[(unsigned char)a[i]] != foldTable.lower[(unsigned char)b[i]]) return false;
  }
  return true;
}

bool validLine(const ConfigText* config, int line) {
  return config != NULL && config->lines != NULL && line >= 0 && line < config->lineCount;
}

ConfigSpan emptySpan() {
  ConfigSpan span = {"", 0};
  return span;
}

struct Expander {
  const ConfigText* config;
  char* out;
  int size;
  int used;
  int replacements;
  ConfigExpansion* found;
  int flags;
  const char* names[ConfigMaxRecursion];
  int nameLengths[ConfigMaxRecursion];
  int depth;
};

bool full(const Expander* e) { return e->used >= e->size - 1; }

void put(Expander* e, const char* chars, int length) {
  int room = e->size - 1 - e->used;
  if (length > room) length = room;
  if (length <= 0) return;
  memcpy(e->out + e->used, chars, (size_t)length);
  e->used += length;
}

void remember(char* target, const char* name, int length) {
  if (target[0] != 0) return;
  if (length > ConfigNameMaxChars) length = ConfigNameMaxChars;
  memcpy(target, name, (size_t)length);
  target[length] = 0;
}

void flag(Expander* e, int what, const char* name, int length) {
  e->flags |= what;
  if (e->found == NULL) return;
  e->found->flags |= what;
  remember(what == ConfigExpandUndefined ? e->found->undefinedName : e->found->recursiveName,
           name, length);
}

void expandSpan(Expander* e, const char* chars, int length);

void expandVariable(Expander* e, const char* name, int length) {
  if (length == 0) return;  // "$$" names nothing
  for (int i = 0; i < e->depth; ++i) {
    if (e->nameLengths[i] == length && sameTextIgnoringCase(e->names[i], name, length)) {
      flag(e, ConfigExpandRecursive, name, length);
      return;
    }
  }
  if (++e->replacements > MaxReplacements || e->depth == ConfigMaxRecursion) {
    flag(e, ConfigExpandRecursive, name, length);
    return;
  }
  int line = configFindKey(e->config, name, length, 0);
  if (line >= 0) {
    e->names[e->depth] = name;
    e->nameLengths[e->depth++] = length;
    ConfigSpan token = configFirstWord(e->config, line);
    expandSpan(e, token.chars, token.length);
    --e->depth;
    return;
  }
  const char* value = NULL;
  if (length <= ConfigNameMaxChars && e->config->environment != NULL) {
    char terminated[ConfigNameMaxChars + 1];
    memcpy(terminated, name, (size_t)length);
    terminated[length] = 0;
    value = e->config->environment(e->config->environmentContext, terminated);
  }
  if (value == NULL) {
    flag(e, ConfigExpandUndefined, name, length);
    return;
  }
  int valueLength = 0;
  while (valueLength < e->size && value[valueLength] != 0) ++valueLength;
  put(e, value, valueLength);
}

void expandSpan(Expander* e, const char* chars, int length) {
  int i = 0;
  while (i < length && !full(e) && (e->flags & ConfigExpandRecursive) == 0) {
    const char* dollar = (const char*)memchr(chars + i, '$', (size_t)(length - i));
    int plain = dollar == NULL ? length - i : (int)(dollar - (chars + i));
    put(e, chars + i, plain);
    i += plain;
    if (i == length) break;
    const char* close = (const char*)memchr(chars + i + 1, '$', (size_t)(length - i - 1));
    if (close == NULL) {  // no closing '$': the '$' goes, the rest stays
      ++i;
      continue;
    }
    int nameLength = (int)(close - (chars + i + 1));
    expandVariable(e, chars + i + 1, nameLength);
    i += nameLength + 2;
  }
}

// A span's first token expanded, into a buffer of TokenBufferSize bytes.
int expandedToken(const ConfigText* config, int line, char* buffer) {
  return configExpand(config, configFirstWord(config, line), buffer, TokenBufferSize, NULL);
}

bool isWord(const char* text, const char* word) {
  size_t length = strlen(word);
  return strlen(text) == length && sameTextIgnoringCase(text, word, (int)length);
}

// Copies the default, reading no more of it than fits.
void copyDefault(const char* defaultValue, char* buffer, int size) {
  ConfigSpan span = emptySpan();
  if (defaultValue != NULL) {
    int length = 0;
    while (length < size - 1 && defaultValue[length] != 0) ++length;
    span.chars = defaultValue;
    span.length = length;
  }
  configCopySpan(span, buffer, size);
}

int readValue(const ConfigText* config, const char* key, char* buffer, int size,
              const char* defaultValue, bool firstWordOnly) {
  if (buffer == NULL || size <= 0) return 0;
  int line = configFindLine(config, key, 0);
  if (line < 0) {
    copyDefault(defaultValue, buffer, size);
    return 0;
  }
  ConfigSpan span = firstWordOnly ? configFirstWord(config, line) : configValueText(config, line);
  configExpand(config, span, buffer, size, NULL);
  return 1;
}

}  // namespace

unsigned configKeyHashOn(unsigned hash, const char* key, int length) {
  for (int i = 0; i < length; ++i) {
    hash = (hash ^ foldTable.lower[(unsigned char)key[i]]) * 16777619u;
  }
  return hash;
}

unsigned configKeyHash(const char* key, int length) {
  return configKeyHashOn(2166136261u, key, length);  // FNV-1a over the folded bytes
}

int configFindKey(const ConfigText* config, const char* key, int keyLength, int fromLine) {
  if (config == NULL || key == NULL || config->lines == NULL || keyLength > ConfigKeyMaxChars) {
    return -1;
  }
  if (fromLine < 0) fromLine = 0;
  if (config->buckets != NULL && config->bucketCount > 0) {
    // Only the lines of the key's bucket, in reading order. A cursor asks again from just past
    // the line it was given, which sits in the same bucket: its chain goes on from there.
    // The line before fromLine, when its key is written exactly as the one asked for, gives the
    // hash without taking it again.
    const ConfigLine* before =
        fromLine > 0 && fromLine <= config->lineCount ? &config->lines[fromLine - 1] : NULL;
    bool sameAsBefore = before != NULL && before->keyLength == keyLength &&
                        memcmp(config->text + before->start, key, (size_t)keyLength) == 0;
    unsigned hash = sameAsBefore ? before->keyHash : configKeyHash(key, keyLength);
    unsigned mask = (unsigned)config->bucketCount - 1;
    int i;
    if (before != NULL && (before->keyHash & mask) == (hash & mask)) {
      i = before->nextInBucket;
    } else {
      for (i = config->buckets[hash & mask]; i >= 0 && i < fromLine;) {
        i = config->lines[i].nextInBucket;
      }
    }
    for (; i >= 0; i = config->lines[i].nextInBucket) {
      const ConfigLine* line = &config->lines[i];
      if (line->keyHash == hash && line->keyLength == keyLength &&
          sameTextIgnoringCase(config->text + line->start, key, keyLength)) {
        return i;
      }
    }
    return -1;
  }
  // Without an index: every line from fromLine. Equal keys have equal hashes, so the full
  // comparison runs only where both match. The key's hash is taken at the first line of its
  // length: a lookup no line's length matches needs none.
  bool hashed = false;
  unsigned hash = 0;
  for (int i = fromLine; i < config->lineCount; ++i) {
    const ConfigLine* line = &config->lines[i];
    if (line->keyLength != keyLength) continue;
    if (!hashed) {
      hash = configKeyHash(key, keyLength);
      hashed = true;
    }
    if (line->keyHash == hash &&
        sameTextIgnoringCase(config->text + line->start, key, keyLength)) {
      return i;
    }
  }
  return -1;
}

int configFindLine(const ConfigText* config, const char* key, int fromLine) {
  if (key == NULL) return -1;
  // The terminator among the first ConfigKeyMaxChars + 1 characters, read no further.
  const char* end = (const char*)memchr(key, 0, (size_t)ConfigKeyMaxChars + 1);
  if (end == NULL) return -1;
  return configFindKey(config, key, (int)(end - key), fromLine);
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

ConfigSpan configFirstToken(ConfigSpan value) {
  if (value.length <= 0) return emptySpan();
  char quote = value.chars[0];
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

ConfigSpan configFirstWord(const ConfigText* config, int line) {
  return configFirstToken(configValueText(config, line));
}

const char* configFileName(const ConfigText* config, int file) {
  if (config == NULL || file < 0 || file >= config->fileCount) return "";
  return config->files[file];
}

int configCopySpan(ConfigSpan span, char* buffer, int size) {
  if (buffer == NULL || size <= 0) return 0;
  int count = span.length;
  if (count < 0 || span.chars == NULL) count = 0;
  if (count > size - 1) count = size - 1;
  if (count > 0) memcpy(buffer, span.chars, (size_t)count);
  buffer[count] = 0;
  return count;
}

int configExpand(const ConfigText* config, ConfigSpan span, char* buffer, int size,
                 ConfigExpansion* found) {
  if (found != NULL) memset(found, 0, sizeof *found);
  if (buffer == NULL || size <= 0) return 0;
  Expander e;
  e.config = config;
  e.out = buffer;
  e.size = size;
  e.used = 0;
  e.replacements = 0;
  e.found = found;
  e.flags = 0;
  e.depth = 0;
  if (config != NULL && span.chars != NULL && span.length > 0) {
    expandSpan(&e, span.chars, span.length);
  }
  if (e.flags & ConfigExpandRecursive) e.used = 0;  // such a value reads as empty
  buffer[e.used] = 0;
  return e.used;
}

int configReadBool(const ConfigText* config, const char* key, int ifFound) {
  int line = configFindLine(config, key, 0);
  if (line < 0) return !ifFound;
  char word[TokenBufferSize];
  expandedToken(config, line, word);
  if (isWord(word, "false") || isWord(word, "off") || isWord(word, "no")) return !ifFound;
  return ifFound;
}

int configReadInt(const ConfigText* config, const char* key, int defaultValue) {
  int line = configFindLine(config, key, 0);
  if (line < 0) return defaultValue;
  char word[TokenBufferSize];
  int length = expandedToken(config, line, word);
  int i = 0;
  bool negative = false;
  if (i < length && (word[i] == '+' || word[i] == '-')) {
    negative = word[i] == '-';
    ++i;
  }
  if (i == length) return defaultValue;
  long long value = 0;
  for (; i < length; ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return defaultValue;
    value = value * 10 + (c - '0');
    if (value > (long long)INT_MAX + 1) return defaultValue;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return defaultValue;
  return (int)value;
}

int configReadString(const ConfigText* config, const char* key, char* buffer, int size,
                     const char* defaultValue) {
  return readValue(config, key, buffer, size, defaultValue, true);
}

int configReadLine(const ConfigText* config, const char* key, char* buffer, int size,
                   const char* defaultValue) {
  return readValue(config, key, buffer, size, defaultValue, false);
}

int configDeliverLine(const ConfigText* config, int line, char* buffer, int size,
                      ConfigExpansion* found) {
  if (found != NULL) memset(found, 0, sizeof *found);
  if (buffer == NULL || size <= 0) return 0;
  if (!validLine(config, line)) {
    buffer[0] = 0;
    return 0;
  }
  const ConfigLine* kept = &config->lines[line];
  // The key and the blanks after it as read, then the value expanded.
  ConfigSpan head = {config->text + kept->start, kept->valueStart - kept->start};
  if (kept->valueLength == 0) head.length = kept->keyLength;
  int copied = configCopySpan(head, buffer, size);
  if (kept->valueLength == 0 || copied < head.length) return copied;
  return copied + configExpand(config, configValueText(config, line), buffer + copied,
                               size - copied, found);
}

int configReadNextLine(const ConfigText* config, const char* key, int* nextLine, char* buffer,
                       int size) {
  int line = configFindLine(config, key, *nextLine);
  if (line < 0) {
    *nextLine = config != NULL ? config->lineCount : 0;
    return -1;
  }
  configDeliverLine(config, line, buffer, size, NULL);
  *nextLine = line + 1;
  return line;
}
