// The work-area value text merged into a rectangle, then normalised against random screens.
//
// Input: bytes 0-3 the start screen's width and height, bytes 4-7 a second screen's (a display
// change), each 16 bits little-endian; byte 8 bit 0 stretches all sizes over the whole positive
// 32-bit range; bytes 9-24 the rectangle before the text (left, top, right, bottom, 32 bits
// each); the rest is the value text, read up to its first zero byte.
//
// Properties: the text is only read; exactly the first four values are counted and stored into
// left, right, top and bottom, each as the reference number reading says, ".none" (any case) and
// absent values leaving their side; after normalisation every side obeys the 200-pixel rules or
// was set to its screen edge or 0, the flag is on exactly when the rectangle is neither the whole
// screen nor empty, and a rectangle on the screen stays as it is when normalised again. The scan
// that records each value as read (for the configuration checker) reads the same values.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "workarea/monitor_target.h"
#include "workarea/workarea_values.h"
#include "workarea/workarea_values_scan.h"

namespace {

const size_t HeaderSize = 25;

uint32_t readLittle(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

int32_t screenSize(uint32_t raw16, bool stretched) {
  if (!stretched) return (int32_t)raw16;
  return (int32_t)((raw16 * 32771u + raw16) & 0x7FFFFFFFu);
}

bool isModelSeparator(char c) { return c == '\'' || c == '"' || c == '\t' || c == ' ' || c == ','; }

// A value as a number: blanks, an optional sign, then the digits up to the first other
// character; no digit gives 0; beyond the 32-bit range the nearest limit.
int32_t modelNumber(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && strchr(" \t\n\v\f\r", value[i]) != 0 && value[i] != 0) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  while (i < value.size() && value[i] == '0') ++i;  // leading zeros carry nothing
  std::string digits;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') digits += value[i++];
  if (digits.size() > 10) return negative ? INT32_MIN : INT32_MAX;
  uint64_t magnitude = 0;
  for (char d : digits) magnitude = magnitude * 10 + (uint64_t)(d - '0');
  if (negative) return magnitude >= 2147483648ull ? INT32_MIN : -(int32_t)magnitude;
  return magnitude >= 2147483647ull ? INT32_MAX : (int32_t)magnitude;
}

bool isModelNone(const std::string& value) {
  if (value.size() != 5) return false;
  std::string lower;
  for (char c : value) lower += (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  return lower == ".none";
}

std::vector<std::string> modelValues(const std::string& text) {
  std::vector<std::string> values;
  size_t at = 0;
  while (values.size() < 4) {
    while (at < text.size() && isModelSeparator(text[at])) ++at;
    if (at == text.size()) break;
    size_t end = at;
    while (end < text.size() && !isModelSeparator(text[end])) ++end;
    values.push_back(text.substr(at, end - at));
    at = end;
  }
  return values;
}

bool sameRect(const WorkRect& a, const WorkRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One axis after normalisation: the near side was counted back from the far edge when negative
// and then either kept below extent - 200 or set to 0; the far side likewise, then kept above
// near + 200 or set to the edge.
void checkAxis(int32_t nearBefore, int32_t farBefore, int32_t nearSide, int32_t farSide,
               int32_t extent) {
  int64_t nearCounted = nearBefore < 0 ? (int64_t)nearBefore + extent : nearBefore;
  int64_t farCounted = farBefore < 0 ? (int64_t)farBefore + extent : farBefore;
  // Both rules include their boundary: extent - 200 falls to 0, near + 200 rises to the edge.
  FUZZ_CHECK(nearSide == (nearCounted < (int64_t)extent - 200 ? nearCounted : 0));
  FUZZ_CHECK(farSide == (farCounted > (int64_t)nearSide + 200 ? farCounted : (int64_t)extent));
}

// Normalises `rect` against width x height and checks the outcome; gives the flag.
int normaliseAndCheck(WorkRect* rect, int32_t width, int32_t height) {
  const WorkRect before = *rect;
  int custom = normaliseWorkArea(rect, width, height);
  FUZZ_CHECK(custom == 0 || custom == 1);
  checkAxis(before.left, before.right, rect->left, rect->right, width);
  checkAxis(before.top, before.bottom, rect->top, rect->bottom, height);
  // On any screen larger than 200 pixels the area keeps more than 200 pixels each way.
  if (width > 200) FUZZ_CHECK((int64_t)rect->right - rect->left > 200);
  if (height > 200) FUZZ_CHECK((int64_t)rect->bottom - rect->top > 200);
  WorkRect screen = {0, 0, width, height};
  bool empty = rect->right <= rect->left || rect->bottom <= rect->top;
  FUZZ_CHECK(custom == !(sameRect(*rect, screen) || empty));

  // The stored sides are pixel positions now: on the screen they are kept by the next
  // application against the same screen.
  if (rect->left >= 0 && rect->top >= 0 && rect->right >= 0 && rect->bottom >= 0) {
    WorkRect again = *rect;
    FUZZ_CHECK(normaliseWorkArea(&again, width, height) == custom);
    FUZZ_CHECK(sameRect(again, *rect));
  }
  return custom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t header[HeaderSize];
  memset(header, 0, sizeof header);
  memcpy(header, data, size < HeaderSize ? size : HeaderSize);
  bool stretched = (header[8] & 1) != 0;
  int32_t width = screenSize(readLittle(header, 2), stretched);
  int32_t height = screenSize(readLittle(header + 2, 2), stretched);
  int32_t newWidth = screenSize(readLittle(header + 4, 2), stretched);
  int32_t newHeight = screenSize(readLittle(header + 6, 2), stretched);
  WorkRect rect;
  rect.left = (int32_t)readLittle(header + 9, 4);
  rect.top = (int32_t)readLittle(header + 13, 4);
  rect.right = (int32_t)readLittle(header + 17, 4);
  rect.bottom = (int32_t)readLittle(header + 21, 4);

  // The text in a heap block of exactly its size, so a read past the terminator is caught.
  size_t textLength = size > HeaderSize ? size - HeaderSize : 0;
  std::vector<char> text(textLength + 1, 0);
  if (textLength > 0) memcpy(text.data(), data + HeaderSize, textLength);
  const std::vector<char> unread = text;
  std::string model(text.data());

  const WorkRect before = rect;
  int read = mergeWorkAreaValues(&rect, text.data());
  FUZZ_CHECK(text == unread);
  std::vector<std::string> values = modelValues(model);
  FUZZ_CHECK(read == (int)values.size());
  const int32_t WorkRect::*sides[4] = {&WorkRect::left, &WorkRect::right, &WorkRect::top,
                                       &WorkRect::bottom};
  for (int i = 0; i < 4; ++i) {
    bool kept = i >= read || isModelNone(values[i]);
    int32_t expected = kept ? before.*sides[i] : modelNumber(values[i]);
    FUZZ_CHECK(rect.*sides[i] == expected);
  }
  FUZZ_CHECK(mergeWorkAreaValues(&rect, 0) == 0);

  WorkAreaValue recorded[WorkAreaValueCount];
  FUZZ_CHECK(scanWorkAreaValues(text.data(), 0, recorded) == read);
  for (int i = 0; i < read; ++i) {
    FUZZ_CHECK(recorded[i].isNone == (isModelNone(values[i]) ? 1 : 0));
    if (!recorded[i].isNone) FUZZ_CHECK(recorded[i].number == rect.*sides[i]);
  }

  const char* rest = 0;
  int target = readMonitorTarget(text.data(), &rest);
  FUZZ_CHECK(text == unread);
  std::string first = values.empty() ? std::string() : values[0];
  bool named = first.size() == 2 && first[0] == '@' && first[1] >= '1' && first[1] <= '9';
  if (named) {
    FUZZ_CHECK(target == first[1] - '0');
    FUZZ_CHECK(rest >= text.data() && rest <= text.data() + textLength);
    FUZZ_CHECK(rest[-2] == '@');
    // Up to four values are counted: the rest holds one fewer, unless the text had more.
    size_t restValues = modelValues(rest).size();
    FUZZ_CHECK(restValues + 1 == values.size() || (values.size() == 4 && restValues == 4));
  } else if (!first.empty() && first[0] == '@') {
    FUZZ_CHECK(target == MonitorTargetNone);
  } else {
    FUZZ_CHECK(target == MonitorTargetPrimaryAsBefore && rest == text.data());
  }

  // Start-up, then a display change: only a custom area is normalised again.
  if (normaliseAndCheck(&rect, width, height)) normaliseAndCheck(&rect, newWidth, newHeight);
  return 0;
}
