#!/usr/bin/env bash
# Drops onto a disk that fills up: the desktop folder is a 2 MB tmpfs (mounted here, so this
# runs as root only, and fails rather than skips otherwise) holding a 1 MB report.doc. Through
# kvale-host.exe, answering the boxes itself:
#   - a 3 MB report.doc dropped over it, answered Yes: the copy runs out of space, "Operation
#     Failed!" comes, and report.doc is byte for byte the old one, with nothing beside it;
#   - a 3 MB new.bin: the first copy fails part way and leaves nothing; the question comes, Yes
#     fails the same way, and the disk holds only the old report.doc;
#   - a 512 KB report.doc over it, answered Yes: it fits beside the old one while it is copied,
#     and replaces it.
#
#   drop_disk.sh BUILD_ROOT     e.g. build/x86_64, holding bin/kvale-host.exe and kvale.dll
#
# What it judged stays in BUILD_ROOT/drop_disk/ (the host's output in host.log).
set -eu
build_root=$(cd "${1:?usage: drop_disk.sh BUILD_ROOT}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$build_root/bin
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
kvale_need_build drop_disk "$bin" kvale.dll lsapi.dll kvale-host.exe || exit 2
say() { echo "drop_disk: $*"; }
if [ "$(id -u)" != 0 ]; then
  say "FAILED: mounting the small disk needs root"
  exit 1
fi
work=$build_root/drop_disk
disk=$work/disk
mountpoint -q "$disk" 2>/dev/null && umount "$disk"
rm -rf "$work"
mkdir -p "$work/src" "$disk"
cleanup() {
  kvale_host_down
  kvale_wine_down
  mountpoint -q "$disk" && umount "$disk"
  return 0
}
trap cleanup EXIT
mount -t tmpfs -o size=2m tmpfs "$disk"
kvale_display_up --private
kvale_wine_env "$build_root"

fail() {
  say "FAILED: $*"
  sed 's/^/host: /' "$KVALE_HOST_LOG"
  exit 1
}
wait_for() { kvale_wait_host_lines "$@"; }  # wait_for PATTERN COUNT SECONDS
# expect_box TEXT BUTTON: the next box shows TEXT; the host then presses BUTTON.
boxes=0
expect_box() {
  boxes=$((boxes + 1))
  wait_for '^dialog: ' "$boxes" 60 || fail "no box \"$1\""
  grep '^dialog: ' "$KVALE_HOST_LOG" | sed -n "${boxes}p" | grep -qF "\"$1\"" ||
    fail "box $boxes is not \"$1\""
  echo "answer $2" >&7
}
drops=0
drop() {  # drop FILE, then the boxes: TEXT BUTTON ...
  local file=$1
  shift
  drops=$((drops + 1))
  echo "drop $(kvale_windows_path "$file")" >&7
  while [ $# -gt 0 ]; do
    expect_box "$1" "$2"
    shift 2
  done
  wait_for '^drop: handled$' "$drops" 60 || fail "the drop of $file was not handled"
}
# Only report.doc, with the bytes of $1.
expect_disk() {
  local listed
  listed=$(ls -A "$disk" | tr '\n' ' ')
  [ "$listed" = "report.doc " ] || fail "$2: the disk holds: $listed"
  cmp -s "$1" "$disk/report.doc" || fail "$2: report.doc is not the expected one"
  say "$2: report.doc as expected, nothing beside it"
}

head -c 1048576 /dev/urandom >"$work/old.doc"
cp "$work/old.doc" "$disk/report.doc"
head -c 3145728 /dev/urandom >"$work/src/report.doc"
head -c 3145728 /dev/urandom >"$work/src/new.bin"
mkdir -p "$work/small"
head -c 524288 /dev/urandom >"$work/small/report.doc"
echo "kValeDesktopFolder \"$(kvale_windows_path "$disk")\"" >"$work/disk.rc"

kvale_start_host "$bin" "$work/input" "$work/host.log" "$work/wine.err" \
  --config "$(kvale_windows_path "$work/disk.rc")" --answer-dialogs
wait_for '^registered: 9265' 1 90 || fail "the module did not start"

drop "$work/src/report.doc" "File already exists. Overwrite?" yes "Operation Failed!" ok
expect_disk "$work/old.doc" "an overwrite that did not fit"
drop "$work/src/new.bin" "File already exists. Overwrite?" yes "Operation Failed!" ok
expect_disk "$work/old.doc" "a new name that did not fit"
drop "$work/small/report.doc" "File already exists. Overwrite?" yes
expect_disk "$work/small/report.doc" "an overwrite that fits"
kvale_quit_host 30 || fail "the host did not end"
[ "$KVALE_EXIT_STATUS" = 0 ] || fail "the host ended with status $KVALE_EXIT_STATUS"
say "$boxes boxes, as expected"
