// Heap copies of exactly the size asked for, so that AddressSanitizer reports a read or write one
// byte past the end of what the code under test was given.
#ifndef KVALE_TESTS_EXACT_TEXT_H
#define KVALE_TESTS_EXACT_TEXT_H

#include <stdlib.h>
#include <string.h>

#include <string>

class ExactText {
 public:
  // A terminated copy of text: text.size() + 1 bytes.
  explicit ExactText(const std::string& text) : ExactText(text.data(), text.size(), 1) {}

  // `length` bytes of data, with or without a terminator after them.
  ExactText(const char* data, size_t length, int terminated)
      : size_(length + (terminated ? 1 : 0)), bytes_((char*)malloc(size_ == 0 ? 1 : size_)) {
    memcpy(bytes_, data, length);
    if (terminated) bytes_[length] = 0;
  }
  ~ExactText() { free(bytes_); }
  ExactText(const ExactText&) = delete;
  ExactText& operator=(const ExactText&) = delete;

  char* get() const { return bytes_; }
  size_t size() const { return size_; }
  int holds(const char* p) const { return p >= bytes_ && p < bytes_ + size_; }

 private:
  size_t size_;
  char* bytes_;
};

#endif
