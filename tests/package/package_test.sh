#!/usr/bin/env bash
# The release archive, end to end: scripts/package.sh is run here, on the build trees that the
# Wine tests run (`--trees build`: tests on), and from nothing in a copy of the sources in
# another folder (its own trees, the release's with the tests left out), and the two archives
# must be the same bytes, the two test archives too. The
# archive is unpacked and checked: its entries, SHA256SUMS (the test archive's too, whose DLLs
# must be the release's), each DLL's machine, exports, imports and version resource
# (read under Wine through version.dll by kvale-package-probe.exe), the version answer of each
# DLL in the stand-in host, the archive's checker on the archive's example, the links of the
# archive's kvale.md, and the tree that `cmake --install` lays out for one architecture (the
# other folder's, tests left out).
#
#   package_test.sh     after the i686 and x86_64 builds of scripts/build.sh (probe, stand-in host)
#   package_test.sh --make here|elsewhere
#                       one of the two packagings alone (here after the builds; elsewhere needs
#                       no build and nothing of the other, so it runs beside them)
#   package_test.sh --check
#                       the checks of what the two packagings made (after the builds too);
#                       with KVALE_TESTS_ARCHIVE_RUN set, also that this test archive is the
#                       packaging's own
#
# Prints `PASS name` or `FAIL name` for each check, then exits nonzero when one failed.
set -u
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=$root/build/package-test
mode=${1:-all}
case "$mode" in
  all) rm -rf "$work" ;;
  --make) case "${2:-}" in here | elsewhere) ;; *) echo "usage: package_test.sh --make here|elsewhere" >&2; exit 2 ;; esac ;;
  --check) rm -rf "$work/unpacked" "$work/tests-unpacked" "$work/installed-x64" ;;
  *) echo "usage: package_test.sh [--make here|elsewhere | --check]" >&2; exit 2 ;;
esac
mkdir -p "$work"
trap kvale_wine_down EXIT

failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
# check NAME COMMAND...: one check from a command's status.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
# same NAME EXPECTED ACTUAL: one check that two texts are equal, both shown when they are not.
same() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1"
    printf '  expected: %s\n  actual:   %s\n' "$2" "$3" | sed 's/$/|/'
  fi
}

version=$(tr -d ' \t\r\n' <VERSION)
name=kvale-$version.zip
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}

# --- two packagings from the same sources, in two folders
elapsed() { echo $(($(date +%s) - $1)); }
make_here() {
  local started
  rm -rf "$work/dist-here"
  started=$(date +%s)
  if SOURCE_DATE_EPOCH=$epoch bash scripts/package.sh --trees "$root/build" --dist "$work/dist-here" \
       >"$work/package-here.log" 2>&1; then
    pass "package.sh here ($(elapsed "$started") s)"
  else
    tail -n 20 "$work/package-here.log"
    fail "package.sh here ($work/package-here.log)"
  fi
}
# The copy holds the files git knows here (committed or not, ignored ones left out), and builds
# from nothing: its own build trees, a longer path, no git history (the same commit date).
copy=$work/elsewhere/a/longer/path/kvale-sources
make_elsewhere() {
  local started
  rm -rf "$work/elsewhere" "$work/dist-elsewhere"
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -f "$file" ] && printf '%s\0' "$file"; done |
    tar -c --null -T - | tar -x -C "$copy"
  started=$(date +%s)
  if SOURCE_DATE_EPOCH=$epoch bash "$copy/scripts/package.sh" --dist "$work/dist-elsewhere" \
       >"$work/package-elsewhere.log" 2>&1; then
    pass "package.sh in another folder ($(elapsed "$started") s)"
  else
    tail -n 20 "$work/package-elsewhere.log"
    fail "package.sh in another folder ($work/package-elsewhere.log)"
  fi
}
case "$mode" in
  all) make_here; make_elsewhere ;;
  --make) "make_$2"; [ "$failed" = 0 ]; exit ;;
esac
archive=$work/dist-here/$name
check "the two archives are the same bytes" cmp "$archive" "$work/dist-elsewhere/$name"
[ -f "$archive" ] || { echo "no archive $archive"; exit 1; }
ls -l "$archive" | awk '{print "archive size " $5 " bytes"}'
# The test archive beside it (run under Wine by tests/archive/archive_test.sh).
tests_archive=$work/dist-here/kvale-tests-$version.zip
check "the two test archives are the same bytes" cmp "$tests_archive" \
  "$work/dist-elsewhere/kvale-tests-$version.zip"
ls -l "$tests_archive" 2>/dev/null | awk '{print "test archive size " $5 " bytes"}'
# The test command runs a test archive made before this packaging, by the same script from the
# same trees: it must be these bytes.
if [ -n "${KVALE_TESTS_ARCHIVE_RUN:-}" ]; then
  check "the test archive run under Wine is the one package.sh made" cmp "$tests_archive" \
    "$KVALE_TESTS_ARCHIVE_RUN"
fi

# --- the archive's entries and checksums
entries=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
  "$archive")
same "archive entries, in order" \
  "example/kvale-wallpaper-2.png example/kvale-wallpaper.png example/kvale.rc example/layout.svg kvale-check.exe kvale.md x64/kvale.dll x86/kvale.dll SHA256SUMS" "$entries"
# A zip time has even seconds.
times=$(python3 -c 'import sys, zipfile
print(" ".join(sorted({"%04d%02d%02d%02d%02d%02d" % i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()})))' \
  "$archive")
commit_time=$(python3 -c 'import sys, time
t = time.gmtime(max(int(sys.argv[1]), 315532800))
print("%04d%02d%02d%02d%02d%02d" % (t[:5] + (t[5] - t[5] % 2,)))' "$epoch")
same "every entry has the commit's time" "$commit_time" "$times"
unpacked=$work/unpacked
python3 -m zipfile -e "$archive" "$unpacked"
check "SHA256SUMS verifies" bash -c "cd '$unpacked' && sha256sum --quiet --strict -c SHA256SUMS"
same "SHA256SUMS covers every other file" \
  "$(cd "$unpacked" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')" \
  "$(awk '{print $2}' "$unpacked/SHA256SUMS" | tr '\n' ' ')"
# example/layout.svg, drawn by the package script, is the picture the reference shows.
for file in kvale.md example/kvale.rc example/layout.svg example/kvale-wallpaper.png \
  example/kvale-wallpaper-2.png; do
  check "$file is the one of the sources" cmp "$unpacked/$file" "docs/$file"
done
# The reference as the archive ships it: each of its relative links and anchors resolves inside
# the unpacked archive (tests/lib/doc_links.py).
check "kvale.md's links resolve inside the archive" python3 tests/lib/doc_links.py "$unpacked/kvale.md"
tests_unpacked=$work/tests-unpacked
python3 -m zipfile -e "$tests_archive" "$tests_unpacked"
check "the test archive's SHA256SUMS verifies" \
  bash -c "cd '$tests_unpacked' && sha256sum --quiet --strict -c SHA256SUMS"
for folder in x86 x64; do
  check "the test archive's $folder/kvale.dll is the release's" \
    cmp "$tests_unpacked/$folder/kvale.dll" "$unpacked/$folder/kvale.dll"
done

# --- the DLLs as Windows sees them
kvale_display_up --private || { fail "Xvfb"; exit 1; }
kvale_wine_env "$root/build/i686" || { fail "wine prefix"; exit 1; }
probe=$root/build/i686/bin/kvale-package-probe.exe
[ -f "$probe" ] || fail "no $probe: build i686 first"
# The version's numbers as the resource holds them: four, missing ones 0, leading zeros dropped.
IFS=. read -r -a parts <<<"$version"
numbers=
for i in 0 1 2 3; do numbers+=${numbers:+.}$((10#${parts[$i]:-0})); done
# fact NAME: the values of the probe's NAME lines, on one line.
fact() { sed -n "s/^$1 //p" "$facts" | tr '\n' ' ' | sed 's/ $//'; }
for folder in x86 x64; do
  dll=$unpacked/$folder/kvale.dll
  facts=$work/$folder.facts
  wine "$probe" "$(kvale_windows_path "$dll")" 2>"$work/$folder.probe-errors" | tr -d '\r' >"$facts"
  machine=i386; [ $folder = x64 ] && machine=amd64
  same "$folder/kvale.dll machine" "$machine" "$(fact machine)"
  same "$folder/kvale.dll is a DLL" yes "$(fact dll)"
  same "$folder/kvale.dll exports" "initModuleEx quitModule" "$(fact export | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')"
  same "$folder/kvale.dll exports by ordinal only" 0 "$(fact exports-by-ordinal-only)"
  # gdi32 and ole32 for the wallpaper (its pictures, the imaging component through COM).
  same "$folder/kvale.dll imported DLLs" \
    "gdi32.dll kernel32.dll lsapi.dll msvcrt.dll ole32.dll shell32.dll user32.dll" \
    "$(sed -n 's/^import \([^ ]*\) .*/\1/p' "$facts" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ' | sed 's/ $//')"
  same "$folder/kvale.dll delay-loaded DLLs" "" "$(fact delay-import)"
  same "$folder/kvale.dll host services" \
    "AddBangCommand GetRCBool GetRCInt GetRCLine GetRCString LCClose LCOpen LCReadNextConfig LSExecute RemoveBangCommand" \
    "$(sed -n 's/^import lsapi\.dll //p' "$facts" | sort | tr '\n' ' ' | sed 's/ $//')"
  same "$folder/kvale.dll file version" "$numbers" "$(fact fixed-file-version)"
  same "$folder/kvale.dll product version" "$numbers" "$(fact fixed-product-version)"
  same "$folder/kvale.dll version texts" \
    "FileVersion $version ProductVersion $version ProductName kVale OriginalFilename kvale.dll" \
    "$(for key in FileVersion ProductVersion ProductName OriginalFilename; do
         printf '%s %s ' "$key" "$(fact "string $key")"; done | sed 's/ $//')"
  check "$folder/kvale.dll has a description" grep -q '^string FileDescription .' "$facts"
done
# The archive here is made from the trees the Wine tests ran (the one of the other folder, the
# same bytes, from trees without the tests): the DLLs that the Wine tests ran are these bytes.
for folder in x86 x64; do
  arch=i686; [ $folder = x64 ] && arch=x86_64
  check "$folder/kvale.dll is the DLL the tests of build/$arch ran" \
    cmp "$unpacked/$folder/kvale.dll" "$root/build/$arch/bin/kvale.dll"
done

# --- what a user does before using the example: the archive's images copied to the Public
# Pictures folder (kvale.md, "Installing"), where example/kvale.rc names them; taken out again at
# the end, the prefix being the i686 build's
pictures=$(winepath -u 'C:\Users\Public\Pictures' 2>/dev/null)
installed_images=()
if [ -n "$pictures" ] && mkdir -p "$pictures"; then
  for image in kvale-wallpaper.png kvale-wallpaper-2.png; do
    [ -e "$pictures/$image" ] || installed_images+=("$pictures/$image")
  done
  check "the example's wallpapers copied to C:\Users\Public\Pictures" \
    cp "$unpacked/example/kvale-wallpaper.png" "$unpacked/example/kvale-wallpaper-2.png" "$pictures/"
else
  fail "the Public Pictures folder of the prefix ($pictures)"
fi
trap 'rm -f "${installed_images[@]}"; kvale_wine_down' EXIT

# --- what the host sees: each DLL started by the stand-in host of its architecture with the
# archive's example, answering the version query with VERSION
for folder in x86 x64; do
  arch=i686; [ $folder = x64 ] && arch=x86_64
  host=$root/build/$arch/bin/kvale-host.exe
  if [ ! -f "$host" ]; then fail "$folder/kvale.dll in the host: no $host"; continue; fi
  printf 'version\nquit\n' |
    timeout 120 wine "$host" --config "$(kvale_windows_path "$unpacked/example/kvale.rc")" \
      --module "$(kvale_windows_path "$unpacked/$folder/kvale.dll")" --fail-on-dialog 2>/dev/null |
    tr -d '\r' >"$work/$folder.host.log"
  same "$folder/kvale.dll answers the version query with VERSION" \
    "15 \"kvale.dll: $version\" 35 \"kvale.dll: $version - 2000.09.04 - tolm\"" \
    "$(sed -n 's/^version [01] from [^:]*: //p' "$work/$folder.host.log" | tr '\n' ' ' | sed 's/ $//')"
  check "$folder/kvale.dll starts and stops in the host" \
    grep -q '^host: exit 0$' "$work/$folder.host.log"
done

# --- the archive's checker on the archive's example
(cd "$unpacked" && timeout 120 wine ./kvale-check.exe example/kvale.rc >"$work/check.log" 2>&1)
status=$?
if [ "$status" = 0 ]; then
  pass "kvale-check.exe accepts example/kvale.rc"
else
  cat "$work/check.log"
  fail "kvale-check.exe accepts example/kvale.rc (exit $status)"
fi

# The reference shows that output as the checker prints it, lines indented by four blanks.
shown=$(python3 - "$work/check.log" "$unpacked/kvale.md" <<'PY'
import sys
output = open(sys.argv[1], encoding="latin-1").read().replace("\r\n", "\n")
block = "".join(("    " + line if line.strip() else line) for line in output.splitlines(True))
print("yes" if output and block in open(sys.argv[2], encoding="latin-1").read() else "no")
PY
)
same "kvale.md shows what kvale-check.exe prints for example/kvale.rc" yes "$shown"

# --- cmake --install for one architecture: the archive's tree for that architecture, from the
# other folder's release tree (tests left out)
installed=$work/installed-x64
if cmake --install "$copy/build/package-x86_64" --prefix "$installed" >"$work/install.log" 2>&1; then
  same "cmake --install lays out the tree of one architecture" \
    "example/kvale-wallpaper-2.png example/kvale-wallpaper.png example/kvale.rc example/layout.svg kvale-check.exe kvale.md x64/kvale.dll" \
    "$(cd "$installed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
  for file in x64/kvale.dll kvale.md example/kvale.rc example/layout.svg \
    example/kvale-wallpaper.png example/kvale-wallpaper-2.png; do
    check "cmake --install gives the archive's $file" cmp "$installed/$file" "$unpacked/$file"
  done
  check "kvale.md's links resolve in the installed tree" python3 tests/lib/doc_links.py "$installed/kvale.md"
else
  cat "$work/install.log"
  fail "cmake --install"
fi

[ "$failed" = 0 ]
