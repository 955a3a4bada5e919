#!/usr/bin/env bash
# The desktop's icons on a screen scaled to 150 % for real, where the platform scales (Wine 10, by
# the prefix's LogPixels 144; Wine 8 makes a program that declares no awareness system aware, and
# then this script says so and ends with status 77, which the test command counts as skipped). On
# an Xorg dummy display of 1920x1080, an unaware stand-in host, kValeDpiAware, kValeIconSpacing
# 100 100 (cells of 150 real pixels at 150 %) and two files of a type of the script's own whose
# icon has a blue 48-pixel image and a green 256-pixel one, kept at cells 0,0 and 0,1 by a layout
# file. Judged on screenshots of the root window: each icon is the green image drawn at 72 pixels
# (the 48-pixel one is never scaled up) in the middle of its cell, its label band holds the
# label's colour in a font of the scale, and after a real click on the first icon and a Ctrl
# click on the second both bands are in the selection's colour and the focus frame is on the
# second cell alone.
#
#   icons_scale.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll and
#                                 display_probe.exe
#
# What it judged stays in BUILD_ROOT/icons_scale/.
set -eu
build_root=$(cd "${1:?usage: icons_scale.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build icons_scale "$bin" kvale.dll lsapi.dll kvale-host.exe display_probe.exe || exit 2
for tool in xdotool import convert python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "icons_scale: $tool is missing" >&2; exit 2; }
done
# shellcheck source=../../scripts/xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

script=icons_scale
# shellcheck source=../lib/xorg_host_script.sh
source "$root/tests/lib/xorg_host_script.sh"
probe() { wine "$bin/display_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

Label=00ff00 Cell=150 Size=72
shot=$work/shot.png
# cells: what each cell shows now (tests/lib/icon_cells.py), one line per cell.
cells() {
  import -display "$DISPLAY" -window root "$shot" 2>/dev/null || return 1
  convert "$shot" -depth 8 "rgb:$work/shot.rgb" || return 1
  python3 "$root/tests/lib/icon_cells.py" "$work/shot.rgb" 1920 1080 $Cell $Size $Label \
    "$highlight" 0,0 0,$Cell
}
field() { sed -n "s/^$1:.* $2 \([0-9a-f]*\).*/\1/p" <<<"$3"; }
# A cell's picture: green at the centre, green across exactly its 72 pixels, nothing beside it.
picture_ok() {
  local run centre
  centre=$(field "$1" centre "$2")
  run=$(field "$1" run "$2")
  [ ${#centre} = 6 ] && [ $((16#${centre:0:2})) -lt 40 ] && [ $((16#${centre:2:2})) -gt 150 ] &&
    [ $((16#${centre:4:2})) -lt 40 ] || return 1
  [ "$run" -ge $((Size - 2)) ] && [ "$run" -le $((Size + 1)) ] && [ "$(field "$1" outside "$2")" = 0 ]
}

kvale_monitors_up Alone 1920x1080 || fail "no dummy display"
kvale_wine_env "$build_root/icons_scale_prefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
WINEPREFIX=$WINEPREFIX wineserver -w >/dev/null 2>&1 || true
unaware=$(probe --screens default | sed -n 's/^screen //p')
if [ "$unaware" = "1920 1080" ]; then
  say "the platform does not scale: at LogPixels 144 a program that declares no awareness" \
    "still sees 1920x1080 ($(wine --version 2>/dev/null)); the icons at 150 % are not checked"
  exit 77
fi
say "an unaware program sees the screen as $unaware"
highlight=$(wine reg query 'HKCU\Control Panel\Colors' /v Hilight 2>/dev/null | tr -d '\r' |
  sed -n 's/.*REG_SZ *\([0-9]*\) \([0-9]*\) \([0-9]*\).*/\1 \2 \3/p')
[ -n "$highlight" ] || fail "no selection colour (Hilight) in the prefix's registry"
# shellcheck disable=SC2086
highlight=$(printf '%02x%02x%02x' $highlight)

desk=$WINEPREFIX/drive_c/kvale-icons-scale
rm -rf "$desk"
mkdir -p "$desk"
echo a >"$desk/first.kvalescale"
echo b >"$desk/second.kvalescale"
# The icon: a blue 48-pixel image and a green 256-pixel one, 32 bits each.
python3 - "$WINEPREFIX/drive_c/kvale-icons-scale.ico" <<'EOF'
import struct, sys
images = [(48, (0, 0, 255)), (256, (0, 192, 0))]
def image(size, rgb):
    mask = ((size + 31) // 32) * 4 * size
    head = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4 + mask, 0, 0, 0, 0)
    pixel = struct.pack("<BBBB", rgb[2], rgb[1], rgb[0], 255)
    return head + pixel * (size * size) + b"\0" * mask
blobs = [image(size, rgb) for size, rgb in images]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for (size, _), blob in zip(images, blobs):
    out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
    offset += len(blob)
open(sys.argv[1], "wb").write(out + b"".join(blobs))
EOF
wine reg add 'HKCR\.kvalescale' /ve /d kvalescale.file /f >/dev/null 2>&1
wine reg add 'HKCR\kvalescale.file\DefaultIcon' /ve /d 'C:\kvale-icons-scale.ico,0' /f >/dev/null 2>&1
layout=$WINEPREFIX/drive_c/kvale-icons-scale-layout.txt
printf '%s\n' "kvale-icon-layout 1" "layout 0,0,1920,1080" "item 0 0 0 0 0 first.kvalescale" \
  "item 0 0 1 0 0 second.kvalescale" "end 1 2" >"$layout"

printf '%s\n' "kValeIcons" "kValeDpiAware" "kValeDesktopFolder \"C:\\kvale-icons-scale\\\"" \
  "kValeIconsLayoutFile \"C:\\kvale-icons-scale-layout.txt\"" "kValeIconSpacing 100 100" \
  "kValeIconTextColor $Label" "kValeWallpaper \"C:\\kvale-no-such-wallpaper.png\"" \
  "kValeWallpaperColor 203040" >"$work/icons.rc"
log=$work/host.log
kvale_start_host "$bin" "$work/input" "$log" "$work/wine.err" \
  --config "$(kvale_windows_path "$work/icons.rc")"
wait_for '^registered: 9265' 1 90 || fail "the module did not register its window"
kvale_wait_host_window || fail "no window on the display"

# Both icons drawn at 72 pixels from the green image, each with its label (bounded: the
# pictures are made on the icons' thread).
seen=
for ((tries = 0; tries < 60; tries++)); do
  seen=$(cells) || fail "no screenshot"
  picture_ok 0,0 "$seen" && picture_ok 0,$Cell "$seen" && [ "$(field 0,0 label "$seen")" -gt 0 ] &&
    [ "$(field 0,$Cell label "$seen")" -gt 0 ] && break
  sleep 0.5
done
echo "$seen" >"$work/shown.txt"
picture_ok 0,0 "$seen" && picture_ok 0,$Cell "$seen" ||
  fail "the pictures are not the green image at $Size px in cells of $Cell: $seen"
say "both icons drawn at $Size px from the 256-pixel image: $(tr '\n' ';' <<<"$seen")"
for at in 0,0 0,$Cell; do
  # One line of the icon title font at 150 %: taller than the 8 to 10 rows it takes at 100 %.
  [ "$(field "$at" label "$seen")" -ge 11 ] || fail "the label at $at is not of the scale: $seen"
  [ "$(field "$at" highlight "$seen")" = 0 ] && [ "$(field "$at" focus "$seen")" = 0 ] ||
    fail "the cell at $at is marked before any click: $seen"
done

say "a click on the first icon selects it and gives it the focus"
xdotool mousemove $((Cell / 2)) $((2 + Size / 2)) click 1
for ((tries = 0; tries < 40; tries++)); do
  seen=$(cells) || fail "no screenshot"
  [ "$(field 0,0 highlight "$seen")" -gt 100 ] && [ "$(field 0,0 focus "$seen")" -gt 20 ] && break
  sleep 0.25
done
echo "$seen" >"$work/clicked.txt"
[ "$(field 0,0 highlight "$seen")" -gt 100 ] && [ "$(field 0,0 focus "$seen")" -gt 20 ] ||
  fail "the first cell is not selected and focused: $seen"
[ "$(field 0,$Cell highlight "$seen")" = 0 ] && [ "$(field 0,$Cell focus "$seen")" = 0 ] ||
  fail "the second cell is marked too: $seen"
picture_ok 0,0 "$seen" || fail "the selected icon lost its picture: $seen"

say "a Ctrl click on the second adds it and moves the focus"
sleep 0.6  # past the double-click time
xdotool mousemove $((Cell / 2)) $((Cell + 2 + Size / 2)) keydown ctrl click 1 keyup ctrl
for ((tries = 0; tries < 40; tries++)); do
  seen=$(cells) || fail "no screenshot"
  [ "$(field 0,$Cell highlight "$seen")" -gt 100 ] && [ "$(field 0,0 focus "$seen")" = 0 ] && break
  sleep 0.25
done
echo "$seen" >"$work/ctrl-clicked.txt"
[ "$(field 0,0 highlight "$seen")" -gt 100 ] && [ "$(field 0,$Cell highlight "$seen")" -gt 100 ] ||
  fail "both cells are not selected: $seen"
[ "$(field 0,0 focus "$seen")" = 0 ] && [ "$(field 0,$Cell focus "$seen")" -gt 20 ] ||
  fail "the focus is not on the second cell alone: $seen"
say "selected and focused: $(tr '\n' ';' <<<"$seen")"

kvale_quit_host 30 || fail "the host did not end"
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
say "passed"
