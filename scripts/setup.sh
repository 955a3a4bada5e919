#!/usr/bin/env bash
# Installs what the build and the tests need on Debian: the MinGW-w64 cross compilers, Wine
# (64- and 32-bit), Xvfb with xdpyinfo, xdotool, ImageMagick, GoogleTest sources, CMake, clang
# with libFuzzer, python3 (reading test reports), and Xorg's dummy video driver with xrandr (a display with
# two real monitors for the several-monitor tests, one turned off and on).
# Run as root it installs what is missing; otherwise it prints the command to run.
set -eu
need_pkgs=()
have() { command -v "$1" >/dev/null 2>&1; }
have i686-w64-mingw32-g++-posix   || need_pkgs+=(mingw-w64)
have x86_64-w64-mingw32-g++-posix || need_pkgs+=(mingw-w64)
have wine                         || need_pkgs+=(wine wine64)
dpkg -s wine32:i386 >/dev/null 2>&1 || need_pkgs+=(wine32:i386)
# The X libraries that Wine's X11 driver loads at run time, for both Wines: Wine only recommends
# them. Without the 32-bit XInput one, Wine 10 cannot clip the cursor to a full-screen window, and
# a 32-bit program whose such window is in the foreground loops on the clip request.
for lib in libxi6 libxcursor1 libxrandr2 libxinerama1 libxcomposite1 libxxf86vm1; do
  for lib_arch in "$(dpkg --print-architecture)" i386; do
    dpkg -s "$lib:$lib_arch" >/dev/null 2>&1 || need_pkgs+=("$lib:$lib_arch")
  done
done
have Xvfb                         || need_pkgs+=(xvfb)
have xdotool                      || need_pkgs+=(xdotool)
have import                       || need_pkgs+=(imagemagick)
have cmake                        || need_pkgs+=(cmake)
have ninja                        || need_pkgs+=(ninja-build)
have clang                        || need_pkgs+=(clang)
[ -f /usr/src/googletest/CMakeLists.txt ] || need_pkgs+=(googletest)
# libFuzzer of the release's default clang: the unversioned name follows that clang's version.
dpkg -s libclang-rt-dev >/dev/null 2>&1     || need_pkgs+=(libclang-rt-dev)
have xdpyinfo                     || need_pkgs+=(x11-utils)
have python3                      || need_pkgs+=(python3)
[ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || need_pkgs+=(xserver-xorg-video-dummy)
# xrandr: a monitor of the dummy display turned off and on again from outside Wine.
have xrandr                       || need_pkgs+=(x11-xserver-utils)
# An SVG renderer: the checker's picture test reads the rendered picture's pixels.
have rsvg-convert                 || need_pkgs+=(librsvg2-bin)
[ ${#need_pkgs[@]} -eq 0 ] && exit 0
# unique list
mapfile -t need_pkgs < <(printf '%s\n' "${need_pkgs[@]}" | sort -u)
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
if [ "$(id -u)" != 0 ]; then
  echo "Missing packages. Run as root:" >&2
  [ $need_i386 = 1 ] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
  echo "  apt-get install -y ${need_pkgs[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
[ $need_i386 = 1 ] && dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" >/dev/null
