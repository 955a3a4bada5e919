#!/usr/bin/env bash
# Builds the libFuzzer targets natively with clang (build/fuzz) and runs each of them.
#
#   bash scripts/fuzz.sh --brief       20000 runs per target (the test command's share)
#   bash scripts/fuzz.sh --runs N      N runs per target
#   bash scripts/fuzz.sh --seconds N   N seconds per target; prints the executions each reached
#
# The targets run side by side. Names after the mode run those targets alone
# (e.g. --seconds 1800 fuzz_binding_line fuzz_config_text). With --brief and --runs each target is
# one process under the sanitizers' usual options. A --seconds run is tuned for rate: each target
# runs in libFuzzer's fork mode with KVALE_JOBS (or nproc) / (number of targets) workers (one
# process when that is 1), its executions counted over all workers; ASan keeps a smaller quarantine (4 MB of recent
# frees) and no allocation stacks in its reports (replaying the finding gives them); and
# fuzz_config_text runs a build of the reader without the comparison hooks (fuzz_config_text_edges).
# A target with a dictionary (tests/fuzz/<target>.dict) is given it in every mode.
#
# Every run starts from a copy of the seed corpus in tests/fuzz/corpus/<target>, so the repository's
# corpus is never written; what a long run learns is kept in build/fuzz/corpus/<target> and taken up
# by the next long run. A finding is saved as build/fuzz/findings/<target>/crash-* (or leak-*,
# timeout-*, with the run's log as last.log) and makes the script exit with 1. One summary line
# per target. Replay a finding with: build/fuzz/tests/fuzz/<target> <file>
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
targets=(fuzz_binding_line fuzz_workarea fuzz_drop_path fuzz_ole_names fuzz_config_text fuzz_exif_orientation
  fuzz_image_header fuzz_icon_layout fuzz_icon_ini)
usage="usage: fuzz.sh --brief | --runs N | --seconds N  [TARGET...]"

mode=runs
amount=20000
case "${1:---brief}" in
  --brief) mode=runs; amount=20000; shift $(($# > 0 ? 1 : 0)) ;;
  --runs) mode=runs; amount=${2:?$usage}; shift 2 ;;
  --seconds) mode=seconds; amount=${2:?$usage}; shift 2 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
case "$amount" in
  ''|*[!0-9]*) echo "fuzz.sh: not a count: $amount" >&2; exit 2 ;;
esac
if [ $# -gt 0 ]; then
  for name in "$@"; do
    case " ${targets[*]} " in
      *" $name "*) ;;
      *) echo "fuzz.sh: no such target: $name (${targets[*]})" >&2; exit 2 ;;
    esac
  done
  targets=("$@")
fi

# The binary a target runs: the long runs of the configuration reader take the build without
# comparison hooks (half of each input's time; the dictionary gives the words they taught).
binary() {
  if [ "$mode" = seconds ] && [ "$1" = fuzz_config_text ]; then
    echo "$build/tests/fuzz/fuzz_config_text_edges"
  else
    echo "$build/tests/fuzz/$1"
  fi
}

binaries_extra() {
  [ "$mode" = seconds ] || return 0
  case " ${targets[*]} " in *" fuzz_config_text "*) echo fuzz_config_text_edges ;; esac
}

# Workers per target in a --seconds run: the cores (KVALE_JOBS, or all) shared among the targets
# run side by side.
workers=$(( ${KVALE_JOBS:-$(nproc)} / ${#targets[@]} ))
[ "$workers" -ge 1 ] || workers=1

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is needed for the fuzzers" >&2
  exit 1
fi
# Two runs at once share the build (one builds while the other waits) but not their working files.
mkdir -p "$build"
gen=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$build/CMakeCache.txt" ] && gen=(-G Ninja)
buildlog=$(mktemp "$build/build.XXXXXX.log")
(
  flock 9
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug &&
    cmake --build "$build" -j "${KVALE_JOBS:-$(nproc)}" --target "${targets[@]}" $(binaries_extra)
) 9>"$build/.build-lock" >"$buildlog" 2>&1 || {
  cat "$buildlog" >&2
  rm -f "$buildlog"
  exit 1
}
rm -f "$buildlog"
runs=$(mktemp -d "$build/run.XXXXXX")
trap 'rm -rf "$runs"' EXIT

# Longest input per target: binding lines may run past the host's 4096-byte buffer; a
# configuration has room for a line past its 4095-character limit and many short ones; a drop is
# two paths of 259 UTF-16 units, two bytes each; a JPEG head holds a whole APP1 segment (65537
# bytes with its marker) behind a few others. An image header has room for a few
# segments before the frame. An icon layout file has room for a few layouts and lines with names
# of 255 escaped units; an INI text for a value past its 1024-unit bound in UTF-16.
max_len() {
  case "$1" in
    fuzz_exif_orientation) echo 70000 ;;
    fuzz_binding_line) echo 10000 ;;
    fuzz_config_text) echo 5000 ;;
    fuzz_drop_path) echo 1100 ;;
    fuzz_ole_names) echo 9000 ;;
    fuzz_image_header) echo 2000 ;;
    fuzz_icon_layout) echo 8000 ;;
    fuzz_icon_ini) echo 4000 ;;
    *) echo 400 ;;
  esac
}

run_one() {
  local target=$1 work="$runs/$1" findings="$build/findings/$1"
  mkdir -p "$work/corpus" "$findings"
  cp "$root/tests/fuzz/corpus/$target/"* "$work/corpus/"
  local corpora=("$work/corpus")
  local limit=(-runs="$amount")
  local asan=detect_leaks=1:strict_string_checks=1
  local extra=()
  [ -f "$root/tests/fuzz/$target.dict" ] && extra+=(-dict="$root/tests/fuzz/$target.dict")
  if [ "$mode" = seconds ]; then
    mkdir -p "$build/corpus/$target"
    corpora=("$build/corpus/$target" "$work/corpus")  # new inputs go to the first
    limit=(-max_total_time="$amount")
    # The default quarantine (256 MB) hands every allocation fresh pages: a third of the time
    # went to page faults. 4 MB still holds the frees of many inputs.
    asan=$asan:quarantine_size_mb=4:malloc_context_size=0
    [ "$workers" -gt 1 ] && extra+=(-fork="$workers")
  fi
  ASAN_OPTIONS=$asan \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$(binary "$target")" "${limit[@]}" -max_len="$(max_len "$target")" -timeout=60 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" "${corpora[@]}" \
      >"$work/log" 2>&1
  echo $? >"$work/rc"
}

for target in "${targets[@]}"; do
  if [ ! -x "$(binary "$target")" ]; then
    echo "fuzz.sh: $target was not built (no libFuzzer in this clang?)" >&2
    exit 1
  fi
done
for target in "${targets[@]}"; do run_one "$target" & done
wait

failed=0
for target in "${targets[@]}"; do
  work="$runs/$target"
  findings="$build/findings/$target"
  rc=$(cat "$work/rc")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  # A run stopped by a finding prints no final figures, nor does fork mode (its status lines count
  # the executions of all workers): the last status line counts instead.
  [ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$work/log" | tail -n 1)
  corpus=$(sed -n 's/^#[0-9]*.*corp: \([0-9]*\).*/\1/p' "$work/log" | tail -n 1)
  if [ "$rc" = 0 ]; then
    echo "$target: ok, ${execs:-?} executions, corpus ${corpus:-?} inputs"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/log" | tail -n 1)
    cp "$work/log" "$findings/last.log"
    echo "$target: FAULT after ${execs:-?} executions (exit $rc), input ${artifact:-unknown}," \
      "log $findings/last.log"
    grep -m 3 -E 'property broken|ERROR: (Address|Leak)Sanitizer|runtime error' "$work/log" |
      sed 's/^/    /'
  fi
done
exit $failed
