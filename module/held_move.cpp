/*
 * Repeats a rename while its error says the file is held, sleeping on the calling thread between
 * tries.
 */
#include "module/held_move.h"

const HeldMoveRules HostThreadMoves = {HostThreadMoveTries, HostThreadMovePauseMs, NULL, NULL};

// The errors of a file that someone else holds open for now.
static BOOL heldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

BOOL moveWhileHeld(LPCWSTR from, LPCWSTR to, DWORD flags, const HeldMoveRules* rules) {
  for (int tried = 1;; ++tried) {
    if (MoveFileExW(from, to, flags)) return TRUE;
    DWORD error = GetLastError();
    // With 3 tries and a 20 ms pause, the third failure returns at once, after 40 ms of sleep in
    // all.
    if (!heldByAnother(error) || tried >= rules->tries) {
      SetLastError(error);
      return FALSE;
    }
    Sleep(rules->pauseMs);
    if (rules->ended != NULL && rules->ended(rules->context)) break;
  }
  SetLastError(ERROR_REQUEST_ABORTED);
  return FALSE;
}
