// A second thread that sends a window WM_NULL every 5 ms and keeps the longest wait for its
// answer: how long the window's thread was held, seen from outside it.
#ifndef KVALE_BENCH_BENCH_PING_H
#define KVALE_BENCH_BENCH_PING_H

#include <windows.h>

struct WindowPing {
  HWND window;
  volatile LONG stop;   // set to end the thread
  volatile LONG pings;  // answers received
  double longestMs;     // of the pings begun in the current round
  volatile LONG round;  // moved by restartPing
};

// The thread's procedure; its parameter is a WindowPing.
DWORD WINAPI pingWindow(LPVOID ping);

// Starts a new measure: longestMs counts from 0 the pings begun from now on. A ping still in
// flight from before (sent while the window's thread did something else) is not counted.
void restartPing(WindowPing* ping);

#endif
