#!/usr/bin/env bash
# The time limit the test command puts on each step (kvale_limited of scripts/wine-env.sh): a
# command that runs past it is ended with everything it started, processes that ignore SIGTERM
# included, and so is the wineserver of a prefix the step set up, even one that does not end on
# SIGTERM (a stopped server stands for one spinning in a loop of its own); the status is then
# 124, at the limit plus a second or so. A command that ends in time keeps its own status and is
# not held to the limit. And the case a test program was running when its output ended, which a
# failure at the limit names (kvale_running_case), read from a table of outputs.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
say() { echo "time_limit: $*"; }
work=$root/build/time-limit-test
failures=0
check() { if eval "$2"; then say "ok: $1"; else say "FAILED: $1 ($3)"; failures=$((failures + 1)); fi; }
server_up() { WINEPREFIX=$1 wineserver -k0 >/dev/null 2>&1; }
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && { kill -CONT "$(cat "$work/server.pid" 2>/dev/null)" 2>/dev/null
                                WINEPREFIX=$WINEPREFIX wineserver -k9 >/dev/null 2>&1; }
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# --- a command that ends in time: its status, and no wait for the limit
started=$(now_ms)
rc=0
kvale_limited 30 bash -c 'exit 3' || rc=$?
took=$(($(now_ms) - started))
check "a command that ends in time keeps its status" '[ "$rc" = 3 ]' "status $rc"
check "and is not held to the limit" '[ "$took" -lt 5000 ]' "took $took ms"

# --- a command past the limit, ignoring SIGTERM, with a child that ignores it too, and the
# stopped server of the step's prefix
export KVALE_STEP_PREFIXES=$work/prefixes
: >"$KVALE_STEP_PREFIXES"
kvale_wine_env "$work/step" || { say "FAILED: no prefix"; exit 1; }
wineserver -p >/dev/null 2>&1
for ((tenths = 0; tenths < 100; tenths++)); do server_up "$WINEPREFIX" && break; sleep 0.1; done
check "the step's server runs" 'server_up "$WINEPREFIX"' "wineserver -k0 found none after 10 s"
# The server's process, from the lock it holds: its working folder is the server's folder.
for p in /proc/[0-9]*; do
  case "$(readlink "$p/exe" 2>/dev/null)" in */wineserver*) ;; *) continue ;; esac
  [ -f "$(readlink "$p/cwd")/lock" ] || continue
  # Only ours: the server folder of our prefix holds the socket of this prefix's device/inode.
  [ "$(basename "$(readlink "$p/cwd")")" = "server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))" ] &&
    echo "${p#/proc/}" >"$work/server.pid"
done
server=$(cat "$work/server.pid" 2>/dev/null)
check "its process is found" '[ -n "$server" ]' "no wineserver with the prefix's folder"
[ -n "$server" ] && kill -STOP "$server"
started=$(now_ms)
rc=0
kvale_limited 2 bash -c 'trap "" TERM; sleep 600 & echo $! >"$0/child.pid"; echo $$ >"$0/shell.pid"; wait' \
  "$work" || rc=$?
took=$(($(now_ms) - started))
check "a command past its limit has status 124" '[ "$rc" = 124 ]' "status $rc"
check "and ends within 2 s of the limit" '[ "$took" -ge 2000 ] && [ "$took" -lt 4000 ]' "took $took ms"
# gone PID: true once the process has ended (a zombie counts as ended), within 2 s: a SIGKILL
# takes effect a moment after it is sent.
gone() {
  local tenths
  for ((tenths = 0; tenths < 20; tenths++)); do
    [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || echo Z)" = Z ] && return 0
    sleep 0.1
  done
  return 1
}
for what in shell child; do
  pid=$(cat "$work/$what.pid" 2>/dev/null)
  check "its $what, which ignores SIGTERM, is ended" '[ -n "$pid" ] && gone "$pid"' \
    "pid '${pid}' still runs: $(ps -o pid,stat,cmd -p "${pid:-1}" 2>/dev/null | tail -n 1)"
done
check "the stopped server of its prefix is ended" '! server_up "$WINEPREFIX"' "wineserver -k0 still finds it"

# --- the case running when a program's output ended
# case_in NAME EXPECTED LINES...: the output of those lines (with Windows line ends, as a Wine
# program writes them) names EXPECTED.
case_in() {
  local name=$1 expected=$2 got
  shift 2
  printf '%s\r\n' "$@" >"$work/case.log"
  got=$(kvale_running_case "$work/case.log")
  check "running case: $name" '[ "$got" = "$expected" ]' "got '$got', expected '$expected'"
}
case_in "none in an empty output" ""
case_in "the last started" B.Two "[ RUN      ] A.One" "[       OK ] A.One (3 ms)" \
  "[ RUN      ] B.Two" "some output of the case"
case_in "none once every case ended" "" "[ RUN      ] A.One" "[       OK ] A.One (3 ms)" \
  "[ RUN      ] A.Two" "[  FAILED  ] A.Two (5 ms)" "[ RUN      ] A.Three" "[  SKIPPED ] A.Three (0 ms)"
case_in "a parameterised case" "EndedBy/Drop.Stop/Worker" "[ RUN      ] A.One" \
  "[       OK ] A.One (1 ms)" "[ RUN      ] EndedBy/Drop.Stop/Worker"
case_in "an end of another case does not end it" B.Two "[ RUN      ] B.Two" \
  "[       OK ] A.One (1 ms)"

[ $failures = 0 ] || exit 1
say "passed"
