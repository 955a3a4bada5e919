#!/usr/bin/env bash
# kvale-check.exe under Wine: on the broken example it prints the same text and JSON as the native
# build (the golden outputs, which the native tests hold it to) and exits 1; a configuration that
# names a desktop folder is told whether the folder exists, as the module asks at its start. And
# against the module itself, started by kvale-host.exe with the same configuration: the checker
# asks the host's questions in the module's order, and the work area it gives for this screen is
# the one the module applies. --drive is refused, and the example's picture is the reference's.
# Wallpapers: the images' sizes and each monitor's placement as the native build gives them.
#
#   checker_wine.sh BUILD_ROOT     e.g. build/i686, holding bin/kvale-check.exe
#
# What it judged stays in BUILD_ROOT/checker_wine/: each output of the checker, the host's output
# (host.log) and Wine's own messages (*.err).
set -eu
build_root=$(cd "${1:?usage: checker_wine.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
checker=$build_root/bin/kvale-check.exe
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=$build_root/checker_wine
rm -rf "$work"
mkdir -p "$work"
trap kvale_wine_down EXIT
kvale_display_up --private
kvale_wine_env "$build_root"
cd "$root"
failures=0

# check NAME EXPECTED-STATUS GOLDEN ARGS...: the output with CR LF line ends read as LF.
check() {
  local name=$1 expected=$2 golden=$3 status=0
  shift 3
  timeout 120 wine "$checker" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  tr -d '\r' <"$work/$name.out" >"$work/$name.txt"
  if [ "$status" != "$expected" ]; then
    echo "$name: exit $status, expected $expected"; failures=$((failures + 1))
  fi
  if ! diff -u "$golden" "$work/$name.txt"; then
    echo "$name: output differs from $golden"; failures=$((failures + 1))
  fi
}

check broken-text 1 tests/checker/golden/broken.txt checker/examples/broken.rc
check broken-json 1 tests/checker/golden/broken.json --format json checker/examples/broken.rc
native=$root/build/native/bin/kvale-check
if [ -x "$native" ]; then
  "$native" checker/examples/broken.rc >"$work/native.txt" || true
  cmp -s "$work/native.txt" "$work/broken-text.txt" || { echo "differs from $native"; failures=$((failures + 1)); }
fi

# The desktop folder: one that exists, one that does not.
mkdir -p "$work/desk"
printf 'kValeDesktopFolder "%s"\n' "$(kvale_windows_path "$work/desk")" >"$work/present.rc"
printf 'kValeDesktopFolder "%s"\n' "$(kvale_windows_path "$work/desk")\\missing" >"$work/absent.rc"
for case in present:0:'exists: drops are accepted' absent:1:'does not exist: drops are not accepted'; do
  IFS=: read -r name expected text <<<"$case"
  status=0
  timeout 120 wine "$checker" "$(kvale_windows_path "$work/$name.rc")" >"$work/$name.out" \
    2>"$work/$name.err" || status=$?
  if [ "$status" != "$expected" ] || ! grep -q -- "$text" "$work/$name.out"; then
    echo "folder $name: exit $status, expected $expected and \"$text\":"; cat "$work/$name.out"
    failures=$((failures + 1))
  fi
done

# The module's own reading of the broken example: its service calls up to the end of the start,
# named as the checker names its questions, and the work area it leaves applied.
echo quit | kvale_run_host 120 "$build_root/bin" "$root/checker/examples/broken.rc" --trace \
  >"$work/host.log" 2>"$work/host.err" || true
sed -n 's/^trace: \(GetRC[A-Za-z]*\)(\("[^"]*"\).*/\1 \2/p;
         s/^trace: \(LCReadNextConfig\)([^,]*, \("[^"]*"\).*/\1 \2/p;
         s/^trace: \(LCOpen\|LCClose\)(.*/\1/p' "$work/host.log" >"$work/module-questions.txt"
timeout 120 wine "$checker" --questions checker/examples/broken.rc 2>"$work/questions.err" | tr -d '\r' \
  >"$work/checker-questions.txt" || true
if [ ! -s "$work/module-questions.txt" ] ||
   ! diff -u "$work/module-questions.txt" "$work/checker-questions.txt"; then
  echo "the checker's questions differ from the module's"; failures=$((failures + 1))
fi
echo "questions: the module made $(wc -l <"$work/module-questions.txt") calls, the checker lists $(wc -l <"$work/checker-questions.txt")"
size=$(DISPLAY=$KVALE_XVFB_DISPLAY xdpyinfo 2>/dev/null | sed -n 's/ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')
applied=$(sed -n 's/^work area: //p' "$work/host.log" | head -n 1)
predicted=$(timeout 120 wine "$checker" --format json --screen "${size:-1024x768}" checker/examples/broken.rc 2>"$work/screen.err" |
  sed -n 's/.*"rect": \[\(-*[0-9]*\), \(-*[0-9]*\), \(-*[0-9]*\), \(-*[0-9]*\)\].*/\1 \2 \3 \4/p')
echo "screen $size: the module applied ($applied), the checker gives ($predicted)"
if [ -z "$applied" ] || [ "$applied" != "$predicted" ]; then
  echo "the work area differs"; failures=$((failures + 1))
fi

# The Windows build reads paths as they stand: --drive is refused; and it draws the reference's
# picture of the example as the package script's native checker does (lines end in CR LF there).
status=0
timeout 120 wine "$checker" --drive C:=/tmp checker/examples/broken.rc >"$work/drive.out" \
  2>"$work/drive.err" || status=$?
if [ "$status" != 2 ] || ! grep -q -- '--drive serves the native build' "$work/drive.err"; then
  echo "--drive: exit $status, expected 2 with the refusal"; failures=$((failures + 1))
fi
timeout 120 wine "$checker" --set kValeAllMonitors=on --set "kValeWorkArea2=0 0 40 0" \
  --monitor 1920x1080 --monitor 1280x1024@-1280,0 --picture "$(kvale_windows_path "$work/layout.svg")" \
  docs/example/kvale.rc >"$work/layout.out" 2>"$work/layout.err" || true
if ! tr -d '\r' <"$work/layout.svg" | cmp -s - docs/example/layout.svg; then
  echo "the picture differs from docs/example/layout.svg"; failures=$((failures + 1))
fi

# Wallpapers read by the Windows build from the paths as they stand: the golden theme's images
# under their Windows names give the very monitor lines of the native golden, a missing file is
# named, and the picture draws each image by its file URI.
walls=$(kvale_windows_path "$root/tests/wallpaper-theme/C/walls")
sed "s|C:\\\\walls|$(printf '%s' "$walls" | sed 's/[\\&|]/\\&/g')|" \
  tests/wallpaper-theme/theme.rc >"$work/wallpaper.rc"
printf 'kValeWallpaper4 "%s\\missing.png"\n' "$walls" >>"$work/wallpaper.rc"
status=0
timeout 120 wine "$checker" --monitor 1920x1080 --monitor 1280x1024@-1280,0 --monitor 1080x1920 \
  --picture "$(kvale_windows_path "$work/wallpaper.svg")" "$(kvale_windows_path "$work/wallpaper.rc")" \
  >"$work/wallpaper.out" 2>"$work/wallpaper.err" || status=$?
tr -d '\r' <"$work/wallpaper.out" >"$work/wallpaper.txt"
sed -n '/^Wallpaper$/,/^$/p' tests/checker/golden/wallpaper.txt | grep '^  monitor ' \
  >"$work/wallpaper-golden-rows.txt"
sed -n '/^Wallpaper$/,/^$/p' "$work/wallpaper.txt" | grep '^  monitor ' >"$work/wallpaper-rows.txt" || true
if [ "$status" != 1 ] || ! diff -u "$work/wallpaper-golden-rows.txt" "$work/wallpaper-rows.txt"; then
  echo "wallpaper: exit $status (expected 1), or its monitors differ from the native golden"
  failures=$((failures + 1))
fi
for text in 'a folder of 3 images, 1 of them cannot be shown' \
    'missing.png" ('"$(kvale_windows_path "$work/wallpaper.rc")"':10): cannot be shown: no such file or folder' \
    'a 400x300 PNG' 'a 32x32 BMP'; do
  if ! grep -qF -- "$text" "$work/wallpaper.txt"; then
    echo "wallpaper: no \"$text\""; failures=$((failures + 1))
  fi
done
uri="file:///$(printf '%s' "$walls" | tr '\\' /)/sea.png"
if ! tr -d '\r' <"$work/wallpaper.svg" | grep -qF "href=\"$uri\""; then
  echo "wallpaper: the picture has no image of $uri"; failures=$((failures + 1))
fi

# Icons read by the Windows build from the paths as they stand: the icon theme's folder and layout
# file under their Windows names give the very item lines of the native golden (hidden files by
# Wine's own rule, the share's icons told), and the picture draws their cells.
desk=$(kvale_windows_path "$root/tests/icons-theme/C/Desk")
layout=$(kvale_windows_path "$root/tests/icons-theme/C/layout")
sed -e "s|C:\\\\Desk|$(printf '%s' "$desk" | sed 's/[\\&|]/\\&/g')|" \
    -e "s|C:\\\\layout|$(printf '%s' "$layout" | sed 's/[\\&|]/\\&/g')|" \
  tests/icons-theme/icons.rc >"$work/icons.rc"
status=0
timeout 120 wine "$checker" --monitor 1024x768 --monitor 800x600 \
  --picture "$(kvale_windows_path "$work/icons.svg")" "$(kvale_windows_path "$work/icons.rc")" \
  >"$work/icons.out" 2>"$work/icons.err" || status=$?
tr -d '\r' <"$work/icons.out" >"$work/icons.txt"
sed -n '/^Icons/,/^$/p' tests/checker/golden/icons.txt | grep -E '^  "|^  monitor |placed' \
  >"$work/icons-golden-rows.txt"
sed -n '/^Icons/,/^$/p' "$work/icons.txt" | grep -E '^  "|^  monitor |placed' >"$work/icons-rows.txt" || true
if [ "$status" != 1 ] || ! diff -u "$work/icons-golden-rows.txt" "$work/icons-rows.txt"; then
  echo "icons: exit $status (expected 1), or its items differ from the native golden"
  failures=$((failures + 1))
fi
cells=$(tr -d '\r' <"$work/icons.svg" | grep -c 'class="icon"' || true)
if [ "$cells" != 8 ]; then
  echo "icons: the picture has $cells icon cells, not 8"; failures=$((failures + 1))
fi

echo "checker_wine: $failures failures"
[ "$failures" = 0 ]
