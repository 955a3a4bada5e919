#!/usr/bin/env bash
# A recycle while the overwrite question is open, as the family's hosts do it: kvale-host.exe
# acts on requests inside the box's own loop (--at-once), unloads the module on a recycle and
# keeps its old address reserved (--reload-elsewhere), and answers the boxes itself. First a
# plain recycle: the module must come back at another address and take a drop. Then a drop
# whose destination exists: while its question is open the module is recycled, and only then
# is the question answered Yes. The host must live on, the file be overwritten, the next drop
# work and the host end cleanly.
#
#   drop_recycle.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/drop_recycle/ (the host's output in host.log).
set -eu
build_root=$(cd "${1:?usage: drop_recycle.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build drop_recycle "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
say() { echo "drop_recycle: $*"; }
work=$build_root/drop_recycle
rm -rf "$work"
mkdir -p "$work/src" "$work/desk"
cleanup() {
  kvale_host_down
  kvale_wine_down
}
trap cleanup EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

fail() {
  say "FAILED: $*"
  sed 's/^/host: /' "$KVALE_HOST_LOG"
  [ -s "$work/wine.err" ] && tail -n 20 "$work/wine.err" | sed 's/^/wine: /'
  exit 1
}
wait_for() { kvale_wait_host_lines "$@"; }  # wait_for PATTERN COUNT SECONDS
drop_line() { echo "drop $(kvale_windows_path "$1")"; }
loaded_at() { sed -n 's/^module loaded at //p' "$KVALE_HOST_LOG" | sed -n "${1}p"; }

echo "kValeDesktopFolder \"$(kvale_windows_path "$work/desk")\"" >"$work/drop.rc"
echo "first" >"$work/src/first.txt"
echo "the new text" >"$work/src/same.txt"
echo "the old text" >"$work/desk/same.txt"
echo "after" >"$work/src/after.txt"

kvale_start_host "$bin" "$work/input" "$work/host.log" "$work/wine.err" \
  --config "$(kvale_windows_path "$work/drop.rc")" --answer-dialogs --at-once --reload-elsewhere
wait_for '^start: initModuleEx = 0$' 1 90 || fail "the module did not start"

# A plain recycle: back at another address, and drops work.
echo recycle >&7
wait_for '^start: initModuleEx = 0$' 2 30 || fail "no start after the first recycle"
grep -q '^recycle: old place .* reserved$' "$KVALE_HOST_LOG" || fail "the old place was not reserved"
[ -n "$(loaded_at 2)" ] && [ "$(loaded_at 2)" != "$(loaded_at 1)" ] ||
  fail "loaded at $(loaded_at 1), then at $(loaded_at 2)"
drop_line "$work/src/first.txt" >&7
wait_for '^drop: handled$' 1 30 || fail "the drop after the recycle was not handled"
cmp -s "$work/src/first.txt" "$work/desk/first.txt" || fail "first.txt was not copied"
say "a plain recycle: loaded at $(loaded_at 1), then at $(loaded_at 2); the drop was copied"

# The recycle inside the question.
drop_line "$work/src/same.txt" >&7
wait_for '^dialog: .*"File already exists. Overwrite?"$' 1 30 || fail "no question"
echo recycle >&7
wait_for '^start: initModuleEx = 0$' 3 30 || fail "no start after the recycle inside the question"
echo "answer yes" >&7
wait_for '^drop: handled$' 2 30 || fail "the drop did not come back from its question"
[ "$(cat "$work/desk/same.txt")" = "the new text" ] || fail "same.txt was not overwritten"
say "recycled inside the question, answered afterwards: the host lives on, same.txt overwritten"
drop_line "$work/src/after.txt" >&7
wait_for '^drop: handled$' 3 30 || fail "the next drop was not handled"
cmp -s "$work/src/after.txt" "$work/desk/after.txt" || fail "after.txt was not copied"
kvale_quit_host 30 || fail "the host did not end"
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
say "the next drop was copied, and the host ended cleanly"
