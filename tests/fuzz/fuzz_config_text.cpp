// The stand-in host's configuration reader and the answers its services give.
//
// Input: byte 0 picks how the text arrives (bit 0: as a C string, up to its first zero byte;
// bit 1: through a file, a UTF-8 byte order mark skipped; otherwise as bytes, zeros included),
// byte 1 picks one more buffer size for the answers, the rest is the configuration text.
//
// Properties: the kept lines are exactly those of a reference reading (blanks trimmed, at most
// 4095 characters, no empty or ';' line, key and value split at the first blanks), and every
// span lies inside the kept text. For the keys of the first and the last line, a key that is
// likely absent, one too long to match and a null key, with buffers of 1, 7 and an input-chosen
// number of bytes (heap blocks of exactly that size): each answer is terminated inside its
// buffer, equals the line's value (or its first word) or the default, cut to size - 1
// characters, and says truthfully whether the key was found; the line cursor meets every line of
// the key once, in order; numbers and booleans read as the value's first word says.
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/config_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text_model.h"

namespace {

struct ModelLine {
  std::string text;
  std::string key;
  std::string value;
};

bool isConfigBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<ModelLine> modelLines(std::string text) {
  if (text.size() > (size_t)ConfigTextMaxBytes) text.resize(ConfigTextMaxBytes);
  for (char& c : text) {
    if (c == 0) c = ' ';
  }
  std::vector<ModelLine> lines;
  size_t begin = 0;
  for (;;) {
    size_t end = text.find('\n', begin);
    bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(begin, end - begin);
    size_t first = 0;
    while (first < line.size() && isConfigBlank(line[first])) ++first;
    line = line.substr(first, ConfigLineMaxChars);
    while (!line.empty() && isConfigBlank(line[line.size() - 1])) line.resize(line.size() - 1);
    if (!line.empty() && line[0] != ';' && lines.size() < (size_t)ConfigMaxLines) {
      ModelLine kept;
      kept.text = line;
      size_t keyEnd = 0;
      while (keyEnd < line.size() && !isConfigBlank(line[keyEnd])) ++keyEnd;
      kept.key = line.substr(0, keyEnd);
      size_t valueStart = keyEnd;
      while (valueStart < line.size() && isConfigBlank(line[valueStart])) ++valueStart;
      kept.value = line.substr(valueStart);
      lines.push_back(kept);
    }
    if (last) break;
    begin = end + 1;
  }
  return lines;
}

std::string modelFirstWord(const std::string& value) {
  if (value.empty()) return value;
  if (value[0] == '"' || value[0] == '\'') {
    size_t close = value.find(value[0], 1);
    return value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  size_t end = 0;
  while (end < value.size() && !isConfigBlank(value[end])) ++end;
  return value.substr(0, end);
}

// The first line whose key equals `key` without regard to ASCII case, or null.
const ModelLine* modelFind(const std::vector<ModelLine>& lines, const std::string& key) {
  for (const ModelLine& line : lines) {
    if (modelSameIgnoringCase(line.key, key)) return &line;
  }
  return 0;
}

bool modelIsInt(const std::string& word, int* value) {
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i == word.size()) return false;
  for (size_t j = i; j < word.size(); ++j) {
    if (word[j] < '0' || word[j] > '9') return false;
  }
  errno = 0;
  long long parsed = strtoll(word.c_str(), 0, 10);
  if (errno != 0 || parsed < INT_MIN || parsed > INT_MAX) return false;
  *value = (int)parsed;
  return true;
}

bool spanInside(const ConfigText& config, ConfigSpan span) {
  return span.length >= 0 && span.chars >= config.text &&
         span.chars + span.length <= config.text + config.textLength;
}

std::string spanText(ConfigSpan span) { return std::string(span.chars, (size_t)span.length); }

std::string cut(const std::string& text, int size) { return text.substr(0, (size_t)(size - 1)); }

const char* const Defaults[] = {0, "a default longer than the small buffers"};

// One GetRCString/GetRCLine answer into a buffer of exactly `size` bytes; `line` is the
// reference's first line of the key, or null.
void checkAnswer(const ConfigText& config, const ModelLine* line, const char* key, int size,
                 const char* defaultValue, bool wholeLine) {
  std::vector<char> buffer((size_t)size, 0x5a);
  int found = wholeLine ? configReadLine(&config, key, buffer.data(), size, defaultValue)
                        : configReadString(&config, key, buffer.data(), size, defaultValue);
  FUZZ_CHECK(memchr(buffer.data(), 0, (size_t)size) != 0);
  std::string answer(buffer.data());
  FUZZ_CHECK(found == (line != 0 ? 1 : 0));
  if (line != 0) {
    std::string expected = wholeLine ? line->value : modelFirstWord(line->value);
    // A zero byte read from the text became a blank, so the copy is the whole cut text.
    FUZZ_CHECK(answer == cut(expected, size));
  } else {
    FUZZ_CHECK(answer == cut(defaultValue != 0 ? defaultValue : "", size));
  }
}

void checkKey(const ConfigText& config, const std::vector<ModelLine>& lines, const char* key,
              const int* sizes, int sizeCount) {
  const ModelLine* line = key != 0 ? modelFind(lines, key) : 0;
  if (key != 0 && strlen(key) > (size_t)ConfigKeyMaxChars) line = 0;

  // The line cursor, as LCReadNextConfig walks it with the binding loader's 4096-byte buffer.
  size_t expectedCount = 0;
  if (key != 0 && strlen(key) <= (size_t)ConfigKeyMaxChars) {
    for (const ModelLine& each : lines) expectedCount += modelSameIgnoringCase(each.key, key);
  }
  std::vector<char> lineBuffer(4096);
  size_t met = 0;
  int previous = -1;
  for (int at = configFindLine(&config, key, 0); at >= 0;
       at = configFindLine(&config, key, at + 1)) {
    FUZZ_CHECK(at > previous && at < config.lineCount);
    FUZZ_CHECK(met < expectedCount);
    previous = at;
    ConfigSpan text = configLineText(&config, at);
    FUZZ_CHECK(spanInside(config, text));
    int copied = configCopySpan(text, lineBuffer.data(), (int)lineBuffer.size());
    FUZZ_CHECK(copied == text.length && copied < (int)lineBuffer.size());
    FUZZ_CHECK(lineBuffer[(size_t)copied] == 0);
    ++met;
  }
  FUZZ_CHECK(met == expectedCount);

  for (int s = 0; s < sizeCount; ++s) {
    checkAnswer(config, line, key, sizes[s], Defaults[s % 2], false);
    checkAnswer(config, line, key, sizes[s], Defaults[(s + 1) % 2], true);
  }

  std::string word = line != 0 ? modelFirstWord(line->value) : std::string();
  int number = 0;
  int expectedNumber = line != 0 && modelIsInt(word, &number) ? number : -77;
  FUZZ_CHECK(configReadInt(&config, key, -77) == expectedNumber);
  bool no = line == 0 || modelSameIgnoringCase(word, "false") ||
            modelSameIgnoringCase(word, "off") || modelSameIgnoringCase(word, "no");
  FUZZ_CHECK(configReadBool(&config, key, 1) == (no ? 0 : 1));
  FUZZ_CHECK(configReadBool(&config, key, 0) == (no ? 1 : 0));
}

// A file of the fuzzer's own for the file path, made once per process and removed at its end.
char ScratchPath[64] = "";

void removeScratchFile() { unlink(ScratchPath); }

const char* scratchFile() {
  if (ScratchPath[0] == 0) {
    strcpy(ScratchPath, "/tmp/kvale-fuzz-config-XXXXXX");
    int fd = mkstemp(ScratchPath);
    if (fd < 0) {
      ScratchPath[0] = 0;
      return 0;
    }
    close(fd);
    atexit(removeScratchFile);
  }
  return ScratchPath;
}

bool loadThroughFile(ConfigText* config, const std::string& text) {
  const char* path = scratchFile();
  if (path == 0) return false;
  FILE* file = fopen(path, "wb");
  if (file == 0) return false;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  FUZZ_CHECK(configTextLoadFile(config, path) == 1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t mode = size > 0 ? data[0] : 0;
  int extraSize = size > 1 ? data[1] * 17 + 1 : 1;
  std::string text(size > 2 ? (const char*)data + 2 : "", size > 2 ? size - 2 : 0);
  std::vector<char> bytes(text.begin(), text.end());  // exactly the text, for reads past its end

  ConfigText config;
  std::string seen = text;
  if (mode & 1) {
    bytes.push_back(0);
    FUZZ_CHECK(configTextParseString(&config, bytes.data()) == 1);
    seen = std::string(bytes.data());
  } else if ((mode & 2) && loadThroughFile(&config, text)) {
    if (seen.size() >= 3 && seen.compare(0, 3, "\xef\xbb\xbf") == 0) seen = seen.substr(3);
  } else {
    FUZZ_CHECK(configTextParse(&config, bytes.empty() ? 0 : bytes.data(), bytes.size()) == 1);
  }

  std::vector<ModelLine> lines = modelLines(seen);
  FUZZ_CHECK(config.text != 0 && config.lines != 0);
  FUZZ_CHECK(config.textLength == (int)seen.size() && config.text[config.textLength] == 0);
  FUZZ_CHECK(config.lineCount == (int)lines.size());
  for (int i = 0; i < config.lineCount; ++i) {
    ConfigSpan whole = configLineText(&config, i);
    ConfigSpan value = configValueText(&config, i);
    ConfigSpan word = configFirstWord(&config, i);
    FUZZ_CHECK(spanInside(config, whole) && spanInside(config, value) && spanInside(config, word));
    FUZZ_CHECK(whole.length <= ConfigLineMaxChars);
    FUZZ_CHECK(spanText(whole) == lines[(size_t)i].text);
    FUZZ_CHECK(spanText(value) == lines[(size_t)i].value);
    FUZZ_CHECK(spanText(word) == modelFirstWord(lines[(size_t)i].value));
  }
  // Lines out of range give an empty answer, not a read.
  FUZZ_CHECK(configLineText(&config, config.lineCount).length == 0);
  FUZZ_CHECK(configValueText(&config, -1).length == 0);

  const int sizes[] = {1, 7, extraSize};
  const int sizeCount = (int)(sizeof sizes / sizeof sizes[0]);
  // The keys of the first and the last line (a key may stand on many lines), one that is
  // likely absent and one too long to match.
  std::vector<std::string> keys;
  if (!lines.empty()) {
    keys.push_back(lines.front().key);
    if (!modelSameIgnoringCase(lines.back().key, lines.front().key))
      keys.push_back(lines.back().key);
  }
  keys.push_back("kValeAbsentKey");
  keys.push_back(std::string((size_t)ConfigKeyMaxChars + 1, lines.empty() ? 'k' : lines[0].key[0]));
  for (const std::string& key : keys) {
    std::vector<char> keyText(key.begin(), key.end());
    keyText.push_back(0);
    checkKey(config, lines, keyText.data(), sizes, sizeCount);
  }
  checkKey(config, lines, 0, sizes, 1);

  configTextFree(&config);
  FUZZ_CHECK(config.text == 0 && config.lines == 0 && config.lineCount == 0);
  return 0;
}
