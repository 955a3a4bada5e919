/*
 * Records calls as lines in one process-wide store and gives tests copies to filter and compare. A
 * hooked call gets its line from open() before it runs and has it filled in by close() afterwards,
 * while add() records a line in one step; a depth kept per thread shows which calls ran inside
 * others. read() copies the lines under the lock and puts names in place of known values. The
 * filters and the two assertions then work on such copies, which later calls do not change.
 */
#include "harness/trace.h"

#include <windows.h>

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <map>

namespace trace {

namespace {

// Lines come from the test thread almost always; the lock keeps a stray thread from tearing
// the vector, and is never held while a recorded call runs.
struct Store {
  CRITICAL_SECTION lock;
  std::vector<Line> lines;
  // Lines ever added before lines[0]: a slot is a line's number since the process began, so a
  // call that returns after a clear() finds its line gone instead of another in its place.
  size_t base = 0;
  // Applied when the trace is read, not when a line is added, so a name given late also shows in
  // earlier lines.
  std::map<uint64_t, std::string> names;
  Store() { InitializeCriticalSection(&lock); }
};

Store& store() {
  static Store* s = new Store;  // never destroyed: hooks may still run during process exit
  return *s;
}

// Holds the lock to the end of the enclosing block, so an early return such as the one in close()
// releases it too.
struct Locked {
  Locked() { EnterCriticalSection(&store().lock); }
  ~Locked() { LeaveCriticalSection(&store().lock); }
};

// Per thread, so a call on one thread is not shown as nested in a call open on another.
thread_local int currentDepth = 0;

// Lower case only: a value written as "0xAB" is not recognised and keeps its digits.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Replaces each whole 0x.. token that has a name.
std::string nameValues(const std::string& text, const std::map<uint64_t, std::string>& names) {
  if (names.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool tokenStart = text.compare(i, 2, "0x") == 0 &&
                      (i == 0 || !isalnum((unsigned char)text[i - 1]));
    if (!tokenStart) {
      out += text[i++];
      continue;
    }
    size_t end = i + 2;
    while (end < text.size() && isHexDigit(text[end])) ++end;
    // At most 18 characters, "0x" and 16 digits, so the value fits in 64 bits. With 0x1f0 named
    // "font", "f(0x1f0)" becomes "f(font)", while "0x1f01" is a different token and stays.
    bool whole = end > i + 2 && end - i <= 18 &&
                 (end == text.size() || !isalnum((unsigned char)text[end]));
    if (whole) {
      uint64_t value = strtoull(text.substr(i + 2, end - i - 2).c_str(), nullptr, 16);
      auto found = names.find(value);
      if (found != names.end()) {
        out += found->second;
        i = end;
        continue;
      }
    }
    // The token is copied unchanged. `end` is at least two past `i`, so the loop moves on even
    // after a bare "0x".
    out.append(text, i, end - i);
    i = end;
  }
  return out;
}

// A text shorter than the prefix does not match. With an empty list nothing matches, so only({})
// is empty and without({}) keeps every line.
bool startsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (text.compare(0, strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

// Glob match where "<*>" stands for any text; everything else is literal.
bool matchFrom(const char* pattern, const char* text) {
  while (*pattern != 0) {
    if (strncmp(pattern, "<*>", 3) == 0) {
      pattern += 3;
      if (*pattern == 0) return true;
      // Tries the shortest stretch first and backs up on failure: "F(<*>, 1)" against "F(2, 1, 1)"
      // fails at the first ", 1" and matches at the second.
      for (const char* rest = text; *rest != 0; ++rest) {
        if (matchFrom(pattern, rest)) return true;
      }
      // The wildcard may also take all the remaining text, which the loop does not try.
      return matchFrom(pattern, text + strlen(text));
    }
    if (*text != *pattern) return false;
    ++pattern;
    ++text;
  }
  // The whole text must be used up; a pattern that covers only its beginning fails.
  return *text == 0;
}

// Numbered from zero, as in the messages of sequenceIs and containsInOrder.
std::string listing(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += "  [" + std::to_string(i) + "] " + lines[i] + "\n";
  }
  return out;
}

// Reads the store afresh, so a failure also shows the lines that a filter had dropped.
std::string wholeTrace() { return "whole trace:\n" + read().dump(); }

}  // namespace

void add(const std::string& text) {
  Locked locked;
  store().lines.push_back(Line{text, currentDepth});
}

size_t open(const char* function, bool deeper) {
  Locked locked;
  // This text stays if the call never returns. The line is stored before the depth grows, so the
  // call sits one level above those made inside it.
  store().lines.push_back(Line{std::string(function) + "(...) <still running>", currentDepth});
  if (deeper) ++currentDepth;
  // With 10 lines cleared earlier and 3 now held, the newest gets slot 12.
  return store().base + store().lines.size() - 1;
}

// `deeper` must be the value given to the matching open(), on the same thread, or the depth
// drifts.
void close(size_t slot, const std::string& text, bool deeper) {
  Locked locked;
  // Comes before the early return, so a clear() during the call does not leave the depth one too
  // high.
  if (deeper) --currentDepth;
  // A clear() while the call ran leaves nothing to fill.
  if (slot < store().base) return;
  size_t index = slot - store().base;
  if (index < store().lines.size()) store().lines[index].text = text;
}

void clear() {
  Locked locked;
  // Must come before the lines are dropped, while their count is known. Slot 2 of 3 lines is then
  // below the new base of 3, and close() ignores it.
  store().base += store().lines.size();
  store().lines.clear();
}

void nameHandle(const void* handle, const char* name) {
  // Naming null would replace every 0x0 in the trace.
  if (handle == nullptr) return;
  Locked locked;
  store().names[(uint64_t)(uintptr_t)handle] = name;
}

void forgetNames() {
  Locked locked;
  store().names.clear();
}

View read() {
  Locked locked;
  View view;
  for (const Line& line : store().lines) {
    // Only the copy gets the names; the store keeps the raw values. Patterns and prefixes
    // therefore have to use the name of a named handle.
    view.lines.push_back(Line{nameValues(line.text, store().names), line.depth});
  }
  return view;
}

View View::topLevel() const {
  View out;
  for (const Line& line : lines) {
    if (line.depth == 0) out.lines.push_back(line);
  }
  return out;
}

View View::only(std::initializer_list<const char*> prefixes) const {
  View out;
  for (const Line& line : lines) {
    if (startsWithAny(line.text, prefixes)) out.lines.push_back(line);
  }
  return out;
}

View View::without(std::initializer_list<const char*> prefixes) const {
  View out;
  for (const Line& line : lines) {
    if (!startsWithAny(line.text, prefixes)) out.lines.push_back(line);
  }
  return out;
}

// A pattern has to cover the whole line, unlike the prefixes of only() and without().
View View::matching(const char* pattern) const {
  View out;
  for (const Line& line : lines) {
    if (lineMatches(pattern, line.text)) out.lines.push_back(line);
  }
  return out;
}

std::vector<std::string> View::texts() const {
  std::vector<std::string> out;
  for (const Line& line : lines) out.push_back(line.text);
  return out;
}

std::string View::dump() const {
  std::string out;
  for (const Line& line : lines) {
    // Two spaces, then four for each level: a line at depth 2 starts after ten.
    out += "  " + std::string((size_t)line.depth * 4, ' ') + line.text + "\n";
  }
  return out;
}

bool lineMatches(const std::string& pattern, const std::string& line) {
  return matchFrom(pattern.c_str(), line.c_str());
}

::testing::AssertionResult sequenceIs(const View& actual, const std::vector<std::string>& expected) {
  std::vector<std::string> got = actual.texts();
  size_t common = got.size() < expected.size() ? got.size() : expected.size();
  size_t first = common;
  for (size_t i = 0; i < common; ++i) {
    if (!lineMatches(expected[i], got[i])) {
      first = i;
      break;
    }
  }
  if (first == common && got.size() == expected.size()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the sequence differs at line " << first << "\n";
  failure << "  expected: " << (first < expected.size() ? expected[first] : "(end)") << "\n";
  failure << "  actual:   " << (first < got.size() ? got[first] : "(end)") << "\n";
  failure << "expected sequence:\n" << listing(expected);
  failure << "actual sequence:\n" << listing(got);
  failure << wholeTrace();
  return failure;
}

::testing::AssertionResult containsInOrder(const View& actual,
                                           const std::vector<std::string>& expected) {
  std::vector<std::string> got = actual.texts();
  size_t next = 0;
  for (size_t i = 0; i < got.size() && next < expected.size(); ++i) {
    // Lines in between are passed over, and each line satisfies at most one pattern, so a pattern
    // listed twice needs two lines. An empty list succeeds at once.
    if (lineMatches(expected[next], got[i])) ++next;
  }
  if (next == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "line " << next << " of the expected lines was not found in order: " << expected[next]
         << "\nexpected lines:\n" << listing(expected) << "lines searched:\n" << listing(got)
         << wholeTrace();
}

}  // namespace trace
