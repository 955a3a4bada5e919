#!/usr/bin/env bash
# Real sideways scrolls on the desktop: X buttons 6 and 7 reach a Wine window as WM_MOUSEHWHEEL
# of -120 (left) and +120 (right). xdotool clicks them over the module's window on a private
# Xvfb display, with and without Ctrl, and the stand-in host must print the commands of
# *kValeMWheelTilt (`run: ...`) in order, one per notch; buttons 4 and 5 still run the wheel's.
#
#   mouse_tilt.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# Exits 0 when every gesture ran exactly its commands. What it judged stays in
# BUILD_ROOT/mouse_tilt/: the host's output (host.log) and Wine's own messages (wine.err).
set -eu
build_root=$(cd "${1:?usage: mouse_tilt.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build mouse_tilt "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
command -v xdotool >/dev/null 2>&1 || { echo "mouse_tilt: xdotool is missing" >&2; exit 2; }

work=$build_root/mouse_tilt
rm -rf "$work"
mkdir -p "$work"
cleanup() {
  kvale_host_down
  kvale_wine_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "mouse_tilt: $*"; }

# This clicks on the screen: always on a display of its own.
kvale_display_up --private
kvale_wine_env "$build_root"

# Both wheels bound for no modifier and for Ctrl; Shift is bound on neither.
config=$work/tilt.rc
{
  echo "kValeDoubleClickTime 300"
  echo "*kValeMWheelScroll [.none; wheel-toward-none; wheel-away-none]"
  echo "*kValeMWheelScroll [CTRL; wheel-toward-ctrl; wheel-away-ctrl]"
  echo "*kValeMWheelTilt [.none; tilt-left-none; tilt-right-none]"
  echo "*kValeMWheelTilt [CTRL; tilt-left-ctrl; tilt-right-ctrl]"
} >"$config"

log=$work/host.log
kvale_start_host "$bin" "$work/input" "$log" "$work/wine.err" \
  --config "$(kvale_windows_path "$config")"

fail() {
  echo "mouse_tilt: FAILED: $*" >&2
  sed 's/^/host: /' "$log" >&2
  [ -s "$work/wine.err" ] && sed 's/^/wine: /' "$work/wine.err" >&2
  exit 1
}
wait_for() { kvale_wait_host_lines "$@"; }

expected=()
# gesture "XDOTOOL ARGS" COMMAND...: the gesture must run exactly these commands, after all
# those before it.
gesture() {
  local args=$1
  shift
  expected+=("$@")
  # shellcheck disable=SC2086
  xdotool $args
  wait_for '^run: ' "${#expected[@]}" 20 || true
  local got
  got=$(sed -n 's/^run: //p' "$log")
  [ "$got" = "$(printf '%s\n' "${expected[@]}")" ] ||
    fail "after 'xdotool $args' the commands run were:
$got
expected:
$(printf '%s\n' "${expected[@]}")"
  say "xdotool $args: ${*:-nothing}"
}

# Nothing more runs: a marker sent through the host comes next.
settle() {
  sleep 1
  echo "marker-$1" >&7
  gesture "sleep 0" "marker-$1"
}

wait_for '^registered: 9265' 1 90 || fail "the module did not register its window"
kvale_wait_host_window || true
xdotool mousemove 512 384
sleep 0.5

gesture "click 6" tilt-left-none
gesture "click 7" tilt-right-none
gesture "keydown ctrl click 6 keyup ctrl" tilt-left-ctrl
gesture "keydown ctrl click 7 keyup ctrl" tilt-right-ctrl
# Three notches, three commands.
gesture "click --repeat 3 --delay 50 7" tilt-right-none tilt-right-none tilt-right-none
# The wheel keeps its own table.
gesture "click 4" wheel-away-none
gesture "click 5" wheel-toward-none
gesture "keydown ctrl click 4 keyup ctrl" wheel-away-ctrl
gesture "keydown ctrl click 5 keyup ctrl" wheel-toward-ctrl
# Shift is bound on neither wheel.
gesture "keydown shift click 6 click 7 click 4 keyup shift"
settle shift

kvale_quit_host 30 || fail "the host did not end"
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
say "passed"
