#!/usr/bin/env bash
# kValeCopyInBackground in the stand-in host, which unloads the module on a recycle and keeps its
# old address reserved (--reload-elsewhere), acts on requests inside the module's message loops
# (--at-once) and answers the boxes itself:
#   - a recycle in the middle of a 1 GiB copy: the module is back within 3 s, the destination
#     is as before (absent), no temporary file, and the process has the threads it had before
#     the drop (the worker is gone); a drop then works;
#   - a recycle while the worker's overwrite question is open: the stop answers it No, the old
#     file stays, the host lives on and the next drop works;
#   - a quit in the middle of a 1 GiB copy: the host ends within 3 s, cleanly, and the
#     destination is as before.
#
#   drop_background.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/drop_background/ (the host's output in host.log); the 1 GiB
# file is sparse and every copy of it is removed at the end.
set -eu
build_root=$(cd "${1:?usage: drop_background.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build drop_background "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
say() { echo "drop_background: $*"; }
work=$build_root/drop_background
rm -rf "$work"
mkdir -p "$work/src" "$work/desk"
cleanup() {
  kvale_host_down
  kvale_wine_down
  rm -f "$work/src/big.bin" "$work/desk/big.bin" "$work"/desk/kvl*
}
trap cleanup EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

fail() {
  say "FAILED: $*"
  sed 's/^/host: /' "$KVALE_HOST_LOG" | tail -n 40
  [ -s "$work/wine.err" ] && tail -n 20 "$work/wine.err" | sed 's/^/wine: /'
  exit 1
}
wait_for() { kvale_wait_host_lines "$@"; }  # wait_for PATTERN COUNT SECONDS
drop_line() { echo "drop $(kvale_windows_path "$1")"; }
starts() { kvale_host_count '^start: initModuleEx = 0$'; }
last_threads() { sed -n 's/^threads: //p' "$KVALE_HOST_LOG" | tail -n 1; }
ask_threads() {  # ask_threads N: the Nth answer to `threads`
  echo threads >&7
  wait_for '^threads: ' "$1" 30 || fail "no thread count"
}
wait_copied() {  # wait_copied NAME: up to 10 s for the copy of src/NAME to be whole
  local i
  for ((i = 0; i < 100; i++)); do
    cmp -s "$work/src/$1" "$work/desk/$1" && return 0
    sleep 0.1
  done
  return 1
}
nothing_left() {  # nothing_left WHAT: no big.bin, no temporary file in the desktop folder
  [ ! -e "$work/desk/big.bin" ] || fail "$1: big.bin is in the desktop folder"
  ! ls "$work/desk" | grep -q '^kvl' || fail "$1: a temporary file is left"
}

truncate -s 1G "$work/src/big.bin"
echo "small" >"$work/src/small.txt"
echo "the new text" >"$work/src/same.txt"
echo "the old text" >"$work/desk/same.txt"
cat >"$work/drop.rc" <<RC
kValeDesktopFolder "$(kvale_windows_path "$work/desk")"
kValeCopyInBackground true
RC
kvale_start_host "$bin" "$work/input" "$work/host.log" "$work/wine.err" \
  --config "$(kvale_windows_path "$work/drop.rc")" --answer-dialogs --at-once --reload-elsewhere
wait_for '^start: initModuleEx = 0$' 1 90 || fail "the module did not start"

# A recycle in the middle of the copy.
ask_threads 1
before=$(last_threads)
{ drop_line "$work/src/big.bin"; echo threads; echo recycle; } >&7
began=$SECONDS
wait_for '^threads: ' 2 30 || fail "no thread count during the copy"
[ "$(last_threads)" -gt "$before" ] || fail "no worker thread during the copy"
wait_for '^start: initModuleEx = 0$' 2 30 || fail "no start after the recycle"
took=$((SECONDS - began))
[ "$took" -le 3 ] || fail "the recycle took ${took}s"
nothing_left "recycle during the copy"
ask_threads 3
[ "$(last_threads)" = "$before" ] || fail "$before threads before the drop, $(last_threads) after"
say "recycled in the middle of a 1 GiB copy within ${took}s: nothing left, $before threads as before"
drop_line "$work/src/small.txt" >&7
wait_copied small.txt
cmp -s "$work/src/small.txt" "$work/desk/small.txt" || fail "the drop after the recycle was not copied"

# A recycle while the worker's question is open.
drop_line "$work/src/same.txt" >&7
wait_for '^dialog: .*"File already exists. Overwrite?"$' 1 30 || fail "no question"
echo recycle >&7
wait_for '^start: initModuleEx = 0$' 3 30 || fail "no start after the recycle during the question"
echo "answer yes" >&7  # nothing to answer any more: the stop answered No
wait_for '^answer: ' 1 30 || fail "the host did not take the answer"
[ "$(cat "$work/desk/same.txt")" = "the old text" ] || fail "same.txt was changed"
rm -f "$work/desk/small.txt"
drop_line "$work/src/small.txt" >&7
wait_copied small.txt
cmp -s "$work/src/small.txt" "$work/desk/small.txt" || fail "the drop after the question was not copied"
say "recycled while the question was open: answered No by the stop, the next drop copied"

# A quit in the middle of the copy.
{ drop_line "$work/src/big.bin"; echo quit; } >&7
exec 7>&-
kvale_wait_exit "$KVALE_HOST_PID" 3 || fail "the host did not end within 3 s of the quit"
KVALE_HOST_PID=
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
nothing_left "quit during the copy"
say "quit in the middle of a 1 GiB copy: the host ended cleanly, nothing left"
