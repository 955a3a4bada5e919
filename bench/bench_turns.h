// The host thread's message loop, with its longest turn taken apart: how long the turn was, and
// of it the time in the wait for a message, in PeekMessage (where sent messages and the
// system's own events are handled), in DispatchMessage (the longest dispatched message named),
// in the desktop window's procedure (sent or dispatched, timed by a subclass), and, under Wine,
// the wineserver's time on a processor and waiting for one meanwhile (Linux's scheduler counts):
// every wait for a message is a request to the server, so a server kept from a processor holds
// the thread as long.
#ifndef KVALE_BENCH_BENCH_TURNS_H
#define KVALE_BENCH_BENCH_TURNS_H

#include <windows.h>

#include <string>

struct TurnParts {
  double turn;            // the longest turn, waiting included
  double at;              // when it began, ms after the pump began
  double waiting;         // of it: in MsgWaitForMultipleObjects (2 ms asked)
  double peeking;         // in PeekMessage
  double dispatching;     // in DispatchMessage
  double longestDispatch; // the longest single dispatch, and its message
  UINT longestMessage;
  double windowProc;      // in the desktop window's procedure, sent messages included
  double onProcessor;     // the wineserver's; -1: its scheduler counts cannot be read
  double runQueue;        // the wineserver waiting for a processor
};

// Pumps this thread's messages for `ms`; `desktop` (may be null) is timed by a subclass meanwhile.
TurnParts pumpAccounted(HWND desktop, double ms);

// "12.3 ms at 40 ms: wait 2.1, peek 0.3, dispatch 9.0 (WM_PAINT 8.8), desktop window 9.1; the
// wineserver on a processor 0.5, waiting for one 2.0"
std::string describeTurn(const TurnParts& parts);

#endif
