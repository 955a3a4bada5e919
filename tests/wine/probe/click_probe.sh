#!/usr/bin/env bash
# Runs click_probe.exe of a build on a private Xvfb display and gives it one real click
# (xdotool click 1) in the middle of the screen, for each set of probe options given (each one
# argument, options separated by blanks; none: the bare window alone); a set with
# --destroy-foreground gets no click. Prints the probe's lines and, per set, "PROBE [...] passed"
# or "PROBE [...] FAILED" (no release, or the timer stopped).
#
#   click_probe.sh BUILD_ROOT ["" "--pin" "--no-activate" "--pin --no-activate" ...]
set -eu
build_root=$(cd "${1:?usage: click_probe.sh BUILD_ROOT [OPTION-SETS...]}" && pwd)
shift
[ $# -gt 0 ] || set -- ""
root=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap kvale_wine_down EXIT
kvale_display_up --private
kvale_wine_env "$build_root"
work=$(mktemp -d)
for options in "$@"; do
  log=$work/probe.log
  : >"$log"
  # shellcheck disable=SC2086
  wine "$build_root/bin/click_probe.exe" $options --seconds 8 >"$log" 2>/dev/null &
  pid=$!
  for ((tenths = 0; tenths < 300; tenths++)); do
    grep -q '^ready' "$log" && xdotool search --onlyvisible --class click_probe.exe >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 0.5
  case " $options " in *" --destroy-foreground "*) ;; *) xdotool mousemove 512 384 click 1 ;; esac
  status=0
  wait "$pid" || status=$?
  tr -d '\r' <"$log"
  if [ "$status" = 0 ]; then echo "PROBE [$options] passed"; else echo "PROBE [$options] FAILED"; fi
done
rm -rf "$work"
