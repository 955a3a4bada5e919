// Running the command bound to a press, click, double click or wheel turn.
#ifndef KVALE_MOUSE_MOUSE_DISPATCH_H
#define KVALE_MOUSE_MOUSE_DISPATCH_H

#include <windows.h>

void dispatchMouseAction(UINT message, WPARAM wParam);

#endif
