// Binding lines from the host configuration, through the module's own parse and table loader.
//
// Input: byte 0 chooses how the host behaves (bit 0: an overlong line fills the whole 4096-byte
// buffer without a terminator; bit 1: LCOpen fails); the rest is the text of the host's lines for
// one key, separated by '\n'. The whole input, as one line, also goes straight to the parse.
//
// Properties: an accepted line gives four non-empty, trimmed texts without ';' that point into
// the bracketed part and equal the reference reading; nothing outside the brackets is touched;
// the parse that tells its reason accepts exactly the same lines with the same fields, gives a
// reason if and only if it skips, and the reason is the reference's; the loaded table holds
// exactly the first accepted line of each modifier, as separate copies, with the configuration
// closed again, and the line-by-line fill with outcomes gives the same table, each line's outcome
// telling whether it became an entry and, for a taken modifier, which entry holds it; a failed
// open leaves the table empty and count unwritten.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>
#include <vector>

#include "host/lsapi_lines.h"
#include "mouse/binding_line.h"
#include "mouse/binding_line_parse.h"
#include "mouse/binding_table.h"
#include "mouse/binding_table_fill.h"
#include "tests/fuzz/fuzz_binding_model.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text_model.h"

namespace {

const char BindingKey[] = "*kValeMButton1";

// A heap block of exactly `size` bytes, taken once and kept for every input: the sanitizers
// still see its bounds, and no input pays for the allocation.
char* keptBlock(char** block, size_t size) {
  if (*block == 0) *block = (char*)malloc(size);
  FUZZ_CHECK(*block != 0);
  return *block;
}

bool isCleanField(const char* text) {
  size_t length = strlen(text);
  return length > 0 && !isModelSpace(text[0]) && !isModelSpace(text[length - 1]) &&
         strchr(text, ';') == 0;
}

// --- the host's three line services, serving the fuzzed lines for BindingKey

struct FakeHost {
  std::vector<std::string_view> lines;  // views into the input; the vector keeps its room
  size_t next;
  bool unterminatedOverlong;
  bool openFails;
  int opens;
  int closes;
  int misuses;
};

FakeHost Host;
char HostHandle;

}  // namespace

extern "C" void* LSAPI_CALL LCOpen(const char* path) {
  if (path != 0) ++Host.misuses;
  if (Host.openFails) return 0;
  ++Host.opens;
  return &HostHandle;
}

extern "C" int LSAPI_CALL LCReadNextConfig(void* handle, const char* key, char* buffer, int size) {
  if (handle != &HostHandle || key == 0 || strcmp(key, BindingKey) != 0 || buffer == 0 ||
      size != LineBufferSize || Host.closes != 0) {
    ++Host.misuses;
    return 0;
  }
  if (Host.next >= Host.lines.size()) return 0;
  std::string_view line = Host.lines[Host.next++];
  size_t room = (size_t)size;
  if (line.size() < room) {
    memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = 0;
  } else if (Host.unterminatedOverlong) {
    memcpy(buffer, line.data(), room);
  } else {
    memcpy(buffer, line.data(), room - 1);
    buffer[room - 1] = 0;
  }
  return 1;
}

extern "C" int LSAPI_CALL LCClose(void* handle) {
  if (handle != &HostHandle) {
    ++Host.misuses;
    return 0;
  }
  ++Host.closes;
  return 1;
}

namespace {

// One line straight through the parse, in a buffer of exactly the module's size.
void checkOneLine(const uint8_t* data, size_t size) {
  static char* lineBlock;
  static char* beforeBlock;
  static char* explainedBlock;
  size_t length = size < LineBufferSize - 1 ? size : LineBufferSize - 1;
  char* line = keptBlock(&lineBlock, LineBufferSize);  // exactly the module's size, on the heap
  memset(line, 0x5a, LineBufferSize);
  memcpy(line, data, length);
  line[length] = 0;
  char* before = keptBlock(&beforeBlock, LineBufferSize);
  memcpy(before, line, LineBufferSize);
  std::string_view text(before, strlen(before));  // up to the first zero, as the module sees it
  ModelEntry expected = modelParse(text);

  // The same bytes for the parse that tells its reason.
  char* explained = keptBlock(&explainedBlock, LineBufferSize);
  memcpy(explained, line, LineBufferSize);
  BindingFields fields;
  memset(&fields, 0, sizeof fields);
  int accepted = parseBindingLine(line, &fields);
  FUZZ_CHECK(accepted == 0 || accepted == 1);
  FUZZ_CHECK((accepted == 1) == expected.accepted);

  BindingFields explainedFields;
  memset(&explainedFields, 0, sizeof explainedFields);
  BindingSkip reason = (BindingSkip)-1;
  int explainedAccepted = parseBindingLineWithReason(explained, &explainedFields, &reason);
  FUZZ_CHECK(explainedAccepted == accepted);
  FUZZ_CHECK((reason == BindingNotSkipped) == (accepted == 1));  // a reason if and only if skipped
  FUZZ_CHECK(reason == expected.reason);
  FUZZ_CHECK(memcmp(explained, line, LineBufferSize) == 0);  // the same cuts and trims
  if (accepted) {
    for (int i = 0; i < BindingFieldCount; ++i) {
      FUZZ_CHECK(explainedFields.field[i] - explained == fields.field[i] - line);
    }
  }

  size_t open = text.find('[');
  size_t close = lastOf(text, ']');
  bool bracketed =
      open != std::string_view::npos && close != std::string_view::npos && open < close;
  if (!bracketed) {
    FUZZ_CHECK(memcmp(line, before, LineBufferSize) == 0);
    return;
  }
  // Only the inside is rewritten and the last ']' is cut off; every other byte stays.
  FUZZ_CHECK(memcmp(line, before, open + 1) == 0);
  FUZZ_CHECK(line[close] == 0);
  FUZZ_CHECK(memcmp(line + close + 1, before + close + 1, LineBufferSize - close - 1) == 0);
  if (!accepted) return;

  for (int i = 0; i < BindingFieldCount; ++i) {
    const char* field = fields.field[i];
    FUZZ_CHECK(field != 0);
    FUZZ_CHECK(field > line + open && field < line + close);
    FUZZ_CHECK(field + strlen(field) <= line + close);
    FUZZ_CHECK(isCleanField(field));
    FUZZ_CHECK(expected.field[i] == field);
  }
  // Without a fourth run the double-click field is the click field's text itself.
  FUZZ_CHECK((fields.field[3] == fields.field[2]) == (expected.runs == 3));
}

// The same lines through the line-by-line fill, with an outcome for each: the same table, and each
// outcome agrees with what the line did to it.
void checkFillOutcomes(const BindingEntry* entries, int32_t count) {
  static char* lineBlock;
  BindingTableFill fill = {0, 0, 0, 0};
  char* line = keptBlock(&lineBlock, LineBufferSize);
  for (size_t i = 0; i < Host.lines.size(); ++i) {
    std::string_view cut = Host.lines[i].substr(0, LineBufferSize - 1);
    memcpy(line, cut.data(), cut.size());
    line[cut.size()] = 0;
    const ModelEntry& model = SeenLines[i].model;
    int32_t before = fill.count;
    BindingLineOutcome outcome;
    outcome.skip = (BindingSkip)-1;
    addBindingLine(&fill, line, &outcome);
    FUZZ_CHECK((outcome.skip == BindingNotSkipped) == (fill.count == before + 1));
    FUZZ_CHECK(fill.count == before || fill.count == before + 1);
    if (!model.accepted) {
      FUZZ_CHECK(outcome.skip == model.reason && outcome.entry == -1);
    } else if (outcome.skip == BindingNotSkipped) {
      FUZZ_CHECK(outcome.entry == before);
      FUZZ_CHECK(outcome.clickIsDoubleClick == (model.runs == 3));
    } else {
      FUZZ_CHECK(outcome.skip == BindingSkipModifierTaken);
      FUZZ_CHECK(outcome.entry >= 0 && outcome.entry < fill.count);
      FUZZ_CHECK(modelSameIgnoringCase(fill.entries[outcome.entry].modifier, model.field[0]));
    }
  }
  int32_t filled = -1;
  BindingEntry* filledEntries = finishBindingTable(&fill, &filled);
  FUZZ_CHECK(filled == count && filled == (int32_t)ExpectedTable.size());
  for (int32_t i = 0; i < filled; ++i) {
    FUZZ_CHECK(strcmp(filledEntries[i].modifier, entries[i].modifier) == 0);
    FUZZ_CHECK(strcmp(filledEntries[i].pressAction, entries[i].pressAction) == 0);
    FUZZ_CHECK(strcmp(filledEntries[i].clickAction, entries[i].clickAction) == 0);
    FUZZ_CHECK(strcmp(filledEntries[i].doubleClickAction, entries[i].doubleClickAction) == 0);
  }
  BindingTable table = {filledEntries, filled};
  releaseBindingTable(&table);
}

void checkTable(const uint8_t* data, size_t size) {
  Host.lines.clear();
  Host.next = 0;
  Host.unterminatedOverlong = size > 0 && (data[0] & 1) != 0;
  Host.openFails = size > 0 && (data[0] & 2) != 0;
  Host.opens = Host.closes = Host.misuses = 0;
  // The lines are views into the input itself, which stays put for the whole run.
  std::string_view text(size > 1 ? (const char*)data + 1 : "", size > 1 ? size - 1 : 0);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    Host.lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }

  const int32_t Unwritten = -12345;
  int32_t count = Unwritten;
  BindingEntry* entries = loadBindingTable(BindingKey, &count);
  FUZZ_CHECK(Host.misuses == 0);
  if (Host.openFails) {
    FUZZ_CHECK(entries == 0 && count == Unwritten);
    return;
  }
  FUZZ_CHECK(Host.opens == 1 && Host.closes == 1);
  FUZZ_CHECK(Host.next == Host.lines.size());  // every line was read

  readSeenLines(Host.lines);
  modelTable();
  FUZZ_CHECK(count == (int32_t)ExpectedTable.size());
  FUZZ_CHECK((entries == 0) == (count == 0));
  for (int32_t i = 0; i < count; ++i) {
    const BindingEntry& entry = entries[i];
    const char* texts[4] = {entry.modifier, entry.pressAction, entry.clickAction,
                            entry.doubleClickAction};
    for (int f = 0; f < 4; ++f) {
      FUZZ_CHECK(texts[f] != 0);
      FUZZ_CHECK(isCleanField(texts[f]));
      FUZZ_CHECK(expectedEntry((size_t)i).field[f] == texts[f]);
      for (int g = 0; g < f; ++g) FUZZ_CHECK(texts[f] != texts[g]);  // each its own copy
    }
  }
  checkFillOutcomes(entries, count);
  BindingTable table = {entries, count};
  releaseBindingTable(&table);  // a text freed twice or left over is reported by the sanitizers
  FUZZ_CHECK(table.entries == 0 && table.count == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkOneLine(data, size);
  checkTable(data, size);
  return 0;
}
