// Small reference readings of the texts under fuzzing, written independently of the module's
// code on std::string_view, so each target can compare what the code produced with what it should
// without copying every piece it looks at to the heap.
#ifndef KVALE_TESTS_FUZZ_FUZZ_TEXT_MODEL_H
#define KVALE_TESTS_FUZZ_FUZZ_TEXT_MODEL_H

#include <string_view>

// The six white-space characters of binding lines (bytes from 0x80 never are).
inline bool isModelSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::string_view modelTrim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && isModelSpace(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && isModelSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

inline char modelLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

inline bool modelSameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (modelLower(a[i]) != modelLower(b[i])) return false;
  }
  return true;
}

#endif
