#!/usr/bin/env bash
# Builds kvale.dll and the stand-in host, and starts the module in the host under Wine with the
# example configuration (standin/example/kvale.rc) and the project's own wallpaper (docs/example).
#
#   run-main.sh [--arch i686|x86_64] [--demo [--monitors 2] [--scale PERCENT]]
#               [--screenshot FILE] [--trace] [--build-dir DIR]
#
#   --arch          which build to run (default x86_64)
#   --demo          play a short scripted session on a private X display and end; without it
#                   the host reads your commands (version, recycle, quit, !BANG args, ...) from
#                   this terminal, on your X display when DISPLAY answers, else on a private one
#   --monitors 2    with --demo: on a private display with two monitors (Xorg's dummy driver,
#                   the second right of the primary), one desktop across both
#                   (kValeAllMonitors, a work area for monitor 2, a wallpaper of its own
#                   for each: docs/example/kvale-wallpaper-2.png on monitor 2) and a click on each
#   --scale P       with --demo: the screen scaled to P percent (100 to 500; the prefix's
#                   LogPixels), kValeDpiAware on, so the desktop window keeps the real pixels
#                   while the host counts in scaled units. Where the platform does not scale a
#                   program that declares no awareness (Wine 8), the demo says so and runs at
#                   100 %
#   --screenshot F  with --demo: save the screen to F (PNG) before quitting
#   --trace         the host also prints every service call the module makes
#   --build-dir D   build in D (configured here, tests left out) instead of build/ARCH through
#                   scripts/build.sh; KVALE_JOBS sets the number of build jobs (default: all cores)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

arch=x86_64
demo=0
screenshot=
monitors=1
scale=
build_dir=
host_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch=${2:?--arch needs i686 or x86_64}; shift 2 ;;
    --demo) demo=1; shift ;;
    --screenshot) screenshot=${2:?--screenshot needs a file}; shift 2 ;;
    --monitors) monitors=${2:?--monitors needs 1 or 2}; shift 2 ;;
    --scale) scale=${2:?--scale needs a percentage}; shift 2 ;;
    --trace) host_options+=(--trace); shift ;;
    --build-dir) build_dir=${2:?--build-dir needs a directory}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run-main: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
case "$arch" in i686|x86_64) ;; *) echo "run-main: --arch is i686 or x86_64" >&2; exit 2 ;; esac
case "$monitors" in 1|2) ;; *) echo "run-main: --monitors is 1 or 2" >&2; exit 2 ;; esac
if [ "$monitors" = 2 ] && [ $demo = 0 ]; then
  echo "run-main: --monitors goes with --demo" >&2; exit 2
fi
if [ -n "$scale" ]; then
  [ $demo = 1 ] || { echo "run-main: --scale goes with --demo" >&2; exit 2; }
  case "$scale" in *[!0-9]*|'') scale=0 ;; esac
  [ "$scale" -ge 100 ] && [ "$scale" -le 500 ] ||
    { echo "run-main: --scale is a percentage from 100 to 500" >&2; exit 2; }
fi
if [ -n "$screenshot" ]; then
  [ $demo = 1 ] || { echo "run-main: --screenshot goes with --demo" >&2; exit 2; }
  mkdir -p "$(dirname "$screenshot")"
  screenshot=$(cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot")
fi

say() { echo "run-main: $*"; }

bash "$root/scripts/setup.sh"

if [ -n "$build_dir" ]; then
  mkdir -p "$build_dir"
  build_dir=$(cd "$build_dir" && pwd)
  gen=()
  [ -f "$build_dir/CMakeCache.txt" ] || { command -v ninja >/dev/null 2>&1 && gen=(-G Ninja); }
  cmake -S "$root" -B "$build_dir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKVALE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "${KVALE_JOBS:-$(nproc)}" >/dev/null
else
  bash "$root/scripts/build.sh" "$arch" >/dev/null
  build_dir=$root/build/$arch
fi
bin=$build_dir/bin
for file in kvale.dll lsapi.dll kvale-host.exe; do
  [ -f "$bin/$file" ] || { echo "run-main: $bin/$file was not built" >&2; exit 1; }
done
say "built $bin/kvale.dll ($arch)"

# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
# shellcheck source=xorg-monitors.sh
source "$root/scripts/xorg-monitors.sh"

work=$(mktemp -d)
host_pid=
cleanup() {
  exec 7>&-
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then kill "$host_pid" 2>/dev/null || true; fi
  kvale_wine_down
  kvale_monitors_down
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The demo clicks on the screen, so it never runs on your own display.
if [ "$monitors" = 2 ]; then
  kvale_monitors_up RightOf || exit 1
  # A prefix of its own: its Wine processes follow the display they started on.
  kvale_wine_env "$build_dir/monitors_prefix"
  say "X display $DISPLAY with two monitors (1024x768, and 800x600 right of it); Wine prefix $WINEPREFIX"
else
  if [ $demo = 1 ]; then kvale_display_up --private; else kvale_display_up; fi
  [ -n "${DISPLAY:-}" ] || { echo "run-main: no X display" >&2; exit 1; }
  say "X display $DISPLAY; Wine prefix $build_dir/wineprefix"
  kvale_wine_env "$build_dir"
fi
# The main job and every demo: the example with the project's own wallpaper as the desktop, its
# Windows path made in the prefix just chosen (kvale_windows_path asks that prefix).
wallpaper=$(kvale_windows_path "$root/docs/example/kvale-wallpaper.png")
config_file=$work/kvale-example.rc
{ cat "$root/standin/example/kvale.rc"
  printf '\n; the wallpaper: the example image of docs/example, filling the screen\n'
  printf 'kValeWallpaper "%s"\n' "$wallpaper"
} >"$config_file"
say "the wallpaper: $wallpaper"
if [ "$monitors" = 2 ]; then
  wallpaper2=$(kvale_windows_path "$root/docs/example/kvale-wallpaper-2.png")
  config_file=$work/kvale-two-monitors.rc
  { cat "$work/kvale-example.rc"
    printf '\n; the demo on two monitors: one desktop across both, 40 pixels free at the top of monitor 2\n'
    printf 'kValeAllMonitors\nkValeWorkArea2 0 0 40 0\n'
    printf '; and monitor 2 its own wallpaper\nkValeWallpaper2 "%s"\n' "$wallpaper2"; } >"$config_file"
  say "the wallpaper of monitor 2: $wallpaper2"
fi
# A scaled screen: a prefix of its own, whose LogPixels the next Wine server takes, and the
# example configuration with kValeDpiAware on.
if [ -n "$scale" ]; then
  kvale_wine_env "$build_dir/scale_prefix"
  say "at $scale %: Wine prefix $WINEPREFIX, LogPixels $((scale * 96 / 100))"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((scale * 96 / 100)) \
    /f >/dev/null 2>&1
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$WINEPREFIX wineserver -w >/dev/null 2>&1 || true
  scaled_config=$work/kvale-scaled.rc
  { cat "$config_file"
    printf '\n; the demo at %s %%: the desktop window in real pixels\nkValeDpiAware\n' "$scale"; } \
    >"$scaled_config"
  config_file=$scaled_config
  # What a program that declares no awareness, as the host, sees against the real pixels.
  if [ -f "$bin/display_probe.exe" ]; then
    seen=$(wine "$bin/display_probe.exe" --screens default 2>/dev/null | tr -d '\r' |
      sed -n 's/^screen //p')
    real=$(wine "$bin/display_probe.exe" --screens aware 2>/dev/null | tr -d '\r' |
      sed -n 's/^screen //p')
    if [ "$seen" = "$real" ]; then
      say "the platform does not scale: at LogPixels $((scale * 96 / 100)) the host still sees" \
        "${seen/ /x}, the screen's real pixels ($(wine --version 2>/dev/null)); nothing is scaled, so the demo" \
        "runs as at 100 %, with kValeDpiAware on"
    else
      say "the screen at $scale %: the host counts in ${seen/ /x}, the desktop window covers" \
        "the real ${real/ /x} pixels (kValeDpiAware on)"
    fi
  else
    say "(display_probe.exe, built with the tests, is missing: whether the platform scales is" \
      "not shown) LogPixels $((scale * 96 / 100)), kValeDpiAware on"
  fi
fi
mkdir -p "$WINEPREFIX/drive_c/kvale-desktop"

# The demo's icons: a few files of its own in the desktop folder, at cells of 100 x 100 kept in
# the layout file (the first column: the file to open, the file to rename, a folder), and a file
# type whose opening writes a mark instead of starting a program.
if [ $demo = 1 ]; then
  desk=$WINEPREFIX/drive_c/kvale-desktop
  rm -rf "$desk"/* "$WINEPREFIX/drive_c/kvale-demo-opened.txt"
  echo "opened by a double click on its icon" >"$desk/open-me.kvaledemo"
  echo "renamed with F2" >"$desk/rename-me.txt"
  mkdir -p "$desk/Projects"
  items="item 0 0 0 0 0 open-me.kvaledemo
item 0 0 1 0 0 rename-me.txt
item 0 0 2 0 0 Projects"
  { echo "kvale-icon-layout 1"
    echo "layout 0,0,1024,768"; echo "$items"
    echo "layout 0,0,1024,768 1024,0,1824,600"; echo "$items" | sed 's/^item 0 /item 0 /'
    echo "end 2 6"; } >"$WINEPREFIX/drive_c/kvale-icon-layout.txt"
  wine reg add 'HKCR\.kvaledemo' /ve /d kvaledemo.file /f >/dev/null 2>&1
  wine reg add 'HKCR\kvaledemo.file\shell\open\command' /ve \
    /d 'cmd.exe /c echo opened>C:\kvale-demo-opened.txt' /f >/dev/null 2>&1
  icons_config=$work/kvale-icons.rc
  { cat "$config_file"; printf '\n; the demo: cells of 100 x 100 pixels\nkValeIconSpacing 100 100\n'; } \
    >"$icons_config"
  config_file=$icons_config
  say "icons: open-me.kvaledemo, rename-me.txt and Projects in C:\\kvale-desktop, kept in the first column"
fi

config=$(kvale_windows_path "$config_file")
host=(wine "$bin/kvale-host.exe" --config "$config"
      --module "$(kvale_windows_path "$bin/kvale.dll")" "${host_options[@]}")

if [ $demo = 0 ]; then
  say "type version, recycle, quit, or a command such as !KVALESETWORKAREA .none .none 20"
  status=0
  "${host[@]}" || status=$?
  exit $status
fi

# --- the demo: the host reads a pipe that this script writes; after each step the new lines of
# the host's output are shown. Each step waits, with a generous bound, for the host's answer.
# Nobody answers a dialog box here: one that comes up ends the host, its text shown.
host+=(--fail-on-dialog)
log=$work/host.log
: >"$log"
mkfifo "$work/input"

shown=0
show_new() {
  local total
  total=$(wc -l <"$log")
  [ "$total" -gt "$shown" ] && sed -n "$((shown + 1)),${total}p" "$log"
  shown=$total
}
host_alive() { kill -0 "$host_pid" 2>/dev/null; }
matches() { grep -c -e "$1" "$log" || true; }
# wait_for PATTERN SECONDS [COUNT]: until COUNT lines (default 1) of the log match PATTERN.
wait_for() {
  local pattern=$1 seconds=$2 count=${3:-1} tenths
  for ((tenths = 0; tenths < seconds * 10; tenths++)); do
    [ "$(matches "$pattern")" -ge "$count" ] && break
    host_alive || break
    sleep 0.1
  done
  show_new
  [ "$(matches "$pattern")" -ge "$count" ]
}
fail() {
  show_new
  echo "run-main: demo failed: $*" >&2
  [ -s "$work/wine.err" ] && sed 's/^/wine: /' "$work/wine.err" >&2
  exit 1
}
# send_and_wait LINE: sends a command and waits for the host to report its result.
answer='^execute: \|^version 1 '
send_and_wait() {
  local before
  before=$(matches "$answer")
  echo "$1" >&7
  wait_for "$answer" 30 $((before + 1)) || fail "no answer to $1"
}
# gesture XDOTOOL-ARGUMENTS... -- PATTERN: one mouse gesture, then waits for the command that it
# should have run.
gesture() {
  local args=() pattern before
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  pattern=$2
  before=$(matches "$pattern")
  # Apart by more than the system's double-click time, so that the first press of a gesture
  # is not taken as the second press of a double click with the previous one.
  sleep 0.7
  xdotool "${args[@]}"
  wait_for "$pattern" 15 $((before + 1))
}

# On two monitors, first a bare window of the desktop window's styles over the virtual screen:
# where the platform cuts its X window to one monitor (Wine 10 does), the desktop's is cut just
# so, and a click on monitor 2 falls beside it.
span_cut=
if [ "$monitors" = 2 ]; then
  if kvale_bare_span "$bin"; then
    if [ "$KVALE_BARE_SPAN" != "0,0 1824x768" ]; then
      span_cut=$KVALE_BARE_SPAN
      say "the platform cuts a window covering the virtual screen to ${span_cut#* } at" \
        "${span_cut% *} (a bare window of the same styles shows it): the click on monitor 2 is left out"
    else
      say "a bare window of the desktop window's styles covers the virtual screen, $KVALE_BARE_SPAN"
    fi
  else
    say "(no bare window to compare with, click_probe.exe is built with the tests: the click on" \
      "monitor 2 is made as on a platform that does not cut)"
  fi
fi
"${host[@]}" <"$work/input" >"$log" 2>"$work/wine.err" &
host_pid=$!
exec 7>"$work/input"

wait_for '^registered: 9265' 90 || fail "the module did not register its window"
kvale_wait_host_window || true
xdotool mousemove 512 384

if [ -n "$scale" ] && [ -f "$bin/display_probe.exe" ]; then
  say "the desktop window, read from another program: $(wine "$bin/display_probe.exe" --window \
    2>/dev/null | tr -d '\r' | sed 's/^window: //')"
fi
say "version answers"
send_and_wait version
say "work-area bang commands"
send_and_wait '!KVALESETWORKAREA .none .none 20'
send_and_wait '!KVALERESETWORKAREA'
say "a click with button 1"
gesture click 1 -- '^run: !Button1Click$' || fail "no click command"
say "a double click with button 1"
if ! gesture click --repeat 2 --delay 80 1 -- '^run: !Button1DoubleClick$'; then
  say "(the two clicks came too far apart to make a double click on this machine)"
fi
if [ "$monitors" = 2 ]; then
  if [ -z "$span_cut" ]; then
    say "a click with button 1 on monitor 2, and one back on the primary"
    gesture mousemove 1424 300 click 1 -- '^run: !Button1Click$' || fail "no click command on monitor 2"
  else
    say "a click with button 1 back on the primary (the one on monitor 2 is left out)"
  fi
  gesture mousemove 512 384 click 1 -- '^run: !Button1Click$' || fail "no click command on the primary"
  say "monitor 2's work area: 40 pixels down, then back"
  send_and_wait '!KVALESETWORKAREA @2 .none .none 80'
  send_and_wait '!KVALERESETWORKAREA @2'
fi
say "a click with button 1 while Ctrl is held"
gesture keydown ctrl click 1 keyup ctrl -- '^run: notepad.exe$' || fail "no Ctrl click command"
say "the wheel: one turn away from you, one toward you"
gesture click 4 -- '^run: !WheelAwayFromUser$' || fail "no wheel command"
gesture click 5 -- '^run: !WheelTowardUser$' || fail "no wheel command"
say "a file dropped on the desktop is copied into C:\\kvale-desktop"
dropped=$WINEPREFIX/drive_c/kvale-desktop/kvale-demo-note.txt
rm -f "$dropped"
echo "dropped on the desktop by the demo" >"$work/kvale-demo-note.txt"
send_drop() {
  echo "drop $(kvale_windows_path "$work/kvale-demo-note.txt")" >&7
  wait_for '^drop: ' 30 || fail "no answer to drop"
  for ((tenths = 0; tenths < 150; tenths++)); do
    [ -f "$dropped" ] && break
    sleep 0.1
  done
  [ -f "$dropped" ] || fail "the dropped file was not copied"
  say "copied: C:\\kvale-desktop\\kvale-demo-note.txt"
}
send_drop
# OLE drags from another program (kValeDragDrop): drag_source.exe, built with the tests, offers a
# program's file and a link; the pointer carries each from its window onto the desktop.
ole_drag() {  # ole_drag FILE-IN-THE-FOLDER KIND ARGS...
  local made=$WINEPREFIX/drive_c/kvale-desktop/$1 point
  shift
  rm -f "$made"
  wine "$bin/drag_source.exe" "$@" >"$work/source.log" 2>/dev/null &
  local source_pid=$! tenths
  for ((tenths = 0; tenths < 300; tenths++)); do
    grep -q '^ready' "$work/source.log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.5
  xdotool mousemove 120 120
  sleep 0.3
  xdotool mousedown 1
  for point in "200 200" "320 280" "450 350" "600 420"; do
    # shellcheck disable=SC2086
    xdotool mousemove $point
    sleep 0.3
  done
  xdotool mouseup 1
  for ((tenths = 0; tenths < 300; tenths++)); do
    kill -0 "$source_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$source_pid" 2>/dev/null || true
  [ -f "$made" ] || fail "the drag from drag_source.exe $2 left no $(basename "$made")"
}
if [ -f "$bin/drag_source.exe" ]; then
  say "a program's file dragged onto the desktop (as a mail attachment is): written, marked as downloaded"
  ole_drag kvale-demo-attachment.txt memory kvale-demo-attachment.txt "an attachment, dragged by the demo"
  say "written: C:\\kvale-desktop\\kvale-demo-attachment.txt"
  say "a link dragged onto the desktop (as from a browser's address bar): an Internet shortcut"
  ole_drag "kvale demo link.url" link "https://example.com/" "kvale demo link"
  say "written: C:\\kvale-desktop\\kvale demo link.url"
else
  say "(drag_source.exe is built with the tests: the OLE drags are left out)"
fi
# The icons: the dropped file appears beside the others; a double click opens the first (its
# file type's command writes a mark), F2 renames the second. At 150 % and more the cells are
# larger than the layout file's: the gestures are left out there.
if [ -z "$scale" ]; then
  say "a double click on the icon of open-me.kvaledemo opens it"
  opened=$WINEPREFIX/drive_c/kvale-demo-opened.txt
  sleep 0.7
  xdotool mousemove 50 26 click --repeat 2 --delay 80 1
  for ((tenths = 0; tenths < 200; tenths++)); do
    [ -s "$opened" ] && break
    sleep 0.1
  done
  show_new
  [ -s "$opened" ] || fail "the double click did not open open-me.kvaledemo"
  say "opened: C:\\kvale-demo-opened.txt says \"$(tr -d '\r\n' <"$opened")\""
  say "a click on rename-me.txt, then F2, a new name and Enter"
  sleep 0.7
  xdotool mousemove 50 126 click 1
  sleep 0.5
  xdotool key F2
  sleep 0.5
  xdotool type --delay 30 renamed-by-demo.txt
  xdotool key Return
  renamed=$WINEPREFIX/drive_c/kvale-desktop/renamed-by-demo.txt
  for ((tenths = 0; tenths < 150; tenths++)); do
    [ -f "$renamed" ] && break
    sleep 0.1
  done
  show_new
  [ -f "$renamed" ] || fail "F2 did not rename rename-me.txt"
  say "renamed: C:\\kvale-desktop\\renamed-by-demo.txt"
  xdotool mousemove 512 384
else
  say "(at $scale % the icons' cells are larger than the demo's layout file has them: the double" \
    "click and the rename are left out)"
fi
if [ -n "$screenshot" ]; then
  import -window root "$screenshot" && say "screenshot $screenshot"
fi
say "quit"
echo quit >&7
exec 7>&-
kvale_wait_exit "$host_pid" 30 || fail "the host did not end"
host_pid=
show_new
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
grep -q '^host: exit 0' "$log" || fail "the host did not end cleanly"
say "demo done"
