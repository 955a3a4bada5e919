#!/usr/bin/env bash
# The test archive as a user runs it: unpacked into a fresh folder, its run-tests.cmd run by
# `wine cmd /c run-tests.cmd`, as on a 64-bit Windows of one's own. Checked: the exit status and
# the last line, a summary for each test program of both architectures, the logs under %TEMP%,
# nothing written beside the unpacked files, and the same cases run as the test programs of the
# build trees hold (the ones the test command runs in process). Short runs after it: through
# the other cmd (32-bit or 64-bit), which must find a 64-bit Windows too and count a program
# that ends without its summary as a failure, with a program that hangs past the time limit,
# and as on a 32-bit Windows (x86 alone).
#
#   archive_test.sh [ARCHIVE]   after the i686 and x86_64 builds of scripts/build.sh; without
#                               ARCHIVE, the one package_test.sh made, else one made here
#   archive_test.sh --run x86|x64 [ARCHIVE]
#                               the whole run of one architecture alone (`run-tests.cmd x86`, or
#                               x64), in a folder and a prefix of its own, which needs no build
#                               tree (minutes: the test command starts the two as soon as the
#                               archive is made)
#   archive_test.sh --check     the rest, after the builds, on what the two runs of --run left:
#                               between them, every program of both architectures
#
# Prints `PASS name` or `FAIL name` for each check, then exits nonzero when one failed.
set -u
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=$root/build/archive-test
trap kvale_wine_down EXIT

failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
# same NAME EXPECTED ACTUAL: one check that two texts are equal, both shown when they are not.
same() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -n 20 | sed 's/^/  /'
  fi
}

mode=all
only=
case "${1:-}" in
  --run)
    mode=--run
    only=${2:-}
    case "$only" in x86 | x64) ;; *) echo "usage: archive_test.sh --run x86|x64 [ARCHIVE]" >&2; exit 2 ;; esac
    shift 2 ;;
  --check) mode=--check; shift ;;
esac
version=$(tr -d ' \t\r\n' <VERSION)
archive=${1:-$root/build/package-test/dist-here/kvale-tests-$version.zip}
if [ $mode != --check ] && [ ! -f "$archive" ]; then
  archive=$work/dist/kvale-tests-$version.zip
  mkdir -p "$work"
  if ! bash scripts/package.sh --dist "$work/dist" >"$work.package.log" 2>&1; then
    tail -n 20 "$work.package.log"
    fail "package.sh ($work.package.log)"
    exit 1
  fi
fi

# Every file under a folder with its hash, in a fixed order.
tree_state() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

# The whole run, in $work/RUN: `whole` for run-tests.cmd as the user starts it, x86 or x64 for
# one architecture's half. Each has its unpacked archive (unpacked/), its prefix, what
# run-tests.cmd printed (run.txt), the unpacked files' state before (before.state), the logs
# folder as run-tests.cmd named it (logs.windows), %TEMP% there (temp.windows) and a copy of the
# logs (logs/).
runs=(x86 x64)
[ $mode = all ] && runs=(whole)
[ $mode = --run ] && runs=("$only")

kvale_display_up --private || { fail "Xvfb"; exit 1; }

# --- the whole run, as the user starts it (or one architecture of it)
if [ $mode != --check ]; then
  dir=$work/${runs[0]}
  rm -rf "$dir"
  mkdir -p "$dir/unpacked"
  echo "archive $archive"
  python3 -m zipfile -e "$archive" "$dir/unpacked"
  tree_state "$dir/unpacked" >"$dir/before.state"
  kvale_wine_env "$dir" || { fail "wine prefix"; exit 1; }
  argument=
  [ $mode = --run ] && argument=" $only"
  started=$(date +%s)
  (cd "$dir/unpacked" && timeout 1200 wine cmd /c "run-tests.cmd$argument" </dev/null \
     >"$dir/run.log" 2>"$dir/run.err")
  status=$?
  tr -d '\r' <"$dir/run.log" >"$dir/run.txt"
  echo "run-tests.cmd$argument under Wine: $(($(date +%s) - started)) s"
  cat "$dir/run.txt"
  same "run-tests.cmd$argument exits 0" 0 "$status"
  last=$(grep -v '^$' "$dir/run.txt" | tail -n 1)
  if [[ $last =~ ^[0-9]+\ passed,\ 0\ failed(,\ [0-9]+\ skipped)?$ ]] && [[ ! $last =~ ^0\  ]]; then
    pass "the last line of run-tests.cmd$argument is the total: $last"
  else
    fail "the last line of run-tests.cmd$argument is the total with nothing failed: '$last'"
  fi
  # The logs, kept here (the short runs below make the folder anew).
  sed -n 's/^kvale\.dll tests, logs in //p' "$dir/run.txt" | head -n 1 >"$dir/logs.windows"
  wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r' >"$dir/temp.windows"
  logs=$(winepath -u "$(cat "$dir/logs.windows")" 2>/dev/null)
  logs=${logs%/}
  [ -n "$logs" ] && [ -d "$logs" ] && cp -r "$logs" "$dir/logs"
  wineserver -k >/dev/null 2>&1 || true
  [ $mode = --run ] && { [ "$failed" = 0 ]; exit; }
fi
for run in "${runs[@]}"; do
  [ -f "$work/$run/run.txt" ] && [ -f "$work/$run/before.state" ] ||
    { fail "no whole run of $run to check: archive_test.sh --run $run first"; exit 1; }
done
kvale_wine_env "$work" || { fail "wine prefix"; exit 1; }
unpacked=$work/${runs[0]}/unpacked

# Each program of both architectures, and no other, ran and summed up; the total counts every
# case listed.
programs=()
for arch in i686 x86_64; do
  folder=x86; [ $arch = x86_64 ] && folder=x64
  for exe in "$root/build/$arch/bin"/kvale_tests*.exe; do programs+=("$folder/$(basename "$exe" .exe)"); done
done
same "the archive holds the test programs of the build trees" \
  "$(printf '%s\n' "${programs[@]}")" \
  "$(cd "$unpacked" && for f in x86/kvale_tests*.exe x64/kvale_tests*.exe; do echo "${f%.exe}"; done)"
# The programs' names as run-tests.cmd prints them, in any order (the order a folder lists).
printed_names() { printf '%s\n' "$@" | tr / '\\' | sed 's/$/.exe/' | sort; }
summed_programs() { grep -hE '^x(86|64)\\' "$@" | sort; }
run_texts=()
for run in "${runs[@]}"; do run_texts+=("$work/$run/run.txt"); done
same "a summary for each program" "$(printed_names "${programs[@]}")" \
  "$(summed_programs "${run_texts[@]}")"

# Each build-tree program's cases, SUITE.NAME a line, as `--gtest_list_tests` lists them.
mkdir -p "$work/lists"
cases=0
for program in "${programs[@]}"; do
  arch=i686; [ "${program%%/*}" = x64 ] && arch=x86_64
  list=$work/lists/${program/\//-}
  (cd "$root/build/$arch/bin" && wine "./${program#*/}.exe" --gtest_list_tests 2>/dev/null) |
    tr -d '\r' | awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }' | sort >"$list"
  cases=$((cases + $(wc -l <"$list")))
done
counted=0
for run in "${runs[@]}"; do
  last=$(grep -v '^$' "$work/$run/run.txt" | tail -n 1)
  if [[ $last =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed(,\ ([0-9]+)\ skipped)?$ ]]; then
    counted=$((counted + BASH_REMATCH[1] + BASH_REMATCH[2] + ${BASH_REMATCH[4]:-0}))
  fi
done
same "the total counts each case once" "$cases" "$counted"

# --- the logs, under %TEMP%, each run's; every report is looked for in the logs of the run
# that ran its architecture
for run in "${runs[@]}"; do
  same "the logs of run $run are in %TEMP%\\kvale-tests" "$(cat "$work/$run/temp.windows")\\kvale-tests" \
    "$(cat "$work/$run/logs.windows")"
done
logs_windows=$(cat "$work/${runs[0]}/logs.windows")
logs=$(winepath -u "$logs_windows" 2>/dev/null)
logs=${logs%/}
# The logs of the run that ran the programs of FOLDER (x86 or x64).
run_logs() { if [ "${runs[0]}" = whole ]; then echo "$work/whole/logs"; else echo "$work/$1/logs"; fi; }

# --- the same cases as the build trees' programs: each report against the program's list
# (`--gtest_list_tests`), name by name
report_cases() {
  python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    print(case.get("classname") + "." + case.get("name"))
PY
}
for program in "${programs[@]}"; do
  folder=${program%%/*}
  name=${program#*/}
  arch=i686; [ "$folder" = x64 ] && arch=x86_64
  report=$(run_logs "$folder")/$folder-$name.xml
  if [ ! -f "$report" ]; then
    fail "$program: no report $report"
    continue
  fi
  same "$program ran the cases of build/$arch/bin/$name.exe" \
    "$(cat "$work/lists/$folder-$name")" "$(report_cases "$report" | sort)"
done

# --- the other cmd, briefly, on a copy with one program more that ends without its summary
# (the checker, which wants arguments): it finds a 64-bit Windows too, and counts that program
# as a failure
first=$(wine cmd /c echo %PROCESSOR_ARCHITECTURE% 2>/dev/null | tr -d '\r')
other='C:\windows\syswow64\cmd.exe'
[ "$first" = x86 ] && other='C:\windows\system32\cmd.exe'
rm -rf "$work/spoilt"
cp -r "$unpacked" "$work/spoilt"
cp "$root/build/i686/bin/kvale-check.exe" "$work/spoilt/x86/kvale_tests_stray.exe"
(cd "$work/spoilt" && GTEST_FILTER='Shipped/BinaryTablesTest.*' timeout 300 wine "$other" /c run-tests.cmd \
   </dev/null >"$work/other-cmd.log" 2>/dev/null)
status=$?
tr -d '\r' <"$work/other-cmd.log" >"$work/other-cmd.txt"
same "run-tests.cmd through $other runs both architectures" \
  "$(printed_names "${programs[@]}" x86/kvale_tests_stray)" "$(summed_programs "$work/other-cmd.txt")"
same "a program that ends without its summary fails the run" 1 "$status"
if grep -q '^  FAILED  the program ended before its summary' "$work/other-cmd.txt" &&
   [[ $(grep -v '^$' "$work/other-cmd.txt" | tail -n 1) =~ ^[1-9][0-9]*\ passed,\ 1\ failed$ ]]; then
  pass "a program that ends without its summary counts as one failure"
else
  cat "$work/other-cmd.txt"
  fail "a program that ends without its summary counts as one failure"
fi

# --- the time limit, briefly, on a copy with one program more that hangs and has started another
# that hangs too (tests/archive/sleeper.cpp), with a limit of 20 s: both are ended, the program
# counts as failed under its name, its log is kept, and the last line still gives the totals
rm -rf "$work/hung"
cp -r "$unpacked" "$work/hung"
cp "$root/build/x86_64/bin/archive_sleeper.exe" "$work/hung/x64/kvale_tests_sleeper.exe"
started=$(date +%s)
(cd "$work/hung" && KVALE_TEST_LIMIT=20 GTEST_FILTER='Shipped/BinaryTablesTest.*' timeout 300 \
   wine cmd /c run-tests.cmd </dev/null >"$work/hung.log" 2>/dev/null)
status=$?
took=$(($(date +%s) - started))
tr -d '\r' <"$work/hung.log" >"$work/hung.txt"
echo "run-tests.cmd with a program that hangs, limit 20 s: $took s"
same "a program past the time limit fails the run" 1 "$status"
hung_log="$logs_windows\\x64-kvale_tests_sleeper.log"
same "the program past the time limit is ended and counted as failed under its name" \
  "x64\\kvale_tests_sleeper.exe|  FAILED  still running after 20 s, so it was ended: see $hung_log" \
  "$(grep -A1 -x 'x64\\kvale_tests_sleeper.exe' "$work/hung.txt" | paste -sd '|')"
hung_last=$(grep -v '^$' "$work/hung.txt" | tail -n 1)
if [[ $hung_last =~ ^[1-9][0-9]*\ passed,\ 1\ failed$ ]]; then
  pass "with a program past the time limit the last line gives the totals: $hung_last"
else
  cat "$work/hung.txt"
  fail "with a program past the time limit the last line gives the totals: '$hung_last'"
fi
if grep -q '^sleeper: started child' "$logs/x64-kvale_tests_sleeper.log" 2>/dev/null &&
   grep -q '^kvale-time-limit: .*kvale_tests_sleeper\.exe.* was still running after 20 s: ended$' \
     <(tr -d '\r' <"$logs/x64-kvale_tests_sleeper.log"); then
  pass "the log of the program past the time limit is kept, with why it was ended"
else
  fail "the log of the program past the time limit is kept, with why it was ended"
fi
# The processes of this prefix, in this root, whose command line names $1 and that still run
# (an ended one may stay a zombie of Wine's until it is reaped): pid, state and command line, a
# line each. Other runs of the test command on this machine, in other roots or folders, have
# processes of the same name.
running_here() {
  local pid state
  for pid in $(pgrep -f "$1" 2>/dev/null); do
    [ "/proc/$pid/root" -ef / ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" ||
      continue
    state=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d ' ' -f 1)
    [ -n "$state" ] && [ "$state" != Z ] || continue
    echo "$pid $state $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
}
# A process that Wine has ended leaves Linux a moment later (its threads get a signal to end),
# so the run may be over while they are still on their way out: waited for, at most 30 s.
for ((tenths = 0; tenths < 300; tenths++)); do
  still=$(running_here kvale_tests_sleeper)
  [ -z "$still" ] && break
  sleep 0.1
done
gone="the program past the time limit and the one it started no longer run"
if [ -z "$still" ]; then
  pass "$gone ($((tenths / 10)).$((tenths % 10)) s after the run)"
else
  fail "$gone: 30 s after the run these still do (pid, state, command line):"
  echo "$still" | sed 's/^/  /'
fi
if [ "$took" -lt 200 ]; then
  pass "the time limit ends the run's wait for the program ($took s)"
else
  fail "the time limit ends the run's wait for the program ($took s)"
fi

# --- as on a 32-bit Windows, briefly: the 32-bit cmd without the variable that tells it of a
# 64-bit Windows runs the x86 programs alone and says so
(cd "$unpacked" && GTEST_FILTER='Shipped/BinaryTablesTest.*' timeout 300 \
   wine 'C:\windows\syswow64\cmd.exe' /c 'set PROCESSOR_ARCHITEW6432=&& run-tests.cmd' \
   </dev/null >"$work/narrow.log" 2>/dev/null)
status=$?
tr -d '\r' <"$work/narrow.log" >"$work/narrow.txt"
x86_only=()
for program in "${programs[@]}"; do [ "${program%%/*}" = x86 ] && x86_only+=("$program"); done
same "on a 32-bit Windows run-tests.cmd runs the x86 programs alone" \
  "$(printed_names "${x86_only[@]}")" "$(summed_programs "$work/narrow.txt")"
if grep -qx 'x64: not run, this Windows is not a 64-bit x64 Windows' "$work/narrow.txt"; then
  pass "on a 32-bit Windows run-tests.cmd says x64 was not run"
else
  cat "$work/narrow.txt"
  fail "on a 32-bit Windows run-tests.cmd says x64 was not run"
fi
same "on a 32-bit Windows run-tests.cmd exits 0" 0 "$status"

# --- nothing written beside the unpacked files
for run in "${runs[@]}"; do
  same "nothing written beside the unpacked files of run $run" "$(cat "$work/$run/before.state")" \
    "$(tree_state "$work/$run/unpacked")"
done

[ "$failed" = 0 ]
