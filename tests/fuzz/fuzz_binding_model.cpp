#include "tests/fuzz/fuzz_binding_model.h"

#include <string.h>

#include "tests/fuzz/fuzz_text_model.h"

std::vector<SeenLine> SeenLines;
std::vector<size_t> ExpectedTable;

namespace {

std::vector<int32_t> ModifierSlots;  // an open-addressing set over ExpectedTable's modifiers

// A hash of a modifier with A-Z folded, so that modifiers equal without regard to case meet in
// the same slot; the slot's entry is then compared in full.
size_t foldedModifierHash(std::string_view text) {
  size_t hash = 5381;
  for (char c : text) hash = hash * 33 + (unsigned char)modelLower(c);
  return hash;
}

}  // namespace

// One scan in the C library instead of a loop.
size_t lastOf(std::string_view text, char c) {
  const void* at = memrchr(text.data(), c, text.size());
  return at == 0 ? std::string_view::npos : (size_t)((const char*)at - text.data());
}

ModelEntry modelParse(std::string_view text) {
  ModelEntry entry;
  entry.accepted = false;
  entry.reason = BindingSkipNoOpenBracket;
  entry.runs = 0;
  size_t open = text.find('[');
  size_t close = lastOf(text, ']');
  if (open == std::string_view::npos) return entry;
  entry.reason = BindingSkipNoCloseBracket;
  if (close == std::string_view::npos || open > close) return entry;
  entry.reason = BindingSkipFewFields;
  std::string_view inside = modelTrim(text.substr(open + 1, close - open - 1));
  if (inside.empty()) return entry;
  std::string_view runs[4];
  int count = 0;
  size_t at = 0;
  while (count < 4) {
    while (at < inside.size() && inside[at] == ';') ++at;
    if (at == inside.size()) break;
    size_t end = inside.find(';', at);
    if (end == std::string_view::npos) end = inside.size();
    runs[count++] = inside.substr(at, end - at);
    at = end;
  }
  entry.runs = count;
  if (count < 3) return entry;
  if (count == 3) runs[3] = runs[2];
  for (int i = 0; i < 4; ++i) {
    entry.field[i] = modelTrim(runs[i]);
    if (entry.field[i].empty()) {
      entry.reason = (BindingSkip)(BindingSkipEmptyModifier + i);
      return entry;
    }
  }
  entry.accepted = true;
  entry.reason = BindingNotSkipped;
  return entry;
}

void readSeenLines(const std::vector<std::string_view>& lines) {
  SeenLines.clear();
  for (std::string_view line : lines) {
    std::string_view seen = line.substr(0, LineBufferSize - 1);
    const void* zero = memchr(seen.data(), 0, seen.size());
    if (zero != 0) seen = seen.substr(0, (size_t)((const char*)zero - seen.data()));
    SeenLine entry = {seen, modelParse(seen)};
    SeenLines.push_back(entry);
  }
}

// Each modifier is looked up in a hash set, so that a long list of lines costs about as much as
// it has lines.
void modelTable() {
  ExpectedTable.clear();
  size_t slots = 16;
  while (slots < 2 * SeenLines.size()) slots *= 2;
  ModifierSlots.assign(slots, -1);
  for (size_t i = 0; i < SeenLines.size(); ++i) {
    const ModelEntry& entry = SeenLines[i].model;
    if (!entry.accepted) continue;
    size_t slot = foldedModifierHash(entry.field[0]) & (slots - 1);
    bool known = false;
    while (ModifierSlots[slot] >= 0) {
      const ModelEntry& other = SeenLines[ExpectedTable[(size_t)ModifierSlots[slot]]].model;
      if (modelSameIgnoringCase(other.field[0], entry.field[0])) {
        known = true;
        break;
      }
      slot = (slot + 1) & (slots - 1);
    }
    if (known) continue;
    ModifierSlots[slot] = (int32_t)ExpectedTable.size();
    ExpectedTable.push_back(i);
  }
}
