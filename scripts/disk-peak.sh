#!/usr/bin/env bash
# Samples the disk use of folders while something else runs, for a peak that no single look at
# the end would show (the tests make and remove their folders as they go):
#
#   disk-peak.sh [--every SECONDS] [--while PID] FILE FOLDER...
#
# Every SECONDS (default 5) it adds up the blocks used under the FOLDERs in one `du`, so that a
# file hard-linked in several places (the Wine prefixes cloned from one template) counts once,
# and file systems mounted below them (a tmpfs of a test) count not at all. After each look it
# writes `peak BYTES SAMPLES` to FILE (through a temporary file, so that a reader never sees half
# a line): the largest total so far and the number of looks. It runs until it is killed, or with
# --while until process PID has ended.
set -u
every=5
while_pid=
while [ $# -gt 0 ]; do
  case "$1" in
    --every) every=${2:?--every needs seconds}; shift 2 ;;
    --while) while_pid=${2:?--while needs a process id}; shift 2 ;;
    *) break ;;
  esac
done
file=${1:?usage: disk-peak.sh [--every SECONDS] [--while PID] FILE FOLDER...}
shift
[ $# -gt 0 ] || { echo "disk-peak: no folder to sample" >&2; exit 2; }

peak=0
samples=0
while :; do
  # Files that vanish while du walks the tree make it complain; its total still stands.
  total=$(du -s -x -c --block-size=1 "$@" 2>/dev/null | tail -n 1 | cut -f 1)
  total=${total:-0}
  samples=$((samples + 1))
  [ "$total" -gt "$peak" ] && peak=$total
  echo "peak $peak $samples" >"$file.new" && mv -f "$file.new" "$file"
  if [ -n "$while_pid" ] && ! kill -0 "$while_pid" 2>/dev/null; then
    break
  fi
  sleep "$every"
done
