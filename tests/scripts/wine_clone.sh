#!/usr/bin/env bash
# The Wine prefixes of kvale_wine_env are clones of one template: each shares the template's
# program images (one inode) and has a registry and .ini files of its own, so that a setting
# made in one prefix (a screen scale, a display mode) is seen in no other and in no clone made
# after; a clone has the shell's file types; a clone runs programs of both architectures; a
# prefix made whole by wineboot (before the clones) is made anew as one; and the template's
# images are as made afterwards.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
say() { echo "wine_clone: $*"; }
work=$root/build/wine-clone-test
failures=0
check() { if eval "$2"; then say "ok: $1"; else say "FAILED: $1"; failures=$((failures + 1)); fi; }
cleanup() {
  local p
  for p in "$work"/*/wineprefix; do WINEPREFIX=$p wineserver -k >/dev/null 2>&1; done
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"

kvale_wine_env "$work/one" || { say "FAILED: first prefix"; exit 1; }
one=$WINEPREFIX
template=$KVALE_WINE_TEMPLATE
inode() { stat -c %i "$1"; }
check "a clone shares kernel32.dll with the template" \
  '[ "$(inode "$one/drive_c/windows/system32/kernel32.dll")" = "$(inode "$template/drive_c/windows/system32/kernel32.dll")" ]'
check "a clone shares the 32-bit kernel32.dll with the template" \
  '[ "$(inode "$one/drive_c/windows/syswow64/kernel32.dll")" = "$(inode "$template/drive_c/windows/syswow64/kernel32.dll")" ]'
for f in system.reg user.reg userdef.reg drive_c/windows/system.ini; do
  check "a clone has its own $f" '[ -f "$one/$f" ] && [ "$(inode "$one/$f")" != "$(inode "$template/$f")" ]'
done
check "a clone keeps the settings made in the template (Managed N)" \
  'wine reg query "HKCU\\Software\\Wine\\X11 Driver" /v Managed 2>/dev/null | tr -d "\r" | grep -q "REG_SZ *N$"'
# The template is made whole whoever asks for it first: inside kvale_wine_env, with mshtml off,
# it once lacked the file types that mshtml's set-up registers.
check "a clone has the shell's file types (.txt is a txtfile)" \
  'wine reg query "HKCR\\.txt" /ve 2>/dev/null | tr -d "\r" | grep -q "REG_SZ *txtfile$"'

# A setting made in one clone, written to its registry files by the server's end.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -w
check "the setting is in the clone's registry" 'grep -q "\"LogPixels\"=dword:00000090" "$one/user.reg"'
check "the setting is not in the template's registry" '! grep -q "\"LogPixels\"=dword:00000090" "$template/user.reg"'
kvale_wine_env "$work/two" || { say "FAILED: second prefix"; exit 1; }
check "the setting is not in a clone made after" '! grep -q "\"LogPixels\"=dword:00000090" "$WINEPREFIX/user.reg"'

# Programs of both architectures run in a clone.
printf 'echo clone-ok\r\n' >"$work/two/probe.cmd"
for cmdexe in 'C:\windows\system32\cmd.exe' 'C:\windows\syswow64\cmd.exe'; do
  out=$(cd "$work/two" && timeout 60 wine "$cmdexe" /c probe.cmd 2>/dev/null | tr -d '\r')
  check "$cmdexe runs in a clone" '[[ $out == *clone-ok* ]]'
done
wineserver -w

# A prefix of the former kind (made whole, its stamp saying nothing of a clone) is made anew.
echo made >"$WINEPREFIX/.kvale-ready"
echo stale >"$WINEPREFIX/stale-file"
kvale_wine_env "$work/two" || { say "FAILED: remade prefix"; exit 1; }
check "a prefix that is no clone is made anew" '[ ! -e "$WINEPREFIX/stale-file" ]'
check "and it is a clone" \
  '[ "$(inode "$WINEPREFIX/drive_c/windows/system32/kernel32.dll")" = "$(inode "$template/drive_c/windows/system32/kernel32.dll")" ]'
check "the template's shared files are as made" 'kvale_wine_template_check >/dev/null'

[ $failures = 0 ] || exit 1
say "passed"
