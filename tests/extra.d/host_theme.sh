#!/usr/bin/env bash
# A theme in three files (tests/theme: the main file, the theme's look, the module's settings
# behind a variable for the theme's folder and a condition), read as the host reads it:
# kvale-check.exe in the theme's folder prints the golden text and JSON of the native build, and
# the stand-in host, started in that folder with ThemeDir set as a host sets it, gives the module
# the same settings: the work area and double-click time of the included file, the binding line
# of the branch that counted (without its comment). A left click on the desktop then runs that
# line's press and click commands, and the work area applied is the one the checker gives. A theme
# that includes itself is read once, and the host says so.
#
#   host_theme.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe, kvale.dll and
#                                kvale-check.exe
#
# What it judged stays in BUILD_ROOT/host_theme/: the checker's outputs, the host's output
# (host.log) and Wine's own messages (*.err).
set -eu
build_root=$(cd "${1:?usage: host_theme.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build host_theme "$bin" kvale.dll lsapi.dll kvale-host.exe kvale-check.exe || exit 2
command -v xdotool >/dev/null 2>&1 || { echo "host_theme: xdotool is missing" >&2; exit 2; }
work=$build_root/host_theme
rm -rf "$work"
mkdir -p "$work"
cp -r "$root/tests/theme" "$work/theme"
cleanup() {
  kvale_host_down
  kvale_wine_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# This clicks on the screen: always on a display of its own.
kvale_display_up --private
kvale_wine_env "$build_root"
failures=0
say() { echo "host_theme: $*"; }
problem() { say "$*"; failures=$((failures + 1)); }
cd "$work/theme"

# --- kvale-check.exe in the theme's folder: the native build's golden outputs
for format in text:txt json:json; do
  status=0
  timeout 120 wine "$bin/kvale-check.exe" --format "${format%%:*}" --set ThemeDir=./ theme.rc \
    >"$work/check.out" 2>"$work/check-${format#*:}.err" || status=$?
  tr -d '\r' <"$work/check.out" >"$work/check.${format#*:}"
  [ "$status" = 0 ] || problem "kvale-check.exe --format ${format%%:*}: exit $status"
  diff -u "$root/tests/checker/golden/theme.${format#*:}" "$work/check.${format#*:}" ||
    problem "kvale-check.exe --format ${format%%:*} differs from the golden output"
done
# The settings the checker gives, for comparison with the module's own reading.
read -r area clicktime press click < <(python3 - "$work/check.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
settings = {s["key"] + ":" + s["as"]: s["value"] for s in d["settings"]}
line = d["bindings"][0]["lines"][0]
print(d["workArea"]["text"].replace(" ", "_"), settings["kValeDoubleClickTime:number"],
      line["press"], line["click"])
PY
)
area=${area//_/ }
rect=$(sed -n 's/.*"width": 1024, "height": 768, "rect": \[\(-*[0-9]*\), \(-*[0-9]*\), \(-*[0-9]*\), \(-*[0-9]*\)\].*/\1 \2 \3 \4/p' \
  "$work/check.json")
say "the checker gives: work area \"$area\" ($rect on 1024x768), double-click time $clicktime," \
  "left button press $press, click $click"

# --- the stand-in host in the theme's folder, ThemeDir set as the host's own variable
ThemeDir="$(kvale_windows_path "$work/theme")\\"
export ThemeDir
log=$work/host.log
kvale_start_host "$bin" "$work/input" "$log" "$work/wine.err" --config theme.rc --trace
count() { kvale_host_count "$1"; }
wait_for() {  # wait_for PATTERN COUNT SECONDS
  local tenths
  for ((tenths = 0; tenths < $3 * 10; tenths++)); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 "$KVALE_HOST_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
if wait_for '^registered: 9265' 1 90; then
  kvale_wait_host_window || true
  xdotool mousemove 512 384
  sleep 0.5
  xdotool click 1
  wait_for '^run: ' 2 20 || true
  ran=$(sed -n 's/^run: //p' "$log" | tr '\n' ' ')
  [ "$ran" = "$press $click " ] || problem "a left click ran \"$ran\", expected \"$press $click \""
  say "a left click ran: $ran"
else
  problem "the module did not register its window"
fi
if kvale_quit_host 30; then
  [ "$KVALE_EXIT_STATUS" = 0 ] || problem "the host ended with status $KVALE_EXIT_STATUS"
else
  problem "the host did not end"
fi

# --- what the module got from the host, by its trace
got_area=$(sed -n 's/^trace: GetRCLine("kValeWorkArea", [^)]*) = 1 "\(.*\)"$/\1/p' "$log")
got_time=$(sed -n 's/^trace: GetRCInt("kValeDoubleClickTime", [^)]*) = \(-*[0-9]*\)$/\1/p' "$log")
got_line=$(sed -n 's/^trace: LCReadNextConfig([^)]*"\*kValeMButton1"[^)]*) = 1 "\(.*\)"$/\1/p' "$log")
applied=$(sed -n 's/^work area: //p' "$log" | head -n 1)
say "the module got: work area \"$got_area\" (applied $applied), double-click time $got_time," \
  "left button line \"$got_line\""
[ "$got_area" = "$area" ] || problem "the module's work-area line differs from the checker's"
[ "$got_time" = "$clicktime" ] || problem "the module's double-click time differs from the checker's"
[ "$got_line" = "*kValeMButton1 [.none; $press; $click]" ] ||
  problem "the module's left-button line is not the one of the branch that counted"
[ -n "$applied" ] && [ "$applied" = "$rect" ] ||
  problem "the work area applied ($applied) differs from the checker's ($rect)"

# --- the host says what its reading met: here a theme that includes itself
printf 'include loop.rc\nkValeWorkArea 0 0 0 -20\n' >loop.rc
echo quit | timeout 120 wine "$bin/kvale-host.exe" --config loop.rc \
  --module "$(kvale_windows_path "$bin/kvale.dll")" --fail-on-dialog >"$work/loop.log" 2>"$work/loop.err" || true
grep -q '^config: loop.rc:1: include "loop.rc": that file is already being read (an include loop)' \
  "$work/loop.log" || problem "the host did not report the include loop"
grep -q '^work area: 0 0 1024 748$' "$work/loop.log" ||
  problem "the lines after the include loop were not read"

if [ "$failures" != 0 ]; then
  say "FAILED ($failures); the host's last lines ($log):"
  tail -n 30 "$log"
  [ -s "$work/wine.err" ] && tail -n 10 "$work/wine.err" | sed 's/^/wine: /'
  exit 1
fi
say "passed"
