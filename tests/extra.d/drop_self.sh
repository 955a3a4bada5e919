#!/usr/bin/env bash
# kValeCopyFolders in the stand-in host, through links made from the Linux side (Wine sees a
# Unix symbolic link to a folder as a link: its attributes carry the reparse-point bit), which a
# program under Wine 8 cannot make itself:
#   - a link to the desktop folder's parent, and a link to the desktop folder itself, each
#     dropped on the host's thread and on the worker's: refused with the module's box, the
#     desktop folder as empty as before;
#   - a link to a folder beside the desktop folder: copied whole.
#
#   drop_self.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/drop_self/ (each run's output in host-N.log).
set -eu
build_root=$(cd "${1:?usage: drop_self.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build drop_self "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
say() { echo "drop_self: $*"; }
work=$build_root/drop_self
rm -rf "$work"
mkdir -p "$work/home/user/Desktop" "$work/home/user/Documents"
echo "a letter" >"$work/home/user/Documents/letter.txt"
ln -s "$work/home/user" "$work/to-user"
ln -s "$work/home/user/Desktop" "$work/to-desktop"
ln -s "$work/home/user/Documents" "$work/to-documents"
trap kvale_wine_down EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

refusal='"kVale - ERROR!" "Cannot copy the desktop folder, or a folder holding it, into itself!"'
runs=0
# drop_on BACKGROUND PATH: one host run that drops PATH; its status in $status, its output in $log.
drop_on() {
  runs=$((runs + 1))
  log=$work/host-$runs.log
  cat >"$work/drop.rc" <<RC
kValeDesktopFolder "$(kvale_windows_path "$work/home/user/Desktop")"
kValeCopyFolders true
kValeCopyInBackground $1
RC
  status=0
  # The worker's copy is let run a moment before the quit.
  { echo "drop $(kvale_windows_path "$2")"; sleep 2; echo quit; } |
    kvale_run_host 120 "$bin" "$work/drop.rc" >"$log" 2>"$work/wine-$runs.err" || status=$?
}
fail() {
  say "FAILED: $*"
  sed 's/^/host: /' "$log" | tail -n 20
  exit 1
}

for background in false true; do
  for link in to-user to-desktop; do
    what="$link (kValeCopyInBackground $background)"
    drop_on "$background" "$work/$link"
    grep -qF "dialog: $refusal" "$log" || fail "$what: no refusal box (status $status)"
    [ -z "$(ls -A "$work/home/user/Desktop")" ] || fail "$what: something was written: $(ls -A "$work/home/user/Desktop")"
    say "$what: refused, nothing written"
  done
  drop_on "$background" "$work/to-documents"
  [ "$status" = 0 ] && grep -q '^host: exit 0$' "$log" || fail "to-documents: the host ended with status $status"
  cmp -s "$work/home/user/Documents/letter.txt" "$work/home/user/Desktop/to-documents/letter.txt" ||
    fail "to-documents (kValeCopyInBackground $background): not copied"
  rm -rf "$work/home/user/Desktop/to-documents"
  say "to-documents (kValeCopyInBackground $background): copied"
done
