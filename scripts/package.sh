#!/usr/bin/env bash
# Builds the release archive dist/kvale-VERSION.zip (VERSION from the file VERSION):
#   x86/kvale.dll  x64/kvale.dll  kvale-check.exe  kvale.md  example/kvale.rc  SHA256SUMS
#   example/kvale-wallpaper.png, example/kvale-wallpaper-2.png: the example's wallpapers
#   example/layout.svg: the reference's picture of the example on two monitors, drawn anew by
#   the checker built natively in build/package-native (the tests hold docs/ to the same bytes)
# and beside it the test archive dist/kvale-tests-VERSION.zip (scripts/package_tests.sh).
# Both architectures are built in Release in build/package-i686 and build/package-x86_64 (tests
# left out) and laid out with `cmake --install`: the 32-bit tree gives everything but the 64-bit
# module, the 64-bit tree its module. The 32-bit checker runs on 32- and 64-bit Windows alike.
#
# The archive is the same byte for byte whatever folder it is built in: the PE files carry no
# link time and no build path (cmake/reproducible.cmake), and the archive has its entries in a
# fixed order, fixed attributes and one file time, SOURCE_DATE_EPOCH when set, else the date of
# the checked-out commit. A tree with the tests on gives the same module and checker as one
# without them.
#
#   package.sh [--dist DIR] [--trees DIR]
#     --dist DIR    DIR instead of dist/; KVALE_JOBS sets the build jobs (all cores)
#     --trees DIR   both archives from the trees DIR/i686 and DIR/x86_64 as scripts/build.sh
#                   built them with every test (`--trees build` after the test command's
#                   builds), which are neither configured nor built again; only the native
#                   checker is built
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/dist
trees=
while [ $# -gt 0 ]; do
  case "$1" in
    --dist) dist=${2:?--dist needs a folder}; shift 2 ;;
    --trees) trees=$(cd "${2:?--trees needs a folder}" && pwd); shift 2 ;;
    -h|--help) sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cd "$root"
bash scripts/setup.sh

version=$(tr -d ' \t\r\n' <VERSION)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
    echo "package.sh: not a git checkout; set SOURCE_DATE_EPOCH to the commit's date" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH

gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
stage=$root/build/package-stage
rm -rf "$stage"
tree_of() { if [ -n "$trees" ]; then echo "$trees/$1"; else echo "$root/build/package-$1"; fi; }
for arch in i686 x86_64; do
  tree=$(tree_of $arch)
  if [ -n "$trees" ]; then
    # package_tests.sh below checks how the tree was made; here, that it holds what is laid out.
    for file in kvale.dll kvale-check.exe; do
      [ -f "$tree/bin/$file" ] || { echo "package.sh: no $tree/bin/$file: build $arch first" >&2; exit 1; }
    done
    continue
  fi
  config=(); [ -f "$tree/CMakeCache.txt" ] || config=("${gen[@]}")
  cmake -S "$root" -B "$tree" "${config[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKVALE_BUILD_TESTS=OFF >/dev/null
  # What `cmake --install` lays out; the stand-in host is not part of it.
  cmake --build "$tree" --target kvale kvale-check -j "${KVALE_JOBS:-$(nproc)}" >/dev/null
done
cmake --install "$(tree_of i686)" --prefix "$stage" >/dev/null
cmake --install "$(tree_of x86_64)" --prefix "$stage" --component module >/dev/null

# The example with its lines for several monitors switched on, a 1280x1024 monitor left of a
# 1920x1080 primary (kvale.md, "Checking a theme", shows the same command).
native=$root/build/package-native
config=(); [ -f "$native/CMakeCache.txt" ] || config=("${gen[@]}")
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$native" "${config[@]}" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" --target kvale-check -j "${KVALE_JOBS:-$(nproc)}" >/dev/null
"$native/bin/kvale-check" --set kValeAllMonitors=on --set "kValeWorkArea2=0 0 40 0" \
  --monitor 1920x1080 --monitor 1280x1024@-1280,0 --picture "$stage/example/layout.svg" \
  docs/example/kvale.rc >/dev/null

mkdir -p "$dist"
archive=$dist/kvale-$version.zip
python3 "$root/scripts/write_archive.py" "$stage" "$archive" "$SOURCE_DATE_EPOCH"
echo "package: $archive"
bash "$root/scripts/package_tests.sh" ${trees:+--trees "$trees"} "$dist"
