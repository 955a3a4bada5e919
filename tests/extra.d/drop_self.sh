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
trap 'kvale_host_down; kvale_wine_down' EXIT
kvale_display_up --private
kvale_wine_env "$build_root"

refusal='"kVale - ERROR!" "Cannot copy the desktop folder, or a folder holding it, into itself!"'
runs=0
refused() { grep -qF "dialog: $refusal" "$log"; }
host_ended() { ! kill -0 "$KVALE_HOST_PID" 2>/dev/null; }  # a box ends it
documents_copied() {
  cmp -s "$work/home/user/Documents/letter.txt" "$work/home/user/Desktop/to-documents/letter.txt"
}
# drop_on BACKGROUND PATH UNTIL: one host run that drops PATH and quits once UNTIL (a command)
# holds, or the host ended by itself (a box ends it), or 60 s passed; its status in $status,
# its output in $log. The worker's copy, or its box, is waited for: a quit that came first
# would end the worker before it.
drop_on() {
  runs=$((runs + 1))
  log=$work/host-$runs.log
  cat >"$work/drop.rc" <<RC
kValeDesktopFolder "$(kvale_windows_path "$work/home/user/Desktop")"
kValeCopyFolders true
kValeCopyInBackground $1
RC
  kvale_start_host "$bin" "$work/input" "$log" "$work/wine-$runs.err" \
    --config "$(kvale_windows_path "$work/drop.rc")"
  echo "drop $(kvale_windows_path "$2")" >&7
  local tenths
  for ((tenths = 0; tenths < 600; tenths++)); do
    "$3" && break
    kill -0 "$KVALE_HOST_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$KVALE_HOST_PID" 2>/dev/null; then
    exec 7>&-
    kvale_wait_exit "$KVALE_HOST_PID" 5
    status=$KVALE_EXIT_STATUS
  elif kvale_quit_host 30; then
    status=$KVALE_EXIT_STATUS
  else
    status="still running 30 s after the quit"
    kvale_host_down
  fi
  KVALE_HOST_PID=
}
fail() {
  say "FAILED: $*"
  sed 's/^/host: /' "$log" | tail -n 20
  exit 1
}

for background in false true; do
  for link in to-user to-desktop; do
    what="$link (kValeCopyInBackground $background)"
    drop_on "$background" "$work/$link" host_ended
    refused || fail "$what: no refusal box within 60 s (status $status)"
    [ -z "$(ls -A "$work/home/user/Desktop")" ] || fail "$what: something was written: $(ls -A "$work/home/user/Desktop")"
    say "$what: refused, nothing written"
  done
  drop_on "$background" "$work/to-documents" documents_copied
  [ "$status" = 0 ] && grep -q '^host: exit 0$' "$log" || fail "to-documents: the host ended with status $status"
  documents_copied || fail "to-documents (kValeCopyInBackground $background): not copied within 60 s"
  rm -rf "$work/home/user/Desktop/to-documents"
  say "to-documents (kValeCopyInBackground $background): copied"
done
