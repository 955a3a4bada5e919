#!/usr/bin/env bash
# Sourcing the Wine environment makes the locale UTF-8 whatever the caller's is, so that Wine can
# name files outside ASCII: with no locale at all (a bare container), with the C locale, with
# LC_ALL naming C over a UTF-8 LANG, and with a locale that is not installed; a caller's UTF-8
# character set (LANG, or LC_CTYPE alone) is left as it is. Each case runs in an environment of
# its own (env -i).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
say() { echo "utf8_locale: $*"; }
failures=0
# expected charmap|expected LC_ALL ("-" for unset)|environment
cases=(
  "UTF-8|C.UTF-8|"
  "UTF-8|C.UTF-8|LANG=C"
  "UTF-8|C.UTF-8|LANG=C.UTF-8 LC_ALL=C"
  "UTF-8|C.UTF-8|LANG=xx_YY.UTF-8"
  "UTF-8|-|LANG=C.UTF-8"
  "UTF-8|-|LC_CTYPE=C.UTF-8 LANG=C"
)
for case in "${cases[@]}"; do
  IFS='|' read -r charmap lc_all environment <<<"$case"
  # shellcheck disable=SC2086
  got=$(env -i PATH="$PATH" $environment bash -c \
    'set -eu; source "$1"; echo "$(locale charmap 2>/dev/null)|${LC_ALL:--}"' _ \
    "$root/scripts/wine-env.sh" 2>/dev/null)
  if [ "$got" = "$charmap|$lc_all" ]; then
    say "[${environment:-no locale}]: $got"
  else
    say "FAILED [${environment:-no locale}]: got $got, expected $charmap|$lc_all"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] && say "passed"
[ "$failures" = 0 ]
