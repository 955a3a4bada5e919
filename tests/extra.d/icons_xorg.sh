#!/usr/bin/env bash
# The desktop's icons on two real monitors: Xorg with the dummy video driver (an 800x600 monitor
# right of the 1024x768 primary, scripts/xorg-monitors.sh), kValeIcons with kValeAllMonitors,
# cells of 100 x 100. A layout file keeps kept.txt at cell 1,1 of monitor 2 and stay.txt and
# dragged.txt in the primary's first column; dragged.txt is then dragged onto cell 2,0 of monitor
# 2 with real X input (where the platform lets a click reach monitor 2: Wine 10 cuts the X window
# of a window over the virtual screen to the primary, and there the drag is left out, said so).
# Monitor 2 turned off with `xrandr --output DUMMY1 --off`: its icons are shown in free cells of
# the primary and kept there in the layout file under the one-monitor layout; turned on again
# (`xrandr --output DUMMY1 --auto --right-of DUMMY0`): they go back where they were, the
# two-monitor layout's positions untouched; and they are there again after a restart of the host.
# Wine does not follow an xrandr change made outside it by itself (no WM_DISPLAYCHANGE): after
# each one, display_probe.exe sets the primary's mode it has, which makes Wine read the
# monitors anew and tell every window.
#
#   icons_xorg.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll,
#                                display_probe.exe and click_probe.exe
#
# What it judged stays in BUILD_ROOT/icons_xorg/. Without Xorg's dummy driver it fails (the
# set-up installs it), as the other Xorg scripts do.
set -eu
build_root=$(cd "${1:?usage: icons_xorg.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build icons_xorg "$bin" kvale.dll lsapi.dll kvale-host.exe display_probe.exe \
  click_probe.exe || exit 2
for tool in xdotool xrandr import convert python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "icons_xorg: $tool is missing" >&2; exit 2; }
done
# shellcheck source=../../scripts/xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

script=icons_xorg
# shellcheck source=../lib/xorg_host_script.sh
source "$root/tests/lib/xorg_host_script.sh"
probe() { wine "$bin/display_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

Cell=100 Size=48 Label=00ff00
shot=$work/shot.png
# cells X,Y...: what those cells show now (tests/lib/icon_cells.py), one line each.
cells() {
  import -display "$DISPLAY" -window root "$shot" 2>/dev/null || return 1
  local size
  size=$(identify -format '%w %h' "$shot") || return 1
  convert "$shot" -depth 8 "rgb:$work/shot.rgb" || return 1
  # shellcheck disable=SC2086
  python3 "$root/tests/lib/icon_cells.py" "$work/shot.rgb" $size $Cell $Size $Label 0000ff "$@"
}
# The cells of the primary's first three columns and of monitor 2's first three, as "X,Y" lists.
Primary=$(for c in 0 100 200; do for r in 0 100 200 300; do printf '%s,%s ' $c $r; done; done)
Second=$(for c in 1024 1124 1224; do for r in 0 100 200; do printf '%s,%s ' $c $r; done; done)
# shown CELLS...: the cells among these holding an icon (a picture and a label), space separated.
shown() {
  # shellcheck disable=SC2068
  cells $@ | awk '{ d = 0; l = 0; for (i = 2; i <= NF; i++) { if ($i == "drawn") d = $(i + 1);
    if ($i == "label") l = $(i + 1) } if (d > 20 && l > 0) printf "%s ", substr($1, 1, length($1) - 1) }'
}
# expect_shown WHAT "CELLS" "EXPECTED": within 15 s the icons of CELLS are just EXPECTED.
expect_shown() {
  local seen= tries
  for ((tries = 0; tries < 30; tries++)); do
    seen=$(shown $2) || fail "$1: no screenshot"
    [ "$seen" = "$3" ] && break
    sleep 0.5
  done
  [ "$seen" = "$3" ] || fail "$1: icons at '$seen', expected at '$3'"
  say "$1: icons at ${3:-no cell}"
}
# The layout file's lines of one layout: "item ..." lines after its "layout RECTS" line.
items_of() {
  awk -v want="layout $1" '$1 == "layout" { on = ($0 == want) } on && $1 == "item"' "$layout"
}
# expect_item LAYOUT LINE WHAT: the layout file (written within a second) has the line there
# (an extended regular expression of the whole line).
expect_item() {
  local tries
  for ((tries = 0; tries < 30; tries++)); do
    items_of "$1" | grep -qxE "$2" && break
    sleep 0.2
  done
  items_of "$1" | grep -qxE "$2" || fail "$3: no '$2' under 'layout $1' in: $(cat "$layout")"
  say "$3: '$2' under 'layout $1'"
}
# display_changed: Wine reads the monitors anew and tells every window.
display_changed() {
  probe --mode 1024 768 >"$work/mode.log" || fail "the probe's mode set failed: $(cat "$work/mode.log")"
}
start_icons() {
  kvale_start_host "$bin" "$work/input" "$log" "$work/$1.err" \
    --config "$(kvale_windows_path "$work/icons.rc")"
  wait_for '^registered: 9265' 1 90 || fail "$1: the module did not register its window"
  kvale_wait_host_window || fail "$1: no window on the display"
}
stop_icons() {
  kvale_quit_host 30 || fail "the host did not end"
  [ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
}

kvale_monitors_up RightOf || fail "no two-monitor display"
kvale_wine_env "$build_root"
Two="0,0,1024,768 1024,0,1824,600" One="0,0,1024,768"
read -r _ _ _ _ < <(probe --screens default | sed -n 's/^monitor //p' | sed -n 2p) ||
  fail "Wine lists no second monitor: $(probe --screens default | tr '\n' ' ')"
cut=
kvale_bare_span "$bin" || fail "the bare window over the virtual screen did not show"
[ "$KVALE_BARE_SPAN" = "0,0 1824x768" ] || cut=$KVALE_BARE_SPAN

desk=$WINEPREFIX/drive_c/kvale-icons-xorg
layout=$WINEPREFIX/drive_c/kvale-icons-xorg-layout.txt
rm -rf "$desk"
mkdir -p "$desk"
for name in kept stay dragged; do echo "$name" >"$desk/$name.txt"; done
printf '%s\n' "kvale-icon-layout 1" "layout $Two" "item 1 1 1 0 0 kept.txt" \
  "item 0 0 0 0 0 stay.txt" "item 0 0 1 0 0 dragged.txt" "end 1 3" >"$layout"
printf '%s\n' "kValeIcons" "kValeAllMonitors" "kValeDesktopFolder \"C:\\kvale-icons-xorg\\\"" \
  "kValeIconsLayoutFile \"C:\\kvale-icons-xorg-layout.txt\"" "kValeIconSpacing 100 100" \
  "kValeIconTextColor $Label" "kValeWallpaper \"C:\\kvale-no-such-wallpaper.png\"" \
  "kValeWallpaperColor 203040" >"$work/icons.rc"
log=$work/host.log
start_icons first

expect_shown "the primary at the start" "$Primary" "0,0 0,100 "
if [ -z "$cut" ]; then
  expect_shown "monitor 2 at the start" "$Second" "1124,100 "
  say "dragged.txt dragged onto cell 2,0 of monitor 2"
  xdotool mousemove 50 126 mousedown 1 sleep 0.2 mousemove 300 120 sleep 0.2 mousemove 900 60 \
    sleep 0.2 mousemove 1274 26 sleep 0.3 mouseup 1
  expect_item "$Two" "item 1 2 0 0 0 dragged.txt" "the drag"
  expect_shown "monitor 2 after the drag" "$Second" "1124,100 1224,0 "
  expect_shown "the primary after the drag" "$Primary" "0,0 "
  on_primary="0,0 " on_second="1124,100 1224,0 "
else
  say "the platform cuts a window over the virtual screen to $cut: monitor 2 shows nothing of" \
    "the desktop window, so its icons are judged by the layout file and the drag is left out"
  on_primary="0,0 0,100 " on_second=
fi

say "monitor 2 turned off"
xrandr --output DUMMY1 --off || fail "xrandr could not turn monitor 2 off"
display_changed
[ "$(probe --screens default | grep -c '^monitor ')" = 1 ] || fail "Wine still lists monitor 2"
# Its icons in the primary's free cells down the first column, then the next.
if [ -z "$cut" ]; then
  expect_shown "monitor 2 off" "$Primary" "0,0 0,100 0,200 "
  # The two that were on monitor 2 take cells 0,1 and 0,2, in the order the folder lists them.
  expect_item "$One" "item 0 0 [12] 0 0 kept.txt" "monitor 2 off"
  expect_item "$One" "item 0 0 [12] 0 0 dragged.txt" "monitor 2 off"
else
  expect_shown "monitor 2 off" "$Primary" "0,0 0,100 0,200 "
  expect_item "$One" "item 0 0 2 0 0 kept.txt" "monitor 2 off"
fi
expect_item "$Two" "item 1 1 1 0 0 kept.txt" "the two-monitor layout kept meanwhile"

say "monitor 2 turned on again"
xrandr --output DUMMY1 --auto --right-of DUMMY0 || fail "xrandr could not turn monitor 2 on"
display_changed
[ "$(probe --screens default | grep -c '^monitor ')" = 2 ] || fail "Wine does not list monitor 2 again"
expect_shown "monitor 2 on again" "$Primary" "$on_primary"
[ -n "$cut" ] || expect_shown "monitor 2 on again" "$Second" "$on_second"
expect_item "$Two" "item 1 1 1 0 0 kept.txt" "monitor 2 on again"
[ -n "$cut" ] || expect_item "$Two" "item 1 2 0 0 0 dragged.txt" "monitor 2 on again"
stop_icons

say "after a restart"
start_icons again
expect_shown "after a restart" "$Primary" "$on_primary"
[ -n "$cut" ] || expect_shown "after a restart" "$Second" "$on_second"
expect_item "$Two" "item 1 1 1 0 0 kept.txt" "after a restart"
stop_icons
say "passed"
