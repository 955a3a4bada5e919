#!/usr/bin/env bash
# Two real monitors: Xorg with the dummy driver gives Wine a 1024x768 primary and an 800x600
# monitor right of it, then left of it (negative x). In each layout, through kvale-host.exe:
# with kValeAllMonitors the window covers both, a real click (xdotool) on each monitor runs its
# binding, kValeWorkArea2 applies a rectangle inside monitor 2, the bangs with @2 and @1 set and
# reset, an @ naming no monitor changes nothing, a drop is copied, and the stop gives the
# primary's whole rectangle back last (after monitor 2's), so that is what the host is left with. Without kValeAllMonitors a click on monitor 2 runs nothing.
# Where the platform cuts a window covering the virtual screen to one monitor (Wine 10 does), as
# a bare window of the same styles shown first tells, the window's X window must be cut just as
# that one's, and the click on monitor 2 only must not run the binding twice or end the host.
#
#   monitors_xorg.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# Wine keeps one work area per process, so the work area the host reads back after each command
# is the last one the module set. What it judged stays in BUILD_ROOT/monitors_xorg/.
set -eu
build_root=$(cd "${1:?usage: monitors_xorg.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build monitors_xorg "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
# shellcheck source=../../scripts/xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

work=$build_root/monitors_xorg
rm -rf "$work"
mkdir -p "$work"
cleanup() {
  kvale_host_down
  kvale_wine_down
  kvale_monitors_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "monitors_xorg: $*"; }
log=
fail() {
  echo "monitors_xorg: FAILED: $*" >&2
  [ -n "$log" ] && sed 's/^/host: /' "$log" >&2
  [ -n "${KVALE_MONITORS_DIR:-}" ] && [ -f "$KVALE_MONITORS_DIR/xorg.out" ] &&
    tail -n 5 "$KVALE_MONITORS_DIR/xorg.out" | sed 's/^/xorg: /' >&2
  exit 1
}
count() { kvale_host_count "$1"; }
wait_for() { kvale_wait_host_lines "$@"; }  # wait_for PATTERN COUNT SECONDS
# send LINE: one line to the host, then waits until it says it handled it (execute:/drop:).
send() {
  local before
  before=$(count '^execute: \|^drop: ')
  echo "$1" >&7
  wait_for '^execute: \|^drop: ' $((before + 1)) 30 || fail "no answer to '$1'"
}
# The last work area the host read back.
last_area() { sed -n 's/^work area: //p' "$log" | tail -n 1; }
expect_area() {  # expect_area "L T R B" WHAT
  [ "$(last_area)" = "$1" ] || fail "$2: work area $(last_area), expected $1"
  say "$2: work area $1"
}
# The commands run so far.
runs() { sed -n 's/^run: //p' "$log" | tr '\n' ' '; }

# start_host NAME CONFIG-LINES...
start_host() {
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.rc"
  log=$work/$name.log
  kvale_start_host "$bin" "$work/input" "$log" "$work/$name.err" \
    --config "$(kvale_windows_path "$work/$name.rc")"
  wait_for '^registered: 9265' 1 90 || fail "$name: the module did not register its window"
  kvale_wait_host_window || fail "$name: no window on the display"
  sleep 0.5
}
stop_host() {
  kvale_quit_host 30 || fail "the host did not end"
  [ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
}
# click X Y NAME: a click at root position X,Y must run exactly press-b1 and click-b1.
click_runs() {
  local before
  before=$(count '^run: ')
  xdotool mousemove "$1" "$2" click 1
  wait_for '^run: ' $((before + 2)) 20 || fail "$3: the click at $1,$2 ran $(runs)"
  [ "$(sed -n 's/^run: //p' "$log" | tail -n 2 | tr '\n' ' ')" = "press-b1 click-b1 " ] ||
    fail "$3: the click at $1,$2 ran $(runs)"
  say "$3: a click at $1,$2 ran press-b1 and click-b1"
}

# click_off_window X Y NAME: where the platform cut the window, a click at X,Y falls beside it:
# it may run the binding once or nothing, never more, and the host goes on.
click_off_window() {
  local before after
  before=$(count '^run: ')
  xdotool mousemove "$1" "$2" click 1
  sleep 1.5
  after=$(count '^run: ')
  kill -0 "$KVALE_HOST_PID" 2>/dev/null || fail "$3: the host ended after a click at $1,$2"
  case $((after - before)) in
    0) say "$3: a click at $1,$2, beside the cut window, ran nothing" ;;
    2) [ "$(sed -n 's/^run: //p' "$log" | tail -n 2 | tr '\n' ' ')" = "press-b1 click-b1 " ] ||
         fail "$3: the click at $1,$2 ran $(runs)"
       say "$3: a click at $1,$2, beside the cut window, ran press-b1 and click-b1" ;;
    *) fail "$3: the click at $1,$2 ran $(runs)" ;;
  esac
}

mkdir -p "$work/desk"
printf 'dropped on two monitors\n' >"$work/dropped.txt"

# layout PLACE SECOND-LEFT: monitor 2 at x = SECOND-LEFT in virtual coordinates; X's root
# coordinates start at the virtual screen's left edge.
layout() {
  local place=$1 left=$2
  local right=$((left + 800)) xshift=0
  [ "$left" -lt 0 ] && xshift=$((-left))
  kvale_monitors_up "$place" || fail "no two-monitor display"
  # The prefix's Wine processes follow the display they started on: a fresh server per layout.
  kvale_wine_env "$build_root/monitors_prefix"
  say "$place: $(xdpyinfo -ext XINERAMA 2>/dev/null | grep -c 'head #') heads on $DISPLAY"
  # First a bare window of the desktop window's styles over the virtual screen: where the
  # platform puts its X window is what the module's window can expect.
  local full="0,0 1824x768" cut=
  kvale_bare_span "$bin" || fail "$place: the bare window over the virtual screen did not show"
  if [ "$KVALE_BARE_SPAN" != "$full" ]; then
    local size=${KVALE_BARE_SPAN#* } w h
    w=${size%x*} h=${size#*x}
    [ "$w" -le 1824 ] && [ "$h" -le 768 ] && [ $((w * h)) -lt $((1824 * 768)) ] ||
      fail "$place: the bare window's X window is at $KVALE_BARE_SPAN, not inside the virtual screen"
    cut=$KVALE_BARE_SPAN
    say "$place: the platform cuts a window covering the virtual screen to $size at ${cut% *}" \
      "(a bare window of the same styles, win32 $KVALE_BARE_WIN32, shows it): the window's X" \
      "size and the click on monitor 2 are left unchecked"
  else
    say "$place: a bare window of the desktop window's styles covers the virtual screen, $full"
  fi

  start_host "$place-all" "kValeAllMonitors on" "kValeWorkArea2 0 0 0 -40" \
    "kValeClearWorkAreaOnExit on" "*kValeMButton1 [.none; press-b1; click-b1; double-b1]" \
    "kValeDoubleClickTime 200" "kValeDesktopFolder \"$(kvale_windows_path "$work/desk")\""
  local place_x
  place_x=$(kvale_x_place kvale-host.exe)
  if [ -z "$cut" ]; then
    [ "$place_x" = "$full" ] ||
      fail "$place: the window's X window is at $place_x, not the virtual screen $full"
    say "$place: the window covers the virtual screen, $place_x"
  else
    [ "$place_x" = "$cut" ] ||
      fail "$place: the window's X window is at $place_x, not where the bare window's is, $cut"
    say "$place: the window's X window is cut as the bare window's is, $place_x"
  fi
  expect_area "$left 0 $right 560" "$place: start, monitor 2's area"
  click_runs $((xshift + 512)) 384 "$place: primary"
  if [ -z "$cut" ]; then
    click_runs $((xshift + left + 400)) 300 "$place: monitor 2"
  else
    click_off_window $((xshift + left + 400)) 300 "$place: monitor 2"
  fi
  send "!KVALESETWORKAREA @2 100"
  expect_area "$((left + 100)) 0 $right 560" "$place: @2 left 100"
  send "!KVALERESETWORKAREA @2"
  expect_area "$left 0 $right 560" "$place: @2 reset"
  send "!KVALESETWORKAREA @1 0 0 0 -30"
  expect_area "0 0 1024 738" "$place: @1 bottom -30"
  send "!KVALESETWORKAREA @7 10 10 10 10"
  send "!KVALESETWORKAREA @x 10"
  expect_area "0 0 1024 738" "$place: @7 and @x changed nothing"
  send "drop $(kvale_windows_path "$work/dropped.txt")"
  cmp -s "$work/dropped.txt" "$work/desk/dropped.txt" || fail "$place: the drop was not copied"
  rm -f "$work/desk/dropped.txt"
  say "$place: a drop was copied"
  stop_host
  expect_area "0 0 1024 768" "$place: stop gave the primary's whole rectangle back last"

  start_host "$place-one" "*kValeMButton1 [.none; press-b1; click-b1; double-b1]" \
    "kValeDoubleClickTime 200"
  xdotool mousemove $((xshift + left + 400)) 300 click 1
  sleep 1.5
  [ "$(count '^run: ')" = 0 ] || fail "$place: without kValeAllMonitors a click on monitor 2 ran $(runs)"
  say "$place: without kValeAllMonitors a click on monitor 2 ran nothing"
  click_runs $((xshift + 512)) 384 "$place: primary, without kValeAllMonitors"
  stop_host

  kvale_wine_down
  kvale_monitors_down
}

layout RightOf 1024
layout LeftOf -800
say "passed"
