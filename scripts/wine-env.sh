# Wine environment for running the Windows builds here. Source it, then call:
#   kvale_display_up [--private]  X display: $DISPLAY when set (and answering) unless --private;
#                                 otherwise a private Xvfb on a free display number
#   kvale_wine_env BUILD_ROOT     Wine prefix BUILD_ROOT/wineprefix, made once (a clone of the
#                                 tree's template prefix, which is made on first use);
#                                 BUILD_ROOT/wineprefix-TAG when KVALE_WINE_PREFIX_TAG is TAG
#   kvale_wine_template_check     true when the program images that the clones share with the
#                                 template are as wineboot made them
#   kvale_wine_down               stops this prefix's wineserver and the Xvfb started here
#   kvale_wine_down_all           the same for every prefix in KVALE_WINE_PREFIXES too, for a
#                                 script that runs several builds (trap it on EXIT)
#   kvale_wine_servers_end PREFIX...
#                                 the wineservers of these prefixes ended: SIGTERM, and SIGKILL
#                                 for those still running a second later
#   kvale_limited SECONDS COMMAND...
#                                 COMMAND for at most SECONDS; at the limit its processes and the
#                                 servers of the prefixes it set up are ended (status 124)
#   kvale_running_case LOG        the GoogleTest case a test program's output LOG ended in
#   kvale_windows_path FILE       the Windows name of a file here, in the current prefix
#   kvale_run_host SECONDS BIN CONFIG [ARGS...]
#                                 the stand-in host of BIN running BIN's kvale.dll with CONFIG
#   kvale_wait_host_window        waits for the stand-in host's window to be mapped on X
#   kvale_wait_exit PID SECONDS   waits for a process started here to end; its status is then
#                                 in KVALE_EXIT_STATUS
#   kvale_need_build NAME BIN FILE...
#                                 fails (status 2) naming the first FILE missing from BIN
#   kvale_start_host BIN FIFO LOG ERR HOST-ARGUMENTS...
#                                 the stand-in host in the background, fed through FIFO on
#                                 descriptor 7; then kvale_host_count, kvale_wait_host_lines,
#                                 kvale_quit_host, and kvale_host_down in the script's cleanup
# Safe under `set -eu`; calling a function twice does no harm. Sourcing it also makes the locale
# UTF-8 (C.UTF-8) when the caller's is not, so that Wine can name files outside ASCII.

KVALE_XVFB_PID=${KVALE_XVFB_PID:-}
KVALE_XVFB_DISPLAY=${KVALE_XVFB_DISPLAY:-}
KVALE_WINE_PREFIX=${KVALE_WINE_PREFIX:-}
KVALE_WINE_PREFIXES=()
KVALE_EXIT_STATUS=
KVALE_HOST_PID=
KVALE_HOST_LOG=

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

# Prints the first display number from FROM (90 unless given) up to 199, then from 90, that no X
# server holds: neither a socket nor a lock file in this /tmp, nor an abstract socket of that
# name. An X server listens on both, and the abstract one is seen from every root that shares
# this network, a chroot with its own /tmp too. KVALE_UNIX_SOCKETS names the table of sockets to
# read (the kernel's, /proc/net/unix, unless set).
kvale_free_display_number() {
  local from=${1:-90} n i taken
  taken=" $(sed -n 's|.* @/tmp/\.X11-unix/X\([0-9][0-9]*\)$|\1|p' \
              "${KVALE_UNIX_SOCKETS:-/proc/net/unix}" 2>/dev/null | tr '\n' ' ')"
  for ((i = 0; i < 110; i++)); do
    n=$((90 + (from - 90 + i) % 110))
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] && [[ $taken != *" $n "* ]]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

# Where a server start begins its search: 90 first, then anywhere. Servers started at the same
# moment (the steps of a test command side by side, other runs on the machine) all find the same
# first free number and all but one lose it; searching again from the same place, the losers
# would meet again, so each later try starts at a number of its own. Sets kvale_search_from for
# try $1 (in this shell, so that RANDOM moves on between tries).
kvale_display_search_start() {
  kvale_search_from=90
  [ "$1" = 1 ] || kvale_search_from=$((90 + (RANDOM + $$) % 110))
}

# kvale_await_server PID N READY: true once X server PID, just started on display :N with
# -displayfd writing to the file READY, listens and answers, within 20 s. Otherwise (it ended, or
# the time ran out) it is stopped and reaped, and false.
kvale_await_server() {
  local pid=$1 n=$2 ready=$3 waited
  for ((waited = 0; waited < 200; waited++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    if [ -s "$ready" ] && kvale_display_answers ":$n"; then
      return 0
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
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
  local attempt n pid ready
  ready=$(mktemp) || return 1
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    kvale_display_search_start $attempt
    n=$(kvale_free_display_number $kvale_search_from) ||
      { echo "kvale: no free X display number" >&2; break; }
    # Detached from our output so that a pipe reading this script's output sees its end. The
    # server writes its number to `ready` once it listens; one that finds the number taken (by
    # a server started since the check) ends without writing it. Its answering alone would not
    # do: a client reaches whichever server holds the number.
    : >"$ready"
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$ready" </dev/null \
      >/dev/null 2>&1 &
    pid=$!
    if kvale_await_server "$pid" "$n" "$ready"; then
      rm -f "$ready"
      KVALE_XVFB_PID=$pid
      KVALE_XVFB_DISPLAY=:$n
      export DISPLAY=:$n
      return 0
    fi
  done
  rm -f "$ready"
  echo "kvale: could not start Xvfb" >&2
  return 1
}

# The prefixes of this tree are clones of one made by wineboot: build/wine-template/wineprefix
# (KVALE_WINE_TEMPLATE when set). A made prefix is 1.3 GB, nearly all of it the program images
# of system32 and syswow64, which Wine only reads (wineboot --update alone writes them, and a
# template made by another Wine is made anew, its clones with it). A clone hard-links those and
# copies the rest (the registry, the .ini, .inf and manifest files that Wine may rewrite in
# place): a few MB and under a second, where wineboot takes 20 s. On a file system that cannot
# link, or across two, it is a whole copy.
kvale_wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KVALE_WINE_TEMPLATE=${KVALE_WINE_TEMPLATE:-$kvale_wine_root/build/wine-template/wineprefix}
# Files of these kinds are shared between the template and its clones.
kvale_wine_shared='.*\.\(dll\|exe\|drv\|sys\|nls\|vxd\|ocx\|cpl\|acm\|tlb\|ds\|ax\|com\|mod\|msstyles\)'

# What a prefix is made by: the Wine, whether its 32-bit half was installed (a prefix made
# before wine32 cannot run i686 programs), and "whole" for one made with no DLL turned off (a
# template made inside kvale_wine_env before, with mshtml off, lacked the shell's file types).
kvale_wine_stamp() {
  local wow=no
  dpkg -s wine32:i386 >/dev/null 2>&1 && wow=yes
  printf '%s wine32=%s whole\n' "$(wine --version 2>/dev/null)" "$wow"
}

# kvale_wine_make PREFIX: a prefix made by wineboot, with this project's settings, the same
# whoever asks: wineboot runs without the caller's DLL overrides (kvale_wine_env turns mshtml
# off, and a prefix made so has none of the file types that mshtml's set-up registers: no
# `.txt`, so the shell's menu of a text file has no Open) and without a display, as the test
# command's own step makes it.
kvale_wine_make() {
  env -u WINEDLLOVERRIDES -u DISPLAY WINEPREFIX="$1" wineboot -i >/dev/null 2>&1 ||
    { echo "kvale: wineboot failed" >&2; return 1; }
  # Without a window manager, full-screen windows of a managed X11 driver make every
  # DestroyWindow wait; a crash must end the program instead of waiting on a dialog.
  WINEPREFIX=$1 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1
  WINEPREFIX=$1 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 \
    /f >/dev/null 2>&1
  WINEPREFIX=$1 wineserver -w
}

# The template, made once (under a lock, for scripts started side by side); true when it is
# ready. Its stamp is in .kvale-ready.
kvale_wine_template() {
  local template=$KVALE_WINE_TEMPLATE stamp rc=0
  stamp=$(kvale_wine_stamp)
  mkdir -p "$(dirname "$template")" || return 1
  (
    flock 9
    if [ "$(cat "$template/.kvale-ready" 2>/dev/null)" != "$stamp" ]; then
      WINEPREFIX=$template wineserver -k >/dev/null 2>&1 || true
      rm -rf "$template"
      kvale_wine_make "$template" || exit 1
      kvale_wine_images "$template" >"$template/.kvale-images"
      echo "$stamp" >"$template/.kvale-ready"
    fi
  ) 9>"$template.lock" || rc=1
  return $rc
}

# The shared files of prefix $1, one line each: name, size, time of change and inode.
kvale_wine_images() {
  (cd "$1" && find . -type f -regex "$kvale_wine_shared" -printf '%P %s %T@ %i\n' | sort)
}

# True when no shared file of the template was changed since it was made: one written in place
# would have been written in every clone. Names the changed files otherwise.
kvale_wine_template_check() {
  local template=$KVALE_WINE_TEMPLATE
  [ -f "$template/.kvale-images" ] || { echo "kvale: no template at $template" >&2; return 1; }
  if ! diff "$template/.kvale-images" <(kvale_wine_images "$template") >&2; then
    echo "kvale: shared files of $template were changed (lines above)" >&2
    return 1
  fi
  echo "kvale: the $(wc -l <"$template/.kvale-images") shared files of $template are as made"
}

# kvale_wine_clone PREFIX: PREFIX made anew as a clone of the template. The template's lock is
# held shared meanwhile, so that a template being made anew (by a script of other code, or
# after a change of Wine) is never cloned half made or half removed.
kvale_wine_clone() {
  (
    flock -s 9
    kvale_wine_clone_held "$@"
  ) 9>"$KVALE_WINE_TEMPLATE.lock"
}
kvale_wine_clone_held() {
  local prefix=$1 template=$KVALE_WINE_TEMPLATE new=$1.new-$$ f
  rm -rf "$new"
  # Hard links throughout, then a copy of its own of each file that is not a program image.
  if cp -al "$template" "$new" 2>/dev/null; then
    while IFS= read -r -d '' f; do
      cp -p --remove-destination "$template/$f" "$new/$f" || { rm -rf "$new"; return 1; }
    done < <(cd "$template" && find . -type f ! -regex "$kvale_wine_shared" -print0)
  else
    rm -rf "$new"
    cp -a "$template" "$new" || { rm -rf "$new"; return 1; }
  fi
  # Not the clone's: what the template's last server left, and the template's own records.
  rm -f "$new/wineserver" "$new/.kvale-ready" "$new/.kvale-images"
  rm -rf "$prefix"
  mv "$new" "$prefix"
}

# KVALE_WINE_PREFIX_TAG gives the prefix a name of its own beside the tree's, so that steps run
# side by side on one build each have their own prefix and server (a server serves one display,
# and two programs on one display take the foreground from each other). KVALE_STEP_PREFIXES names
# a file that each prefix set up is added to, a line each, for whoever must end their servers.
kvale_wine_env() {
  local root=${1:?usage: kvale_wine_env BUILD_ROOT}
  mkdir -p "$root"
  root=$(cd "$root" && pwd)
  export WINEPREFIX=$root/wineprefix${KVALE_WINE_PREFIX_TAG:+-$KVALE_WINE_PREFIX_TAG}
  if [ -n "${KVALE_STEP_PREFIXES:-}" ] && ! grep -qxF "$WINEPREFIX" "$KVALE_STEP_PREFIXES" 2>/dev/null
  then
    echo "$WINEPREFIX" >>"$KVALE_STEP_PREFIXES"
  fi
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  KVALE_WINE_PREFIX=$WINEPREFIX
  local ready=$WINEPREFIX/.kvale-ready stamp
  kvale_wine_template || return 1
  stamp="clone of $KVALE_WINE_TEMPLATE: $(cat "$KVALE_WINE_TEMPLATE/.kvale-ready")"
  # A prefix of another Wine, or one made whole by wineboot (as before the clones): made anew.
  if [ "$(cat "$ready" 2>/dev/null)" != "$stamp" ]; then
    if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if ! kvale_wine_clone "$WINEPREFIX"; then
      echo "kvale: could not clone $KVALE_WINE_TEMPLATE" >&2
      return 1
    fi
    echo "$stamp" >"$ready"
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

# kvale_wine_servers_end PREFIX...: the servers of these prefixes, read from each prefix's lock
# (so a server that answers nothing is found too), get SIGTERM; those still running a second
# later get SIGKILL. A server spinning in a loop of its own never reads its SIGTERM, and every
# client of the prefix waits on it for ever.
kvale_wine_servers_end() {
  local p tenths up=()
  for p in "$@"; do
    [ -d "$p" ] && WINEPREFIX=$p wineserver -k15 >/dev/null 2>&1 && up+=("$p")
  done
  for ((tenths = 0; tenths < 10 && ${#up[@]} > 0; tenths++)); do
    sleep 0.1
    local still=()
    for p in "${up[@]}"; do
      WINEPREFIX=$p wineserver -k0 >/dev/null 2>&1 && still+=("$p")
    done
    up=("${still[@]}")
  done
  for p in "${up[@]}"; do
    echo "kvale: the wineserver of $p ignored SIGTERM; killed" >&2
    WINEPREFIX=$p wineserver -k9 >/dev/null 2>&1 || true
  done
  return 0
}

# The prefixes listed in KVALE_STEP_PREFIXES, their servers ended.
kvale_step_servers_end() {
  local list=()
  [ -n "${KVALE_STEP_PREFIXES:-}" ] && [ -f "$KVALE_STEP_PREFIXES" ] || return 0
  mapfile -t list <"$KVALE_STEP_PREFIXES"
  [ ${#list[@]} -eq 0 ] || kvale_wine_servers_end "${list[@]}"
}

KVALE_LIMITED_PID=
KVALE_LIMITED_TIMER=
# kvale_limited SECONDS COMMAND...: runs COMMAND (a program, not a function) in a session of its
# own, so that its processes (an X server, the host, xdotool) can be ended together, and waits
# for it, or for SECONDS. At the limit, its processes and the servers of the prefixes listed in
# KVALE_STEP_PREFIXES get SIGTERM at once; whatever of them still runs a second later gets
# SIGKILL. Its status is the command's, 124 when the limit ended it.
kvale_limited() {
  local seconds=$1 rc=0 niceness ended=
  shift
  niceness=$(nice)
  if [ "$niceness" = 0 ]; then
    setsid "$@" &
  else
    # A session of its own is a scheduling group of its own where the kernel groups by session
    # (autogroup), and such a group's share goes by the group's own nice value, not by its
    # processes': the group gets this shell's niceness, else a nice step would take as much of
    # the processors as any other.
    setsid sh -c 'echo "$0" >/proc/self/autogroup 2>/dev/null; exec "$@"' "$niceness" "$@" &
  fi
  KVALE_LIMITED_PID=$!
  sleep "$seconds" &
  KVALE_LIMITED_TIMER=$!
  wait -n -p ended "$KVALE_LIMITED_PID" "$KVALE_LIMITED_TIMER" || rc=$?
  if [ "$ended" = "$KVALE_LIMITED_PID" ]; then
    kill "$KVALE_LIMITED_TIMER" 2>/dev/null
    wait "$KVALE_LIMITED_TIMER" 2>/dev/null
    KVALE_LIMITED_PID= KVALE_LIMITED_TIMER=
    return $rc
  fi
  kvale_limited_end
  return 124
}

# Ends what kvale_limited runs now: SIGTERM to its session and the step's servers, SIGKILL a
# second later to what is left.
kvale_limited_end() {
  local pid=$KVALE_LIMITED_PID tenths
  [ -n "$pid" ] || return 0
  [ -z "$KVALE_LIMITED_TIMER" ] || kill "$KVALE_LIMITED_TIMER" 2>/dev/null
  kill -TERM -- "-$pid" 2>/dev/null
  kvale_step_servers_end &
  local servers=$!
  for ((tenths = 0; tenths < 10; tenths++)); do
    kill -0 -- "-$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null
  wait "$servers" 2>/dev/null
  wait "$pid" 2>/dev/null
  KVALE_LIMITED_PID= KVALE_LIMITED_TIMER=
  return 0
}

# kvale_running_case LOG: the GoogleTest case that was running when a test program's output LOG
# ended: the last `[ RUN      ]` line without its `[       OK ]` (or FAILED, SKIPPED) after it.
# Prints nothing when no case was running.
kvale_running_case() {
  awk '{ sub(/\r$/, "") }
       /^\[ RUN      \] / { name = $4; open = 1; next }
       /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == name) open = 0 }
       END { if (open) print name }' "$1" 2>/dev/null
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

# kvale_need_build NAME BIN FILE...: false (status 2) when a FILE is missing from BIN, named in a
# line of the script NAME.
kvale_need_build() {
  local name=$1 bin=$2 file
  shift 2
  for file in "$@"; do
    [ -f "$bin/$file" ] || { echo "$name: $bin/$file is missing" >&2; return 2; }
  done
  return 0
}

# kvale_start_host BIN FIFO LOG ERR HOST-ARGUMENTS...: the stand-in host of BIN with the module
# beside it and --fail-on-dialog, as kvale_run_host but in the background and with no bound of
# time: HOST-ARGUMENTS name its configuration (--config, as the host reads it). Its input is the
# fifo FIFO, made anew and held open here on descriptor 7 (write a line with `>&7`); its output
# goes to LOG, emptied first, and Wine's messages to ERR. Its process id is in KVALE_HOST_PID.
kvale_start_host() {
  local bin=$1 fifo=$2 err=$4
  KVALE_HOST_LOG=$3
  shift 4
  : >"$KVALE_HOST_LOG"
  rm -f "$fifo"
  mkfifo "$fifo"
  wine "$bin/kvale-host.exe" "$@" --module "$(kvale_windows_path "$bin/kvale.dll")" \
    --fail-on-dialog <"$fifo" >"$KVALE_HOST_LOG" 2>"$err" &
  KVALE_HOST_PID=$!
  exec 7>"$fifo"
}

# The number of lines of the host's output so far that match PATTERN (grep).
kvale_host_count() {
  grep -c -e "$1" "$KVALE_HOST_LOG" || true
}

# kvale_wait_host_lines PATTERN COUNT SECONDS: true once COUNT lines of the host's output match
# PATTERN, looked at every tenth of a second and once more at the end; false when the host ended
# before.
kvale_wait_host_lines() {
  local tenths
  for ((tenths = 0; tenths < $3 * 10; tenths++)); do
    [ "$(kvale_host_count "$1")" -ge "$2" ] && return 0
    kill -0 "$KVALE_HOST_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  [ "$(kvale_host_count "$1")" -ge "$2" ]
}

# kvale_quit_host SECONDS: sends the host `quit`, closes its input and waits up to SECONDS for it
# to end (its status then in KVALE_EXIT_STATUS); false when it did not end.
kvale_quit_host() {
  echo quit >&7
  exec 7>&-
  kvale_wait_exit "$KVALE_HOST_PID" "$1" || return 1
  KVALE_HOST_PID=
  return 0
}

# For a script's cleanup: closes the host's input and ends the host when it still runs.
kvale_host_down() {
  exec 7>&- 2>/dev/null || true
  if [ -n "$KVALE_HOST_PID" ] && kill -0 "$KVALE_HOST_PID" 2>/dev/null; then
    kill "$KVALE_HOST_PID" 2>/dev/null || true
  fi
  return 0
}
