#!/usr/bin/env bash
# Configures and builds one tree: build/i686 or build/x86_64 (cross builds of kvale.dll, the
# stand-in host and the Windows tests) or build/native (pure logic under the sanitizers).
# Extra arguments go to the CMake configure step (e.g. -DKVALE_BUILD_TESTS=OFF). KVALE_JOBS sets
# the build jobs (all cores).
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
cmake --build "$root/build/$arch" -j "${KVALE_JOBS:-$(nproc)}"
