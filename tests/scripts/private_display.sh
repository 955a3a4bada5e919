#!/usr/bin/env bash
# A private display takes a number that no X server holds, and counts as up only once its own
# server listens. An X server listens on a socket file in /tmp/.X11-unix and on an abstract
# socket of the same name, which a client reaches first; a chroot with a /tmp of its own sees
# only the abstract sockets of the servers outside it. So a number whose abstract socket is in
# the kernel's table of sockets is passed over even with no file for it: here the table read is
# a copy that holds two such numbers more.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
say() { echo "private_display: $*"; }

table=$(mktemp)
cleanup() {
  kvale_wine_down
  rm -f "$table"
}
trap cleanup EXIT

n=$(kvale_free_display_number)
{
  cat /proc/net/unix
  echo "0000000000000000: 00000002 00000000 00010000 0001 01 4242 @/tmp/.X11-unix/X$n"
  echo "0000000000000000: 00000002 00000000 00010000 0001 01 4243 @/tmp/.X11-unix/X$((n + 1))"
} >"$table"
m=$(KVALE_UNIX_SOCKETS=$table kvale_free_display_number)
say "first free :$n; with :$n and :$((n + 1)) held by abstract sockets only: :$m"
[ "$m" -ge $((n + 2)) ] || { say "FAILED: :$m is held"; exit 1; }

# The display it starts is its own: its server runs and answers on the number given.
kvale_display_up --private || { say "FAILED: no private display"; exit 1; }
kill -0 "$KVALE_XVFB_PID" 2>/dev/null && kvale_display_answers "$DISPLAY" ||
  { say "FAILED: $DISPLAY is not the server started here"; exit 1; }
say "private $DISPLAY, server $KVALE_XVFB_PID"

# Displays started at the same moment, as steps run side by side start theirs: each comes up
# with a number of its own, although all of them first find the same free number.
together=12
shared=$(mktemp -d)
starters=()
cleanup() {
  touch "$shared/release"
  [ ${#starters[@]} -eq 0 ] || wait "${starters[@]}"
  kvale_wine_down
  rm -rf "$table" "$shared"
}
for ((i = 0; i < together; i++)); do
  (
    KVALE_XVFB_PID=
    trap kvale_wine_down EXIT
    if kvale_display_up --private; then
      echo "$DISPLAY" >"$shared/up.$i"
      for ((t = 0; t < 600; t++)); do
        [ -e "$shared/release" ] && break
        sleep 0.1
      done
    else
      echo "failed" >"$shared/up.$i"
    fi
  ) &
  starters+=($!)
done
for ((t = 0; t < 600; t++)); do
  [ "$(ls "$shared" | grep -c '^up\.')" -ge $together ] && break
  sleep 0.1
done
seen=$(cat "$shared"/up.* 2>/dev/null | sort | tr '\n' ' ')
say "$together started at once: $seen"
[ "$(ls "$shared" | grep -c '^up\.')" -eq $together ] ||
  { say "FAILED: within 60 s only these told they were up or had failed: $seen"; exit 1; }
[[ $seen != *failed* ]] || { say "FAILED: a display did not come up: $seen"; exit 1; }
[ "$(cat "$shared"/up.* | sort -u | wc -l)" -eq $together ] ||
  { say "FAILED: two of them got the same number: $seen"; exit 1; }
for d in $seen; do
  kvale_display_answers "$d" || { say "FAILED: $d does not answer"; exit 1; }
done
say "passed"
