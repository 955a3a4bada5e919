#!/usr/bin/env python3
"""Checks the relative links of Markdown files.

    doc_links.py FILE.md ...

Every link and picture `[text](target)` / `![text](target)` outside code whose target is not a
URL must name a file or folder that exists, taken from the linking file's folder; a target with
`#name` (or a bare `#name`, the file itself) must name a Markdown file with a heading whose
GitHub anchor is `name`: the heading's text in lower case, punctuation dropped, each blank a
hyphen, and `-1`, `-2` ... after a repeated one. Prints one line for each broken link,
`FILE:LINE: target: why`, and the number of links read; exits 1 when a link is broken, 2 when a
file cannot be read.
"""
import os
import re
import sys
import unicodedata

LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^()<>\s]*(?:\([^()\s]*\)[^()<>\s]*)*)>?"
                  r"(?:\s+\"[^\"]*\")?\s*\)")
URL = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")


def text_lines(text):
    """(number, line) for each line that is not code: fenced blocks and blocks indented by four
    blanks after a blank line are left out, and so are `code spans` inside a line."""
    fence = None
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.split("\n"), 1):
        if fence:
            if line.strip().startswith(fence):
                fence = None
            previous_blank = False
            continue
        match = FENCE.match(line)
        if match:
            fence = match.group(1)[0] * 3
            continue
        if line.strip() == "":
            previous_blank = True
            continue
        if line.startswith("    ") or line.startswith("\t"):
            if previous_blank or in_indented:
                in_indented = True
                continue
        in_indented = False
        previous_blank = False
        yield number, re.sub(r"(`+)(?:(?!\1).)+?\1", "", line)


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link counts by its text
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    kept = []
    for ch in text:
        if ch in " -_":
            kept.append("-" if ch == " " else ch)
        elif unicodedata.category(ch)[0] in "LNM":
            kept.append(ch)
    return "".join(kept)


def anchors(path, cache):
    if path not in cache:
        names = set()
        seen = {}
        text = open(path, encoding="utf-8").read()
        fence = None
        for line in text.split("\n"):
            match = FENCE.match(line)
            if fence:
                if line.strip().startswith(fence):
                    fence = None
                continue
            if match:
                fence = match.group(1)[0] * 3
                continue
            heading = re.match(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$", line)
            if not heading:
                continue
            name = slug(heading.group(2))
            count = seen.get(name, 0)
            seen[name] = count + 1
            names.add(name if count == 0 else "%s-%d" % (name, count))
        cache[path] = names
    return cache[path]


def main(files):
    broken = 0
    read = 0
    cache = {}
    for path in files:
        try:
            text = open(path, encoding="utf-8").read()
        except OSError as error:
            print("%s: cannot be read: %s" % (path, error))
            return 2
        folder = os.path.dirname(path)
        # A link's text may run over lines: each run of lines outside code is read as one.
        runs = []
        for number, line in text_lines(text):
            if runs and runs[-1][0] + runs[-1][1].count("\n") + 1 == number:
                runs[-1][1] += "\n" + line
            else:
                runs.append([number, line])
        for first, run in runs:
            for match in LINK.finditer(run):
                number = first + run.count("\n", 0, match.start())
                target = match.group(1)
                if not target or URL.match(target):
                    continue
                read += 1
                where, _, anchor = target.partition("#")
                linked = os.path.normpath(os.path.join(folder, where)) if where else path
                why = None
                if not os.path.exists(linked):
                    why = "no such file"
                elif anchor:
                    if not linked.endswith(".md") or os.path.isdir(linked):
                        why = "an anchor in a file that is not Markdown"
                    elif anchor not in anchors(linked, cache):
                        why = "no heading with the anchor #%s in %s" % (anchor, linked)
                if why:
                    broken += 1
                    print("%s:%d: %s: %s" % (path, number, target, why))
    print("%d links read, %d broken" % (read, broken))
    return 1 if broken else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
