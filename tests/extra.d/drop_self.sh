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
# drop_on BACKGROUND PATH DONE: one host run that drops PATH and is told to quit once the shell
# command DONE holds (the copy made), or that ends by itself first (a box ends it at once: DONE
# `false` waits for that), both within 60 s; its status in $status, its output in $log. Not a
# fixed time before the quit: on a loaded machine the worker may not have looked at the drop
# yet, and the stop would end it. A quit written after the host ended fails without a signal.
drop_on() {
  local tenths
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
  for ((tenths = 0; tenths < 600; tenths++)); do
    kill -0 "$KVALE_HOST_PID" 2>/dev/null || break
    eval "$3" && break
    sleep 0.1
  done
  if kill -0 "$KVALE_HOST_PID" 2>/dev/null; then
    eval "$3" || fail "$what: after 60 s the host still runs and '$3' does not hold"
    kvale_quit_host 30 || fail "$what: the host did not end within 30 s of the quit"
  else
    exec 7>&-
    kvale_wait_exit "$KVALE_HOST_PID" 10 || fail "$what: the host did not end"
    KVALE_HOST_PID=
  fi
  status=$KVALE_EXIT_STATUS
}
fail() {
  say "FAILED: $*"
  sed 's/^/host: /' "$log" | tail -n 20
  exit 1
}

trap '' PIPE
refused() { grep -qF "dialog: $refusal" "$log"; }
copied() { cmp -s "$work/home/user/Documents/letter.txt" "$work/home/user/Desktop/to-documents/letter.txt"; }
for background in false true; do
  for link in to-user to-desktop; do
    what="$link (kValeCopyInBackground $background)"
    drop_on "$background" "$work/$link" false
    refused || fail "$what: no refusal box (status $status)"
    [ -z "$(ls -A "$work/home/user/Desktop")" ] || fail "$what: something was written: $(ls -A "$work/home/user/Desktop")"
    say "$what: refused, nothing written"
  done
  what="to-documents (kValeCopyInBackground $background)"
  drop_on "$background" "$work/to-documents" copied
  [ "$status" = 0 ] && grep -q '^host: exit 0$' "$log" || fail "to-documents: the host ended with status $status"
  copied || fail "$what: not copied"
  rm -rf "$work/home/user/Desktop/to-documents"
  say "to-documents (kValeCopyInBackground $background): copied"
done
