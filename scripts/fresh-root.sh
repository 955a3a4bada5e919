#!/usr/bin/env bash
# Checks the README's commands on a fresh machine: makes a minimal Debian root (debootstrap,
# variant minbase, with git added), clones the current commit into it and runs CI's
# `bash .ci/run` there as root, as a bare container does: no standard input, no terminal, and an
# environment of HOME, PATH and CI=true alone (no locale, no display). With --main it then runs
# the main job's demo, `bash scripts/run-main.sh --demo`, in the same root for each architecture,
# which must end with its closing line. Run as root:
#
#   bash scripts/fresh-root.sh [--suite bookworm|trixie] [--main] [--cpus LIST] [--keep]
#
#   --suite S     the Debian release of the root: bookworm (12) or trixie (13, the default)
#   --main        also run the demo in the same root, for x86_64 and i686
#   --cpus LIST   run everything in the root on these processors only (taskset), e.g. 0,1
#   --keep        keep the root afterwards (by default it is removed)
#
# The base root of each release is made once, from the Debian mirror in this machine's apt
# sources (the one that serves the suite, else the one that serves this machine's own release),
# and kept in KVALE_FRESH_CACHE (default /var/cache/kvale-fresh-root); every run works in a new copy
# of it, so it starts without the project's packages. The .deb files apt downloads are kept in
# the cache's debs-SUITE/ between runs and handed to the next roots, where scripts/setup.sh still
# installs them anew.
# The test command's peak disk use beyond its build is sampled while it runs and printed; above
# 3 GB the check fails.
# Only committed work is checked. Everything goes to build/fresh-root/RUN/fresh-root.log, beside
# the test logs copied out of the root; the tail of the output and the verdict are printed.
# Whatever way it ends, it stops what still runs in the root and unmounts what it mounted.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
suite=trixie
cache=${KVALE_FRESH_CACHE:-/var/cache/kvale-fresh-root}

main=0
cpus=
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite=${2:?--suite needs bookworm or trixie}; shift 2 ;;
    --main) main=1; shift ;;
    --cpus) cpus=${2:?--cpus needs a list such as 0,1}; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "fresh-root: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$suite" in bookworm|trixie) ;; *) echo "fresh-root: --suite is bookworm or trixie" >&2; exit 2 ;; esac
[ "$(id -u)" = 0 ] || { echo "fresh-root: run as root" >&2; exit 2; }

commit=$(git -C "$root" rev-parse HEAD) || exit 2
stamp=$(date -u +%Y%m%d-%H%M%S)-$$
out=$root/build/fresh-root/$stamp
mkdir -p "$out"
log=$out/fresh-root.log
: >"$log"
say() { echo "fresh-root: $*" | tee -a "$log"; }
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
  say "uncommitted changes are not part of this check"

# The URI of this machine's apt source for suite $1: deb822 .sources first, then one-line lists.
machine_mirror() {
  local f suite=$1
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v suite="$suite" '
      function stanza_end() {
        if (types ~ /(^| )deb( |$)/ && (suites " ") ~ (" " suite " ") && uris != "" &&
            enabled != "no") { split(uris, u, " "); print u[1]; found = 1; exit }
        types = suites = uris = enabled = ""
      }
      /^[ \t]*$/ { stanza_end(); next }
      /^#/ { next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "uris:" { $1 = ""; uris = $0 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 }
      tolower($1) == "enabled:" { enabled = tolower($2) }
      END { if (!found) stanza_end() }' "$f"
  done
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk -v suite="$suite" '
    $1 == "deb" { i = 2; if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
                  if ($(i + 1) == suite) { print $i; exit } }'
}

if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq debootstrap >>"$log" 2>&1 ||
    { say "FAILED: could not install debootstrap"; exit 1; }
fi

# --- the base root, made once; a half-made one is made again
debs=$cache/debs-$suite
mkdir -p "$debs" "$cache/runs"
base=$cache/base-$suite
exec 8>"$cache/.base-lock-$suite"
flock 8
if [ ! -f "$base.complete" ]; then
  # A Debian mirror serves every release: the one of this machine's own release does for another.
  own=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  mirror=$(machine_mirror "$suite" | head -n 1)
  [ -n "$mirror" ] || [ -z "$own" ] || mirror=$(machine_mirror "$own" | head -n 1)
  [ -n "$mirror" ] || { say "FAILED: no Debian apt source in /etc/apt"; exit 1; }
  say "making the base root in $base from $mirror"
  rm -rf --one-file-system "$base" "$base.new"
  if ! debootstrap --variant=minbase --include=git "$suite" "$base.new" "$mirror" >>"$log" 2>&1
  then
    tail -n 20 "$log"
    say "FAILED: debootstrap"
    exit 1
  fi
  mv "$base.new" "$base"
  touch "$base.complete"
fi
exec 8>&-

# --- this run's root: a copy of the base
run=$cache/runs/$stamp
mounted=()
cleanup() {
  local pids pid i round
  # What still runs in the root (a display, a wineserver) was started by this run.
  for round in 1 2; do
    pids=()
    for pid in /proc/[0-9]*; do
      [ "$(readlink "$pid/root" 2>/dev/null)" = "$run" ] && pids+=("${pid#/proc/}")
    done
    [ ${#pids[@]} -eq 0 ] && break
    if [ "$round" = 1 ]; then
      kill "${pids[@]}" 2>/dev/null
      sleep 3
    else
      kill -9 "${pids[@]}" 2>/dev/null
      sleep 1
    fi
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null ||
      echo "fresh-root: could not unmount ${mounted[i]}" >&2
  done
  mounted=()
  # What this run downloaded, for the next ones.
  find "$run/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
    -exec cp -l -n -t "$debs" {} + 2>/dev/null
  if [ -d "$run" ] && [ $keep = 0 ]; then
    if grep -q " $run/" /proc/mounts; then
      echo "fresh-root: $run still has mounts; left in place" >&2
    else
      rm -rf --one-file-system "$run"
    fi
  fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

say "copying the base root to $run"
cp -a "$base" "$run" || { say "FAILED: copying the base root"; exit 1; }
# The packages downloaded by earlier runs, as links: apt finds them and installs them anew here;
# each root has its own apt lock, so runs at the same time do not wait on each other.
find "$debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$run/var/cache/apt/archives" {} + \
  2>/dev/null
cp -L /etc/resolv.conf "$run/etc/resolv.conf" 2>/dev/null || true

# mount_into TARGET MOUNT-ARGUMENTS...
mount_into() {
  local target=$run$1
  shift
  mkdir -p "$target"
  mount "$@" "$target" || { say "FAILED: mount $* $target"; exit 1; }
  mounted+=("$target")
}
mount_into /proc -t proc proc
mount_into /sys -t sysfs sysfs
mount_into /dev --bind /dev
mount_into /dev/pts --bind /dev/pts
mount_into /dev/shm -t tmpfs -o mode=1777 tmpfs
# X servers started in the root and outside it see each other's sockets, so that neither takes a
# display number that the other holds.
mkdir -p /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix
mount_into /tmp/.X11-unix --bind /tmp/.X11-unix

if ! { git clone -q --no-hardlinks "$root" "$run/root/kvale" &&
        git -C "$run/root/kvale" checkout -q --detach "$commit"; } >>"$log" 2>&1; then
  say "FAILED: cloning $commit into the root"
  exit 1
fi
say "commit $commit in $run/root/kvale (Debian $suite)"

# in_root SECONDS COMMAND: runs the command in the clone as a bare container does: root, an
# environment of HOME, PATH and CI=true only, no standard input, no terminal.
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
# Waited for in the background, so that a signal to this script ends the run at once.
in_root() {
  timeout "$1" setsid -w "${pin[@]}" chroot "$run" /usr/bin/env -i HOME=/root CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/kvale && $2" </dev/null &
  wait $!
}

# Test logs and reports of the root, for reading after it is gone.
keep_logs() {
  (cd "$run/root/kvale" && find build -path '*/wineprefix' -prune -o \
     \( -name '*.log' -o -name '*.xml' \) -type f -print 2>/dev/null |
     while read -r f; do mkdir -p "$out/$(dirname "$f")"; cp "$f" "$out/$f"; done)
}

# step LABEL FILE SECONDS COMMAND LINES CLOSING: runs the command in the root with its output in
# $out/FILE and prints its last LINES lines; it passes when it exits 0 and its last line is
# CLOSING (an extended regular expression).
step_took=0
step() {
  local label=$1 file=$out/$2 seconds=$3 command=$4 lines=$5 closing=$6 started status last
  say "$command${cpus:+ on processors $cpus} (output in $file)"
  started=$SECONDS
  in_root "$seconds" "$command" >"$file" 2>&1
  status=$?
  step_took=$((SECONDS - started))
  cat "$file" >>"$log"
  echo "----- tail of $command" | tee -a "$log"
  tail -n "$lines" "$file"
  last=$(tail -n 1 "$file")
  if [ $status = 0 ] && echo "$last" | grep -Eqx "$closing"; then
    say "$label PASSED in $((SECONDS - started))s: $last"
    return 0
  fi
  say "$label FAILED in $((SECONDS - started))s (exit $status): $last"
  return 1
}

# du's total of the folders given, in bytes; hard links counted once, other file systems not.
disk_use() { du -s -x -c --block-size=1 "$@" 2>/dev/null | tail -n 1 | cut -f 1; }
# The CMake trees' own files (objects, programs, libraries) in the clone: every folder of build/
# that holds a CMakeCache.txt, without the Wine prefixes and the folders of the tests kept in them.
build_trees_use() {
  local kvale=$run/root/kvale s c excludes=(--exclude=wineprefix --exclude='wineprefix-*' --exclude='*_prefix') trees=()
  for s in "$kvale"/tests/extra.d/*.sh; do excludes+=("--exclude=$(basename "$s" .sh)"); done
  for c in "$kvale"/build/*/CMakeCache.txt; do [ -f "$c" ] && trees+=("$(dirname "$c")"); done
  [ ${#trees[@]} -gt 0 ] || { echo 0; return; }
  disk_use "${excludes[@]}" "${trees[@]}"
}
mb() { echo "$(($1 / 1000000)) MB"; }
# The test command may use at most this much disk beyond its build (its Wine prefixes, the test
# folders, the packages it makes).
disk_limit=3000000000

verdict=0
# The disk the test command uses, sampled while it runs: the root's home (the clone, its build,
# its prefixes; a stray ~/.wine too) and /tmp. The packages setup.sh installs are not counted.
disk_before=$(disk_use "$run/root" "$run/tmp")
bash "$root/scripts/disk-peak.sh" --every 5 --while $$ "$out/disk-peak" "$run/root" "$run/tmp" &
sampler=$!
step tests ci.log 5400 'bash .ci/run' 25 '[0-9]+ passed, 0 failed' || verdict=1
tests_took=$step_took
kill "$sampler" 2>/dev/null
wait "$sampler" 2>/dev/null
keep_logs
read -r _ disk_peak disk_samples <"$out/disk-peak" 2>/dev/null || disk_peak=
if [ -z "$disk_peak" ] || [ "$disk_samples" -lt 2 ]; then
  say "disk FAILED: no peak was sampled ($out/disk-peak); the test command took ${tests_took}s"
  verdict=1
else
  build_use=$(build_trees_use)
  beyond=$((disk_peak - disk_before - build_use))
  say "disk: peak $(mb $((disk_peak - disk_before))) in $disk_samples looks, of which the build" \
    "$(mb "$build_use"); $(mb "$beyond") beyond the build (at most $(mb $disk_limit));" \
    "the test command took ${tests_took}s${cpus:+ on processors $cpus}"
  if [ "$beyond" -gt "$disk_limit" ]; then
    say "disk FAILED: the test command used $(mb "$beyond") beyond its build"
    verdict=1
  fi
fi
if [ $main = 1 ]; then
  for arch in x86_64 i686; do
    step "demo $arch" "demo-$arch.log" 900 "bash scripts/run-main.sh --demo --arch $arch" 10 \
      'run-main: demo done' || verdict=1
  done
fi

if [ $verdict = 0 ]; then say "PASSED ($commit)"; else say "FAILED ($commit)"; fi
exit $verdict
