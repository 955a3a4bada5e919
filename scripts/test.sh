#!/usr/bin/env bash
# Builds everything and runs every test: the native sanitizer tests of the pure logic, the
# checks of the scripts themselves (tests/scripts), the tests of the shipped kvale.dll under Wine
# for i686 and x86_64 (on a private Xvfb display), the scripts in tests/extra.d for each
# architecture, the release and test archives (the test archive's run-tests.cmd under Wine), and
# a short run of each fuzzer.
# Ends with one line: `N passed, N failed`; exits nonzero when anything failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
passed=0
failed=0
failures=()
say() { echo "test: $*"; }
fail() { failed=$((failed + 1)); failures+=("$1"); say "FAILED $1"; }
pass() { passed=$((passed + 1)); }
# Each step's time, for the list of the slowest at the end.
times=()
step_started=
begin() { step_started=${EPOCHREALTIME/[.,]/}; }
took() { times+=("$(( (${EPOCHREALTIME/[.,]/} - step_started) / 1000 )) $1"); }

bash scripts/setup.sh || { echo "test: set-up failed"; echo "0 passed, 1 failed"; exit 1; }

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap kvale_wine_down_all EXIT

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
# failure of its own.
add_report() {
  local label=$1 report=$2 rc=$3 log=$4 counts n f k
  if [ ! -f "$report" ] || ! counts=$(report_counts "$report") || [ -z "$counts" ]; then
    tail -n 40 "$log"
    fail "$label: no readable report, exit $rc ($log)"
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

# run_step [--kept DIR] LABEL LOG SECONDS COMMAND...: one pass or one failure from the command's
# status, with its output in LOG; status 77 is neither (the step says why it cannot run here). On a failure: the last lines of LOG and, for a step that kept
# the host's output in DIR/host.log, the last lines of that.
run_step() {
  local kept=
  if [ "$1" = --kept ]; then kept=$2; shift 2; fi
  local label=$1 log=$2 seconds=$3
  shift 3
  local rc=0
  begin
  timeout "$seconds" "$@" >"$log" 2>&1 || rc=$?
  took "$label"
  if [ "$rc" = 0 ]; then
    pass; say "$label passed"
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
  fail "$label ($log)"
}

# --- native
say "native build and sanitizer tests"
mkdir -p build
begin
if bash scripts/build.sh native >build/native.log 2>&1; then
  took "native build"; begin
  rm -f build/native/native.xml
  (cd build/native && ctest --output-on-failure -j "$(nproc)" --output-junit native.xml >native-ctest.log 2>&1)
  rc=$?; took "native tests"
  add_report native build/native/native.xml $rc build/native/native-ctest.log
else
  tail -n 30 build/native.log
  fail "native build"
fi

# --- the scripts' own checks (tests/scripts), once
for script in tests/scripts/*.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .sh)
  run_step "$name" "build/$name.log" 120 bash "$script"
done

# --- Windows builds under Wine
kvale_display_up --private || { fail "Xvfb"; echo "$passed passed, $failed failed"; exit 1; }
say "display $DISPLAY"
# Both builds first: each architecture's tests also read the other's DLL.
built=()
for arch in i686 x86_64; do
  say "$arch build"
  # The whole test program, whatever a test-file filter left in the build's cache.
  begin
  if bash scripts/build.sh "$arch" -DKVALE_TEST_FILES= >"build/$arch.log" 2>&1; then
    took "$arch build"
    built+=("$arch")
  else
    tail -n 30 "build/$arch.log"
    fail "$arch build"
  fi
done
for arch in "${built[@]}"; do
  kvale_wine_env "build/$arch" || { fail "$arch wine prefix"; continue; }
  KVALE_WINE_PREFIXES+=("$WINEPREFIX")
  other=x86_64; [ "$arch" = x86_64 ] && other=i686
  bin=$root/build/$arch/bin
  rm -f "$bin/results.xml"
  say "$arch tests of kvale.dll under Wine"
  begin
  (cd "$bin" && KVALE_OTHER_DLL=$(winepath -w "$root/build/$other/bin/kvale.dll" 2>/dev/null) \
     timeout 1800 wine ./kvale_tests.exe --gtest_output=xml:results.xml >"$root/build/$arch/tests.log" 2>&1)
  rc=$?; took "$arch kvale_tests"
  add_report "$arch" "$bin/results.xml" $rc "build/$arch/tests.log"
  rm -f "$bin/results-utf8.xml"
  say "$arch drop tests under the UTF-8 code page"
  begin
  (cd "$bin" && timeout 600 wine ./kvale_tests_utf8.exe --gtest_output=xml:results-utf8.xml \
     >"$root/build/$arch/tests-utf8.log" 2>&1)
  rc=$?; took "$arch kvale_tests_utf8"
  add_report "$arch utf8" "$bin/results-utf8.xml" $rc "build/$arch/tests-utf8.log"
  for script in tests/extra.d/*.sh; do
    [ -f "$script" ] || continue
    name=$(basename "$script" .sh)
    # Each script keeps what it judged in BUILD_ROOT/NAME/, the host's output as host.log.
    run_step --kept "build/$arch/$name" "$arch $name" "build/$arch/$name.log" 600 \
      bash "$script" "$root/build/$arch"
  done
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
done

# run_checks LABEL LOG SCRIPT: a script that prints one `PASS name` or `FAIL name` line a check;
# each counts on its own. A failing exit status with no failed check, or no check at all, is a
# failure of its own.
run_checks() {
  local label=$1 log=$2 script=$3 rc n f
  say "$label"
  begin
  timeout 1800 bash "$script" >"$log" 2>&1
  rc=$?
  took "$label"
  n=$(grep -c '^PASS ' "$log")
  f=$(grep -c '^FAIL ' "$log")
  grep '^FAIL ' "$log" | while read -r _ c; do say "FAILED $label: $c"; done
  passed=$((passed + n)); failed=$((failed + f))
  [ "$f" = 0 ] || failures+=("$label ($log)")
  say "$label: $n passed, $f failed"
  if [ "$f" = 0 ] && [ "$rc" != 0 ]; then tail -n 20 "$log"; fail "$label: exit $rc ($log)"; fi
  if [ "$n" = 0 ] && [ "$f" = 0 ]; then tail -n 20 "$log"; fail "$label: no check ran ($log)"; fi
}

# --- the release archive: packaged twice in two folders, unpacked and checked under Wine
if [ -f tests/package/package_test.sh ] && [ ${#built[@]} = 2 ]; then
  run_checks package build/package-test.log tests/package/package_test.sh
fi

# --- the test archive (made by the step above), unpacked and run as on a Windows of one's own
if [ -f tests/archive/archive_test.sh ] && [ ${#built[@]} = 2 ]; then
  run_checks "test archive" build/archive-test.log tests/archive/archive_test.sh
fi

# --- the template prefix: the program images every prefix of the run shares with it, as made
if [ -f "$KVALE_WINE_TEMPLATE/.kvale-images" ]; then
  run_step "wine template" build/wine-template.log 120 \
    bash -c 'source scripts/wine-env.sh && kvale_wine_template_check'
fi

# --- fuzzers, briefly
if [ -f scripts/fuzz.sh ]; then
  say "fuzzers (brief)"
  run_step fuzz build/fuzz.log 900 bash scripts/fuzz.sh --brief
fi

say "the 10 slowest steps:"
printf '%s\n' "${times[@]}" | sort -rn | head -n 10 |
  while read -r ms label; do say "$(printf '%6d.%d s' $((ms / 1000)) $((ms % 1000 / 100)))  $label"; done
for f in "${failures[@]}"; do say "failed: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
