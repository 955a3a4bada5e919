#!/usr/bin/env bash
# The long soak of the shipped kvale.dll under Wine, on both architectures: 1000 start/stop
# cycles and 1000 recycles, each on one screen and again on two monitors (a layout given through
# the hooked monitor calls), and a storm of 100 000 random messages (the Soak* tests; the test
# command runs them with shorter counts). Each architecture is built in build/soak-ARCH and run
# on a private Xvfb display in that build's own Wine prefix.
#
#   bash scripts/soak.sh [i686|x86_64 ...]     default: both
#
# The counts can be changed through KVALE_SOAK_CYCLES, KVALE_SOAK_RECYCLES and
# KVALE_STORM_MESSAGES. Prints one line per architecture and `N passed, N failed`; exits nonzero
# when anything failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686 x86_64)
export KVALE_SOAK_CYCLES=${KVALE_SOAK_CYCLES:-1000}
export KVALE_SOAK_RECYCLES=${KVALE_SOAK_RECYCLES:-1000}
export KVALE_STORM_MESSAGES=${KVALE_STORM_MESSAGES:-100000}

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap kvale_wine_down_all EXIT

passed=0
failed=0
say() { echo "soak: $*"; }

kvale_display_up --private || { say "FAILED: no Xvfb"; echo "0 passed, 1 failed"; exit 1; }
say "display $DISPLAY; cycles $KVALE_SOAK_CYCLES, recycles $KVALE_SOAK_RECYCLES," \
    "storm $KVALE_STORM_MESSAGES messages"
for arch in "${archs[@]}"; do
  case "$arch" in i686|x86_64) ;; *) say "unknown architecture $arch"; failed=$((failed + 1)); continue ;; esac
  build=$root/build/soak-$arch
  log=$build/soak.log
  mkdir -p "$build"
  if ! { cmake -S "$root" -B "$build" -G Ninja \
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
           -DKVALE_TEST_FILES="test_soak.cpp" &&
         ninja -C "$build" -j4 kvale_tests; } >"$build/build.log" 2>&1; then
    tail -n 30 "$build/build.log"
    say "FAILED $arch build ($build/build.log)"
    failed=$((failed + 1))
    continue
  fi
  kvale_wine_env "$build" || { say "FAILED $arch wine prefix"; failed=$((failed + 1)); continue; }
  KVALE_WINE_PREFIXES+=("$WINEPREFIX")
  rm -f "$build/bin/soak.xml"
  started=$(date +%s)
  (cd "$build/bin" && timeout 3600 wine ./kvale_tests.exe --gtest_filter='SoakTest.*' \
     --gtest_output=xml:soak.xml) >"$log" 2>&1
  rc=$?
  seconds=$(($(date +%s) - started))
  grep -E '^\[ +(soak|OK|FAILED) ' "$log" | sed "s/^/soak: $arch /"
  if [ $rc = 0 ] && grep -q "^\[  PASSED  \] 5 tests" "$log"; then
    say "$arch: passed in ${seconds} s"
    passed=$((passed + 1))
  else
    say "FAILED $arch (exit $rc after ${seconds} s; $log)"
    failed=$((failed + 1))
  fi
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
done
echo "$passed passed, $failed failed"
[ $failed = 0 ]
