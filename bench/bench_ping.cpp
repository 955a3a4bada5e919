/*
 * Measures how long a window's thread takes to answer, by sending it messages from a second
 * thread; the round counter ties each wait to one measure.
 */
#include "bench/bench_ping.h"

#include "bench/bench_host.h"

DWORD WINAPI pingWindow(LPVOID param) {
  WindowPing* ping = (WindowPing*)param;
  while (!ping->stop) {
    LONG round = ping->round;
    double before = nowMs();
    DWORD_PTR result;
    SendMessageTimeoutW(ping->window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    double waited = nowMs() - before;
    // A restart during the wait has changed the round, so that wait is dropped.
    if (ping->round == round && waited > ping->longestMs) ping->longestMs = waited;
    InterlockedIncrement(&ping->pings);
    Sleep(5);
  }
  return 0;
}

void restartPing(WindowPing* ping) {
  InterlockedIncrement(&ping->round);
  ping->longestMs = 0;
}
