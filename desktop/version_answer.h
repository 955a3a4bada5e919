// The text of the answer to the host's version query.
#ifndef KVALE_DESKTOP_VERSION_ANSWER_H
#define KVALE_DESKTOP_VERSION_ANSWER_H

#include <stdint.h>

enum { VersionAnswerMaxSize = 36 };  // the long form with its terminator

// Writes the answer for `form` (0 short, 1 long, anything else empty) into buffer, which must hold
// VersionAnswerMaxSize bytes, and gives its length. A null buffer gets nothing and the answer is 0.
int buildVersionAnswer(uintptr_t form, char* buffer);

#endif
