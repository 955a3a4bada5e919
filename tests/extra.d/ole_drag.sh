#!/usr/bin/env bash
# OLE drags from another Wine program onto the desktop, with real X input: drag_source.exe (the
# tests' own) starts DoDragDrop from its window when xdotool presses a button on it, the pointer
# moves onto the module's window in steps and the button is let go there, with Shift, Ctrl or
# Alt held or not. The stand-in host runs the module with kValeDragDrop, first on the host's
# thread, then, after a recycle, with kValeCopyInBackground; last with kValeIcons alone (which
# turns OLE drops on too), where a folder's icon takes a drop into that folder and a file dropped
# beside it appears under the drop point.
#
#   ole_drag.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll and
#                              drag_source.exe
#
# Each case checks the files the drop left in the desktop folder (names, bytes, the mark of the
# web), the effect the source saw while over the window and after the drop, and the boxes the
# host printed. What it judged stays in BUILD_ROOT/ole_drag/.
set -eu
build_root=$(cd "${1:?usage: ole_drag.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build ole_drag "$bin" kvale.dll lsapi.dll kvale-host.exe drag_source.exe || exit 2
command -v xdotool >/dev/null 2>&1 || { echo "ole_drag: xdotool is missing" >&2; exit 2; }

work=$build_root/ole_drag
rm -rf "$work"
mkdir -p "$work/desk" "$work/src"
source_pid=
cleanup() {
  [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null
  kvale_host_down
  kvale_wine_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "ole_drag: $*"; }
log=$work/host.log
fail() {
  echo "ole_drag: FAILED: $*" >&2
  sed 's/^/host: /' "$log" >&2
  [ -f "$work/source.log" ] && sed 's/^/source: /' "$work/source.log" >&2
  ls -laR "$work/desk" >&2 || true
  exit 1
}

# The pointer moves over windows: always on a display of its own.
kvale_display_up --private
kvale_wine_env "$build_root"

desk=$work/desk
write_config() {  # write_config BACKGROUND(0|1) [icons]
  {
    echo "kValeDesktopFolder \"$(kvale_windows_path "$desk")\""
    if [ "${2:-}" = icons ]; then
      echo "kValeIcons"
      echo "kValeIconSpacing 100 100"
      echo "kValeIconsLayoutFile \"$(kvale_windows_path "$work/layout.txt")\""
    else
      echo "kValeDragDrop true"
    fi
    echo "kValeCopyFolders true"
    [ "$1" = 1 ] && echo "kValeCopyInBackground true"
    true
  } >"$work/drag.rc"
}
write_config 0
kvale_start_host "$bin" "$work/input" "$log" "$work/wine.err" \
  --config "$(kvale_windows_path "$work/drag.rc")" --answer-dialogs --at-once
kvale_wait_host_lines '^registered: 9265' 1 90 || fail "the module did not register its window"
kvale_wait_host_window || true

# until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds.
until_true() {
  local tenths limit=$(($1 * 10))
  shift
  for ((tenths = 0; tenths < limit; tenths++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
# The source's lines, as Wine's console writes them (with CR LF).
source_says() { tr -d '\r' <"$work/source.log" 2>/dev/null | grep -q -e "$1"; }
source_ended() { ! kill -0 "$source_pid" 2>/dev/null; }

# drag BUTTON "KEYS" KIND ARGS...: drag_source.exe offers KIND; the button goes down on its
# window, the pointer moves onto the desktop, KEYS (xdotool key names) are held from the second
# step, and the button is let go at $drag_end (600, 420 unless set). Waits for the source to end, which it does once
# the module has let go of its data.
drag() {
  local button=$1 keys=$2 key
  shift 2
  : >"$work/source.log"
  wine "$bin/drag_source.exe" "$@" >"$work/source.log" 2>"$work/source.err" &
  source_pid=$!
  until_true 30 source_says '^ready' || fail "drag_source.exe $* did not start"
  until_true 20 xdotool search --onlyvisible --name 'kvale drag source' >/dev/null ||
    fail "the source's window was not shown"
  xdotool mousemove 120 120
  sleep 0.4
  xdotool mousedown "$button"
  sleep 0.3
  local step=0
  for point in "200 200" "320 280" "450 350" "560 400" "${drag_end:-600 420}"; do
    # shellcheck disable=SC2086
    xdotool mousemove $point
    step=$((step + 1))
    if [ $step = 2 ]; then for key in $keys; do xdotool keydown "$key"; done; fi
    sleep 0.3
  done
  sleep 0.3
  xdotool mouseup "$button"
  for key in $keys; do xdotool keyup "$key"; done
}

# The drop's menu is up: a window of the host's process placed at the drop point (Wine gives
# popup menus no class or name of their own on X).
menu_shown() {
  local window
  for window in $(xdotool search --onlyvisible --class kvale-host.exe 2>/dev/null); do
    xdotool getwindowgeometry "$window" 2>/dev/null | grep -q 'Position: 600,420 ' && return 0
  done
  return 1
}
# menu_choice KEY: once the menu is up, KEY picks its item.
menu_choice() {
  until_true 20 menu_shown || fail "no menu came up for the right-button drag"
  sleep 0.3
  xdotool key "$1"
}

# finish SECONDS: the source ended within SECONDS (it ends once the module let go of its data).
finish() {
  until_true "$1" source_ended || fail "the source did not end: the module still holds its data"
  wait "$source_pid" 2>/dev/null || true
  source_pid=
}

# effects OVER DONE: the source saw OVER among the effects while over the window, and the drag
# ended with DONE.
effects() {
  source_says "^over $1\$" || fail "the source never saw effect $1 over the desktop"
  source_says "^done 0x[0-9a-f]* $2\$" || fail "the drag ended with $(tr -d '\r' <"$work/source.log" | grep '^done'), not effect $2"
}

expect_file() {  # expect_file NAME TEXT
  [ -f "$desk/$1" ] || fail "no $1 in the desktop folder"
  [ "$(cat "$desk/$1")" = "$2" ] || fail "$1 holds '$(head -c 80 "$desk/$1")', not '$2'"
}
expect_mark() {  # Wine keeps the stream as a file beside its file
  [ "$(cat "$desk/$1:Zone.Identifier" 2>/dev/null)" = "$(printf '[ZoneTransfer]\r\nZoneId=3\r')" ] ||
    fail "$1 has no mark of the web"
}
expect_clean() {  # no temporary file left anywhere below the folder
  local left
  left=$(find "$desk" -name 'kvl*' | head -n 3)
  [ -z "$left" ] || fail "temporary files left: $left"
}
empty_desk() { rm -rf "${desk:?}"/* "${desk:?}"/.[!.]* 2>/dev/null || true; }
boxes() { kvale_host_count '^dialog: '; }
# expect_box COUNT TEXT: the COUNTth box came up with TEXT in it, and is answered.
expect_box() {
  kvale_wait_host_lines '^dialog: ' "$1" 30 || fail "no box \"$2\""
  grep '^dialog: ' "$log" | sed -n "$1p" | grep -qF "$2" ||
    fail "box $1 is $(grep '^dialog: ' "$log" | sed -n "$1p"), not \"$2\""
  echo "answer ok" >&7
}

run_cases() {
  local mode=$1 seen
  say "$mode: a virtual file in memory"
  drag 1 "" memory note.txt "hello from the source"
  finish 30
  effects 1 1
  expect_file note.txt "hello from the source"
  expect_mark note.txt
  expect_clean

  say "$mode: a virtual file of 8 MiB as a stream"
  drag 1 "" stream big.bin 8388608
  finish 60
  effects 1 1
  [ "$(stat -c %s "$desk/big.bin" 2>/dev/null)" = 8388608 ] || fail "big.bin is not 8388608 bytes"
  expect_mark big.bin
  expect_clean

  say "$mode: a stream that ends early"
  seen=$(boxes)
  drag 1 "" stream short.bin 1048576 102400
  expect_box $((seen + 1)) "The dropped data ended before its size!"
  finish 30
  [ ! -e "$desk/short.bin" ] || fail "short.bin was left"
  expect_clean

  say "$mode: a virtual file as a storage, a virtual folder"
  drag 1 "" storage mail.msg "the mail body"
  finish 30
  [ "$(head -c 8 "$desk/mail.msg" | od -An -tx1 | tr -d ' \n')" = d0cf11e0a1b11ae1 ] ||
    fail "mail.msg is not a compound file"
  drag 1 "" folder photos a.txt "in the folder"
  finish 30
  expect_file "photos/a.txt" "in the folder"
  expect_clean

  say "$mode: links with and without a title"
  drag 1 "" link "https://example.com/" "Example Domain"
  finish 30
  effects 4 4
  expect_file "Example Domain.url" "$(printf '[InternetShortcut]\r\nURL=https://example.com/\r')"
  expect_mark "Example Domain.url"
  drag 1 "" link "http://example.org/docs/x?y=1"
  finish 30
  expect_file "example.org_docs_x.url" "$(printf '[InternetShortcut]\r\nURL=http://example.org/docs/x?y=1\r')"

  say "$mode: plain text is refused"
  drag 1 "" text "just some words"
  finish 30
  effects 0 0
  source_says '^over [124]$' && fail "the cursor showed a drop for plain text"

  say "$mode: a source that ends in the middle of its stream"
  seen=$(boxes)
  drag 1 "" stream crash.bin 8388608 8388608 3
  finish 30
  expect_box $((seen + 1)) "Cannot take the dropped data!"
  [ ! -e "$desk/crash.bin" ] || fail "crash.bin was left"
  expect_clean
  kill -0 "$KVALE_HOST_PID" || fail "the host ended"

  say "$mode: a file and a folder, copied; Shift moves; Ctrl+Shift makes shortcuts"
  mkdir -p "$work/src/album"
  echo "a photo" >"$work/src/photo.jpg"
  echo "inside" >"$work/src/album/inside.txt"
  drag 1 "" files "$(kvale_windows_path "$work/src/photo.jpg")" "$(kvale_windows_path "$work/src/album")"
  finish 30
  effects 1 1
  until_true 30 test -f "$desk/album/inside.txt" || fail "the folder was not copied"
  expect_file photo.jpg "a photo"
  [ -f "$work/src/photo.jpg" ] || fail "the copy took the source away"
  [ ! -e "$desk/photo.jpg:Zone.Identifier" ] || fail "a real file was marked"
  rm -f "$desk/photo.jpg"
  drag 1 "shift" files "$(kvale_windows_path "$work/src/photo.jpg")"
  finish 30
  until_true 30 test ! -e "$work/src/photo.jpg" || fail "Shift did not move the file"
  expect_file photo.jpg "a photo"
  effects 2 "[12]"
  echo "a photo" >"$work/src/photo.jpg"
  drag 1 "ctrl shift" files "$(kvale_windows_path "$work/src/photo.jpg")"
  finish 30
  effects 4 4
  [ -f "$desk/photo.jpg.lnk" ] || fail "Ctrl+Shift made no shortcut"
  rm -f "$desk/photo.jpg.lnk"
  drag 1 "alt" files "$(kvale_windows_path "$work/src/photo.jpg")"
  finish 30
  effects 4 4
  [ -f "$desk/photo.jpg.lnk" ] || fail "Alt made no shortcut"
  rm -f "$desk/photo.jpg.lnk" "$desk/photo.jpg"

  say "$mode: a right-button drag asks: Move here, then Cancel"
  drag 3 "" files "$(kvale_windows_path "$work/src/photo.jpg")"
  menu_choice m
  finish 30
  until_true 30 test ! -e "$work/src/photo.jpg" || fail "Move here did not move the file"
  expect_file photo.jpg "a photo"
  echo "a photo" >"$work/src/photo.jpg"
  rm -f "$desk/photo.jpg"
  drag 3 "" files "$(kvale_windows_path "$work/src/photo.jpg")"
  menu_choice Escape
  finish 30
  effects 1 0
  [ ! -e "$desk/photo.jpg" ] || fail "Cancel copied the file"
  [ -f "$work/src/photo.jpg" ] || fail "Cancel took the source away"
  expect_clean
}

run_cases "host's thread"
empty_desk

write_config 1
registered=$(kvale_host_count '^registered: 9265')
echo recycle >&7
kvale_wait_host_lines '^registered: 9265' $((registered + 1)) 60 || fail "the module did not start again"
run_cases "worker"
empty_desk

# The icons alone: a folder's icon in the cell at column 5, row 3 (cells of 100 x 100, its
# picture's square from (526, 302) to (574, 350)) takes a drop into the folder; beside it, the
# desktop folder does.
mkdir -p "$desk/inbox"
echo "moved by a drag" >"$desk/move-me.txt"
echo "dragged out" >"$desk/out-me.txt"
echo "dragged at the stop" >"$desk/stop-me.txt"
# Cells of 100 x 100: an icon's picture is the square from (100 * column + 26, 100 * row + 2).
printf '%s\n' "kvale-icon-layout 1" "layout 0,0,1024,768" "item 0 5 3 0 0 inbox" \
  "item 0 5 1 0 0 move-me.txt" "item 0 5 5 0 0 out-me.txt" "item 0 6 5 0 0 stop-me.txt" \
  "end 1 4" >"$work/layout.txt"
write_config 0 icons
registered=$(kvale_host_count '^registered: 9265')
echo recycle >&7
kvale_wait_host_lines '^registered: 9265' $((registered + 1)) 60 || fail "the module did not start again"
sleep 1
say "icons: a file and a program's file dropped onto a folder's icon go into that folder"
echo "a photo" >"$work/src/photo.jpg"
drag_end="550 326"
drag 1 "" files "$(kvale_windows_path "$work/src/photo.jpg")"
finish 30
effects 1 1
expect_file inbox/photo.jpg "a photo"
[ -f "$work/src/photo.jpg" ] || fail "the copy took the source away"
drag 1 "" memory note.txt "into the folder"
finish 30
expect_file inbox/note.txt "into the folder"
expect_mark inbox/note.txt
say "icons: beside the icon, the desktop folder takes it"
drag_end="600 420"
drag 1 "" memory beside.txt "beside the icon"
finish 30
expect_file beside.txt "beside the icon"
[ ! -e "$desk/inbox/beside.txt" ] || fail "the drop beside the icon went into the folder"
# Its icon appears under the drop point, cell 6, 4, and is kept there within a second.
until_true 5 grep -qx "item 0 6 4 0 0 beside.txt" "$work/layout.txt" ||
  fail "the dropped file's icon is not kept at cell 6, 4 under the drop point: $(grep -a beside "$work/layout.txt" || true)"
expect_clean

# press_and_carry X Y POINTS...: the button goes down on the icon at (X, Y) and the pointer
# carries it through POINTS ("x y" each), held.
press_and_carry() {
  local point
  xdotool mousemove "$1" "$2"
  sleep 0.4
  xdotool mousedown 1
  sleep 0.3
  shift 2
  for point in "$@"; do
    # shellcheck disable=SC2086
    xdotool mousemove $point
    sleep 0.3
  done
}
# target_up: drag_source.exe as a drop target, its window at (20, 20), 200 x 200.
target_up() {
  : >"$work/source.log"
  wine "$bin/drag_source.exe" target >"$work/source.log" 2>"$work/source.err" &
  source_pid=$!
  until_true 30 source_says '^ready' || fail "drag_source.exe target did not start"
  until_true 20 xdotool search --onlyvisible --name 'kvale drag source' >/dev/null ||
    fail "the target's window was not shown"
}

say "icons: an icon dragged onto the folder's icon: its file moved into the folder"
press_and_carry 550 126 "550 160" "550 220" "550 280" "550 326"
xdotool mouseup 1
until_true 30 test -f "$desk/inbox/move-me.txt" || fail "the file was not moved into the folder"
until_true 30 test ! -e "$desk/move-me.txt" || fail "the file was copied, not moved (one volume)"
expect_file inbox/move-me.txt "moved by a drag"

say "icons: an icon dragged out onto another program's window: it gets the file"
target_up
press_and_carry 550 526 "500 450" "350 300" "200 200" "120 120"
until_true 20 source_says '^entered' || fail "the drag out never reached the program's window"
xdotool mouseup 1
finish 30
source_says "^dropped .*out-me\.txt\$" || fail "the program got no out-me.txt"
expect_file out-me.txt "dragged out"

say "icons: the stop while an icon is dragged out ends the drag and the host"
target_up
press_and_carry 650 526 "500 450" "350 300" "200 200" "120 120"
until_true 20 source_says '^entered' || fail "the drag out never reached the program's window"
kvale_quit_host 30 || { xdotool mouseup 1; fail "the host did not end while an icon was dragged out"; }
xdotool mouseup 1
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
kill "$source_pid" 2>/dev/null || true
wait "$source_pid" 2>/dev/null || true
source_pid=
expect_file stop-me.txt "dragged at the stop"
say "passed"
