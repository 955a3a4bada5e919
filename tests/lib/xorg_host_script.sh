# The common part of the end-to-end scripts that run the stand-in host on an Xorg display of
# their own (display_change.sh, screen_scale.sh). Source it after scripts/wine-env.sh and
# scripts/xorg-monitors.sh, with `script` set to the script's name and `build_root` to its build:
# it makes the script's folder BUILD_ROOT/SCRIPT (in `work`), traps the cleanup of the host, the
# prefix's wineserver and the display, and gives the helpers below. `log` is the running host's
# output, set by the script when it starts one.
work=$build_root/$script
rm -rf "$work"
mkdir -p "$work"
cleanup() {
  kvale_host_down
  kvale_wine_down
  kvale_monitors_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log=
say() { echo "$script: $*"; }
# The last lines of the host's output go with a failure.
fail() {
  echo "$script: FAILED: $*" >&2
  [ -n "$log" ] && tail -n 40 "$log" | sed 's/^/host: /' >&2
  exit 1
}
count() { kvale_host_count "$1"; }
wait_for() { kvale_wait_host_lines "$@"; }  # wait_for PATTERN COUNT SECONDS
# send LINE: one line to the host, answered once it printed the next `execute:` line.
send() {
  local before
  before=$(count '^execute: ')
  echo "$1" >&7
  wait_for '^execute: ' $((before + 1)) 30 || fail "no answer to '$1'"
}
# The last work area the host read back, and the commands it was given to run.
last_area() { sed -n 's/^work area: //p' "$log" | tail -n 1; }
runs() { sed -n 's/^run: //p' "$log" | tr '\n' ' '; }
# click_runs X Y WHAT: a real click there runs exactly press-b1 and click-b1, the binding
# both scripts give *kValeMButton1.
click_runs() {
  local before
  before=$(count '^run: ')
  xdotool mousemove "$1" "$2" click 1
  wait_for '^run: ' $((before + 2)) 20 || fail "$3: the click at $1,$2 ran $(runs)"
  [ "$(sed -n 's/^run: //p' "$log" | tail -n 2 | tr '\n' ' ')" = "press-b1 click-b1 " ] ||
    fail "$3: the click at $1,$2 ran $(runs)"
  say "$3: a click at $1,$2 ran press-b1 and click-b1"
}
