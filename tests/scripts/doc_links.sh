#!/usr/bin/env bash
# Every relative link of README.md and of the Markdown files under docs/ leads to a file that
# exists and, for a `#name` link, to a heading with that anchor (tests/lib/doc_links.py). The
# checker itself is held to known cases first: links that resolve (a file, a folder, a picture,
# headings with punctuation, code and blanks, a repeated heading, the file's own heading) pass,
# and each broken kind (a missing file, a missing heading, a missing picture, an anchor in a
# file that is not Markdown, a repeated heading's number too high, a link whose text runs over
# two lines) is found on its line; links inside code are not read.
set -u
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/tests/lib/doc_links.py
say() { echo "doc_links: $*"; }
failures=0
bad() { say "FAILED $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the checker on known cases
mkdir -p "$work/docs/pictures"
printf 'x' >"$work/docs/pictures/a.svg"
printf 'x' >"$work/docs/notes.txt"
cat >"$work/docs/other.md" <<'EOF'
# Other

## The checker's `--drive` option, (in short)

## Twice

## Twice
EOF
cat >"$work/good.md" <<'EOF'
# Good links

See [the other file](docs/other.md), [a folder](docs/pictures), [a heading](docs/other.md#the-checkers---drive-option-in-short),
![a picture](docs/pictures/a.svg "a title") and [the second Twice](docs/other.md#twice-1), [here](#good-links),
[a site](https://example.org/x.md#nothing) and [mail](mailto:nobody@example.org).

    [in an indented block](nothing-here.md)

```
[in a fence](nothing-here-either.md)
```

And `[in a code span](not-read.md)`.
EOF
if out=$(python3 "$check" "$work/good.md" 2>&1); then
  case "$out" in
    "6 links read, 0 broken") say "links that resolve pass: $out" ;;
    *) bad "links that resolve: expected 6 links read, got: $out" ;;
  esac
else
  bad "links that resolve were refused: $out"
fi

cat >"$work/bad.md" <<'EOF'
# Bad links

A [missing file](docs/nothing.md).
A [missing heading](docs/other.md#the-checkers-drive-option).
A ![missing picture](docs/pictures/b.svg).
An [anchor in a text file](docs/notes.txt#top).
A [third Twice](docs/other.md#twice-2) and [no such heading here](#good-links).
A [link whose text runs
over two lines](docs/gone.md).
EOF
out=$(python3 "$check" "$work/bad.md" 2>&1)
status=$?
[ "$status" = 1 ] || bad "broken links: exit status $status, expected 1"
for expected in \
  "bad.md:3: docs/nothing.md: no such file" \
  "bad.md:4: docs/other.md#the-checkers-drive-option: no heading" \
  "bad.md:5: docs/pictures/b.svg: no such file" \
  "bad.md:6: docs/notes.txt#top: an anchor in a file that is not Markdown" \
  "bad.md:7: docs/other.md#twice-2: no heading" \
  "bad.md:7: #good-links: no heading" \
  "bad.md:8: docs/gone.md: no such file" \
  "7 links read, 7 broken"; do
  if printf '%s\n' "$out" | grep -qF -- "$expected"; then
    say "found: $expected"
  else
    bad "not found: $expected"
  fi
done

# --- the project's own documents
docs=("$root/README.md")
while IFS= read -r -d '' file; do docs+=("$file"); done \
  < <(find "$root/docs" -name '*.md' -type f -print0 | sort -z)
if out=$(cd "$root" && python3 "$check" "${docs[@]#"$root/"}" 2>&1); then
  say "README.md and docs: $out"
else
  printf '%s\n' "$out"
  bad "README.md and docs have broken links"
fi
case "$out" in
  "0 links read"*) bad "no link read in README.md and docs" ;;
esac

[ "$failures" = 0 ] && say "passed"
[ "$failures" = 0 ]
