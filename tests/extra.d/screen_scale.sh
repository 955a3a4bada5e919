#!/usr/bin/env bash
# Screen scaling for real, where the platform scales for a program that declares no awareness
# (Wine 10, by the prefix's LogPixels; Wine 8 makes such a program system aware, so it sees real
# pixels, and then this script says so and ends with status 77, which the test command counts
# as skipped, not passed). On an Xorg dummy display of 1920x1080, at LogPixels 144 and 192
# (150 % and 200 %), with kValeDpiAware on and the stand-in host not DPI aware and per-monitor
# aware (--dpi-aware): the module's X window covers the real screen, display_probe.exe reads
# GetDpiForWindow of the desktop window as the scale's and its rectangle in real pixels, the
# work area the host reads back is in the host's own units, and a real click in each corner
# runs its binding. Then two monitors (1280x1024 right of the primary) with kValeAllMonitors and
# kValeWorkArea2 at 150 %, and, for comparison, the key off.
#
#   screen_scale.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll and
#                                  display_probe.exe
#
# What it judged stays in BUILD_ROOT/screen_scale/.
set -eu
build_root=$(cd "${1:?usage: screen_scale.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build screen_scale "$bin" kvale.dll lsapi.dll kvale-host.exe display_probe.exe \
  click_probe.exe || exit 2
# shellcheck source=../../scripts/xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

script=screen_scale
# shellcheck source=../lib/xorg_host_script.sh
source "$root/tests/lib/xorg_host_script.sh"
probe() { wine "$bin/display_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# start_host NAME HOST-OPTION CONFIG-LINES...: HOST-OPTION is --dpi-aware or -.
start_host() {
  local name=$1 option=$2
  shift 2
  printf '%s\n' "$@" >"$work/$name.rc"
  log=$work/$name.log
  local extra=()
  [ "$option" = - ] || extra=("$option")
  kvale_start_host "$bin" "$work/input" "$log" "$work/$name.err" \
    --config "$(kvale_windows_path "$work/$name.rc")" "${extra[@]}"
  wait_for '^registered: 9265' 1 90 || fail "$name: the module did not register its window"
  kvale_wait_host_window || fail "$name: no window on the display"
  sleep 0.5
}
stop_host() {
  kvale_quit_host 30 || fail "the host did not end"
  [ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
}

# set_scale DPI: the prefix's LogPixels, taken by the next Wine server.
set_scale() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$WINEPREFIX wineserver -w >/dev/null 2>&1 || true
}

expect_place() {
  local tenths place=
  for ((tenths = 0; tenths < 100; tenths++)); do
    place=$(kvale_x_place kvale-host.exe)
    case " $1 " in *" $place "*) [ -n "$place" ] && break ;; esac
    sleep 0.1
  done
  case " $1 " in *" $place "*) [ -n "$place" ] || fail "$2: no X window" ;;
    *) fail "$2: the window's X window is at '$place', not ${1// / or }" ;; esac
  say "$2: the window's X window is at $place"
}

expect_window() {  # expect_window "dpi N, rect L T R B" WHAT
  local seen
  seen=$(probe --window)
  [ "$seen" = "window: $1" ] || fail "$2: the probe reads '$seen', not 'window: $1'"
  say "$2: $seen"
}

expect_area() {
  local tries
  for ((tries = 0; tries < 20; tries++)); do
    [ "$(last_area)" = "$1" ] && break
    send "!KVALESETWORKAREA @x"
    sleep 0.3
  done
  [ "$(last_area)" = "$1" ] || fail "$2: work area $(last_area), expected $1 (host units)"
  say "$2: work area $1 (host units)"
}

Keys=("*kValeMButton1 [.none; press-b1; click-b1; double-b1]" "kValeDoubleClickTime 200"
  "kValeWorkArea 0 0 0 -30")

# The screen in the units of a host of that awareness (unaware: what a program that declares
# nothing gets): "W H".
host_screen() {
  local context=default
  [ "$1" = aware ] && context=aware
  probe --screens "$context" | sed -n 's/^screen //p'
}

kvale_monitors_up Alone 1920x1080 || fail "no dummy display"
kvale_wine_env "$build_root/scale_prefix"
set_scale 144
unaware=$(host_screen unaware)
if [ "$unaware" = "1920 1080" ]; then
  say "the platform does not scale: at LogPixels 144 a program that declares no awareness" \
    "still sees 1920x1080 ($(wine --version 2>/dev/null)); the screen-scaling cases are not run"
  exit 77
fi

for dpi in 144 192; do
  set_scale "$dpi"
  for host in unaware aware; do
    name=scale-$dpi-$host
    option=-
    [ "$host" = aware ] && option=--dpi-aware
    read -r hw hh < <(host_screen "$host")
    say "$name: the host ($host) sees ${hw}x$hh"
    start_host "$name" "$option" "${Keys[@]}" "kValeDpiAware on"
    expect_place "0,0 1920x1080" "$name"
    expect_window "dpi $dpi, rect 0 0 1920 1080" "$name"
    expect_area "0 0 $hw $((hh - 30))" "$name"
    click_runs 2 2 "$name: top left"
    click_runs 1917 2 "$name: top right"
    click_runs 2 1077 "$name: bottom left"
    click_runs 1917 1077 "$name: bottom right"
    stop_host
  done
done

# For comparison, the key off at 150 %: the window is the unaware host's (DPI 96, stretched by
# the platform), in the same host units.
set_scale 144
read -r hw hh < <(host_screen unaware)
start_host key-off - "${Keys[@]}"
expect_window "dpi 96, rect 0 0 1920 1080" "key off, unaware host at 144"
expect_area "0 0 $hw $((hh - 30))" "key off, unaware host at 144"
stop_host
kvale_wine_down
kvale_monitors_down

# Two monitors at 150 %, an unaware host: the window spans both in real pixels, monitor 2's area
# counts in what the host sees of monitor 2 (Wine keeps the last area set, which is monitor 2's).
kvale_monitors_up RightOf 1920x1080 1280x1024 || fail "no two-monitor display"
kvale_wine_env "$build_root/scale_prefix"
set_scale 144
read -r ml mt mr mb < <(probe --screens default | sed -n 's/^monitor //p' | sed -n 2p)
[ -n "${mb:-}" ] || fail "the probe lists no second monitor"
say "two monitors: an unaware host sees monitor 2 at $ml $mt $mr $mb"
cut=
kvale_bare_span "$bin" || fail "the bare window over the virtual screen did not show"
[ "$KVALE_BARE_SPAN" = "0,0 3200x1080" ] || cut=$KVALE_BARE_SPAN
start_host two-monitors - "${Keys[@]}" "kValeDpiAware on" "kValeAllMonitors on" \
  "kValeWorkArea2 0 0 0 -40"
if [ -n "$cut" ]; then
  # The platform cuts a window over the virtual screen to the monitor it overlaps most.
  say "two monitors: the platform cuts a bare window over the virtual screen to $cut"
  expect_place "0,0 3200x1080 0,0 1920x1080" "two monitors"
else
  expect_place "0,0 3200x1080" "two monitors"
fi
expect_window "dpi 144, rect 0 0 3200 1080" "two monitors"
expect_area "$ml $mt $mr $((mb - 40))" "two monitors, monitor 2's area"
click_runs 2 2 "two monitors: primary, top left"
click_runs 1917 1077 "two monitors: primary, bottom right"
[ -n "$cut" ] || click_runs 2560 500 "two monitors: monitor 2"
stop_host
say "passed"
