// Property checks inside the fuzz targets: a broken property names itself on stderr and traps,
// so libFuzzer records the input as a crash.
#ifndef KVALE_TESTS_FUZZ_FUZZ_CHECK_H
#define KVALE_TESTS_FUZZ_FUZZ_CHECK_H

#include <stdio.h>

#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      __builtin_trap();                                                                 \
    }                                                                                   \
  } while (0)

#endif
