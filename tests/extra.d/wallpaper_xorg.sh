#!/usr/bin/env bash
# The wallpaper on two real monitors: Xorg with the dummy driver, a 1024x768 primary and an
# 800x600 monitor right of it, through kvale-host.exe with kValeAllMonitors. The screen is read
# back from X (ImageMagick's import) and its pixels judged: a different image on each monitor
# (kValeWallpaper, kValeWallpaper2); span, one image over both; and a real display change
# (display_probe.exe, ChangeDisplaySettingsExA, the primary to 800x600, which moves monitor 2 to
# x 800) after which both pictures are made again at the new places and sizes: a quadrant image
# stretched shows its quadrant borders at each monitor's new centre. Where the platform cuts a
# window over the virtual screen to one monitor (Wine 10), monitor 2's pixels are left unjudged
# and the script says so. Then, where the platform scales (Wine 10, LogPixels 144, 150 %), a
# 1-pixel checkerboard with kValeDpiAware must show 1:1 in real pixels on a 1920x1080 screen;
# where it does not (Wine 8), that case is skipped with its reason.
#
#   wallpaper_xorg.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll and
#                                    display_probe.exe
#
# What it judged stays in BUILD_ROOT/wallpaper_xorg/.
set -eu
build_root=$(cd "${1:?usage: wallpaper_xorg.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build wallpaper_xorg "$bin" kvale.dll lsapi.dll kvale-host.exe display_probe.exe ||
  exit 2
# shellcheck source=../../scripts/xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

script=wallpaper_xorg
# shellcheck source=../lib/xorg_host_script.sh
source "$root/tests/lib/xorg_host_script.sh"
command -v import >/dev/null 2>&1 || fail "ImageMagick's import is missing (bash scripts/setup.sh)"

start_host() {  # start_host NAME CONFIG-LINES...
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.rc"
  log=$work/$name.log
  kvale_start_host "$bin" "$work/input" "$log" "$work/$name.err" \
    --config "$(kvale_windows_path "$work/$name.rc")" --trace
  wait_for '^registered: 9265' 1 90 || fail "$name: the module did not register its window"
  kvale_wait_host_window || fail "$name: no window on the display"
}
stop_host() {
  kvale_quit_host 30 || fail "the host did not end"
  [ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
}

# The colour at root position X,Y of a fresh screenshot, as RRGGBB.
shot=$work/screen.png
screenshot() { import -display "$DISPLAY" -window root "$shot" 2>/dev/null; }
pixel() { convert "$shot" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }
# near RRGGBB RRGGBB: within 24 a channel (a scaled picture's edges aside, the colours are flat).
near() {
  local a=$1 b=$2 i
  for i in 0 2 4; do
    local d=$((16#${a:$i:2} - 16#${b:$i:2}))
    [ "${d#-}" -le 24 ] || return 1
  done
}
# expect_pixels WHAT X Y RRGGBB [X Y RRGGBB ...]: within 20 s the screen shows every colour.
expect_pixels() {
  local what=$1 tries seen ok
  shift
  for ((tries = 0; tries < 40; tries++)); do
    screenshot
    ok=1
    local args=("$@") i
    for ((i = 0; i < ${#args[@]}; i += 3)); do
      seen=$(pixel "${args[i]}" "${args[i + 1]}")
      near "$seen" "${args[i + 2]}" || { ok=0; break; }
    done
    [ $ok = 1 ] && { say "$what: the screen shows the expected colours"; return 0; }
    sleep 0.5
  done
  cp "$shot" "$work/failed.png"
  fail "$what: at ${args[i]},${args[i + 1]} the screen shows $seen, not ${args[i + 2]} (screen in $work/failed.png)"
}

change() {  # change W H: the primary's mode, for real, from another Wine program
  local out status=0
  out=$(kvale_change_mode "$bin" "$1" "$2") || status=1
  say "${out//$'\n'/$'\n'$script: }"
  [ $status = 0 ] || fail "the change to ${1}x$2 was refused or never heard as made"
}

Red=e01010 Green=10c020 Blue=1020e0 Yellow=f0e010
quadrants() {  # quadrants FILE W H
  local w=$2 h=$3
  convert -size "${w}x$h" "xc:#$Red" -fill "#$Green" -draw "rectangle $((w / 2)),0 $((w - 1)),$((h / 2 - 1))" \
    -fill "#$Blue" -draw "rectangle 0,$((h / 2)) $((w / 2 - 1)),$((h - 1))" \
    -fill "#$Yellow" -draw "rectangle $((w / 2)),$((h / 2)) $((w - 1)),$((h - 1))" "PNG24:$1"
}
convert -size 64x48 "xc:#$Red" "PNG24:$work/red.png"
convert -size 64x48 "xc:#$Blue" "$work/blue.bmp"
quadrants "$work/quadrants.png" 400 300
win() { kvale_windows_path "$work/$1"; }

kvale_monitors_up RightOf || fail "no two-monitor display"
kvale_wine_env "$build_root/wallpaper_prefix"
second=1
kvale_bare_span "$bin" || fail "the bare window over the virtual screen did not show"
if [ "$KVALE_BARE_SPAN" != "0,0 1824x768" ]; then
  second=0
  say "the platform cuts a window covering the virtual screen to $KVALE_BARE_SPAN: monitor 2's" \
    "pixels are left unjudged"
fi

# A different image on each monitor.
start_host own "kValeAllMonitors on" "kValeWallpaper \"$(win red.png)\"" \
  "kValeWallpaper2 \"$(win blue.bmp)\""
if [ $second = 1 ]; then
  expect_pixels "an image on each monitor" 500 300 $Red 1400 300 $Blue
else
  expect_pixels "monitor 1's image" 500 300 $Red
fi
stop_host

# Span: one fill of the 1824x768 bounding rectangle (the 4:3 image covers it 1824x1368, 300
# pixels cropped at the top and the bottom): its vertical border at x 912, on monitor 1.
start_host span "kValeAllMonitors on" "kValeWallpaper \"$(win quadrants.png)\"" \
  "kValeWallpaperStyle span"
if [ $second = 1 ]; then
  expect_pixels "span over both monitors" 400 100 $Red 1000 100 $Green 1500 100 $Green \
    400 700 $Blue 1500 550 $Yellow
else
  expect_pixels "span, monitor 1's part" 400 100 $Red 1000 100 $Green 400 700 $Blue
fi
stop_host

# Stretch on each monitor, then a real display change: the borders move to the new centres.
start_host change "kValeAllMonitors on" "kValeRecycleOnRezChange off" \
  "kValeWallpaper \"$(win quadrants.png)\"" "kValeWallpaperStyle stretch"
if [ $second = 1 ]; then
  expect_pixels "before the change" 420 150 $Red 1000 150 $Green 1300 150 $Red 1500 150 $Green
else
  expect_pixels "before the change" 420 150 $Red 1000 150 $Green
fi
change 800 600
# Monitor 1 is 800x600 at 0,0, monitor 2 800x600 at 800,0.
if [ $second = 1 ]; then
  expect_pixels "after the change, both made again" 380 150 $Red 420 150 $Green 420 450 $Yellow \
    1000 150 $Red 1300 150 $Green
else
  expect_pixels "after the change, monitor 1 made again" 380 150 $Red 420 150 $Green 420 450 $Yellow
fi
grep -q 'trace: debug: kvale: wallpaper' "$log" && fail "a picture failed: $(grep 'trace: debug' "$log")"
stop_host
change 1024 768
kvale_wine_down
kvale_monitors_down

# 150 %: a 1-pixel checkerboard stays 1:1 with kValeDpiAware.
kvale_monitors_up Alone 1920x1080 || fail "no dummy display"
kvale_wine_env "$build_root/wallpaper_scale_prefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
WINEPREFIX=$WINEPREFIX wineserver -w >/dev/null 2>&1 || true
seen=$(wine "$bin/display_probe.exe" --screens default 2>/dev/null | tr -d '\r' | sed -n 's/^screen //p')
if [ "$seen" = "1920 1080" ]; then
  say "the platform does not scale a program that declares no awareness ($(wine --version 2>/dev/null))," \
    "so the 150 % checkerboard case is skipped; the other cases passed"
  exit 0
fi
convert -size 1920x1080 pattern:gray50 "PNG24:$work/checker.png"
start_host checker "kValeDpiAware on" "kValeWallpaper \"$(win checker.png)\"" \
  "kValeWallpaperStyle center"
for ((tries = 0; tries < 40; tries++)); do
  screenshot
  differing=$(compare -metric AE "$shot" "$work/checker.png" null: 2>&1 || true)
  differing=${differing%% *}  # some versions add the normalised figure in parentheses
  [ "$differing" = 0 ] && break
  sleep 0.5
done
[ "$differing" = 0 ] || { cp "$shot" "$work/failed.png"; fail "150 %: $differing pixels differ from the checkerboard"; }
say "150 %: the 1-pixel checkerboard is painted 1:1 in real pixels"
stop_host
say "passed"
