// The configuration reader (config/): lines, includes, variables, blocks and conditions, and the
// answers the host's services give from it.
//
// Input: byte 0 picks the set-up (bit 0: relative includes from the base folder "d"; bit 1: two
// settings given as the host's own; bit 2: the main text read as text, not as a file; bits 3-4:
// the read limit, ReadLimits below), byte 1 one more buffer size for the answers; the rest is split at 0xFF bytes into the files main.rc, a.rc,
// b.rc and c.rc (with the base folder: d/a.rc ...), served from memory in heap blocks of exactly
// their size. The environment knows HOME and X.
//
// Properties: reading ends and returns; the files read bring no more than the read limit (the
// first one aside) and the kept text stays within it by at most one line; every kept line (counted or not) lies inside the kept
// text, within ConfigLineMaxChars, names a file read and a physical line that file has; its key is
// not empty and holds no blank or reserved character and is none of the structure words; its
// value is trimmed and holds no ';' outside brackets and quotes; a counted line's branches all
// counted, an uncounted line sits in a branch that did not, also past the nesting bound;
// branches nest at most one deeper than that bound, the one deeper never counted and noted;
// notes name a file read. No file was
// read more often than includes allow (the read budget), and no two open at once share a name.
// A main file with no structure words and no '$' keeps the lines of a reference reading, all of them
// or, once the kept text reaches the read limit (the main file may pass it), the first of them.
// For the keys of the first and last line, an absent key, one too long and a null key, with
// buffers of 1, 7 and an input-chosen size (exact heap blocks): each answer is terminated in its
// buffer, says truthfully whether the key was found, holds no '$' (every variable was replaced or
// dropped), and a recursive expansion gives an empty value; the line cursor meets every line of
// the key once, in order, each delivered starting with its key: exactly the lines whose keys a
// reference comparison finds equal without regard to case, the first of them answering single
// lookups; the key with its letters in the other case finds the same first line.
//
// This file holds only checks and reference readings: it builds without coverage (CMakeLists.txt),
// and the reader it calls keeps its own.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/config_expr.h"
#include "config/config_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text_model.h"

namespace {

const char* const FileNames[] = {"main.rc", "a.rc", "b.rc", "c.rc"};
// The same joined to the base folder "d".
const char* const FileNamesInBase[] = {"d/main.rc", "d/a.rc", "d/b.rc", "d/c.rc"};
enum { FileCount = 4 };

struct Files {
  std::string text[FileCount];
  int lineCount[FileCount];  // physical lines of each text (byte order mark left out), counted once
  const int* linesOfConfigFile;  // the same for each file of the configuration, by its index
  const char* base;
  size_t bytesServed;
  int reads;
};

int fileIndex(const Files* files, const char* path) {
  const char* const* names = files->base != 0 ? FileNamesInBase : FileNames;
  for (int i = 0; i < FileCount; ++i) {
    if (strcmp(path, names[i]) == 0 || (i == 0 && strcmp(path, FileNames[0]) == 0)) return i;
  }
  return -1;
}

int serveFile(void* context, const char* path, char** bytes, size_t* length) {
  Files* files = (Files*)context;
  FUZZ_CHECK(path != 0 && strlen(path) < 2 * (ConfigLineMaxChars + 1));
  ++files->reads;
  int index = fileIndex(files, path);
  if (index < 0) return 0;
  const std::string& text = files->text[index];
  *bytes = (char*)malloc(text.empty() ? 1 : text.size());  // exactly the text, no terminator
  if (*bytes == 0) return 0;
  if (!text.empty()) memcpy(*bytes, text.data(), text.size());
  *length = text.size();
  files->bytesServed += text.size();
  return 1;
}

// The reader's bound on the bytes of all files and of the kept text, picked by the input. Includes
// multiply what a few thousand bytes of input read: under the full ConfigReadMaxBytes the fuzzer
// kept inputs that read hundreds of kilobytes each, and they took most of its time. The bound is
// the same code at any size; the full size is the native tests' (config_reader_test.cpp).
const size_t ReadLimits[] = {65536, 16384, 4096, 1024};

// The bytes of the files the configuration read (its own names, the host's settings aside).
size_t bytesOfFilesRead(const ConfigText& config, const Files& files) {
  size_t total = 0;
  for (int i = 0; i < config.fileCount; ++i) {
    const char* name = configFileName(&config, i);
    if (strcmp(name, "--set") == 0) continue;
    int index = fileIndex(&files, name);
    FUZZ_CHECK(index >= 0);
    total += files.text[index].size();
  }
  return total;
}

const char* fakeEnvironment(void*, const char* name) {
  if (strcmp(name, "HOME") == 0) return "/home/fuzz";
  if (strcmp(name, "X") == 0) return "x value";
  return 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isReserved(char c) {
  return c == '"' || c == '\'' || c == '[' || c == ']' || c == ';' || c == '$';
}

// The characters a kept key never holds (the blanks, the reserved ones and the line end), each
// looked for with memchr: keys under nested prefixes run to hundreds of characters.
const char NotInKeys[] = {' ', '\t', '\r', '\v', '\f', '"', '\'', '[', ']', ';', '$', '\n'};

// The words that make a line structure instead of a setting ({ and } only when alone).
bool isStructureWord(std::string_view word, bool alone) {
  static const char* const Words[] = {"if", "elseif", "else", "endif", "include"};
  for (const char* w : Words) {
    if (modelSameIgnoringCase(word, w)) return true;
  }
  return alone && (word == "{" || word == "}");
}

// The value up to a ';' outside brackets and quotes, as a reference.
size_t modelValueEnd(std::string_view text, size_t from) {
  int depth = 0;
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == ';' && depth == 0) {
      return i;
    }
  }
  return text.size();
}

struct ModelLine {
  std::string_view key;  // views into the text modelLines read
  std::string_view value;
  int number;
};

// A flat text read by the rules of lines and values; structure words make it no flat text. The
// text is read in `scratch`, which the lines' views point into.
bool modelLines(std::string_view original, std::string* scratch, std::vector<ModelLine>* lines) {
  scratch->assign(original);
  for (char& c : *scratch) {
    if (c == 0) c = ' ';
  }
  std::string_view text = *scratch;
  size_t begin = 0;
  int number = 1;
  for (;;) {
    size_t end = text.find('\n', begin);
    bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    line = line.substr(first, ConfigLineMaxChars);
    while (!line.empty() && isBlank(line[line.size() - 1])) line.remove_suffix(1);
    if (!line.empty() && line[0] != ';') {
      size_t keyEnd = 0;
      while (keyEnd < line.size() && !isBlank(line[keyEnd]) && !isReserved(line[keyEnd])) ++keyEnd;
      std::string_view key = line.substr(0, keyEnd);
      if (keyEnd == line.size() || isBlank(line[keyEnd])) {
        size_t value = keyEnd;
        while (value < line.size() && isBlank(line[value])) ++value;
        size_t valueEnd = modelValueEnd(line, value);
        while (valueEnd > value && isBlank(line[valueEnd - 1])) --valueEnd;
        if (isStructureWord(key, valueEnd == value)) return false;
        ModelLine kept = {key, line.substr(value, valueEnd - value), number};
        if (lines->size() < (size_t)ConfigMaxLines) lines->push_back(kept);
      }
    }
    if (last) break;
    begin = end + 1;
    ++number;
  }
  return true;
}

int physicalLines(std::string_view text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xef\xbb\xbf") == 0) text = text.substr(3);
  int count = 1;
  for (const char* at = text.data(), *end = at + text.size();
       (at = (const char*)memchr(at, '\n', (size_t)(end - at))) != 0; ++at) {
    ++count;
  }
  return count;
}

bool nestedTooDeep(const ConfigText& config) {
  for (int i = 0; i < config.noteCount; ++i) {
    if (config.notes[i].kind == ConfigNoteNestedTooDeep) return true;
  }
  return false;
}

// Physical line `number` (from 1) of a file of the configuration, as written; empty for the
// host's own settings and past the file's end.
std::string writtenLine(const ConfigText& config, const Files& files, int file, int number) {
  const char* name = configFileName(&config, file);
  if (strcmp(name, "--set") == 0) return std::string();
  int index = fileIndex(&files, name);
  FUZZ_CHECK(index >= 0);
  const std::string& text = files.text[index];
  size_t begin = text.size() >= 3 && text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
  for (int n = 1; n < number; ++n) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) return std::string();
    begin = end + 1;
  }
  size_t end = text.find('\n', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The first word of a written line: its key as written, before any block prefix.
std::string writtenKey(const std::string& line) {
  size_t first = 0;
  while (first < line.size() && (isBlank(line[first]) || line[first] == 0)) ++first;
  size_t end = first;
  while (end < line.size() && !isBlank(line[end]) && !isReserved(line[end]) && line[end] != 0) ++end;
  return line.substr(first, end - first);
}

// The physical line count of a file of the configuration, by its name.
int linesOfFile(const ConfigText& config, const Files& files, int settingCount, int file) {
  const char* name = configFileName(&config, file);
  if (strcmp(name, "--set") == 0) return settingCount;
  int index = fileIndex(&files, name);
  FUZZ_CHECK(index >= 0);
  return files.lineCount[index];
}

// linesOfFile for every file of the configuration, each name looked up once.
const int* linesOfEachFile(const ConfigText& config, const Files& files, int settingCount) {
  static std::vector<int> lines;
  lines.resize((size_t)config.fileCount);
  for (int i = 0; i < config.fileCount; ++i) {
    lines[(size_t)i] = linesOfFile(config, files, settingCount, i);
  }
  return lines.data();
}

void checkLine(const ConfigText& config, const ConfigLine& line, const Files& files,
               const char* chainCounted, bool counted) {
  FUZZ_CHECK(line.start >= 0 && line.length > 0 && line.start + line.length <= config.textLength);
  FUZZ_CHECK(line.length <= ConfigLineMaxChars);
  FUZZ_CHECK(line.keyLength > 0 && line.keyLength <= line.length);
  FUZZ_CHECK(line.valueStart >= line.start + line.keyLength && line.valueLength >= 0 &&
             line.valueStart + line.valueLength <= line.start + line.length);
  FUZZ_CHECK(line.file >= 0 && line.file < config.fileCount);
  FUZZ_CHECK(line.number >= 1 && line.number <= files.linesOfConfigFile[line.file]);
  std::string_view key(config.text + line.start, (size_t)line.keyLength);
  for (char c : NotInKeys) FUZZ_CHECK(memchr(key.data(), c, key.size()) == 0);
  // A structure word as written never counts as a setting; a block's prefix may spell one
  // ("endi" / "{" / "f" is the key "endif"), and that is a setting like any other.
  if (counted && isStructureWord(key, line.valueLength == 0)) {
    std::string written = writtenKey(writtenLine(config, files, line.file, line.number));
    FUZZ_CHECK(!modelSameIgnoringCase(written, key));
  }
  std::string_view value(config.text + line.valueStart, (size_t)line.valueLength);
  if (!value.empty()) FUZZ_CHECK(!isBlank(value[0]) && !isBlank(value[value.size() - 1]));
  FUZZ_CHECK(modelValueEnd(value, 0) == value.size());
  FUZZ_CHECK(line.branch >= -1 && line.branch < config.branchCount);
  if (counted) {
    FUZZ_CHECK(line.branch < 0 || chainCounted[line.branch]);
  } else {
    FUZZ_CHECK(line.branch >= 0 && config.branches[line.branch].counted == 0);
  }
}

std::string_view cut(std::string_view text, int size) { return text.substr(0, (size_t)(size - 1)); }

// Heap blocks of exactly one size, taken when the size changes and otherwise kept from input to
// input: the sanitizers still see the exact bounds, and most inputs pay for no allocation.
struct ExactBlock {
  char* bytes;
  size_t size;
};

char* exactBlock(ExactBlock* block, size_t size) {
  if (block->bytes == 0 || block->size != size) {
    free(block->bytes);
    block->bytes = (char*)malloc(size);
    FUZZ_CHECK(block->bytes != 0);
    block->size = size;
  }
  return block->bytes;
}

// The answer buffers, one pair for each of the buffer sizes checkKey is given.
enum { MaxAnswerSizes = 3 };
ExactBlock AnswerBlocks[MaxAnswerSizes];
ExactBlock AgainBlocks[MaxAnswerSizes];

const char* const Defaults[] = {0, "a default longer than the small buffers"};

// One GetRCString/GetRCLine answer into a buffer of exactly `size` bytes (the `slot`th size).
void checkAnswer(const ConfigText& config, int firstLine, const char* key, int size, int slot,
                 const char* defaultValue, bool wholeLine) {
  char* buffer = exactBlock(&AnswerBlocks[slot], (size_t)size);
  memset(buffer, 0x5a, (size_t)size);
  int found = wholeLine ? configReadLine(&config, key, buffer, size, defaultValue)
                        : configReadString(&config, key, buffer, size, defaultValue);
  FUZZ_CHECK(memchr(buffer, 0, (size_t)size) != 0);
  std::string_view answer(buffer);
  FUZZ_CHECK(found == (firstLine >= 0 ? 1 : 0));
  if (firstLine < 0) {
    FUZZ_CHECK(answer == cut(defaultValue != 0 ? defaultValue : "", size));
    return;
  }
  FUZZ_CHECK(answer.find('$') == std::string_view::npos);
  char* again = exactBlock(&AgainBlocks[slot], (size_t)size);
  memset(again, 0, (size_t)size);
  ConfigExpansion expansion;
  ConfigSpan span = wholeLine ? configValueText(&config, firstLine)
                              : configFirstWord(&config, firstLine);
  int length = configExpand(&config, span, again, size, &expansion);
  FUZZ_CHECK(length == (int)strlen(again) && length <= size - 1);
  FUZZ_CHECK(answer == again);
  if (expansion.flags & ConfigExpandRecursive) FUZZ_CHECK(answer.empty());
}

void checkKey(const ConfigText& config, const char* key, const int* sizes, int sizeCount) {
  int first = configFindLine(&config, key, 0);
  if (first >= 0) {
    ConfigSpan text = configLineText(&config, first);
    FUZZ_CHECK(modelSameIgnoringCase(
        std::string_view(text.chars, (size_t)config.lines[first].keyLength), key));
  }
  // The reference: every counted line whose key equals `key` without regard to case, in order;
  // and the key with the case of its ASCII letters turned finds the same first line.
  static std::vector<int> model;
  model.clear();
  size_t keyLength = key != 0 ? strnlen(key, (size_t)ConfigKeyMaxChars + 1) : 0;
  if (key != 0 && keyLength <= (size_t)ConfigKeyMaxChars) {
    std::string_view wanted(key, keyLength);
    for (int i = 0; i < config.lineCount; ++i) {
      const ConfigLine& line = config.lines[i];
      if ((size_t)line.keyLength == keyLength &&
          modelSameIgnoringCase(std::string_view(config.text + line.start, keyLength), wanted)) {
        model.push_back(i);
      }
    }
    static std::string turned;
    turned.assign(key, keyLength);
    for (char& c : turned) {
      if (c >= 'a' && c <= 'z') {
        c = (char)(c - 'a' + 'A');
      } else if (c >= 'A' && c <= 'Z') {
        c = (char)(c - 'A' + 'a');
      }
    }
    FUZZ_CHECK(configFindLine(&config, turned.c_str(), 0) == first);
  }
  FUZZ_CHECK(first == (model.empty() ? -1 : model[0]));
  // The line cursor with the binding loader's 4096-byte buffer.
  int next = 0;
  int previous = -1;
  int met = 0;
  static ExactBlock lineBlock;
  char* lineBuffer = exactBlock(&lineBlock, 4096);
  memset(lineBuffer, 0, 4096);
  for (int at = configReadNextLine(&config, key, &next, lineBuffer, 4096); at >= 0;
       at = configReadNextLine(&config, key, &next, lineBuffer, 4096)) {
    FUZZ_CHECK(at > previous && at < config.lineCount && next == at + 1);
    FUZZ_CHECK((size_t)met < model.size() && model[(size_t)met] == at);
    FUZZ_CHECK(configFindLine(&config, key, previous + 1) == at);
    FUZZ_CHECK(memchr(lineBuffer, 0, 4096) != 0);
    FUZZ_CHECK(strncmp(lineBuffer, config.text + config.lines[at].start,
                       (size_t)config.lines[at].keyLength) == 0);
    previous = at;
    ++met;
  }
  FUZZ_CHECK(next == config.lineCount);
  FUZZ_CHECK((met > 0) == (first >= 0) && (size_t)met == model.size());

  FUZZ_CHECK(sizeCount <= MaxAnswerSizes);
  for (int s = 0; s < sizeCount; ++s) {
    checkAnswer(config, first, key, sizes[s], s, Defaults[s % 2], false);
    checkAnswer(config, first, key, sizes[s], s, Defaults[(s + 1) % 2], true);
  }
  int truth = configReadBool(&config, key, 1);
  FUZZ_CHECK(truth == 0 || truth == 1);
  FUZZ_CHECK(configReadBool(&config, key, 0) == !truth);
  if (first < 0) FUZZ_CHECK(configReadInt(&config, key, -77) == -77 && truth == 0);
}

int anyValue(void*, const char* name, int length, char* buffer, int size) {
  if (length == 1 && (name[0] == 'n' || name[0] == 'N')) {
    snprintf(buffer, (size_t)size, "5");
    return 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t mode = size > 0 ? data[0] : 0;
  int extraSize = size > 1 ? data[1] * 17 + 1 : 1;
  Files files;
  files.base = (mode & 1) ? "d" : 0;
  files.bytesServed = 0;
  files.reads = 0;
  files.linesOfConfigFile = 0;
  int part = 0;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0xFF && part + 1 < FileCount) {
      ++part;
    } else {
      files.text[part] += (char)data[i];
    }
  }
  for (int i = 0; i < FileCount; ++i) files.lineCount[i] = physicalLines(files.text[i]);
  const char* settings[] = {"Dir=a", "N=1"};
  int settingCount = (mode & 2) ? 2 : 0;
  ConfigReadOptions options = {};
  options.baseFolder = files.base;
  options.settings = settings;
  options.settingCount = settingCount;
  options.readFile = serveFile;
  options.readContext = &files;
  options.environment = fakeEnvironment;
  options.readLimit = ReadLimits[(mode >> 3) & 3];

  ConfigText config;
  bool asText = (mode & 4) != 0;
  if (asText) {
    // Exactly the text, for reads past its end.
    std::vector<char> bytes(files.text[0].begin(), files.text[0].end());
    FUZZ_CHECK(configTextParseWith(&config, bytes.empty() ? 0 : bytes.data(), bytes.size(),
                                   "main.rc", &options) == 1);
  } else {
    FUZZ_CHECK(configTextLoadFileWith(&config, "main.rc", &options) == 1);
  }
  size_t limit = options.readLimit;
  size_t firstSize = files.text[0].size();
  FUZZ_CHECK(bytesOfFilesRead(config, files) <= (firstSize > limit ? firstSize : limit));
  FUZZ_CHECK(config.text != 0 && config.text[config.textLength] == 0);
  FUZZ_CHECK((size_t)config.textLength < limit + ConfigLineMaxChars);
  FUZZ_CHECK(config.lineCount <= ConfigMaxLines && config.uncountedCount <= ConfigMaxLines);
  FUZZ_CHECK(config.fileCount >= 1 && config.fileCount <= files.reads + 2);
  // Branches nest as deep as the bound allows, and one more: the outermost conditional left out
  // past it, which never counts and is always noted.
  static std::vector<int> depths;
  depths.assign((size_t)config.branchCount, 0);
  static std::vector<char> chainCounted;  // the branch and all that hold it counted
  chainCounted.assign((size_t)config.branchCount, 0);
  bool deep = nestedTooDeep(config);
  for (int i = 0; i < config.branchCount; ++i) {
    const ConfigBranch& branch = config.branches[i];
    FUZZ_CHECK(memchr(branch.expression, 0, sizeof branch.expression) != 0);
    FUZZ_CHECK(branch.parent >= -1 && branch.parent < i);
    depths[(size_t)i] = branch.parent < 0 ? 1 : depths[(size_t)branch.parent] + 1;
    chainCounted[(size_t)i] =
        branch.counted == 1 && (branch.parent < 0 || chainCounted[(size_t)branch.parent]);
    FUZZ_CHECK(depths[(size_t)i] <= ConfigMaxNesting + 1);
    if (depths[(size_t)i] == ConfigMaxNesting + 1) FUZZ_CHECK(branch.counted == 0 && deep);
  }
  files.linesOfConfigFile = linesOfEachFile(config, files, settingCount);
  for (int i = 0; i < config.lineCount; ++i) {
    checkLine(config, config.lines[i], files, chainCounted.data(), true);
  }
  for (int i = 0; i < config.uncountedCount; ++i) {
    checkLine(config, config.uncounted[i], files, chainCounted.data(), false);
  }
  for (int i = 0; i < config.noteCount; ++i) {
    FUZZ_CHECK(config.notes[i].file >= 0 && config.notes[i].file < config.fileCount);
    FUZZ_CHECK(memchr(config.notes[i].text, 0, sizeof config.notes[i].text) != 0);
  }

  // A flat main file (no structure, no variables, nothing given) keeps the reference's lines.
  static std::vector<ModelLine> model;  // kept with its room between inputs
  static std::string modelText;
  model.clear();
  std::string_view mainText = files.text[0];
  if (!asText && mainText.size() >= 3 && mainText.compare(0, 3, "\xef\xbb\xbf") == 0) {
    mainText = mainText.substr(3);
  }
  if (settingCount == 0 && mainText.find('$') == std::string_view::npos &&
      modelLines(mainText, &modelText, &model)) {
    // Lines stop once the kept text reaches the read limit, which the main file itself may pass
    // (it is read whole): then the reader keeps the reference's first lines and no more.
    FUZZ_CHECK(config.lineCount <= (int)model.size() && config.uncountedCount == 0);
    if (config.lineCount < (int)model.size()) FUZZ_CHECK((size_t)config.textLength >= limit);
    for (int i = 0; i < config.lineCount; ++i) {
      const ConfigLine& line = config.lines[i];
      FUZZ_CHECK(std::string_view(config.text + line.start, (size_t)line.keyLength) ==
                 model[(size_t)i].key);
      FUZZ_CHECK(std::string_view(config.text + line.valueStart, (size_t)line.valueLength) ==
                 model[(size_t)i].value);
      FUZZ_CHECK(line.number == model[(size_t)i].number && line.branch == -1);
    }
  }

  const int sizes[] = {1, 7, extraSize};
  const int sizeCount = (int)(sizeof sizes / sizeof sizes[0]);
  // The absent and the overlong key are made once, each in a heap block of exactly its size.
  static ExactBlock absentKey;
  static ExactBlock longKey;
  if (absentKey.bytes == 0) {
    const char absent[] = "kValeAbsentKey";
    memcpy(exactBlock(&absentKey, sizeof absent), absent, sizeof absent);
    memset(exactBlock(&longKey, (size_t)ConfigKeyMaxChars + 2), 'k', (size_t)ConfigKeyMaxChars + 1);
    longKey.bytes[ConfigKeyMaxChars + 1] = 0;
  }
  if (config.lineCount > 0) {
    const ConfigLine& first = config.lines[0];
    const ConfigLine& last = config.lines[config.lineCount - 1];
    const ConfigLine* ends[2] = {&first, &last};
    for (const ConfigLine* line : ends) {
      std::vector<char> keyText(config.text + line->start,
                                config.text + line->start + line->keyLength);
      keyText.push_back(0);
      checkKey(config, keyText.data(), sizes, sizeCount);
    }
  }
  checkKey(config, absentKey.bytes, sizes, sizeCount);
  checkKey(config, longKey.bytes, sizes, sizeCount);
  checkKey(config, 0, sizes, 1);

  // The expression reader on the main file's first line, as such.
  size_t lineEnd = files.text[0].find('\n');
  std::string expression = files.text[0].substr(0, lineEnd == std::string::npos ? 300 : lineEnd);
  std::vector<char> exact(expression.begin(), expression.end());
  char undefinedName[8];
  int result = configEvaluate(exact.empty() ? 0 : exact.data(), (int)exact.size(), anyValue, 0,
                              undefinedName, sizeof undefinedName);
  FUZZ_CHECK(result == ConfigExprTrue || result == ConfigExprFalse ||
             result == ConfigExprUnreadable);
  FUZZ_CHECK(memchr(undefinedName, 0, sizeof undefinedName) != 0);

  configTextFree(&config);
  FUZZ_CHECK(config.text == 0 && config.lines == 0 && config.lineCount == 0);
  return 0;
}
