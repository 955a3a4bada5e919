#!/usr/bin/env bash
# Builds kvale.dll and kvale-bench.exe for both architectures and prints the benchmark figures
# of each, measured under Wine on a private Xvfb display; then the figures of two monitors
# (kvale-bench --two-monitors) on a real two-monitor display: Xorg with the dummy driver, an
# 800 x 600 screen right of the 1024 x 768 primary (scripts/xorg-monitors.sh).
#   bash scripts/bench.sh [kvale-bench options]    e.g. --start-rounds 61 --tsv
# Build trees: build/bench-i686, build/bench-x86_64; Wine prefixes: build/bench-wine/wineprefix,
# and build/bench-wine-monitors/wineprefix for the two monitors (its setting for them stays out
# of the other). Stops the X servers and the wineservers it started, however it ends.
# What the figures mean, and those of the latest run, are written down in docs/benchmark.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

for arch in i686 x86_64; do
  dir=$root/build/bench-$arch
  gen=()
  [ -f "$dir/CMakeCache.txt" ] || gen=(-G Ninja)
  # The benchmark is part of the test build.
  cmake -S "$root" -B "$dir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKVALE_BUILD_TESTS=ON >/dev/null
  cmake --build "$dir" --target kvale-bench -j 4 >/dev/null
done

wine_root=$root/build/bench-wine
mkdir -p "$wine_root"
# One run at a time owns this prefix, so the wineserver stopped at the end is this run's own.
exec 9>"$wine_root/.lock"
flock -n 9 || { echo "bench: another run holds $wine_root" >&2; exit 1; }

monitors_root=$root/build/bench-wine-monitors
mkdir -p "$monitors_root"
exec 8>"$monitors_root/.lock"
flock -n 8 || { echo "bench: another run holds $monitors_root" >&2; exit 1; }

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
# shellcheck source=xorg-monitors.sh
. "$root/scripts/xorg-monitors.sh"
trap 'kvale_monitors_down; kvale_wine_down_all' EXIT
trap 'exit 130' INT TERM
kvale_display_up --private
kvale_wine_env "$wine_root"

status=0
for arch in i686 x86_64; do
  echo
  # Wine's console output ends lines with CR LF.
  wine "$root/build/bench-$arch/bin/kvale-bench.exe" "$@" </dev/null 2>&1 | tr -d '\r' ||
    status=1
done

# The two monitors: a display of their own and a prefix of their own.
WINEPREFIX=$wine_root/wineprefix wineserver -k >/dev/null 2>&1 || true
if kvale_monitors_up RightOf; then
  kvale_wine_env "$monitors_root"
  KVALE_WINE_PREFIXES+=("$WINEPREFIX")
  for arch in i686 x86_64; do
    echo
    wine "$root/build/bench-$arch/bin/kvale-bench.exe" --two-monitors "$@" </dev/null 2>&1 |
      tr -d '\r' || status=1
  done
else
  echo "bench: no two-monitor display: the figures of two monitors are not measured" >&2
  status=1
fi
exit $status
