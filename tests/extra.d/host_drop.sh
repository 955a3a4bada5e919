#!/usr/bin/env bash
# The host program's `drop` command with names of any script: kvale-host.exe drops four files
# whose names a Western ANSI code page cannot all spell (typed as UTF-8, as a terminal here types
# them) on the module's window; each must arrive in the desktop folder under its own name with
# its own bytes, and the host must end cleanly.
#
#   host_drop.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/host_drop/: the host's output (host.log), Wine's own
# messages (wine.err), the files dropped and the desktop folder they were copied into.
set -eu
build_root=$(cd "${1:?usage: host_drop.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=$build_root/host_drop
rm -rf "$work"
mkdir -p "$work"
trap kvale_wine_down EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

names=("Grüße.txt" "Привет мир.txt" "日本語.txt" "😀 photo.png")
mkdir -p "$work/src" "$work/desk"
paths=()
for name in "${names[@]}"; do
  printf '%s\n\000\377 bytes of its own\n' "$name" >"$work/src/$name"
  paths+=("$(kvale_windows_path "$work/src/$name")")
done
cat >"$work/drop.rc" <<RC
kValeDesktopFolder "$(kvale_windows_path "$work/desk")"
RC
{
  (IFS=';'; echo "drop ${paths[*]}")
  echo quit
} >"$work/input"
status=0
kvale_run_host 120 "$bin" "$work/drop.rc" <"$work/input" >"$work/host.log" 2>"$work/wine.err" ||
  status=$?
cat "$work/host.log"
if [ "$status" != 0 ] || ! grep -q '^drop: handled$' "$work/host.log" ||
   ! grep -q '^host: exit 0$' "$work/host.log"; then
  echo "host_drop: FAILED: the host ended with status $status, without a handled drop and a clean end"
  [ -s "$work/wine.err" ] && tail -n 20 "$work/wine.err" | sed 's/^/wine: /'
  exit 1
fi
for name in "${names[@]}"; do
  cmp "$work/src/$name" "$work/desk/$name" || { echo "host_drop: $name not copied as it is"; exit 1; }
done
listed=$(ls -A "$work/desk" | wc -l)
[ "$listed" = "${#names[@]}" ] || { echo "host_drop: $listed files in the desktop folder"; exit 1; }
echo "host_drop: ${#names[@]} names copied as they are"
