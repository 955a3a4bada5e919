// Turning button messages into presses, clicks and double clicks.
#ifndef KVALE_MOUSE_CLICK_CLASSIFIER_H
#define KVALE_MOUSE_CLICK_CLASSIFIER_H

#include <windows.h>

// For WM_TIMER and the messages WM_LBUTTONDOWN to WM_XBUTTONDBLCLK. TRUE when consumed; only
// WM_TIMER without double-click discrimination is not.
BOOL classifyMouseMessage(UINT msg, WPARAM wParam);

#endif
