#!/usr/bin/env bash
# The disk sampler of fresh-root.sh keeps the largest total it saw, not the last: a 40 MB file
# made and removed while it runs stays in its peak. A file hard-linked in two of the folders
# sampled counts once, and the sampler ends by itself once the process it watches has ended.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
say() { echo "disk_peak: $*"; }
work=$(mktemp -d)
mkdir -p "$work/a" "$work/b"
failures=0
check() { if eval "$2"; then say "ok: $1"; else say "FAILED: $1"; failures=$((failures + 1)); fi; }

# Stands for the test command: lives until killed.
sleep 120 &
watched=$!
bash "$root/scripts/disk-peak.sh" --every 0.2 --while "$watched" "$work/peak" "$work/a" "$work/b" &
sampler=$!
trap 'kill "$watched" "$sampler" 2>/dev/null; rm -rf "$work"' EXIT
looks() {
  local n=0
  [ -f "$work/peak" ] && read -r _ _ n <"$work/peak"
  echo "${n:-0}"
}
# wait_looks N: until the sampler has written more than N looks (at most 20 s): a look that
# began after what was done before the call has ended.
wait_looks() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(looks)" -gt "$1" ] && return 0
    sleep 0.1
  done
  say "FAILED: waited 20 s for the sampler's look $(($1 + 1)); it has written $(looks)"
  exit 1
}
wait_looks 0
head -c 40000000 /dev/urandom >"$work/a/big"
ln "$work/a/big" "$work/b/big"
wait_looks $(($(looks) + 1))
rm -f "$work/a/big" "$work/b/big"
wait_looks $(($(looks) + 1))
read -r _ at_end _ <"$work/peak"
# The sampler ends within a look of the watched process.
kill "$watched"
wait "$watched" 2>/dev/null
for ((i = 0; i < 30; i++)); do kill -0 "$sampler" 2>/dev/null || break; sleep 0.1; done
check "the sampler ended with the process it watched" '! kill -0 "$sampler" 2>/dev/null'
kill "$sampler" 2>/dev/null
read -r word peak samples <"$work/peak"
say "peak $peak bytes in $samples looks"
check "its file reads 'peak BYTES SAMPLES'" '[ "$word" = peak ] && [ "$samples" -ge 5 ]'
check "the peak holds the 40 MB file once" '[ "$peak" -ge 40000000 ] && [ "$peak" -lt 60000000 ]'
check "the peak is kept after the file went" '[ "$at_end" -ge 40000000 ]'
[ $failures = 0 ] || exit 1
say "passed"
