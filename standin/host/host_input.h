// Reads the stand-in host's commands from standard input on a thread of its own and hands each
// line to the host window's thread: a posted HostInputMessage whose lParam is a heap copy of the
// line (free() it), or null once the input has ended.
#ifndef KVALE_STANDIN_HOST_INPUT_H
#define KVALE_STANDIN_HOST_INPUT_H

#include <windows.h>

enum { HostInputMessage = WM_APP + 1, InputLineMaxChars = 8191 };

// Starts the reader thread posting to `window`. False when the thread could not be started.
bool inputStart(HWND window);

#endif
