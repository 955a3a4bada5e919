// Turning button messages into presses, clicks and double clicks.
#ifndef KVALE_MOUSE_CLICK_CLASSIFIER_H
#define KVALE_MOUSE_CLICK_CLASSIFIER_H

#include <windows.h>

// For WM_TIMER, the messages WM_LBUTTONDOWN to WM_XBUTTONDBLCLK and WM_MOUSEHWHEEL. TRUE when
// consumed; only WM_TIMER without double-click discrimination is not. The two wheels go to
// dispatchWheelTurn, a notch at a time.
BOOL classifyMouseMessage(UINT msg, WPARAM wParam);

#endif
