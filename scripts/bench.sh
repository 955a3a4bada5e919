#!/usr/bin/env bash
# Builds kvale.dll and kvale-bench.exe for both architectures and prints the benchmark figures
# of each, measured under Wine on a private Xvfb display.
#   bash scripts/bench.sh [kvale-bench options]    e.g. --start-rounds 61 --tsv
# Build trees: build/bench-i686, build/bench-x86_64; Wine prefix: build/bench-wine/wineprefix.
# Stops the Xvfb and the wineserver it started, however it ends.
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

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap kvale_wine_down EXIT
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
exit $status
