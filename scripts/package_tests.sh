#!/usr/bin/env bash
# Builds the test archive DIST/kvale-tests-VERSION.zip, for running the in-process tests on a
# Windows of one's own:
#   run-tests.cmd  README.txt  SHA256SUMS
#   x86/ and x64/  every test program (each kvale_tests* target), kvale.dll, the stand-in
#                  lsapi.dll, kvale-host.exe and the example kvale.rc it reads by default, and
#                  kvale-time-limit.exe, through which run-tests.cmd runs each program
# Both architectures are built in Release, tests on, in build/package-tests-i686 and
# build/package-tests-x86_64; or, with --trees DIR, taken as built from DIR/i686 and
# DIR/x86_64. The archive is the same byte for byte wherever it is built, as the release
# archive (scripts/write_archive.py), with the file time SOURCE_DATE_EPOCH.
#
#   package_tests.sh [--trees DIR] DIST
#                                run by package.sh, which sets SOURCE_DATE_EPOCH; KVALE_JOBS
#                                sets the build jobs (all cores). --trees DIR builds nothing:
#                                DIR/i686 and DIR/x86_64 are trees that scripts/build.sh built
#                                with every test file (`--trees build` after the test command's
#                                builds), which the archive's programs are copied from
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
trees=
if [ "${1:-}" = --trees ]; then
  trees=$(cd "${2:?--trees needs a folder}" && pwd)
  shift 2
fi
dist=${1:?usage: package_tests.sh [--trees DIR] DIST}
: "${SOURCE_DATE_EPOCH:?package_tests.sh: SOURCE_DATE_EPOCH must be set (package.sh does)}"
cd "$root"
version=$(tr -d ' \t\r\n' <VERSION)

# The test programs a tree builds: its targets named kvale_tests*, as Ninja (`NAME: phony`) or
# Make (`... NAME`) lists them.
test_targets() {
  cmake --build "$1" --target help |
    sed -n 's/^\(\.\.\. \)\{0,1\}\(kvale_tests[A-Za-z0-9_]*\)\(: .*\)\{0,1\}$/\2/p' | sort -u
}

# A text file for Windows: lines ended by CR LF, which cmd.exe needs for its labels.
windows_text() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}

# cached TREE NAME: the value of NAME in TREE's CMake cache.
cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}
# A tree given with --trees holds what this script would build: Release, tests on, every test
# file, the MinGW toolchain of its architecture.
given_tree() {  # TREE ARCH
  local tree=$1 arch=$2
  [ -f "$tree/CMakeCache.txt" ] || { echo "package_tests.sh: no CMake tree at $tree" >&2; return 1; }
  if [ "$(cached "$tree" CMAKE_BUILD_TYPE)" != Release ] ||
     [ "$(cached "$tree" KVALE_BUILD_TESTS)" = OFF ] || [ -n "$(cached "$tree" KVALE_TEST_FILES)" ] ||
     [ "$(cached "$tree" CMAKE_TOOLCHAIN_FILE)" != "$root/cmake/mingw-$arch.cmake" ]; then
    echo "package_tests.sh: $tree is not a Release tree of $arch with every test (scripts/build.sh $arch -DKVALE_TEST_FILES=)" >&2
    return 1
  fi
}

gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
# A stage of its own for each DIST, so that two packagings into two folders may run at once.
stage=$root/build/package-tests-stage-$(printf '%s' "$dist" | cksum | cut -d ' ' -f 1)
rm -rf "$stage"
for arch in i686 x86_64; do
  folder=x86; [ $arch = x86_64 ] && folder=x64
  if [ -n "$trees" ]; then
    tree=$trees/$arch
    given_tree "$tree" $arch
    mapfile -t programs < <(test_targets "$tree")
  else
    tree=$root/build/package-tests-$arch
    config=(); [ -f "$tree/CMakeCache.txt" ] || config=("${gen[@]}")
    cmake -S "$root" -B "$tree" "${config[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DKVALE_BUILD_TESTS=ON -DKVALE_TEST_FILES= >/dev/null
    mapfile -t programs < <(test_targets "$tree")
  fi
  [ ${#programs[@]} -gt 0 ] || { echo "package_tests.sh: no test program in $tree" >&2; exit 1; }
  [ -n "$trees" ] || cmake --build "$tree" --target kvale lsapi kvale_host kvale_time_limit \
    "${programs[@]}" -j "${KVALE_JOBS:-$(nproc)}" >/dev/null
  mkdir -p "$stage/$folder"
  for file in "${programs[@]/%/.exe}" kvale.dll lsapi.dll kvale-host.exe kvale-time-limit.exe \
      kvale.rc; do
    cp "$tree/bin/$file" "$stage/$folder/$file"
  done
done
windows_text "$root/tests/archive/run-tests.cmd" "$stage/run-tests.cmd"
sed "s/@VERSION@/$version/g" "$root/tests/archive/README.txt" >"$stage/README.in"
windows_text "$stage/README.in" "$stage/README.txt"
rm "$stage/README.in"

mkdir -p "$dist"
archive=$dist/kvale-tests-$version.zip
python3 "$root/scripts/write_archive.py" "$stage" "$archive" "$SOURCE_DATE_EPOCH"
rm -rf "$stage"
echo "package: $archive"
