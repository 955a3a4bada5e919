#!/usr/bin/env bash
# Real X input on the desktop's icons: xdotool over the module's window on a private Xvfb
# display, with three files kept in the first column of cells of 100 x 100 (a layout file this
# script writes) and button 1 bound. A click on the empty desktop runs its press and click
# bindings; a drag from the empty desktop draws the selection rectangle and runs the press
# binding alone; a double click on the first icon opens it (its file type's command writes a
# mark) and runs no binding; a drag of the second icon moves it to another cell, which the
# layout file keeps within a second.
#
#   icons_xinput.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# Exits 0 when every gesture did just that. What it judged stays in BUILD_ROOT/icons_xinput/.
set -eu
build_root=$(cd "${1:?usage: icons_xinput.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build icons_xinput "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
command -v xdotool >/dev/null 2>&1 || { echo "icons_xinput: xdotool is missing" >&2; exit 2; }

work=$build_root/icons_xinput
rm -rf "$work"
mkdir -p "$work"
cleanup() {
  kvale_host_down
  kvale_wine_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "icons_xinput: $*"; }

kvale_display_up --private
kvale_wine_env "$build_root"

desk=$WINEPREFIX/drive_c/kvale-icons-xinput
mark=$WINEPREFIX/drive_c/kvale-icons-xinput-opened.txt
layout=$WINEPREFIX/drive_c/kvale-icons-xinput-layout.txt
rm -rf "$desk" "$mark"
mkdir -p "$desk"
echo open >"$desk/open-me.kvaletest"
echo move >"$desk/move-me.txt"
echo stay >"$desk/stay.txt"
printf '%s\n' "kvale-icon-layout 1" "layout 0,0,1024,768" \
  "item 0 0 0 0 0 open-me.kvaletest" "item 0 0 1 0 0 move-me.txt" "item 0 0 2 0 0 stay.txt" \
  "end 1 3" >"$layout"
# The test's own file type: opening it writes the mark, no program comes up.
wine reg add 'HKCR\.kvaletest' /ve /d kvaletest.file /f >/dev/null 2>&1
wine reg add 'HKCR\kvaletest.file\shell\open\command' /ve \
  /d 'cmd.exe /c echo opened>C:\kvale-icons-xinput-opened.txt' /f >/dev/null 2>&1

config=$work/icons.rc
{
  echo "kValeIcons"
  echo "kValeDesktopFolder \"C:\\kvale-icons-xinput\\\""
  echo "kValeIconsLayoutFile \"C:\\kvale-icons-xinput-layout.txt\""
  echo "kValeIconSpacing 100 100"
  echo "kValeDoubleClickTime 300"
  echo "*kValeMButton1 [.none; b1-press; b1-click; b1-double]"
} >"$config"

log=$work/host.log
kvale_start_host "$bin" "$work/input" "$log" "$work/wine.err" \
  --config "$(kvale_windows_path "$config")"
fail() {
  echo "icons_xinput: FAILED: $*" >&2
  sed 's/^/host: /' "$log" >&2
  [ -s "$work/wine.err" ] && sed 's/^/wine: /' "$work/wine.err" >&2
  exit 1
}
runs() { sed -n 's/^run: //p' "$log" | tr '\n' ' '; }
# settle NAME: a marker through the host, once any click timer would long have fired.
settle() {
  sleep 1
  echo "marker-$1" >&7
  kvale_wait_host_lines "^run: marker-$1" 1 20 || fail "no marker $1"
}
# until SECONDS TEST...: until the test holds, with a bound.
until_true() {
  local seconds=$1 tenths
  shift
  for ((tenths = 0; tenths < seconds * 10; tenths++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

kvale_wait_host_lines '^registered: 9265' 1 90 || fail "the module did not register its window"
kvale_wait_host_window || true
sleep 1  # the icons listed and painted

say "a click on the empty desktop runs its bindings"
xdotool mousemove 600 500 click 1
settle click
[ "$(runs)" = "b1-press b1-click marker-click " ] || fail "the click ran: $(runs)"

say "a drag from the empty desktop: the selection rectangle, the press binding alone"
xdotool mousemove 320 330 mousedown 1 sleep 0.2 mousemove 250 260 sleep 0.2 mousemove 20 20 \
  sleep 0.2 mouseup 1
settle band
[ "$(runs)" = "b1-press b1-click marker-click b1-press marker-band " ] ||
  fail "the rectangle ran: $(runs)"

say "a double click on open-me.kvaletest opens it, no binding runs"
sleep 0.5
xdotool mousemove 600 500 click 1  # the selection cleared first
settle clear
xdotool mousemove 50 26 click --repeat 2 --delay 80 1
until_true 20 test -s "$mark" || fail "the double click did not open the file"
settle open
[ "$(runs)" = "b1-press b1-click marker-click b1-press marker-band b1-press b1-click marker-clear marker-open " ] ||
  fail "the double click ran: $(runs)"

say "a drag of move-me.txt to cell 3, 2 is kept in the layout file"
xdotool mousemove 50 126 mousedown 1 sleep 0.2 mousemove 150 150 sleep 0.2 mousemove 350 226 \
  sleep 0.2 mouseup 1
until_true 10 grep -q '^item 0 3 2 0 0 move-me.txt' "$layout" ||
  fail "the layout file does not have move-me.txt at cell 3, 2: $(cat "$layout")"
grep -q '^item 0 0 2 0 0 stay.txt' "$layout" || fail "stay.txt moved: $(cat "$layout")"

kvale_quit_host 30 || fail "the host did not end"
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
say "passed"
