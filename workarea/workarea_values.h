// The work-area value text ("left right top bottom", each a number or ".none") and the
// normalisation of a custom work area against the screen.
#ifndef KVALE_WORKAREA_WORKAREA_VALUES_H
#define KVALE_WORKAREA_WORKAREA_VALUES_H

#include <stdint.h>

// Same layout as a Win32 RECT.
struct WorkRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Reads a decimal integer the way the value text means it: optional white space, optional sign,
// digits up to the first other character; no digit gives 0. Digits beyond the 32-bit range
// saturate at the nearest limit. Reads at most `length` characters.
int32_t readWorkAreaNumber(const char* text, int length);

enum { WorkAreaValueCount = 4 };

// One of the characters that part the values: quotes, tab, space, comma.
int isWorkAreaValueSeparator(char c);

// One value of the text as read: ".none" (any case), which keeps its side, or a number.
struct WorkAreaValue {
  int isNone;
  int32_t number;  // 0 for ".none"
};

// Stores the first four values of `text` into the sides left, right, top, bottom of `rect`, in that
// order. Absent values and ".none" (any case) leave their side alone; values after the fourth are
// ignored. The text is only read. Gives how many values were read (at most 4).
int mergeWorkAreaValues(WorkRect* rect, const char* text);

// Normalises `rect` in place against a screen of width x height, and gives 1 when the result is a
// custom area to apply, 0 when it equals the whole screen or is empty.
int normaliseWorkArea(WorkRect* rect, int32_t width, int32_t height);

#endif
