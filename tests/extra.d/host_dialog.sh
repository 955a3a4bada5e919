#!/usr/bin/env bash
# The host program's watch for dialog boxes that a script cannot answer: started as the scripts
# start it (kvale_run_host, --fail-on-dialog), kvale-host.exe must end at once with status 3 when
# the module puts up a message box, and print the box's caption and text, instead of waiting for
# the script's timeout. Two boxes of the drop: "File does not exist!" for a file that is gone
# (MessageBoxA), and the overwrite question, captioned with a destination named outside ASCII
# (MessageBoxW).
#
#   host_dialog.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/host_dialog/: the host's output of each case (CASE.log).
set -eu
build_root=$(cd "${1:?usage: host_dialog.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=$build_root/host_dialog
rm -rf "$work"
mkdir -p "$work/src" "$work/desk"
trap kvale_wine_down EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

desk=$(kvale_windows_path "$work/desk")
echo "kValeDesktopFolder \"$desk\"" >"$work/drop.rc"
echo "the new one" >"$work/src/Grüße.txt"
echo "the one already there" >"$work/desk/Grüße.txt"

# name|file to drop|the dialog line expected
cases=(
  "missing|$work/src/gone.txt|dialog: \"kVale - ERROR!\" \"File does not exist!\""
  "overwrite|$work/src/Grüße.txt|dialog: \"$desk\\Grüße.txt\" \"File already exists. Overwrite?\""
)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r name file expected <<<"$case"
  log=$work/$name.log
  started=$SECONDS
  status=0
  # The input stays open: the host waits for more, so only the watch can end it before the bound.
  rm -f "$work/input"
  mkfifo "$work/input"
  kvale_run_host 120 "$bin" "$work/drop.rc" <"$work/input" >"$log" 2>"$work/$name.err" &
  host_pid=$!
  exec 7>"$work/input"
  echo "drop $(kvale_windows_path "$file")" >&7
  wait "$host_pid" || status=$?
  exec 7>&-
  took=$((SECONDS - started))
  if [ "$status" = 3 ] && grep -qxF -- "$expected" "$log" && [ "$took" -lt 60 ]; then
    echo "host_dialog: $name: status 3 after ${took}s with $(grep '^dialog: ' "$log")"
  else
    echo "host_dialog: $name FAILED: status $status after ${took}s, expected 3 and: $expected"
    sed 's/^/host: /' "$log"
    failures=$((failures + 1))
  fi
  # The file in the desktop folder was neither replaced nor removed.
  if [ "$(cat "$work/desk/Grüße.txt")" != "the one already there" ]; then
    echo "host_dialog: $name changed the desktop folder's Grüße.txt"
    failures=$((failures + 1))
  fi
done
echo "host_dialog: $failures failures"
[ "$failures" = 0 ]
