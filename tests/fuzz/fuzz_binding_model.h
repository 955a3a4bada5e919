// The reference reading of binding lines for fuzz_binding_line, written independently of the
// module's parse. It builds without coverage instrumentation (tests/fuzz/CMakeLists.txt): its
// branches mirror the parse's, so instrumenting them only made every input slower and gave the
// fuzzer features that say nothing new about the code under test.
#ifndef KVALE_TESTS_FUZZ_FUZZ_BINDING_MODEL_H
#define KVALE_TESTS_FUZZ_FUZZ_BINDING_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <string_view>
#include <vector>

#include "mouse/binding_line.h"

enum { LineBufferSize = 4096 };  // what the module passes to LCReadNextConfig

struct ModelEntry {
  bool accepted;
  BindingSkip reason;  // why the line is skipped, BindingNotSkipped when it is accepted
  int runs;  // how many runs of non-';' were taken (at most 4)
  std::string_view field[4];  // views into the text read
};

// Where `c` last stands in `text`, or npos (as rfind).
size_t lastOf(std::string_view text, char c);

// The binding-line syntax read on a copy: the inside between the first '[' and the last ']',
// trimmed, cut into runs of non-';', three or four of them kept, each trimmed and non-empty.
ModelEntry modelParse(std::string_view text);

// Each host line as it comes out of the module's 4096-byte buffer (cut to 4095 characters, then
// up to its first zero), with the reference reading of it. Read once per input; both table checks
// use it.
struct SeenLine {
  std::string_view seen;
  ModelEntry model;
};

extern std::vector<SeenLine> SeenLines;    // kept, with their room, between inputs
extern std::vector<size_t> ExpectedTable;  // indexes into SeenLines: the lines the table must hold

// Fills SeenLines from the host's lines (views that must outlive the checks).
void readSeenLines(const std::vector<std::string_view>& lines);

// The loaded table holds the first accepted line for each modifier, in order: fills ExpectedTable
// with those lines.
void modelTable();

inline const ModelEntry& expectedEntry(size_t i) { return SeenLines[ExpectedTable[i]].model; }

#endif
