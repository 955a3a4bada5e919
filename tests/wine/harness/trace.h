// One ordered trace of the calls the module makes: platform calls recorded by the import hooks
// and host service calls reported by the stand-in host, in the order they were made.
//
// A platform call takes its place in the trace when it starts, so calls made while it runs (the
// window procedure answering messages sent during CreateWindowExA, say) come after it and carry a
// greater depth. Depth 0 lines are the calls the module made itself at the point being tested.
//
// When the trace is read, every 0x.. value that was given a name (HOST, DESK, KVALE, ...) is
// replaced by that name. Expected lines are patterns in which "<*>" matches any text.
#ifndef KVALE_TESTS_HARNESS_TRACE_H
#define KVALE_TESTS_HARNESS_TRACE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trace {

struct Line {
  std::string text;
  int depth;
};

// --- recording
void add(const std::string& text);  // a whole line at the current depth
// Reserves the line of a starting call and, when `deeper`, adds one to the depth until close().
// The slot names that line for good: clear() does not make it name a later one.
size_t open(const char* function, bool deeper = true);
// Fills the reserved line when the call returns (nothing when a clear() took the line away);
// `deeper` as given to open().
void close(size_t slot, const std::string& text, bool deeper = true);
void clear();

// --- names for handle values, used when the trace is read
void nameHandle(const void* handle, const char* name);
void forgetNames();

// --- reading
struct View {
  std::vector<Line> lines;

  View topLevel() const;                                    // depth 0 only
  View only(std::initializer_list<const char*> prefixes) const;     // lines starting with one
  View without(std::initializer_list<const char*> prefixes) const;  // lines starting with none
  View matching(const char* pattern) const;
  std::vector<std::string> texts() const;
  size_t size() const { return lines.size(); }
  std::string dump() const;  // one line each, indented by depth
};

View read();

// --- comparing
bool lineMatches(const std::string& pattern, const std::string& line);
// The view is exactly the expected sequence, line by line.
::testing::AssertionResult sequenceIs(const View& actual, const std::vector<std::string>& expected);
// The expected lines appear in the view in this order, other lines may come between them.
::testing::AssertionResult containsInOrder(const View& actual,
                                           const std::vector<std::string>& expected);

}  // namespace trace

#define EXPECT_TRACE(view, ...) EXPECT_TRUE(::trace::sequenceIs((view), __VA_ARGS__))
#define ASSERT_TRACE(view, ...) ASSERT_TRUE(::trace::sequenceIs((view), __VA_ARGS__))

#endif
