# Wine environment for running the Windows builds here. Source it, then call:
#   kvale_display_up [--private]  X display: $DISPLAY when set (and answering) unless --private;
#                                 otherwise a private Xvfb on a free display number
#   kvale_wine_env BUILD_ROOT     Wine prefix BUILD_ROOT/wineprefix, made once
#   kvale_wine_down               stops this prefix's wineserver and the Xvfb started here
#   kvale_wine_down_all           the same for every prefix in KVALE_WINE_PREFIXES too, for a
#                                 script that runs several builds (trap it on EXIT)
#   kvale_windows_path FILE       the Windows name of a file here, in the current prefix
#   kvale_run_host SECONDS BIN CONFIG [ARGS...]
#                                 the stand-in host of BIN running BIN's kvale.dll with CONFIG
#   kvale_wait_host_window        waits for the stand-in host's window to be mapped on X
#   kvale_wait_exit PID SECONDS   waits for a process started here to end; its status is then
#                                 in KVALE_EXIT_STATUS
# Safe under `set -eu`; calling a function twice does no harm. Sourcing it also makes the locale
# UTF-8 (C.UTF-8) when the caller's is not, so that Wine can name files outside ASCII.

KVALE_XVFB_PID=${KVALE_XVFB_PID:-}
KVALE_XVFB_DISPLAY=${KVALE_XVFB_DISPLAY:-}
KVALE_WINE_PREFIX=${KVALE_WINE_PREFIX:-}
KVALE_WINE_PREFIXES=()
KVALE_EXIT_STATUS=

# Wine makes Unix file names from the locale's character set: under the C locale (no LANG, as in
# a bare container) a file named outside ASCII can be neither created nor found. C.UTF-8 comes
# with every Debian libc.
kvale_utf8_locale() {
  case "$(locale charmap 2>/dev/null)" in
    UTF-8 | utf8) return 0 ;;
  esac
  export LC_ALL=C.UTF-8
  unset LANGUAGE
}
kvale_utf8_locale

# True when the X server at display $1 answers.
kvale_display_answers() {
  DISPLAY=$1 xdpyinfo >/dev/null 2>&1
}

# Prints the first display number from 90 up that no X server holds: neither a socket nor a lock
# file in this /tmp, nor an abstract socket of that name. An X server listens on both, and the
# abstract one is seen from every root that shares this network, a chroot with its own /tmp too.
# KVALE_UNIX_SOCKETS names the table of sockets to read (the kernel's, /proc/net/unix, unless set).
kvale_free_display_number() {
  local n taken
  taken=" $(sed -n 's|.* @/tmp/\.X11-unix/X\([0-9][0-9]*\)$|\1|p' \
              "${KVALE_UNIX_SOCKETS:-/proc/net/unix}" 2>/dev/null | tr '\n' ' ')"
  for ((n = 90; n < 200; n++)); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] && [[ $taken != *" $n "* ]]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

kvale_display_up() {
  local private=0
  [ "${1:-}" = --private ] && private=1
  # Already started here and still running: keep it.
  if [ -n "$KVALE_XVFB_PID" ] && kill -0 "$KVALE_XVFB_PID" 2>/dev/null; then
    export DISPLAY=$KVALE_XVFB_DISPLAY
    return 0
  fi
  KVALE_XVFB_PID=
  if [ $private = 0 ] && [ -n "${DISPLAY:-}" ]; then
    if kvale_display_answers "$DISPLAY"; then
      return 0
    fi
    echo "kvale: display $DISPLAY does not answer; starting a private one" >&2
  fi
  local attempt n pid waited ready
  ready=$(mktemp) || return 1
  for attempt in 1 2 3 4 5; do
    n=$(kvale_free_display_number) || { echo "kvale: no free X display number" >&2; break; }
    # Detached from our output so that a pipe reading this script's output sees its end. The
    # server writes its number to `ready` once it listens; one that finds the number taken (by
    # a server started since the check) ends without writing it. Its answering alone would not
    # do: a client reaches whichever server holds the number.
    : >"$ready"
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$ready" </dev/null \
      >/dev/null 2>&1 &
    pid=$!
    # Up to 20 s for the server to listen; given up on when it ended.
    for ((waited = 0; waited < 200; waited++)); do
      if ! kill -0 "$pid" 2>/dev/null; then
        break
      fi
      if [ -s "$ready" ] && kvale_display_answers ":$n"; then
        rm -f "$ready"
        KVALE_XVFB_PID=$pid
        KVALE_XVFB_DISPLAY=:$n
        export DISPLAY=:$n
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$ready"
  echo "kvale: could not start Xvfb" >&2
  return 1
}

kvale_wine_env() {
  local root=${1:?usage: kvale_wine_env BUILD_ROOT}
  mkdir -p "$root"
  root=$(cd "$root" && pwd)
  export WINEPREFIX=$root/wineprefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  KVALE_WINE_PREFIX=$WINEPREFIX
  local ready=$WINEPREFIX/.kvale-ready
  # A prefix made before the 32-bit Wine was installed cannot run i686 programs: make it anew.
  if [ -f "$ready" ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ] &&
     dpkg -s wine32:i386 >/dev/null 2>&1; then
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$ready" ]; then
    wineboot -i >/dev/null 2>&1 || { echo "kvale: wineboot failed" >&2; return 1; }
    # Without a window manager, full-screen windows of a managed X11 driver make every
    # DestroyWindow wait; a crash must end the program instead of waiting on a dialog.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1
    wineserver -w
    touch "$ready"
  fi
  return 0
}

kvale_wine_down() {
  if [ -n "$KVALE_WINE_PREFIX" ] && [ -d "$KVALE_WINE_PREFIX" ]; then
    WINEPREFIX=$KVALE_WINE_PREFIX wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$KVALE_XVFB_PID" ]; then
    kill "$KVALE_XVFB_PID" 2>/dev/null || true
    wait "$KVALE_XVFB_PID" 2>/dev/null || true
    KVALE_XVFB_PID=
    KVALE_XVFB_DISPLAY=
  fi
  return 0
}

kvale_wine_down_all() {
  local p
  for p in "${KVALE_WINE_PREFIXES[@]}"; do
    WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true
  done
  KVALE_WINE_PREFIX=
  kvale_wine_down
}

# Through drive Z:, which a Wine prefix maps to /; winepath where it does not.
kvale_windows_path() {
  if [ "$(readlink "$WINEPREFIX/dosdevices/z:" 2>/dev/null)" = / ]; then
    printf 'Z:%s\n' "${1//\//\\}"
  else
    winepath -w "$1"
  fi
}

# kvale_run_host SECONDS BIN CONFIG [HOST-ARGUMENTS...]: the stand-in host of BIN with the module
# beside it and the configuration file CONFIG (a path here), for at most SECONDS; its input,
# output and status are the caller's. A script answers no dialog box: one that comes up ends the
# host at once with status 3, its caption and text printed (`dialog: ...`).
kvale_run_host() {
  local seconds=$1 bin=$2 config=$3
  shift 3
  timeout "$seconds" wine "$bin/kvale-host.exe" --config "$(kvale_windows_path "$config")" \
    --module "$(kvale_windows_path "$bin/kvale.dll")" --fail-on-dialog "$@"
}

# Up to 30 s for a visible window of kvale-host.exe: the window is shown by the end of the
# module's start, but X maps it a little later, and clicks before that go nowhere.
kvale_wait_host_window() {
  local tenths
  for ((tenths = 0; tenths < 300; tenths++)); do
    xdotool search --onlyvisible --class kvale-host.exe >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# True once process $1, a child of this shell, has ended within $2 seconds; it is reaped and its
# exit status left in KVALE_EXIT_STATUS. False while it still runs.
kvale_wait_exit() {
  local pid=$1 tenths
  for ((tenths = 0; tenths < $2 * 10; tenths++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then return 1; fi
  KVALE_EXIT_STATUS=0
  wait "$pid" || KVALE_EXIT_STATUS=$?
  return 0
}
