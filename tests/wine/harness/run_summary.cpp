/*
 * Writes the outcome of a test run to two small text files when the program ends. A listener joins
 * GoogleTest during static initialization, and parts left out are noted in a process-wide list
 * while the cases run. At the end the listener reads the base name from the environment, walks the
 * finished results and adds the notes after them.
 */
#include "harness/run_summary.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {

// Made at first use and not destroyed, so it works whatever the order of static initialization and
// exit.
std::vector<std::string>& leftOutNotes() {
  static std::vector<std::string>* notes = new std::vector<std::string>;
  return *notes;
}

// The reason GTEST_SKIP gave, on one line.
std::string skipReason(const ::testing::TestResult& result) {
  for (int i = 0; i < result.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result.GetTestPartResult(i);
    // Other parts may come before the skip; the first skip part supplies the reason.
    if (part.type() != ::testing::TestPartResult::kSkip) continue;
    std::string text = part.message() != nullptr ? part.message() : "";
    for (char& c : text) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
  }
  return "";
}

void writeSummary(const ::testing::UnitTest& run, const char* base) {
  std::string list;
  for (int s = 0; s < run.total_test_suite_count(); ++s) {
    const ::testing::TestSuite* suite = run.GetTestSuite(s);
    for (int t = 0; t < suite->total_test_count(); ++t) {
      const ::testing::TestInfo* test = suite->GetTestInfo(t);
      // Cases that the filter kept from running have no outcome to list. Passed ones add no line
      // either and show up just in the counts.
      if (!test->should_run()) continue;
      const ::testing::TestResult* result = test->result();
      std::string name = std::string(suite->name()) + "." + test->name();
      if (result->Failed()) {
        list += "  FAILED  " + name + "\n";
      } else if (result->Skipped()) {
        std::string reason = skipReason(*result);
        list += "  skipped " + name + (reason.empty() ? "" : ": " + reason) + "\n";
      }
    }
  }
  for (const std::string& note : leftOutNotes()) list += "  left out on Windows: " + note + "\n";

  // `base` is a prefix, not a folder: "out\run" gives "out\run.counts" and "out\run.txt".
  std::string counts = std::string(base) + ".counts";
  std::string text = std::string(base) + ".txt";
  FILE* out = fopen(text.c_str(), "w");
  if (out != nullptr) {
    fputs(list.c_str(), out);
    fclose(out);
  }
  // The counts last: a script that finds them finds the list too.
  out = fopen(counts.c_str(), "w");
  if (out != nullptr) {
    fprintf(out, "%d %d %d\n", run.successful_test_count(), run.failed_test_count(),
            run.skipped_test_count());
    fclose(out);
  }
}

class SummaryWriter : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& run) override {
    const char* base = getenv("KVALE_SUMMARY");
    // An empty value counts as unset; otherwise files named just ".txt" and ".counts" would appear
    // in the current folder.
    if (base != nullptr && *base != 0) writeSummary(run, base);
  }
};

// In before main() runs the tests, so that every program linking the harness writes it.
const bool summaryInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SummaryWriter);
  // The value serves only to make the initializer run. GoogleTest owns the appended listener and
  // deletes it.
  return true;
}();

}  // namespace

// The name is joined here, so writeSummary adds just its own label in front.
void noteLeftOut(const std::string& testName, const std::string& what) {
  leftOutNotes().push_back(testName + ": " + what);
}
