#!/usr/bin/env bash
# Display changes made for real: display_probe.exe, another Wine program, changes the primary's
# mode of an Xorg dummy display (ChangeDisplaySettingsExA) from 1024x768 to 800x600 and back, and
# Wine sends every window WM_DISPLAYCHANGE and moves the other monitor to the new edge. Through
# kvale-host.exe, with one monitor and with two (800x600 right of the primary), with
# kValeRecycleOnRezChange off and on and kValeAllMonitors off and on: the module's X window
# follows the new screen (xdotool), the work areas are applied again (the host reads them back
# in its own process, where Wine keeps them), and after each change a real click on each
# monitor the window covers runs its binding.
#
#   display_change.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll and
#                                    display_probe.exe
#
# What it judged stays in BUILD_ROOT/display_change/.
set -eu
build_root=$(cd "${1:?usage: display_change.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build display_change "$bin" kvale.dll lsapi.dll kvale-host.exe display_probe.exe ||
  exit 2
# shellcheck source=../../scripts/xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

script=display_change
# shellcheck source=../lib/xorg_host_script.sh
source "$root/tests/lib/xorg_host_script.sh"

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

# change W H: the primary's mode, for real, from another Wine program (kvale_change_mode).
change() {
  local out status=0
  out=$(kvale_change_mode "$bin" "$1" "$2") || status=1
  say "${out//$'\n'/$'\n'$script: }"
  [ $status = 0 ] || fail "the change to ${1}x$2 was refused or never heard as made"
}

# expect_place "X,Y WxH" WHAT: the module's X window gets there within 15 s.
expect_place() {
  local tenths place=
  for ((tenths = 0; tenths < 150; tenths++)); do
    place=$(kvale_x_place kvale-host.exe)
    [ "$place" = "$1" ] && break
    sleep 0.1
  done
  [ "$place" = "$1" ] || fail "$2: the window's X window is at '$place', not $1"
  say "$2: the window's X window is at $1"
}

# expect_area "L T R B" WHAT: the host reads it back within 15 s; a bang naming no monitor, which
# changes nothing, makes the host look.
expect_area() {
  local tries
  for ((tries = 0; tries < 30; tries++)); do
    [ "$(last_area)" = "$1" ] && break
    send "!KVALESETWORKAREA @x"
    sleep 0.5
  done
  [ "$(last_area)" = "$1" ] || fail "$2: work area $(last_area), expected $1"
  say "$2: work area $1"
}

# A recycle asked by the module: the host stops and starts it again.
expect_recycles() {
  wait_for '^start: initModuleEx = 0$' "$1" 30 || fail "$2: the module was not recycled"
  wait_for '^registered: 9265' "$1" 30 || fail "$2: the recycled module did not register"
  say "$2: the module was recycled ($1 starts)"
}

Binding="*kValeMButton1 [.none; press-b1; click-b1; double-b1]"

# case_one NAME RECYCLE [KEY]: one monitor, with KEY on too. Without recycling, the whole
# screen is made the area by a bang first, so that its application after the change shows the
# new size.
case_one() {
  local name=$1 recycle=$2 extra=${3:-}
  start_host "$name" "kValeWorkArea 0 0 0 -30" "kValeRecycleOnRezChange $recycle" \
    "$Binding" "kValeDoubleClickTime 200" ${extra:+"$extra on"}
  expect_place "0,0 1024x768" "$name: start"
  expect_area "0 0 1024 738" "$name: start"
  local small=, big=
  if [ "$recycle" = off ]; then
    send "!KVALESETWORKAREA"
    expect_area "0 0 1024 768" "$name: the whole screen by the bang"
    small="0 0 800 600" big="0 0 1024 768"
  else
    small="0 0 800 570" big="0 0 1024 738"
  fi
  change 800 600
  [ "$recycle" = on ] && expect_recycles 2 "$name: 800x600"
  expect_place "0,0 800x600" "$name: 800x600"
  expect_area "$small" "$name: 800x600"
  click_runs 400 300 "$name: 800x600"
  change 1024 768
  [ "$recycle" = on ] && expect_recycles 3 "$name: back to 1024x768"
  expect_place "0,0 1024x768" "$name: back to 1024x768"
  expect_area "$big" "$name: back to 1024x768"
  click_runs 512 384 "$name: back to 1024x768"
  stop_host
}

# case_two NAME RECYCLE ALL: monitor 2 right of the primary, with its own area; Wine keeps one
# area per process, the last set, which is monitor 2's.
case_two() {
  local name=$1 recycle=$2 all=$3
  start_host "$name" "kValeWorkArea 0 0 0 -30" "kValeWorkArea2 0 0 0 -40" \
    "kValeAllMonitors $all" "kValeRecycleOnRezChange $recycle" "$Binding" \
    "kValeDoubleClickTime 200"
  local wide_big="0,0 1024x768" wide_small="0,0 800x600"
  if [ "$all" = on ]; then wide_big="0,0 1824x768" wide_small="0,0 1600x600"; fi
  check_place() {
    if [ "$all" = on ] && [ -n "$cut" ]; then
      say "$2: the platform cuts the window, its X place is left unchecked"
    else
      expect_place "$1" "$2"
    fi
  }
  check_place "$wide_big" "$name: start"
  expect_area "1024 0 1824 560" "$name: start, monitor 2's area"
  change 800 600
  [ "$recycle" = on ] && expect_recycles 2 "$name: 800x600"
  check_place "$wide_small" "$name: 800x600"
  expect_area "800 0 1600 560" "$name: 800x600, monitor 2's area where it moved"
  click_runs 400 300 "$name: 800x600, primary"
  if [ "$all" = on ] && [ -z "$cut" ]; then click_runs 1200 300 "$name: 800x600, monitor 2"; fi
  change 1024 768
  [ "$recycle" = on ] && expect_recycles 3 "$name: back to 1024x768"
  check_place "$wide_big" "$name: back to 1024x768"
  expect_area "1024 0 1824 560" "$name: back to 1024x768, monitor 2's area"
  click_runs 512 384 "$name: back to 1024x768, primary"
  if [ "$all" = on ] && [ -z "$cut" ]; then click_runs 1424 300 "$name: back, monitor 2"; fi
  stop_host
}

kvale_monitors_up Alone || fail "no dummy display"
kvale_wine_env "$build_root/display_prefix"
case_one one-monitor off
case_one one-monitor-recycling on
# The per-monitor aware window measures both the host's and its own size anew.
case_one one-monitor-dpi-aware off kValeDpiAware
kvale_wine_down
kvale_monitors_down

kvale_monitors_up RightOf || fail "no two-monitor display"
kvale_wine_env "$build_root/display_prefix"
# Where the platform cuts a window over the virtual screen to one monitor (Wine 10), a click on
# monitor 2 reaches no window of the module: those clicks are left out then.
cut=
kvale_bare_span "$bin" || fail "the bare window over the virtual screen did not show"
if [ "$KVALE_BARE_SPAN" != "0,0 1824x768" ]; then
  cut=$KVALE_BARE_SPAN
  say "the platform cuts a window over the virtual screen to $cut: the window's X size and the" \
    "clicks on monitor 2 are left unchecked"
fi
case_two two-monitors-all off on
case_two two-monitors-all-recycling on on
case_two two-monitors-primary off off
say "passed"
