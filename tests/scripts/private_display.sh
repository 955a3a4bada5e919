#!/usr/bin/env bash
# A private display is the script's own even when an X server holds the number where this /tmp
# does not show it: a server in a chroot, or in a mount namespace with its own socket folder,
# listens on the abstract socket of its number, which a client reaches before any file. Such a
# server is started here as the fixture; kvale_display_up --private must pass its number over,
# and the display it gives must still answer once the fixture has stopped.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
say() { echo "private_display: $*"; }

ready=$(mktemp)
hidden=
cleanup() {
  [ -n "$hidden" ] && kill "$hidden" 2>/dev/null
  kvale_wine_down
  rm -f "$ready"
}
trap cleanup EXIT

n=$(kvale_free_display_number)
# The fixture's socket file goes to a folder of its own, so only its abstract socket is seen.
unshare --mount --propagation private sh -c \
  'mount -t tmpfs tmpfs /tmp/.X11-unix && exec Xvfb ":$1" -screen 0 640x480x24 -nolisten tcp \
     -displayfd 3 3>"$2"' _ "$n" "$ready" </dev/null >/dev/null 2>&1 &
hidden=$!
for ((tenths = 0; tenths < 200; tenths++)); do
  [ -s "$ready" ] && break
  kill -0 "$hidden" 2>/dev/null || { say "FAILED: the fixture server on :$n did not start"; exit 1; }
  sleep 0.1
done
[ -s "$ready" ] || { say "FAILED: the fixture server on :$n did not listen"; exit 1; }
[ ! -e "/tmp/.X11-unix/X$n" ] || { say "FAILED: the fixture's socket file is visible"; exit 1; }

kvale_display_up --private || { say "FAILED: no private display"; exit 1; }
say "held elsewhere :$n, private $DISPLAY"
[ "$DISPLAY" != ":$n" ] || { say "FAILED: took :$n, which the fixture holds"; exit 1; }
kill "$hidden"
wait "$hidden" 2>/dev/null || true
hidden=
kvale_display_answers "$DISPLAY" || { say "FAILED: $DISPLAY stopped with the fixture"; exit 1; }
say "passed"
