#!/usr/bin/env bash
# Real X input on the desktop: xdotool presses, clicks and double-clicks buttons 1, 2, 3, the
# extra buttons (8, 9) and turns the wheel (4, 5) over the module's window on a private Xvfb
# display, with Shift and Ctrl held or not, and the stand-in host must print the bound commands
# (`run: ...`) in order: first with click discrimination, then, after a recycle with
# "kValeDisableDoubleClick", without it.
#
#   mouse_xinput.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# Exits 0 when every gesture ran exactly its commands. What it judged stays in
# BUILD_ROOT/mouse_xinput/: the host's output (host.log) and Wine's own messages (wine.err).
set -eu
build_root=$(cd "${1:?usage: mouse_xinput.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build mouse_xinput "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
command -v xdotool >/dev/null 2>&1 || { echo "mouse_xinput: xdotool is missing" >&2; exit 2; }

work=$build_root/mouse_xinput
rm -rf "$work"
mkdir -p "$work"
cleanup() {
  kvale_host_down
  kvale_wine_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "mouse_xinput: $*"; }

# This clicks on the screen: always on a display of its own.
kvale_display_up --private
kvale_wine_env "$build_root"

# --- the configuration: every source bound for every modifier, commands named
# SOURCE-EVENT-MODIFIER (press, click, double; the wheel's press is a turn toward the user).
config=$work/mouse.rc
write_config() {  # write_config TIMED(1|0)
  {
    echo "kValeDoubleClickTime 300"
    [ "$1" = 1 ] || echo "kValeDisableDoubleClick true"
    local source key modifier tag
    for source in b1:kValeMButton1 b2:kValeMButton2 b3:kValeMButton3 x1:kValeMButtonX1 \
                  x2:kValeMButtonX2 wheel:kValeMWheelScroll; do
      key=${source#*:}
      source=${source%%:*}
      for modifier in .none:none SHIFT:shift CTRL:ctrl CTRL+SHIFT:ctrlshift; do
        tag=${modifier#*:}
        echo "*$key [${modifier%%:*}; $source-press-$tag; $source-click-$tag; $source-double-$tag]"
      done
    done
  } >"$config"
}
write_config 1

log=$work/host.log
kvale_start_host "$bin" "$work/input" "$log" "$work/wine.err" \
  --config "$(kvale_windows_path "$config")"

count() { kvale_host_count "$1"; }
fail() {
  echo "mouse_xinput: FAILED: $*" >&2
  sed 's/^/host: /' "$log" >&2
  [ -s "$work/wine.err" ] && sed 's/^/wine: /' "$work/wine.err" >&2
  exit 1
}
# wait_for PATTERN COUNT SECONDS: until COUNT lines of the host's output match PATTERN.
wait_for() { kvale_wait_host_lines "$@"; }

expected=()
# gesture "XDOTOOL ARGS" COMMAND...: the gesture must run exactly these commands, after all
# those before it. Waits for them with a generous bound.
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
  say "xdotool $args: $*"
}

# Nothing more runs: a marker sent through the host comes next, once any click timer of the
# module would long have fired.
settle() {
  sleep 1
  echo "marker-$1" >&7
  gesture "sleep 0" "marker-$1"
}

wait_for '^registered: 9265' 1 90 || fail "the module did not register its window"
kvale_wait_host_window || true
xdotool mousemove 512 384
sleep 0.5

say "with click discrimination"
gesture "click 1" b1-press-none b1-click-none
gesture "keydown shift click 3 keyup shift" b2-press-shift b2-click-shift
gesture "keydown ctrl click 2 keyup ctrl" b3-press-ctrl b3-click-ctrl
gesture "keydown ctrl keydown shift click 8 keyup shift keyup ctrl" \
  x1-press-ctrlshift x1-click-ctrlshift
gesture "click 9" x2-press-none x2-click-none
gesture "click 4" wheel-click-none
gesture "keydown ctrl click 5 keyup ctrl" wheel-press-ctrl
# The second press comes well inside both the system's double-click time and the module's.
gesture "keydown ctrl click --repeat 2 --delay 60 1 keyup ctrl" b1-press-ctrl b1-double-ctrl
gesture "keydown shift click --repeat 2 --delay 60 9 keyup shift" x2-press-shift x2-double-shift
settle timed

say "without click discrimination"
write_config 0
registered=$(count '^registered: 9265')
echo recycle >&7
wait_for '^registered: 9265' $((registered + 1)) 60 || fail "the module did not start again"
gesture "keydown ctrl click 1 keyup ctrl" b1-press-ctrl b1-click-ctrl
# A double-click message counts as a press: two presses and two clicks, whether or not the
# system reports the second press as a double click.
gesture "keydown shift click --repeat 2 --delay 60 3 keyup shift" \
  b2-press-shift b2-click-shift b2-press-shift b2-click-shift
gesture "click --repeat 2 --delay 60 8" x1-press-none x1-click-none x1-press-none x1-click-none
gesture "keydown ctrl keydown shift click 5 keyup shift keyup ctrl" wheel-press-ctrlshift
gesture "keydown shift click 4 keyup shift" wheel-click-shift
settle untimed

kvale_quit_host 30 || fail "the host did not end"
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
say "passed"
