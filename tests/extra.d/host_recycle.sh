#!/usr/bin/env bash
# The host program's recycle path, many times over: kvale-host.exe recycles the module
# KVALE_HOST_RECYCLES times (default 200) with a configuration that binds sources, sets a work
# area and names an existing desktop folder, then asks for the version answers and quits. Every
# stop and start must succeed, the answers must be unchanged, and the host must end cleanly.
#
#   host_recycle.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/host_recycle/: the host's output (host.log), Wine's own
# messages (wine.err), the configuration and the input.
set -eu
build_root=$(cd "${1:?usage: host_recycle.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
count=${KVALE_HOST_RECYCLES:-200}
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=$build_root/host_recycle
rm -rf "$work"
mkdir -p "$work"
trap kvale_wine_down EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

mkdir -p "$work/desk"
cat >"$work/recycle.rc" <<RC
*kValeMButton1 [.none; !Press; !Click; !Double]
*kValeMWheelScroll [.none; !Toward; !Away]
kValeWorkArea 0 0 0 -30
kValeClearWorkAreaOnExit true
kValeDesktopFolder "$(kvale_windows_path "$work/desk")"
RC
{
  echo version
  for ((i = 0; i < count; i++)); do echo recycle; done
  echo version
  echo quit
} >"$work/input"
status=0
kvale_run_host 600 "$bin" "$work/recycle.rc" <"$work/input" >"$work/host.log" \
  2>"$work/wine.err" || status=$?
starts=$(grep -c '^start: initModuleEx = 0$' "$work/host.log" || true)
stops=$(grep -c '^stop: quitModule = 1$' "$work/host.log" || true)
answers=$(grep '^version 1 ' "$work/host.log" | sed 's/ from 0x[0-9a-f]*//' | sort -u | wc -l)
echo "host_recycle: $count recycles: $starts starts, $stops stops, $answers distinct version" \
  "answer, exit status $status"
if [ "$status" = 0 ] && [ "$starts" = $((count + 1)) ] && [ "$stops" = $((count + 1)) ] &&
   [ "$answers" = 1 ] && grep -q '^host: exit 0$' "$work/host.log"; then
  tail -n 3 "$work/host.log"
  exit 0
fi
echo "host_recycle: FAILED; the host's last lines ($work/host.log):"
tail -n 20 "$work/host.log"
[ -s "$work/wine.err" ] && tail -n 20 "$work/wine.err" | sed 's/^/wine: /'
exit 1
