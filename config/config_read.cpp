// Reading files into a ConfigText: physical lines, the key and value rules, includes, prefix
// blocks and conditions, all fed through one reader state, so that an included file's lines stand
// exactly where its include line stood.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/config_expr.h"
#include "config/config_text.h"

namespace {

// Notes of the kinds that come at most once (the read limit, the nesting bound) have room of
// their own beyond MaxNotes: they say why the lines after them are missing, so a file full of
// other notes must not crowd them out.
enum { MaxNotes = 1024, OnceNoteRoom = 2, PathBufferSize = 2 * (ConfigLineMaxChars + 1) };

// How the current branch of a conditional stands.
enum ConditionState {
  ConditionCounting,  // this branch counts
  ConditionWaiting,   // no branch has counted yet: a later elseif or else may
  ConditionDone,      // an earlier branch counted
  ConditionDead       // the conditional sits where nothing counts, or could not be read
};

struct Condition {
  int state;
  int branch;
};

// The arrays' capacities while reading; ConfigText keeps only the counts.
struct Capacities {
  int lines, uncounted, files, branches, notes;
};

struct Reader {
  ConfigText* config;
  Capacities capacities;
  ConfigFileReader readFile;
  void* readContext;
  ConfigPathNote pathNote;
  const char* baseFolder;
  int openFiles[ConfigMaxIncludeDepth];
  int openCount;
  size_t bytesRead;
  size_t readLimit;  // ConfigReadMaxBytes or the caller's smaller bound
  bool limitNoted;
  bool outOfMemory;
  // Blocks: the prefix in force with its hash, and both before each open block.
  char prefix[ConfigLineMaxChars + 1];
  int prefixLength;
  unsigned prefixHash;
  int blockLengths[ConfigMaxNesting];
  unsigned blockHashes[ConfigMaxNesting];
  int blockCount;
  int blockOverflow;
  bool nestingNoted;
  // The line just kept when it was a lone key (a block's prefix if `{` follows): 0 none,
  // 1 the counted list, 2 the uncounted one.
  int loneList;
  // An include's path as written and expanded, and joined to the base folder: in use only until
  // its file is named (addFile copies the name), so nested includes can take them again.
  char includePath[PathBufferSize];
  char includeJoined[PathBufferSize];
  Condition conditions[ConfigMaxNesting];
  int conditionCount;
  // Conditionals past the nesting bound are left out whole; the current branch of the outermost
  // of them is kept (never counted) so that the lines in it name a branch that did not count.
  int conditionOverflow;
  int overflowBranch;
};

// What each byte is to a line's rules, read from a table built at compile time: the scans over a
// line test one entry per character instead of a chain of comparisons.
enum { CharBlank = 1, CharEndsKey = 2 };

struct CharKinds {
  unsigned char of[256];
};

constexpr CharKinds makeCharKinds() {
  CharKinds kinds = {};
  for (int c = 0; c < 256; ++c) {
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    bool endsKey = c == '"' || c == '\'' || c == '[' || c == ']' || c == ';' || c == '$';
    kinds.of[c] = (unsigned char)((blank ? CharBlank : 0) | (endsKey ? CharEndsKey : 0));
  }
  return kinds;
}

constexpr CharKinds charKinds = makeCharKinds();

bool isBlank(char c) { return (charKinds.of[(unsigned char)c] & CharBlank) != 0; }

bool endsKey(char c) { return (charKinds.of[(unsigned char)c] & CharEndsKey) != 0; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool isWord(const char* chars, int length, const char* word) {
  int i = 0;
  for (; i < length; ++i) {
    if (word[i] == 0 || lowerAscii(chars[i]) != word[i]) return false;
  }
  return word[i] == 0;
}

// Grows a heap array by doubling: 1 when item number `count` has room.
bool makeRoom(void** items, int* capacity, int count, size_t itemSize) {
  if (count < *capacity) return true;
  int grown = *capacity == 0 ? 16 : *capacity * 2;
  void* larger = realloc(*items, (size_t)grown * itemSize);
  if (larger == NULL) return false;
  *items = larger;
  *capacity = grown;
  return true;
}

void copyCut(char* target, int size, const char* chars, int length) {
  if (length > size - 1) length = size - 1;
  if (length > 0) memcpy(target, chars, (size_t)length);
  target[length < 0 ? 0 : length] = 0;
}

void addNote(Reader* r, int kind, int file, int number, const char* chars, int length) {
  ConfigText* c = r->config;
  bool once = kind == ConfigNoteReadLimit || kind == ConfigNoteNestedTooDeep;
  if (c->noteCount >= (once ? MaxNotes + OnceNoteRoom : MaxNotes)) return;
  if (!makeRoom((void**)&c->notes, &r->capacities.notes, c->noteCount, sizeof(ConfigNote))) {
    r->outOfMemory = true;
    return;
  }
  ConfigNote* note = &c->notes[c->noteCount++];
  note->kind = kind;
  note->file = file;
  note->number = number;
  copyCut(note->text, sizeof note->text, chars, length);
}

void noteLimit(Reader* r, int file, int number) {
  if (r->limitNoted) return;
  r->limitNoted = true;
  addNote(r, ConfigNoteReadLimit, file, number, "", 0);
}

int addFile(Reader* r, const char* name) {
  ConfigText* c = r->config;
  if (!makeRoom((void**)&c->files, &r->capacities.files, c->fileCount, sizeof(char*))) {
    r->outOfMemory = true;
    return -1;
  }
  size_t length = strlen(name);
  char* copy = (char*)malloc(length + 1);
  if (copy == NULL) {
    r->outOfMemory = true;
    return -1;
  }
  memcpy(copy, name, length + 1);
  c->files[c->fileCount] = copy;
  return c->fileCount++;
}

bool counting(const Reader* r) {
  return r->conditionOverflow == 0 &&
         (r->conditionCount == 0 ||
          r->conditions[r->conditionCount - 1].state == ConditionCounting);
}

// The innermost branch that was kept: the lines read now sit in it.
int followedBranch(const Reader* r) {
  return r->conditionCount == 0 ? -1 : r->conditions[r->conditionCount - 1].branch;
}

int currentBranch(const Reader* r) {
  return r->conditionOverflow > 0 ? r->overflowBranch : followedBranch(r);
}

// The counted line `index` joins the end of its bucket's chain.
void linkLine(ConfigText* c, int index) {
  ConfigLine* line = &c->lines[index];
  int bucket = (int)(line->keyHash & (unsigned)(c->bucketCount - 1));
  int last = c->bucketEnds[bucket];
  line->nextInBucket = -1;
  line->previousInBucket = last;
  if (last >= 0) {
    c->lines[last].nextInBucket = index;
  } else {
    c->buckets[bucket] = index;
  }
  c->bucketEnds[bucket] = index;
}

// One bucket for each line the counted list has room for: when the room grew, the index is made
// again at the new size (the lines are linked anew, so this costs a line each time room doubles).
bool indexRoom(Reader* r) {
  ConfigText* c = r->config;
  int size = r->capacities.lines;
  if (c->bucketCount == size) return true;
  c->bucketCount = 0;  // lookups walk the lines until the index is whole again
  int* buckets = (int*)realloc(c->buckets, (size_t)size * sizeof(int));
  if (buckets != NULL) c->buckets = buckets;
  int* ends = buckets != NULL ? (int*)realloc(c->bucketEnds, (size_t)size * sizeof(int)) : NULL;
  if (ends == NULL) {
    r->outOfMemory = true;
    return false;
  }
  c->bucketEnds = ends;
  memset(c->buckets, 0xff, (size_t)size * sizeof(int));  // all -1
  memset(c->bucketEnds, 0xff, (size_t)size * sizeof(int));
  c->bucketCount = size;
  for (int i = 0; i < c->lineCount; ++i) linkLine(c, i);
  return true;
}

// The last counted line leaves its chain (a lone key that became a block's prefix).
void unlinkLastLine(ConfigText* c) {
  const ConfigLine* line = &c->lines[c->lineCount - 1];
  int bucket = (int)(line->keyHash & (unsigned)(c->bucketCount - 1));
  int previous = line->previousInBucket;
  if (previous >= 0) {
    c->lines[previous].nextInBucket = -1;
  } else {
    c->buckets[bucket] = -1;
  }
  c->bucketEnds[bucket] = previous;
}

// Keeps one line: the prefix, the key, then `rest` (the blanks and the value after the key).
void keepLine(Reader* r, int file, int number, const char* key, int keyLength, const char* rest,
              int restLength, int valueOffset, int valueLength) {
  ConfigText* c = r->config;
  bool counted = counting(r);
  int count = counted ? c->lineCount : c->uncountedCount;
  int fullKey = r->prefixLength + keyLength;
  if (fullKey > ConfigKeyMaxChars) return;  // a cut key would be another key
  if (!counted && currentBranch(r) < 0) {  // its branch found no room: it cannot say where it sat
    noteLimit(r, file, number);
    return;
  }
  if (count >= ConfigMaxLines || (size_t)c->textLength >= r->readLimit) {
    noteLimit(r, file, number);
    return;
  }
  int length = fullKey + restLength;
  if (length > ConfigLineMaxChars) length = ConfigLineMaxChars;
  ConfigLine** list = counted ? &c->lines : &c->uncounted;
  int* capacity = counted ? &r->capacities.lines : &r->capacities.uncounted;
  int textCapacity = c->textCapacity;
  while (c->textLength + length + 1 > textCapacity) textCapacity = textCapacity * 2 + 4096;
  if (textCapacity != c->textCapacity) {
    char* grown = (char*)realloc(c->text, (size_t)textCapacity);
    if (grown == NULL) {
      r->outOfMemory = true;
      return;
    }
    c->text = grown;
    c->textCapacity = textCapacity;
  }
  if (!makeRoom((void**)list, capacity, count, sizeof(ConfigLine))) {
    r->outOfMemory = true;
    return;
  }
  if (counted && !indexRoom(r)) return;
  char* at = c->text + c->textLength;
  memcpy(at, r->prefix, (size_t)r->prefixLength);
  memcpy(at + r->prefixLength, key, (size_t)keyLength);
  if (length > fullKey) memcpy(at + fullKey, rest, (size_t)(length - fullKey));
  at[length] = 0;
  ConfigLine* line = &(*list)[count];
  line->file = file;
  line->number = number;
  line->start = c->textLength;
  line->length = length;
  line->keyLength = fullKey;
  line->keyHash = configKeyHashOn(r->prefixHash, key, keyLength);
  line->nextInBucket = -1;
  line->previousInBucket = -1;
  int valueStart = fullKey + valueOffset;
  if (valueStart > length) valueStart = length;
  int kept = length - valueStart;
  line->valueStart = c->textLength + valueStart;
  line->valueLength = valueLength < kept ? valueLength : kept;
  line->branch = currentBranch(r);
  c->textLength += length;
  if (counted) {
    linkLine(c, c->lineCount++);
  } else {
    ++c->uncountedCount;
  }
  r->loneList = valueLength == 0 ? (counted ? 1 : 2) : 0;
}

// The value of a setting for an expression: its first token, expanded.
int settingForExpression(void* context, const char* name, int length, char* buffer, int size) {
  const ConfigText* config = (const ConfigText*)context;
  int line = configFindKey(config, name, length, 0);
  if (line < 0) return 0;
  configExpand(config, configFirstWord(config, line), buffer, size, NULL);
  return 1;
}

int addBranch(Reader* r, int kind, int file, int number, const char* expression, int length,
              int parent) {
  ConfigText* c = r->config;
  if (c->branchCount >= ConfigMaxLines) return -1;
  if (!makeRoom((void**)&c->branches, &r->capacities.branches, c->branchCount,
                sizeof(ConfigBranch))) {
    r->outOfMemory = true;
    return -1;
  }
  ConfigBranch* branch = &c->branches[c->branchCount];
  branch->kind = kind;
  branch->file = file;
  branch->number = number;
  branch->counted = 0;
  branch->unreadable = 0;
  branch->parent = parent;
  copyCut(branch->expression, sizeof branch->expression, expression, length);
  return c->branchCount++;
}

void setCounted(Reader* r, int branch) {
  if (branch >= 0) r->config->branches[branch].counted = 1;
}

// The expression of an `if` or `elseif` whose conditional still waits for a branch: the next
// state of the conditional.
int evaluateBranch(Reader* r, int branch, int file, int number, const char* expression,
                   int length) {
  char undefinedName[ConfigNameMaxChars + 1];
  int result = configEvaluate(expression, length, settingForExpression, r->config, undefinedName,
                              sizeof undefinedName);
  if (result == ConfigExprUnreadable) {
    addNote(r, ConfigNoteUnreadableExpression, file, number, expression, length);
    if (branch >= 0) r->config->branches[branch].unreadable = 1;
    return ConditionDead;
  }
  if (undefinedName[0] != 0) {
    addNote(r, ConfigNoteUndefinedName, file, number, undefinedName, (int)strlen(undefinedName));
  }
  if (result == ConfigExprTrue) {
    setCounted(r, branch);
    return ConditionCounting;
  }
  return ConditionWaiting;
}

void noteNesting(Reader* r, int file, int number) {
  if (r->nestingNoted) return;
  r->nestingNoted = true;
  addNote(r, ConfigNoteNestedTooDeep, file, number, "", 0);
}

void startConditional(Reader* r, int file, int number, const char* expression, int length) {
  if (r->conditionOverflow > 0 || r->conditionCount == ConfigMaxNesting) {
    // Too deep to follow: the whole conditional is left out, its expression not read.
    noteNesting(r, file, number);
    if (r->conditionOverflow == 0) {
      r->overflowBranch = addBranch(r, ConfigBranchIf, file, number, expression, length,
                                    followedBranch(r));
    }
    ++r->conditionOverflow;
    return;
  }
  bool parentCounts = counting(r);
  int branch = addBranch(r, ConfigBranchIf, file, number, expression, length, followedBranch(r));
  Condition* condition = &r->conditions[r->conditionCount++];
  condition->branch = branch;
  condition->state = parentCounts ? evaluateBranch(r, branch, file, number, expression, length)
                                  : ConditionDead;
}

void nextBranch(Reader* r, int kind, int file, int number, const char* expression, int length) {
  if (r->conditionOverflow == 1) {  // the next branch of the outermost conditional left out
    r->overflowBranch = addBranch(r, kind, file, number, expression, length, followedBranch(r));
    return;
  }
  if (r->conditionOverflow > 0 || r->conditionCount == 0) return;  // a stray one is ignored
  Condition* condition = &r->conditions[r->conditionCount - 1];
  int parent = condition->branch >= 0 ? r->config->branches[condition->branch].parent : -1;
  condition->branch = addBranch(r, kind, file, number, expression, length, parent);
  if (condition->state == ConditionCounting) {
    condition->state = ConditionDone;
  } else if (condition->state == ConditionWaiting) {
    if (kind == ConfigBranchElse) {
      setCounted(r, condition->branch);
      condition->state = ConditionCounting;
    } else {
      condition->state = evaluateBranch(r, condition->branch, file, number, expression, length);
    }
  }
}

void endConditional(Reader* r) {
  if (r->conditionOverflow > 0) {
    if (--r->conditionOverflow == 0) r->overflowBranch = -1;
  } else if (r->conditionCount > 0) {
    --r->conditionCount;
  }
}

void openBlock(Reader* r, int file, int number) {
  ConfigText* c = r->config;
  if (r->blockOverflow > 0 || r->blockCount == ConfigMaxNesting) {
    noteNesting(r, file, number);
    ++r->blockOverflow;
    return;
  }
  r->blockHashes[r->blockCount] = r->prefixHash;
  r->blockLengths[r->blockCount++] = r->prefixLength;
  if (r->loneList == 0) return;  // no prefix line before it: a block that adds nothing
  // The lone key just kept, outer prefix included, becomes the prefix instead of a setting.
  ConfigLine* lines = r->loneList == 1 ? c->lines : c->uncounted;
  int* count = r->loneList == 1 ? &c->lineCount : &c->uncountedCount;
  ConfigLine* lone = &lines[*count - 1];
  memcpy(r->prefix, c->text + lone->start, (size_t)lone->keyLength);
  r->prefixLength = lone->keyLength;
  r->prefixHash = lone->keyHash;
  c->textLength = lone->start;
  c->text[c->textLength] = 0;
  if (r->loneList == 1) unlinkLastLine(c);
  --*count;
}

void closeBlock(Reader* r) {
  if (r->blockOverflow > 0) {
    --r->blockOverflow;
  } else if (r->blockCount > 0) {
    r->prefixLength = r->blockLengths[--r->blockCount];
    r->prefixHash = r->blockHashes[r->blockCount];
  }
}

bool isAbsolute(const char* path) {
  return path[0] == '/' || path[0] == '\\' ||
         (((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
          path[1] == ':');
}

// Two names of one file, as far as the text tells: without regard to case, / and \ alike.
bool samePath(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a == '\\' ? '/' : lowerAscii(*a);
    char y = *b == '\\' ? '/' : lowerAscii(*b);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The base folder and the path joined, or the path alone; false when it does not fit.
bool joinPath(const char* base, const char* path, char* joined, int size) {
  size_t pathLength = strlen(path);
  if (base == NULL || base[0] == 0 || isAbsolute(path)) {
    if (pathLength >= (size_t)size) return false;
    memcpy(joined, path, pathLength + 1);
    return true;
  }
  size_t length = strlen(base);
  char last = base[length - 1];
  const char* separator = "/";
  if (last == '/' || last == '\\') {
    separator = "";
  } else if (strchr(base, '\\') != NULL && strchr(base, '/') == NULL) {
    separator = "\\";
  }
  size_t separatorLength = strlen(separator);
  if (length + separatorLength + pathLength >= (size_t)size) return false;
  memcpy(joined, base, length);
  memcpy(joined + length, separator, separatorLength);
  memcpy(joined + length + separatorLength, path, pathLength + 1);
  return true;
}

void readBytes(Reader* r, int file, char* bytes, size_t length);

// Reads `bytes` (ownership passes here) as the file `name`, unless the bounds forbid it.
void readFileBytes(Reader* r, const char* name, char* bytes, size_t length) {
  size_t skip = 0;
  if (length >= 3 && (unsigned char)bytes[0] == 0xef && (unsigned char)bytes[1] == 0xbb &&
      (unsigned char)bytes[2] == 0xbf) {
    skip = 3;
  }
  r->bytesRead += length;
  int file = addFile(r, name);
  if (file >= 0) {
    r->openFiles[r->openCount++] = file;
    readBytes(r, file, bytes + skip, length - skip);
    --r->openCount;
  }
  free(bytes);
}

// The reader of files' note on `path`, added at the line; its kind, or -1.
int pathNoteOf(Reader* r, int file, int number, const char* path) {
  if (r->pathNote == NULL) return -1;
  char text[ConfigNoteTextSize];
  text[0] = 0;
  int kind = r->pathNote(r->readContext, path, text, sizeof text);
  if (kind != ConfigNoteIncludeFoundAs && kind != ConfigNoteIncludeAmbiguous) return -1;
  text[sizeof text - 1] = 0;
  addNote(r, kind, file, number, text, (int)strlen(text));
  return kind;
}

void includeFile(Reader* r, int file, int number, const char* value, int valueLength) {
  ConfigSpan value_ = {value, valueLength};
  ConfigSpan token = configFirstToken(value_);
  char* path = r->includePath;
  char* joined = r->includeJoined;
  ConfigExpansion found;
  configExpand(r->config, token, path, PathBufferSize, &found);
  if (found.flags & ConfigExpandUndefined) {
    addNote(r, ConfigNoteIncludeVariable, file, number, found.undefinedName,
            (int)strlen(found.undefinedName));
  }
  int pathLength = (int)strlen(path);
  bool fits = path[0] != 0 && joinPath(r->baseFolder, path, joined, PathBufferSize);
  char* bytes = NULL;
  size_t length = 0;
  bool loop = false;
  for (int i = 0; fits && i < r->openCount && !loop; ++i) {
    loop = samePath(r->config->files[r->openFiles[i]], joined);
  }
  if (!fits) {
    addNote(r, ConfigNoteIncludeUnreadable, file, number, path, pathLength);
  } else if (loop) {
    addNote(r, ConfigNoteIncludeLoop, file, number, joined, (int)strlen(joined));
  } else if (r->openCount >= ConfigMaxIncludeDepth) {
    addNote(r, ConfigNoteIncludeTooDeep, file, number, joined, (int)strlen(joined));
  } else if (!r->readFile(r->readContext, joined, &bytes, &length) ||
             length > (size_t)ConfigTextMaxBytes) {
    free(bytes);
    // Names the reader could not choose between say more than "cannot be read".
    if (pathNoteOf(r, file, number, joined) != ConfigNoteIncludeAmbiguous) {
      addNote(r, ConfigNoteIncludeUnreadable, file, number, joined, (int)strlen(joined));
    }
  } else if (r->bytesRead + length > r->readLimit) {
    free(bytes);
    noteLimit(r, file, number);
  } else {
    pathNoteOf(r, file, number, joined);
    readFileBytes(r, joined, bytes, length);  // the last use of path and joined here
  }
}

// One physical line [begin, end) of a file.
void readLine(Reader* r, int file, int number, const char* begin, const char* end) {
  while (begin < end && isBlank(*begin)) ++begin;
  if (end - begin > ConfigLineMaxChars) end = begin + ConfigLineMaxChars;
  while (end > begin && isBlank(end[-1])) --end;
  if (begin == end || *begin == ';') return;
  const char* keyEnd = begin;
  while (keyEnd < end && (charKinds.of[(unsigned char)*keyEnd] & (CharBlank | CharEndsKey)) == 0) {
    ++keyEnd;
  }
  if (keyEnd < end && endsKey(*keyEnd)) {  // not a setting
    if (keyEnd > begin && counting(r)) {
      addNote(r, ConfigNoteKeyRunsOn, file, number, begin, (int)(keyEnd - begin) + 1);
    }
    r->loneList = 0;
    return;
  }
  const char* value = keyEnd;
  while (value < end && isBlank(*value)) ++value;
  // The value ends at a ';' outside brackets and quotes; without any ';' it runs to the end.
  const char* valueEnd = value;
  int depth = 0;
  char quote = 0;
  if (memchr(value, ';', (size_t)(end - value)) == NULL) valueEnd = end;
  for (; valueEnd < end; ++valueEnd) {
    char c = *valueEnd;
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == ';' && depth == 0) {
      break;
    }
  }
  while (valueEnd > value && isBlank(valueEnd[-1])) --valueEnd;
  int keyLength = (int)(keyEnd - begin);
  int valueLength = (int)(valueEnd - value);
  int lone = r->loneList;
  r->loneList = 0;
  // The structure words are 2 to 7 letters and start with i or e.
  char first = lowerAscii(*begin);
  bool word = keyLength >= 2 && keyLength <= 7 && (first == 'i' || first == 'e');
  if (word && isWord(begin, keyLength, "if")) {
    startConditional(r, file, number, value, valueLength);
  } else if (word && isWord(begin, keyLength, "elseif")) {
    nextBranch(r, ConfigBranchElseIf, file, number, value, valueLength);
  } else if (word && isWord(begin, keyLength, "else")) {
    nextBranch(r, ConfigBranchElse, file, number, "", 0);
  } else if (word && isWord(begin, keyLength, "endif")) {
    endConditional(r);
  } else if (keyLength == 1 && *begin == '{' && valueLength == 0) {
    r->loneList = lone;
    openBlock(r, file, number);
    r->loneList = 0;
  } else if (keyLength == 1 && *begin == '}' && valueLength == 0) {
    closeBlock(r);
  } else if (word && isWord(begin, keyLength, "include") && counting(r)) {
    includeFile(r, file, number, value, valueLength);
  } else {
    keepLine(r, file, number, begin, keyLength, keyEnd, (int)(valueEnd - keyEnd),
             (int)(value - keyEnd), valueLength);
  }
}

void readBytes(Reader* r, int file, char* bytes, size_t length) {
  // memchr finds the zeros and line ends: every file, and every include of it, is scanned here.
  for (char* zero = (char*)memchr(bytes, 0, length); zero != NULL;
       zero = (char*)memchr(zero + 1, 0, length - (size_t)(zero + 1 - bytes))) {
    *zero = ' ';
  }
  size_t lineBegin = 0;
  int number = 1;
  while (!r->outOfMemory) {
    const char* newline = (const char*)memchr(bytes + lineBegin, '\n', length - lineBegin);
    size_t lineEnd = newline != NULL ? (size_t)(newline - bytes) : length;
    readLine(r, file, number++, bytes + lineBegin, bytes + lineEnd);
    if (newline == NULL) break;
    lineBegin = lineEnd + 1;
  }
}

const char* processEnvironment(void*, const char* name) { return getenv(name); }

void clearConfig(ConfigText* config) { memset(config, 0, sizeof *config); }

// Sets the reader up; the host's own settings come first.
bool startReading(Reader* r, ConfigText* config, const ConfigReadOptions* options) {
  memset(r, 0, sizeof *r);
  clearConfig(config);
  r->overflowBranch = -1;
  r->prefixHash = configKeyHash("", 0);
  r->config = config;
  r->readFile = options != NULL && options->readFile != NULL ? options->readFile
                                                               : configReadFileBytes;
  r->readContext = options != NULL ? options->readContext : NULL;
  r->pathNote = options != NULL ? options->pathNote : NULL;
  r->baseFolder = options != NULL ? options->baseFolder : NULL;
  r->readLimit = (size_t)ConfigReadMaxBytes;
  if (options != NULL && options->readLimit > 0 && options->readLimit < r->readLimit) {
    r->readLimit = options->readLimit;
  }
  config->environment = options != NULL && options->environment != NULL
                            ? options->environment
                            : processEnvironment;
  config->environmentContext = options != NULL ? options->environmentContext : NULL;
  config->text = (char*)malloc(4096);
  if (config->text == NULL) return false;
  config->textCapacity = 4096;
  config->text[0] = 0;
  int given = options != NULL && options->settings != NULL ? options->settingCount : 0;
  if (given > 0 && addFile(r, "--set") < 0) return false;
  for (int i = 0; i < given; ++i) {
    const char* setting = options->settings[i];
    if (setting == NULL) continue;
    int nameLength = 0;
    while (setting[nameLength] != 0 && setting[nameLength] != '=' &&
           !isBlank(setting[nameLength]) && !endsKey(setting[nameLength])) {
      ++nameLength;
    }
    if (nameLength == 0 || setting[nameLength] != '=') continue;
    // Kept as the line "Name Value", the value as given.
    const char* value = setting + nameLength + 1;
    int valueLength = 0;
    while (valueLength < ConfigLineMaxChars && value[valueLength] != 0) ++valueLength;
    char line[ConfigLineMaxChars + 2];
    line[0] = ' ';
    memcpy(line + 1, value, (size_t)valueLength);
    keepLine(r, 0, i + 1, setting, nameLength, line, valueLength > 0 ? valueLength + 1 : 0, 1,
             valueLength);
  }
  r->loneList = 0;
  return !r->outOfMemory;
}

int finishReading(Reader* r, int loaded) {
  ConfigText* config = r->config;
  for (int i = 0; i < r->conditionCount; ++i) {
    const ConfigBranch* open = r->conditions[i].branch >= 0
                                   ? &config->branches[r->conditions[i].branch]
                                   : NULL;
    if (open != NULL) addNote(r, ConfigNoteUnclosedIf, open->file, open->number, "", 0);
  }
  if (r->outOfMemory || !loaded) {
    configTextFree(config);
    return 0;
  }
  return 1;
}

}  // namespace

int configReadFileBytes(void*, const char* path, char** bytes, size_t* length) {
  *bytes = NULL;
  *length = 0;
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  // One byte more than the bound tells a file that is too large.
  char* buffer = (char*)malloc((size_t)ConfigTextMaxBytes + 1);
  if (buffer == NULL) {
    fclose(file);
    return 0;
  }
  size_t read = fread(buffer, 1, (size_t)ConfigTextMaxBytes + 1, file);
  bool failed = ferror(file) != 0 || read > (size_t)ConfigTextMaxBytes;
  fclose(file);
  if (failed) {
    free(buffer);
    return 0;
  }
  *bytes = buffer;
  *length = read;
  return 1;
}

int configTextParseWith(ConfigText* config, const char* text, size_t length, const char* name,
                        const ConfigReadOptions* options) {
  if (config == NULL) return 0;
  Reader* r = (Reader*)malloc(sizeof(Reader));
  if (r == NULL) {
    clearConfig(config);
    return 0;
  }
  int done = 0;
  if (startReading(r, config, options)) {
    if (text == NULL) length = 0;
    if (length > (size_t)ConfigTextMaxBytes) length = ConfigTextMaxBytes;
    char* bytes = (char*)malloc(length + 1);
    if (bytes != NULL) {
      if (length > 0) memcpy(bytes, text, length);
      r->bytesRead = length;
      int file = addFile(r, name != NULL ? name : "");
      if (file >= 0) {
        r->openFiles[r->openCount++] = file;
        readBytes(r, file, bytes, length);
        r->openCount = 0;
        done = 1;
      }
      free(bytes);
    }
  }
  done = finishReading(r, done);
  free(r);
  return done;
}

int configTextParse(ConfigText* config, const char* text, size_t length) {
  return configTextParseWith(config, text, length, "", NULL);
}

int configTextParseString(ConfigText* config, const char* text) {
  size_t length = 0;
  if (text != NULL) {
    while (length < (size_t)ConfigTextMaxBytes && text[length] != 0) ++length;
  }
  return configTextParse(config, text, length);
}

int configTextLoadFileWith(ConfigText* config, const char* path, const ConfigReadOptions* options) {
  if (config == NULL) return 0;
  Reader* r = (Reader*)malloc(sizeof(Reader));
  if (r == NULL) {
    clearConfig(config);
    return 0;
  }
  int loaded = 0;
  if (startReading(r, config, options) && path != NULL) {
    char* bytes = NULL;
    size_t length = 0;
    if (r->readFile(r->readContext, path, &bytes, &length) &&
        length <= (size_t)ConfigTextMaxBytes) {
      // The file's own note goes to its line 0, once it has its index.
      int found = -1;
      char text[ConfigNoteTextSize];
      if (r->pathNote != NULL) found = r->pathNote(r->readContext, path, text, sizeof text);
      int first = config->fileCount;
      readFileBytes(r, path, bytes, length);
      if (found == ConfigNoteIncludeFoundAs && config->fileCount > first) {
        text[sizeof text - 1] = 0;
        addNote(r, ConfigNoteFileFoundAs, first, 0, text, (int)strlen(text));
      }
      loaded = 1;
    } else {
      free(bytes);
    }
  }
  loaded = finishReading(r, loaded);
  free(r);
  return loaded;
}

int configTextLoadFile(ConfigText* config, const char* path) {
  return configTextLoadFileWith(config, path, NULL);
}

void configTextFree(ConfigText* config) {
  if (config == NULL) return;
  free(config->text);
  free(config->lines);
  free(config->buckets);
  free(config->bucketEnds);
  free(config->uncounted);
  for (int i = 0; i < config->fileCount; ++i) free(config->files[i]);
  free(config->files);
  free(config->branches);
  free(config->notes);
  clearConfig(config);
}
