#!/usr/bin/env bash
# Builds everything and runs every test: the native sanitizer tests of the pure logic, the
# checks of the scripts themselves (tests/scripts), the tests of the shipped kvale.dll under Wine
# for i686 and x86_64, the scripts in tests/extra.d for each architecture, the release and test
# archives (the test archive's run-tests.cmd under Wine), and a short run of each fuzzer.
#
# The steps run side by side within the processors this process may use (nproc, which honours
# taskset): each step has a weight, the processors it keeps busy, and a step starts once the
# steps it needs have ended and its weight fits beside the running ones, in the order listed
# below. Every step under Wine has its own prefix (a clone of the template), so its own
# wineserver, and its own X display; the Wine test programs run in shards (GoogleTest's
# GTEST_TOTAL_SHARDS), each a step of its own. Each step has a time limit; one ended by it takes
# the wineservers of its prefixes with it, so a hang fails that step alone.
#
# Prints each step's `test:` lines when it ends (`test: FAILED ...` for each failure), then the
# 10 slowest steps, and last one line: `N passed, N failed`; exits nonzero when anything failed.
# Each step's output is in its own log under build/ (named in its lines), and the step's lines in
# build/steps/ID.out.
#
#   KVALE_TEST_SHARDS   shards of each architecture's kvale_tests.exe (default 6)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
passed=0
failed=0
failures=()
say() { echo "test: $*"; }
fail() { failed=$((failed + 1)); failures+=("$1"); say "FAILED $1"; }
pass() { passed=$((passed + 1)); }

bash scripts/setup.sh || { echo "test: set-up failed"; echo "0 passed, 1 failed"; exit 1; }

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

cores=$(nproc)
shards=${KVALE_TEST_SHARDS:-6}
steps_dir=$root/build/steps
rm -rf "$steps_dir"
mkdir -p "$steps_dir"

# ---------------------------------------------------------------- what a step does
# These run inside a step's own shell: they count into its passed/failed/failures, which the
# step hands back when it ends.

# Reads a GoogleTest or CTest JUnit XML report: one `FAILED-CASE name` line per failed case, then
# "passed failed skipped". Prints nothing when the report cannot be read.
report_counts() {
  python3 - "$1" 2>/dev/null <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
passed = failed = skipped = 0
for case in root.iter("testcase"):
    name = (case.get("classname") or "") + "." + (case.get("name") or "")
    if case.find("failure") is not None or case.find("error") is not None:
        failed += 1
        print("FAILED-CASE " + name)
    elif (case.find("skipped") is not None or case.get("result") == "skipped"
          or case.get("status") in ("notrun", "disabled")):
        skipped += 1
    else:
        passed += 1
print(passed, failed, skipped)
PY
}

# add_report LABEL REPORT EXIT-STATUS LOG: adds a test program's results to the totals. A report
# that cannot be read or holds no test, or a failing exit status with no failed case, is a
# failure of its own; one ended by its time limit names the case it was running.
add_report() {
  local label=$1 report=$2 rc=$3 log=$4 counts n f k case
  if [ "$rc" = 124 ]; then
    case=$(kvale_running_case "$log")
    tail -n 40 "$log"
    fail "$label: ended by its time limit in ${case:-no case (none was running)} ($log)"
    return
  fi
  if [ ! -f "$report" ] || ! counts=$(report_counts "$report") || [ -z "$counts" ]; then
    case=$(kvale_running_case "$log")
    tail -n 40 "$log"
    fail "$label: no readable report, exit $rc${case:+, while running $case} ($log)"
    return
  fi
  echo "$counts" | grep '^FAILED-CASE' | while read -r _ c; do say "FAILED $label $c"; done
  read -r n f k < <(echo "$counts" | tail -n 1)
  passed=$((passed + n)); failed=$((failed + f))
  [ "$f" = 0 ] || failures+=("$label ($log)")
  say "$label: $n passed, $f failed, $k skipped"
  if [ "$n" = 0 ] && [ "$f" = 0 ]; then fail "$label: the report holds no test ($log)"; fi
  if [ "$f" = 0 ] && [ "$rc" != 0 ]; then fail "$label: exit $rc with no failed case ($log)"; fi
}

# run_step [--kept DIR] [--quiet] LABEL LOG SECONDS COMMAND...: one pass or one failure from the
# command's status, with its output in LOG; status 77 is neither (the step says why it cannot run
# here); --quiet counts no pass (a step that only sets up). On a failure: the last lines of LOG
# and, for a step that kept the host's output in DIR/host.log, the last lines of that.
run_step() {
  local kept= quiet=0
  if [ "$1" = --kept ]; then kept=$2; shift 2; fi
  if [ "$1" = --quiet ]; then quiet=1; shift; fi
  local label=$1 log=$2 seconds=$3
  shift 3
  local rc=0
  kvale_limited "$seconds" "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" = 0 ]; then
    [ $quiet = 1 ] || { pass; say "$label passed"; }
    return
  fi
  # 77: the step cannot run on this platform; it says why and counts neither way.
  if [ "$rc" = 77 ]; then
    say "$label skipped: $(tail -n 1 "$log")"
    return
  fi
  tail -n 30 "$log"
  if [ -n "$kept" ] && [ -s "$kept/host.log" ]; then
    say "last lines of $kept/host.log:"
    tail -n 20 "$kept/host.log"
  fi
  if [ "$rc" = 124 ]; then
    fail "$label: ended by its time limit of ${seconds}s ($log)"
  else
    fail "$label ($log)"
  fi
}

# run_checks LABEL LOG SECONDS SCRIPT [ARGUMENTS...]: a script that prints one `PASS name` or
# `FAIL name` line a check; each counts on its own. A failing exit status with no failed check,
# or no check at all, is a failure of its own.
run_checks() {
  local label=$1 log=$2 seconds=$3 rc=0 n f
  shift 3
  kvale_limited "$seconds" bash "$@" >"$log" 2>&1 </dev/null || rc=$?
  n=$(grep -c '^PASS ' "$log")
  f=$(grep -c '^FAIL ' "$log")
  grep '^FAIL ' "$log" | while read -r _ c; do say "FAILED $label: $c"; done
  passed=$((passed + n)); failed=$((failed + f))
  [ "$f" = 0 ] || failures+=("$label ($log)")
  say "$label: $n passed, $f failed"
  if [ "$rc" = 124 ]; then
    tail -n 20 "$log"
    fail "$label: ended by its time limit of ${seconds}s$(running_in_logs) ($log)"
  elif [ "$f" = 0 ] && [ "$rc" != 0 ]; then tail -n 20 "$log"; fail "$label: exit $rc ($log)"; fi
  if [ "$n" = 0 ] && [ "$f" = 0 ]; then tail -n 20 "$log"; fail "$label: no check ran ($log)"; fi
}

# For a step ended by its time limit whose test programs write their output under the folder
# CASE_LOGS (the test archive's run, in its prefix): ", in PROGRAM-LOG at CASE", from the log
# written last.
CASE_LOGS=
running_in_logs() {
  local last case
  [ -n "$CASE_LOGS" ] || return 0
  last=$(find "$CASE_LOGS" -path '*kvale-tests*' -name '*.log' -printf '%T@ %p\n' 2>/dev/null |
         sort -n | tail -n 1 | cut -d ' ' -f 2-)
  [ -n "$last" ] || return 0
  case=$(kvale_running_case "$last")
  printf ', in %s%s' "$(basename "$last")" "${case:+ at $case}"
}

# The bodies of the steps.
step_build() {  # ARCH
  # On the longest path: each with every processor's build jobs (the two keep them all busy
  # while both run, and the one left does when the other has ended).
  KVALE_JOBS=$cores run_step --quiet "$1 build" "build/$1.log" 1800 bash scripts/build.sh "$1" \
    -DKVALE_TEST_FILES=
}
step_native_build() {
  run_step --quiet "native build" build/native.log 1800 bash scripts/build.sh native
}
step_native_tests() {
  local rc=0
  rm -f build/native/native.xml
  kvale_limited 900 ctest --test-dir build/native --output-on-failure -j "$cores" \
    --output-junit native.xml >build/native/native-ctest.log 2>&1 </dev/null || rc=$?
  add_report native build/native/native.xml $rc build/native/native-ctest.log
}
step_template() {
  run_step --quiet "wine template" build/wine-template-made.log 600 \
    bash -c 'source scripts/wine-env.sh && kvale_wine_template'
}
# step_wine_program ARCH PROGRAM TAG LABEL LOG REPORT SECONDS [VARIABLE=VALUE...]: a Wine test
# program of ARCH on a private display with a prefix of its own (TAG), in an environment with the
# VARIABLEs given (GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX for a shard, GTEST_FILTER).
step_wine_program() {
  local arch=$1 program=$2 label=$4 log=$5 report=$6 seconds=$7 other=x86_64 rc=0
  local bin=$root/build/$arch/bin
  export KVALE_WINE_PREFIX_TAG=$3
  shift 7
  [ "$arch" = x86_64 ] && other=i686
  kvale_display_up --private || { fail "$label: no X display"; return; }
  kvale_wine_env "build/$arch" || { fail "$label: no wine prefix"; return; }
  rm -f "$bin/$report"
  cd "$bin" || { fail "$label: no $bin"; return; }
  kvale_limited "$seconds" env KVALE_OTHER_DLL="$(kvale_windows_path "$root/build/$other/bin/kvale.dll")" \
    "$@" wine "./$program" --gtest_output="xml:$report" >"$root/$log" 2>&1 </dev/null || rc=$?
  cd "$root" || return
  add_report "$label" "$bin/$report" $rc "$log"
}
step_extra() {  # ARCH SCRIPT
  local arch=$1 name
  name=$(basename "$2" .sh)
  export KVALE_WINE_PREFIX_TAG=$name
  # Each script keeps what it judged in BUILD_ROOT/NAME/, the host's output as host.log.
  run_step --kept "build/$arch/$name" "$arch $name" "build/$arch/$name.log" 300 \
    bash "$2" "$root/build/$arch"
}
# The packagings and their checks, in three steps, take the commit's date once: a commit made
# meanwhile must not give the check another date than the archives.
package_epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null)}
step_packaging() {  # here|elsewhere
  SOURCE_DATE_EPOCH=$package_epoch run_checks package "build/package-$1.log" 1800 \
    tests/package/package_test.sh --make "$1"
}
step_archive_run() {  # x86|x64
  CASE_LOGS=$root/build/archive-test/$1/wineprefix/drive_c/users
  run_checks "test archive $1" "build/archive-test-run-$1.log" 900 tests/archive/archive_test.sh \
    --run "$1" "$root/$tests_archive"
}
# The test archive from the two builds' trees: a copy of their programs, seconds.
step_test_archive() {
  rm -f "$tests_archive"
  SOURCE_DATE_EPOCH=$package_epoch run_step --quiet "test archive packaging" \
    build/package-tests.log 300 bash scripts/package_tests.sh --trees build "$(dirname "$tests_archive")"
}
step_package() {
  export KVALE_WINE_PREFIX_TAG=package
  SOURCE_DATE_EPOCH=$package_epoch KVALE_TESTS_ARCHIVE_RUN=$root/$tests_archive \
    run_checks package build/package-test.log 600 tests/package/package_test.sh --check
}
step_template_check() {
  run_step "wine template" build/wine-template.log 120 \
    bash -c 'source scripts/wine-env.sh && kvale_wine_template_check'
}

# ---------------------------------------------------------------- the steps and their order
# step ID WEIGHT NEEDS LABEL FUNCTION ARGUMENTS...: NEEDS is a comma-separated list of step ids
# that must have passed (or, written ~ID, only ended) before it starts. WEIGHT is in tenths of a
# processor, or `busy` for a step that keeps every processor busy on its own (a build): such
# steps run at a lower priority (nice 10) beside the others, so that what runs under Wine, which
# mostly waits and then must answer in time, gets a processor when it wakes; at most three of
# them run at a time. The two builds, which nearly every other step waits for, run at the
# normal priority (nice_of) until the first step under Wine that needs them starts (they have
# ended by then), the other busy steps at nice 10 throughout. The order of the calls is the
# order in which steps start.
ids=()
declare -A weight_of needs_of label_of command_of nice_of holds_of
step() {
  local id=$1
  ids+=("$id")
  weight_of[$id]=$2
  needs_of[$id]=$3
  label_of[$id]=$4
  shift 4
  command_of[$id]=$(printf '%q ' "$@")
}
busy_max=3
# Each of them with about half the processors' build jobs (the two builds excepted): three at a
# time keep them all busy.
export KVALE_JOBS=$((cores / 2 + 1))
all=$((cores * 10))
wine_needs=build-i686,build-x86_64,template
wine_steps=

# The builds first: the tests under Wine, the test archive and the packaging here all take
# their programs from these two trees (built once, with every test), so they are the head of
# the longest path.
builds=build-i686,build-x86_64
for arch in i686 x86_64; do
  step "build-$arch" busy "" "$arch build" step_build "$arch"
  nice_of[build-$arch]=0
done
version=$(tr -d ' \t\r\n' <VERSION)
tests_archive=build/package-test/dist-tests/kvale-tests-$version.zip
if [ -f tests/archive/archive_test.sh ]; then
  step test-archive 10 "$builds" "test archive packaging" step_test_archive
fi
# The packaging here builds only the native checker (for the example's picture); the one in
# another folder builds five trees from nothing, the longest of the busy steps, so it takes the
# third of them from the start. Their checks come after the steps under Wine.
if [ -f tests/package/package_test.sh ]; then
  step package-here busy "$builds" "package here" step_packaging here
  step package-elsewhere busy "" "package elsewhere" step_packaging elsewhere
fi
# The template prefix is mostly wineboot waiting.
step template 10 "" "wine template set-up" step_template
for script in tests/scripts/*.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .sh)
  step "script-$name" 10 "" "$name" run_step "$name" "build/$name.log" 120 bash "$script"
done
# The test archive, unpacked and run as on a Windows of one's own: the whole run first, as soon
# as the archive is there, each architecture's half a step of its own (minutes each, the
# longest steps under Wine), the rest after them.
if [ -f tests/archive/archive_test.sh ]; then
  for folder in x86 x64; do
    step "archive-run-$folder" 10 "template,test-archive" "test archive run $folder" \
      step_archive_run $folder
    holds_of[archive-run-$folder]=disk
  done
  step archive 10 "$wine_needs,~archive-run-x86,~archive-run-x64" "test archive" run_checks \
    "test archive" build/archive-test.log 600 tests/archive/archive_test.sh --check
  wine_steps+=",~archive-run-x86,~archive-run-x64,~archive"
  archive_runs=1
fi
# The other steps that hold the disk come after the test archive's two halves, which take it
# first (its checks then run beside them): step ID needs them ended too.
after_archive_run() {
  [ -n "${archive_runs:-}" ] || return 0
  needs_of[$1]+=",~archive-run-x86,~archive-run-x64"
}
# The longest steps under Wine first. The cases that copy files of a gibibyte and more (the
# background copies, the progress window's files) run apart from the shards, one architecture
# at a time (they hold the `disk`), and not during the test archive's run, which has them too:
# two at once would take another gigabyte.
big='DropBackground.*:DropProgress.ThreeFiles*:DropProgress.StaysBelow*:DropProgress.Esc*'
big+=':OleDropTest.AMoveCancelledHalfway*'
for arch in i686 x86_64; do
  step "$arch-tests-big" 10 "$wine_needs" "$arch tests of big copies" step_wine_program "$arch" \
    kvale_tests.exe tests-big "$arch big copies" "build/$arch/tests-big.log" results-big.xml 300 \
    GTEST_FILTER="$big"
  holds_of[$arch-tests-big]=disk
  after_archive_run "$arch-tests-big"
  wine_steps+=",~$arch-tests-big"
done
for arch in i686 x86_64; do
  for ((k = 1; k <= shards; k++)); do
    step "$arch-tests-$k" 10 "$wine_needs" "$arch tests $k/$shards" step_wine_program "$arch" \
      kvale_tests.exe "tests-$k" "$arch $k/$shards" "build/$arch/tests-$k.log" "results-$k.xml" \
      300 GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX=$((k - 1)) GTEST_FILTER="-$big"
    wine_steps+=",~$arch-tests-$k"
  done
done
for arch in i686 x86_64; do
  step "$arch-utf8" 10 "$wine_needs" "$arch utf8" step_wine_program "$arch" \
    kvale_tests_utf8.exe utf8 "$arch utf8" "build/$arch/tests-utf8.log" results-utf8.xml 300
  wine_steps+=",~$arch-utf8"
done
# The mouse tests again with the icons on over an empty folder: the empty desktop keeps every
# binding exactly.
for arch in i686 x86_64; do
  empty=$root/build/$arch/icons-empty-desktop
  mkdir -p "$empty"
  rm -f "$empty"/* "$empty.layout"
  # Through drive Z:, which every prefix made here maps to / (no prefix is chosen yet).
  config="kValeIcons"$'\n'"kValeDesktopFolder \"Z:${empty//\//\\}\""$'\n'
  config+="kValeIconsLayoutFile \"Z:${empty//\//\\}.layout\""
  step "$arch-icons-mouse" 10 "$wine_needs" "$arch mouse with icons" step_wine_program "$arch" \
    kvale_tests.exe icons-mouse "$arch mouse with icons" "build/$arch/tests-icons-mouse.log" \
    results-icons-mouse.xml 300 GTEST_FILTER='MouseTest.*' KVALE_TEST_EXTRA_CONFIG="$config"
  wine_steps+=",~$arch-icons-mouse"
done
for script in tests/extra.d/*.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .sh)
  for arch in i686 x86_64; do
    step "$arch-$name" 10 "$wine_needs" "$arch $name" step_extra "$arch" "$script"
    # A copy of a gibibyte, broken off.
    if [ "$name" = drop_background ]; then
      holds_of[$arch-$name]=disk
      after_archive_run "$arch-$name"
    fi
    wine_steps+=",~$arch-$name"
  done
done
step build-native busy "" "native build" step_native_build
step native-tests busy build-native "native tests" step_native_tests
# The release archive: the two packagings compared, unpacked and checked under Wine.
if [ -f tests/package/package_test.sh ]; then
  step package 10 "$wine_needs,~package-here,~package-elsewhere" "package" step_package
  wine_steps+=",~package"
fi
if [ -f scripts/fuzz.sh ]; then
  step fuzz busy "" "fuzzers (brief)" run_step fuzz build/fuzz.log 900 bash scripts/fuzz.sh --brief
fi
# The program images every prefix of the run shares with the template, as made: after every
# step that ran Wine.
step template-check 10 "template${wine_steps}" "wine template" step_template_check

# ---------------------------------------------------------------- running them
# A step runs in a shell of its own with its output in build/steps/ID.out; it ends by writing
# its counts to ID.counts, which the scheduler reads when it reaps the step.
run_one() {
  local id=$1
  passed=0 failed=0 failures=()
  export KVALE_STEP_PREFIXES=$steps_dir/$id.prefixes
  : >"$KVALE_STEP_PREFIXES"
  # Told to stop (the test command ends early): what it runs ends with it.
  trap 'kvale_limited_end; kvale_step_servers_end; kvale_wine_down; exit 143' TERM
  [ "${weight_of[$id]}" = busy ] && renice -n "${nice_of[$id]:-10}" -p "$BASHPID" >/dev/null
  [ "${weight_of[$id]}" = busy ] && [ "$calmed" = 1 ] && renice -n 10 -p "$BASHPID" >/dev/null
  eval "${command_of[$id]}"
  kvale_wine_down
  kvale_step_servers_end
  # A step that passed leaves no prefix of its own behind (what its tests wrote in it goes too):
  # the disk holds the running steps' alone. One that failed keeps its prefixes for a look.
  if [ "$failed" = 0 ] && [ -n "${KVALE_WINE_PREFIX_TAG:-}" ]; then
    local prefix
    while IFS= read -r prefix; do
      case "$prefix" in */wineprefix-"$KVALE_WINE_PREFIX_TAG") rm -rf "$prefix" ;; esac
    done <"$KVALE_STEP_PREFIXES"
  fi
  # The processor time of what the step ran (user and system, seconds), from `times`.
  # (`times` in this shell itself: in a pipe or a $(...) it would be a new process's, nothing.)
  local cpu
  times >"$steps_dir/$id.times"
  cpu=$(tail -n 1 "$steps_dir/$id.times" |
        awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
               printf "%d", t }')
  { echo "$passed $failed $cpu"; printf '%s\n' "${failures[@]}"; } >"$steps_dir/$id.counts.new"
  mv "$steps_dir/$id.counts.new" "$steps_dir/$id.counts"
}

declare -A state_of pid_step started_of held
times=()
used=0
busy=0
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
for id in "${ids[@]}"; do state_of[$id]=waiting; done

# ready ID: prints "go" when every step it needs has ended as needed, "no" when one of them
# failed (or was not run), "wait" otherwise.
ready() {
  local need state
  local IFS=,
  for need in ${needs_of[$1]}; do
    [ -n "$need" ] || continue
    if [ "${need#\~}" != "$need" ]; then
      state=${state_of[${need#\~}]}
      case "$state" in waiting | running) echo wait; return ;; esac
    else
      state=${state_of[$need]}
      case "$state" in waiting | running) echo wait; return ;; passed) ;; *) echo no; return ;; esac
    fi
  done
  echo go
}

# reap PID: adds the ended step's counts and prints its lines.
reap() {
  local id=${pid_step[$1]} took n f cpu=? line first=1 counts=$steps_dir/${pid_step[$1]}.counts
  unset "pid_step[$1]"
  if [ "${weight_of[$id]}" = busy ]; then busy=$((busy - 1)); else used=$((used - weight_of[$id])); fi
  [ -n "${holds_of[$id]:-}" ] && unset "held[${holds_of[$id]}]"
  took=$(($(now_ms) - started_of[$id]))
  cat "$steps_dir/$id.out"
  if [ -f "$counts" ]; then
    while IFS= read -r line; do
      if [ $first = 1 ]; then
        read -r n f cpu <<<"$line"
        passed=$((passed + n)); failed=$((failed + f))
        first=0
      elif [ -n "$line" ]; then
        failures+=("$line")
      fi
    done <"$counts"
  else
    n=0 f=1
    fail "${label_of[$id]}: the step ended without its counts ($steps_dir/$id.out)"
  fi
  times+=("$took ${cpu:-?} $((started_of[$id] - run_started)) ${label_of[$id]}")
  if [ "$f" = 0 ]; then state_of[$id]=passed; else state_of[$id]=failed; fi
}

# The processes of the running busy steps, from the first step under Wine on, at nice 10.
calmed=0
calm_busy_steps() {
  local pid pids p
  [ $calmed = 0 ] || return 0
  calmed=1
  for pid in "${!pid_step[@]}"; do
    [ "${weight_of[${pid_step[$pid]}]}" = busy ] || continue
    # The step's shell and every process under it.
    pids=$(ps -e -o pid=,ppid= | awk -v top="$pid" '{ up[$1] = $2 }
      END { for (p in up) { q = p; while ((q in up) && q != top) q = up[q]; if (q == top) print p }
            print top }')
    # shellcheck disable=SC2086
    renice -n 10 -p $pids >/dev/null 2>&1
    # And the scheduling group of each session among them (kvale_limited).
    for p in $pids; do echo 10 >"/proc/$p/autogroup"; done 2>/dev/null
  done
}

stop_all() {
  local pid
  for pid in "${!pid_step[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${!pid_step[@]}"; do wait "$pid" 2>/dev/null; done
}
trap 'stop_all' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "${#ids[@]} steps on $cores processors"
run_started=$(now_ms)
while :; do
  waiting=0
  for id in "${ids[@]}"; do
    [ "${state_of[$id]}" = waiting ] || continue
    waiting=$((waiting + 1))
    case "$(ready "$id")" in
      wait) continue ;;
      no)
        state_of[$id]=skipped
        say "${label_of[$id]} not run: a step it needs failed"
        continue ;;
    esac
    # A step that holds something (the disk) waits while another that holds it runs.
    if [ -n "${holds_of[$id]:-}" ] && [ -n "${held[${holds_of[$id]}]:-}" ]; then continue; fi
    if [ "${weight_of[$id]}" = busy ]; then
      [ "$busy" -lt "$busy_max" ] || continue
      busy=$((busy + 1))
    else
      # In order: a step that does not fit beside the running ones holds back those after it.
      if [ "$used" -gt 0 ] && [ $((used + weight_of[$id])) -gt "$all" ]; then break; fi
      used=$((used + weight_of[$id]))
    fi
    [ -n "${holds_of[$id]:-}" ] && held[${holds_of[$id]}]=$id
    [ "${weight_of[$id]}" != busy ] && [ -n "${needs_of[$id]}" ] && calm_busy_steps
    started_of[$id]=$(now_ms)
    run_one "$id" >"$steps_dir/$id.out" 2>&1 &
    pid_step[$!]=$id
    state_of[$id]=running
  done
  [ ${#pid_step[@]} -gt 0 ] || break
  ended=
  wait -n -p ended "${!pid_step[@]}"
  [ -n "$ended" ] && [ -n "${pid_step[$ended]:-}" ] && reap "$ended"
done

for id in "${ids[@]}"; do
  [ "${state_of[$id]}" = waiting ] && fail "${label_of[$id]}: never started"
done
say "the 10 slowest steps (time, processor time, start after the first step):"
printf '%s\n' "${times[@]}" | sort -rn | head -n 10 |
  while read -r ms cpu at label; do
    say "$(printf '%6d.%d s %6s s %6d s' $((ms / 1000)) $((ms % 1000 / 100)) "$cpu" $((at / 1000)))  $label"
  done
printf '%s\n' "${times[@]}" | sort -rn >"$steps_dir/times"
say "$(awk '{ if ($2 != "?") t += $2 } END { printf "%d", t }' "$steps_dir/times") s of processor time in all, $(( ($(now_ms) - run_started) / 1000 )) s from the first step to the last"
for f in "${failures[@]}"; do say "failed: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
