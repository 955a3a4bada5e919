#include "workarea/workarea_values.h"

#include "workarea/workarea_values_scan.h"

int isWorkAreaValueSeparator(char c) { return isValueSeparator(c); }

static int isNumberSpace(char c) { return c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int32_t readWorkAreaNumber(const char* text, int length) {
  int i = 0;
  while (i < length && (isNumberSpace(text[i]) || text[i] == ' ' || text[i] == '\t')) ++i;
  int negative = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;  // saturate; stays far from the 64-bit range
  }
  return (int32_t)(negative ? -value : value);
}

int mergeWorkAreaValues(WorkRect* rect, const char* text) {
  int32_t* sides[WorkAreaValueCount] = {&rect->left, &rect->right, &rect->top, &rect->bottom};
  return scanWorkAreaValues(text, sides, 0);
}

// One axis: the near side counts back from the far edge when negative and falls to 0 when it leaves
// 200 pixels or less; the far side then falls to the edge when it is not more than 200 beyond it.
static void normaliseAxis(int32_t* nearSide, int32_t* farSide, int32_t extent) {
  int64_t nearValue = *nearSide;
  if (nearValue < 0) nearValue += extent;
  if (nearValue >= (int64_t)extent - 200) nearValue = 0;
  int64_t farValue = *farSide;
  if (farValue < 0) farValue += extent;
  if (farValue <= nearValue + 200) farValue = extent;
  *nearSide = (int32_t)nearValue;
  *farSide = (int32_t)farValue;
}

int normaliseWorkArea(WorkRect* rect, int32_t width, int32_t height) {
  normaliseAxis(&rect->left, &rect->right, width);
  normaliseAxis(&rect->top, &rect->bottom, height);
  int whole = rect->left == 0 && rect->top == 0 && rect->right == width && rect->bottom == height;
  int empty = rect->right <= rect->left || rect->bottom <= rect->top;
  return !(whole || empty);
}
