// What each gesture runs, asked of the module's own dispatch selection for every source and
// modifier name.
#ifndef KVALE_CHECKER_CHECK_GESTURES_H
#define KVALE_CHECKER_CHECK_GESTURES_H

#include "checker/check_report.h"

enum { CheckModifierCount = 4 };  // the names the dispatch gives: .none, SHIFT, CTRL, CTRL+SHIFT

// Press, click and double click; for the wheel the first two are the turns toward the user and
// away from the user, for the sideways scroll those to the left and to the right, and there is
// no third.
enum CheckGestureKind { GesturePress, GestureClick, GestureDoubleClick, CheckGestureCount };

struct CheckGesture {
  const char* command;  // null when nothing runs (or, see pressAndClick, the double click)
  int fromClick;        // the double click runs the click command: the line had no fourth field
  int pressAndClick;    // double clicks are not told apart: the press and click commands run again
};

const char* checkModifierName(int modifier);
int checkGestureCountFor(int source);  // 2 for the wheel and the sideways scroll, 3 for buttons
void checkGesture(const CheckReport* report, int source, int modifier, int gesture,
                  CheckGesture* out);

#endif
