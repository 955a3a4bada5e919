# A real display with two monitors for Wine: Xorg with the dummy video driver, two screens in one
# layout with Xinerama on (Xvfb gives Wine one monitor only). Source it after wine-env.sh, then:
#   kvale_monitors_up PLACE [W0xH0 W1xH1]
#                          the second screen PLACE the first (RightOf, LeftOf, Above, Below),
#                          1024x768 and 800x600 unless given, on a free display number; DISPLAY
#                          is set to it
#   kvale_monitors_prefix  in the current prefix, the setting Wine needs to list both screens
#   kvale_monitors_down    stops the server started here
# Xorg runs as root here (the test command runs as root); its log stays in KVALE_MONITORS_DIR.

KVALE_MONITORS_PID=${KVALE_MONITORS_PID:-}
KVALE_MONITORS_DIR=${KVALE_MONITORS_DIR:-}

# One Monitor/Device/Screen triple: name index, width, height.
kvale_monitors_screen() {
  local i=$1 w=$2 h=$3
  # A mode with blanking enough for the dummy driver; the refresh rate does not matter.
  local ht=$((w + w / 4)) vt=$((h + h / 20))
  cat <<CONF
Section "Device"
  Identifier "d$i"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "m$i"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "${w}x${h}" $((ht * vt * 60 / 1000000)).00 $w $((w + 8)) $((w + 16)) $ht $h $((h + 1)) $((h + 2)) $vt
EndSection
Section "Screen"
  Identifier "s$i"
  Device "d$i"
  Monitor "m$i"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "${w}x${h}"
    Virtual $w $h
  EndSubSection
EndSection
CONF
}

kvale_monitors_up() {
  local place=${1:?usage: kvale_monitors_up RightOf|LeftOf|Above|Below [W0xH0 W1xH1]}
  local first=${2:-1024x768} second=${3:-800x600}
  command -v Xorg >/dev/null 2>&1 && [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || {
    echo "kvale: Xorg's dummy driver is missing (bash scripts/setup.sh)" >&2; return 1; }
  kvale_monitors_down
  KVALE_MONITORS_DIR=$(mktemp -d) || return 1
  local conf=$KVALE_MONITORS_DIR/xorg.conf
  {
    printf 'Section "ServerFlags"\n  Option "Xinerama" "on"\n  Option "AutoAddDevices" "false"\n'
    printf '  Option "AutoEnableDevices" "false"\nEndSection\n'
    kvale_monitors_screen 0 "${first%x*}" "${first#*x}"
    kvale_monitors_screen 1 "${second%x*}" "${second#*x}"
    printf 'Section "ServerLayout"\n  Identifier "layout"\n  Screen 0 "s0"\n'
    printf '  Screen 1 "s1" %s "s0"\nEndSection\n' "$place"
  } >"$conf"
  local attempt n pid ready=$KVALE_MONITORS_DIR/ready
  for attempt in 1 2 3; do
    n=$(kvale_free_display_number) || break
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

kvale_monitors_prefix() {
  # Without it Wine's display set-up fails on the second screen and lists one monitor.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXVidMode /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
}

kvale_monitors_down() {
  if [ -n "$KVALE_MONITORS_PID" ]; then
    kill "$KVALE_MONITORS_PID" 2>/dev/null || true
    wait "$KVALE_MONITORS_PID" 2>/dev/null || true
    KVALE_MONITORS_PID=
  fi
  return 0
}
