#!/usr/bin/env bash
# Builds everything and runs every test: the native sanitizer tests of the pure logic, the
# tests of the shipped kvale.dll under Wine for i686 and x86_64 (on a private Xvfb display),
# the scripts in tests/extra.d for each architecture, and a short run of each fuzzer.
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

bash scripts/setup.sh || { echo "test: set-up failed"; echo "0 passed, 1 failed"; exit 1; }

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap kvale_wine_down_all EXIT

# Counts from a GoogleTest XML report: "tests failures".
gtest_counts() {
  python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.argv[1]).getroot()
tests = int(r.get("tests", 0)); fails = int(r.get("failures", 0)) + int(r.get("errors", 0))
skipped = int(r.get("disabled", 0)) + int(r.get("skipped", 0))
for case in r.iter("testcase"):
    if case.find("failure") is not None:
        print("FAILED-CASE " + case.get("classname") + "." + case.get("name"))
print(tests - skipped, fails)
PY
}

# --- native
say "native build and sanitizer tests"
mkdir -p build
if bash scripts/build.sh native >build/native.log 2>&1; then
  (cd build/native && ctest --output-on-failure -j "$(nproc)" --output-junit native.xml >native-ctest.log 2>&1)
  if [ -f build/native/native.xml ]; then
    read -r n f < <(gtest_counts build/native/native.xml | tail -n 1)
    gtest_counts build/native/native.xml | grep '^FAILED-CASE' | while read -r _ c; do say "FAILED native $c"; done
    passed=$((passed + n - f)); failed=$((failed + f))
    [ "$f" = 0 ] || failures+=("native tests (build/native/native-ctest.log)")
    say "native: $((n - f)) passed, $f failed"
  else
    fail "native tests did not run (build/native/native-ctest.log)"
  fi
else
  tail -n 30 build/native.log
  fail "native build"
fi

# --- Windows builds under Wine
kvale_display_up --private || { fail "Xvfb"; echo "$passed passed, $failed failed"; exit 1; }
say "display $DISPLAY"
# Both builds first: each architecture's tests also read the other's DLL.
built=()
for arch in i686 x86_64; do
  say "$arch build"
  if bash scripts/build.sh "$arch" >"build/$arch.log" 2>&1; then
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
  (cd "$bin" && KVALE_OTHER_DLL=$(winepath -w "$root/build/$other/bin/kvale.dll" 2>/dev/null) \
     timeout 1800 wine ./kvale_tests.exe --gtest_output=xml:results.xml >"$root/build/$arch/tests.log" 2>&1)
  rc=$?
  if [ -f "$bin/results.xml" ]; then
    counts=$(gtest_counts "$bin/results.xml")
    echo "$counts" | grep '^FAILED-CASE' | while read -r _ c; do say "FAILED $arch $c"; done
    read -r n f < <(echo "$counts" | tail -n 1)
    passed=$((passed + n - f)); failed=$((failed + f))
    [ "$f" = 0 ] || failures+=("$arch tests (build/$arch/tests.log)")
    [ "$f" = 0 ] && [ $rc != 0 ] && fail "$arch test program exit $rc (build/$arch/tests.log)"
    say "$arch: $((n - f)) passed, $f failed"
  else
    tail -n 40 "build/$arch/tests.log"
    fail "$arch test program ended without a report, exit $rc (build/$arch/tests.log)"
  fi
  for script in tests/extra.d/*.sh; do
    [ -f "$script" ] || continue
    name=$(basename "$script" .sh)
    if timeout 600 bash "$script" "$root/build/$arch" >"build/$arch/$name.log" 2>&1; then
      pass; say "$arch $name passed"
    else
      tail -n 20 "build/$arch/$name.log"
      fail "$arch $name (build/$arch/$name.log)"
    fi
  done
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
done

# --- fuzzers, briefly
if [ -f scripts/fuzz.sh ]; then
  say "fuzzers (brief)"
  if timeout 900 bash scripts/fuzz.sh --brief >build/fuzz.log 2>&1; then
    pass; say "fuzz passed"
  else
    tail -n 30 build/fuzz.log
    fail "fuzz (build/fuzz.log)"
  fi
fi

for f in "${failures[@]}"; do say "failed: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
