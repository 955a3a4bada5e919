# A real display with two monitors for Wine: Xorg with the dummy video driver, one screen whose
# two RandR outputs show the two monitors (Xvfb gives Wine one monitor only). Source it after
# wine-env.sh, then:
#   kvale_monitors_up PLACE [W0xH0 W1xH1]
#                          the second monitor PLACE the first (RightOf, LeftOf, Above, Below),
#                          1024x768 and 800x600 unless given, on a free display number; DISPLAY
#                          is set to it. PLACE Alone: the first monitor only (a dummy display
#                          whose mode a program can change, which Xvfb's cannot)
#   kvale_monitors_down    stops the server started here
#   kvale_x_place CLASS    prints where the first visible X window of CLASS lies, "X,Y WxH"
#   kvale_change_mode BIN W H
#                          the primary's mode to WxH, for real, from BIN/display_probe.exe:
#                          true once every window was told (below)
#   kvale_bare_span BIN    shows BIN/click_probe.exe over the virtual screen and sets
#                          KVALE_BARE_SPAN to its X window's place (as kvale_x_place) and
#                          KVALE_BARE_WIN32 to its win32 rectangle; false when it showed none
# Wine 10 makes the X window of a top-level window that covers the monitor it overlaps most the
# size of that monitor, whatever its styles (its win32 rectangle stays whole); Wine 8 does not.
# kvale_bare_span tells, with a bare window of the desktop window's styles, whether the platform
# does it on this display, so that a test can tell that from a fault of the module.
# Xorg runs as root here (the test command runs as root); its log stays in KVALE_MONITORS_DIR.
#
# Why RandR outputs and not two X screens joined by Xinerama: Xinerama turns RandR off, and
# Wine 10 takes each monitor's rectangle from its adapter's current display mode. Without RandR
# it has a mode for the first adapter only: with XVidMode it fails on the second screen and
# lists one monitor, without it (UseXVidMode N) it puts the second monitor at 0,0 in the first
# one's size. Wine 8 read the rectangles from Xinerama itself. With RandR both take them from
# the outputs, and the server answers Xinerama queries with one head per output.

KVALE_MONITORS_PID=${KVALE_MONITORS_PID:-}
KVALE_MONITORS_DIR=${KVALE_MONITORS_DIR:-}

# One Monitor section: name index, width, height, then its further option lines.
kvale_monitors_monitor() {
  local i=$1 w=$2 h=$3
  shift 3
  # A mode with blanking enough for the dummy driver; the refresh rate does not matter.
  local ht=$((w + w / 4)) vt=$((h + h / 20))
  printf 'Section "Monitor"\n  Identifier "m%s"\n  HorizSync 5.0-1000.0\n' "$i"
  printf '  VertRefresh 5.0-200.0\n'
  printf '  Modeline "%s" %s.00 %s %s %s %s %s %s %s %s\n' "${w}x${h}" \
    $((ht * vt * 60 / 1000000)) "$w" $((w + 8)) $((w + 16)) "$ht" "$h" $((h + 1)) $((h + 2)) "$vt"
  printf '  Option "PreferredMode" "%s"\n' "${w}x${h}"
  printf '  %s\n' "$@"
  printf 'EndSection\n'
}

kvale_monitors_up() {
  local place=${1:?usage: kvale_monitors_up RightOf|LeftOf|Above|Below [W0xH0 W1xH1]}
  local first=${2:-1024x768} second=${3:-800x600}
  local w0=${first%x*} h0=${first#*x} w1=${second%x*} h1=${second#*x} width height
  case "$place" in
    RightOf | LeftOf) width=$((w0 + w1)) height=$((h0 > h1 ? h0 : h1)) ;;
    Above | Below) width=$((w0 > w1 ? w0 : w1)) height=$((h0 + h1)) ;;
    Alone) width=$w0 height=$h0 ;;
    *) echo "kvale: kvale_monitors_up: $place is none of RightOf, LeftOf, Above, Below, Alone" >&2
       return 2 ;;
  esac
  command -v Xorg >/dev/null 2>&1 && [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || {
    echo "kvale: Xorg's dummy driver is missing (bash scripts/setup.sh)" >&2; return 1; }
  kvale_monitors_down
  KVALE_MONITORS_DIR=$(mktemp -d) || return 1
  local conf=$KVALE_MONITORS_DIR/xorg.conf
  # The dummy driver has outputs DUMMY0, DUMMY1, ...; only the first reports a monitor, so the
  # second is switched on by the configuration. The screen's virtual size holds both.
  {
    printf 'Section "ServerFlags"\n  Option "AutoAddDevices" "false"\n'
    printf '  Option "AutoEnableDevices" "false"\nEndSection\n'
    printf 'Section "Device"\n  Identifier "d0"\n  Driver "dummy"\n  VideoRam 65536\n'
    printf '  Option "Monitor-DUMMY0" "m0"\n'
    [ "$place" = Alone ] || printf '  Option "Monitor-DUMMY1" "m1"\n'
    printf 'EndSection\n'
    kvale_monitors_monitor 0 "$w0" "$h0" 'Option "Primary" "true"'
    [ "$place" = Alone ] ||
      kvale_monitors_monitor 1 "$w1" "$h1" 'Option "Enable" "true"' "Option \"$place\" \"m0\""
    printf 'Section "Screen"\n  Identifier "s0"\n  Device "d0"\n  Monitor "m0"\n'
    printf '  DefaultDepth 24\n  SubSection "Display"\n    Depth 24\n    Virtual %s %s\n' \
      "$width" "$height"
    printf '  EndSubSection\nEndSection\n'
    printf 'Section "ServerLayout"\n  Identifier "layout"\n  Screen 0 "s0"\nEndSection\n'
  } >"$conf"
  local attempt n pid ready=$KVALE_MONITORS_DIR/ready
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    kvale_display_search_start $attempt
    n=$(kvale_free_display_number $kvale_search_from) || break
    : >"$ready"
    Xorg ":$n" -config "$conf" -noreset -nolisten tcp -logfile "$KVALE_MONITORS_DIR/xorg.log" \
      -displayfd 3 3>"$ready" </dev/null >"$KVALE_MONITORS_DIR/xorg.out" 2>&1 &
    pid=$!
    if kvale_await_server "$pid" "$n" "$ready"; then
      KVALE_MONITORS_PID=$pid
      export DISPLAY=:$n
      return 0
    fi
  done
  echo "kvale: could not start Xorg with two monitors; see $KVALE_MONITORS_DIR" >&2
  return 1
}

kvale_monitors_down() {
  if [ -n "$KVALE_MONITORS_PID" ]; then
    kill "$KVALE_MONITORS_PID" 2>/dev/null || true
    wait "$KVALE_MONITORS_PID" 2>/dev/null || true
    KVALE_MONITORS_PID=
  fi
  return 0
}

kvale_x_place() {
  xdotool search --onlyvisible --class "$1" getwindowgeometry 2>/dev/null |
    sed -n 's/^ *Position: \([-0-9]*,[-0-9]*\).*/\1/p; s/^ *Geometry: //p' | head -n 2 |
    tr '\n' ' ' | sed 's/ $//'
}

# kvale_change_mode BIN W H: another program of the desktop, BIN/display_probe.exe, changes the
# primary's mode to WxH (ChangeDisplaySettingsExA); its lines are printed. True once the probe
# reads the new size and its own hidden window heard it in WM_DISPLAYCHANGE, the broadcast that
# tells every window. Wine 10 now and then takes a change (result 0) and tells no window: the
# probe's own window hears nothing, though the screen has the new size, or the probe still reads
# the old one; the module then has nothing to follow. Such a change, or one heard with another
# size, is asked again, at most three times in all, with what a program started then reads and
# the X screen's size printed. False when it was refused, or never heard as made.
kvale_change_mode() {
  local bin=$1 width=$2 height=$3 tries out seen
  for ((tries = 1; tries <= 3; tries++)); do
    out=$(wine "$bin/display_probe.exe" --mode "$width" "$height" 2>/dev/null | tr -d '\r')
    echo "$out"
    case "$out" in
      "mode ${width}x$height: result 0, screen ${width}x$height, heard ${width}x$height") return 0 ;;
      "mode ${width}x$height: result 0, "*) ;;
      *) return 1 ;;
    esac
    seen=$(wine "$bin/display_probe.exe" --screens default 2>/dev/null | tr -d '\r' |
      sed -n 's/^screen //p' | head -n 1 | tr ' ' x)
    echo "the change was taken and not heard as made: a program started now reads $seen," \
      "the X screen is $(xdotool getdisplaygeometry 2>/dev/null | tr ' ' x)"
  done
  return 1
}

kvale_bare_span() {
  local bin=$1 out pid tenths place=
  KVALE_BARE_SPAN=
  KVALE_BARE_WIN32=
  [ -f "$bin/click_probe.exe" ] || return 1
  out=$(mktemp)
  wine "$bin/click_probe.exe" --virtual-screen --seconds 60 >"$out" 2>/dev/null &
  pid=$!
  for ((tenths = 0; tenths < 300; tenths++)); do
    if grep -q '^ready' "$out"; then
      place=$(kvale_x_place click_probe.exe)
      [ -n "$place" ] && break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # Read once more after a moment: the X window may be moved or sized after it is mapped.
  if [ -n "$place" ]; then
    sleep 0.5
    KVALE_BARE_SPAN=$(kvale_x_place click_probe.exe)
  fi
  KVALE_BARE_WIN32=$(sed -n 's/^ready //p' "$out")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
  # Gone before anything else is shown, so that it takes no click meant for another window.
  for ((tenths = 0; tenths < 100; tenths++)); do
    xdotool search --onlyvisible --class click_probe.exe >/dev/null 2>&1 || break
    sleep 0.1
  done
  [ -n "$KVALE_BARE_SPAN" ]
}
