#!/usr/bin/env bash
# Configures and builds one tree: build/i686 or build/x86_64 (cross builds of kvale.dll, the
# stand-in host and the Windows tests) or build/native (pure logic under the sanitizers).
# Extra arguments go to the CMake configure step (e.g. -DKVALE_BUILD_TESTS=OFF). KVALE_JOBS sets
# the build jobs (all cores); a compiler killed for memory makes the build go on with 2 jobs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: build.sh i686|x86_64|native [cmake options]}
shift
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
case "$arch" in
  i686|x86_64)
    [ -f "$root/build/$arch/CMakeCache.txt" ] && gen=()
    cmake -S "$root" -B "$root/build/$arch" "${gen[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    ;;
  native)
    [ -f "$root/build/native/CMakeCache.txt" ] && gen=()
    CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$root/build/native" "${gen[@]}" \
      -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
    ;;
  *) echo "unknown build: $arch" >&2; exit 2 ;;
esac
# A compiler the kernel killed for memory (other builds and tests on the machine take it too)
# fails the build by chance, not the code: the build then goes on where it stopped with two
# jobs. Any other failure stands.
jobs=${KVALE_JOBS:-$(nproc)}
output=$(mktemp)
trap 'rm -f "$output"' EXIT
set +e
cmake --build "$root/build/$arch" -j "$jobs" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
set -e
if [ "$status" != 0 ] && [ "$jobs" -gt 2 ] && grep -q 'Killed signal terminated program' "$output"; then
  echo "build.sh: a compiler was killed (out of memory?); building on with 2 jobs"
  cmake --build "$root/build/$arch" -j 2
  exit
fi
exit "$status"
