// A rename that meets a file held open for a moment by another program (a virus scanner, an
// indexer, the icons' thread asking the shell about an item) is tried again within a bound.
#ifndef KVALE_MODULE_HELD_MOVE_H
#define KVALE_MODULE_HELD_MOVE_H

#include <windows.h>

// How many tries, how far apart, and what ends them early.
struct HeldMoveRules {
  int tries;       // in all, the first one included
  DWORD pauseMs;   // between two tries
  // Asked after each pause with `context`; true ends the tries. Null: only the count does.
  BOOL (*ended)(void* context);
  void* context;
};

// The host's thread is held only briefly, so that the shell never waits on a held file.
enum { HostThreadMoveTries = 3, HostThreadMovePauseMs = 20 };
extern const HeldMoveRules HostThreadMoves;

// MoveFileExW(from, to, flags), tried again under `rules` while it fails as a file that another
// program holds open fails (a sharing, access, lock or mapped-file error). False with the last
// error when it did not move; ERROR_REQUEST_ABORTED when `ended` ended the tries.
BOOL moveWhileHeld(LPCWSTR from, LPCWSTR to, DWORD flags, const HeldMoveRules* rules);

#endif
