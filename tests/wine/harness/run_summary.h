// A summary of the whole run for a script that cannot read GoogleTest's own output safely (a
// Windows batch file): when the environment names KVALE_SUMMARY=BASE, the end of the run writes
//   BASE.counts   one line: passed failed skipped
//   BASE.txt      one line for each case skipped (with its reason) or failed, and each part
//                 a case left out on Windows (platform.h)
// Without KVALE_SUMMARY nothing is written. A run that ends before its end writes neither, which
// such a script counts as a failure.
#ifndef KVALE_TESTS_HARNESS_RUN_SUMMARY_H
#define KVALE_TESTS_HARNESS_RUN_SUMMARY_H

#include <string>

// Kept for BASE.txt: `left out on Windows: Suite.Case: what`.
void noteLeftOut(const std::string& testName, const std::string& what);

#endif
