#!/usr/bin/env python3
"""What the desktop's icon cells show on a screenshot, for the end-to-end icon scripts.

    icon_cells.py SHOT.rgb WIDTH HEIGHT CELL SIZE LABEL HIGHLIGHT X,Y [X,Y ...]

SHOT.rgb is the screen as raw 8-bit RGB (ImageMagick: convert shot.png -depth 8 rgb:SHOT.rgb);
each X,Y is the top-left of a cell of CELL x CELL pixels holding an icon of SIZE pixels, centred
across and 2 pixels down (as the module draws it). LABEL and HIGHLIGHT are the label's and the
selection's colours, RRGGBB. For each cell one line:

    X,Y: centre RRGGBB run N outside N drawn N label N highlight N focus N

centre: the picture's middle pixel; run: pixels like it across the picture's middle row, from 8
pixels before it to 8 after (the picture's width when it is drawn at SIZE); outside: pixels unlike
the background (the margin beside the picture, halfway down) within the
cell's margin column left of the picture; drawn: pixels unlike the background within the
picture's square (every second row and column); label: rows of the band below the picture holding the
label colour; highlight: pixels of the band in the selection's colour; focus: pixels of the cell's
top and bottom rows unlike the background (the focus frame is a dotted line there).
"""
import sys


def colour(text):
    value = int(text, 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main(argv):
    if len(argv) < 9:
        print(__doc__, file=sys.stderr)
        return 2
    data = open(argv[1], "rb").read()
    width, height, cell, size = (int(v) for v in argv[2:6])
    label, highlight = colour(argv[6]), colour(argv[7])
    if len(data) < width * height * 3:
        print("icon_cells: the screenshot holds %d bytes, not %dx%dx3" % (len(data), width, height),
              file=sys.stderr)
        return 2

    def at(x, y):
        if x < 0 or y < 0 or x >= width or y >= height:
            return (0, 0, 0)
        i = (y * width + x) * 3
        return (data[i], data[i + 1], data[i + 2])

    for spec in argv[8:]:
        x0, y0 = (int(v) for v in spec.split(","))
        left, top = x0 + (cell - size) // 2, y0 + 2
        background = at(x0 + 1, y0 + cell // 2)  # the margin beside the picture, never drawn on
        centre = at(left + size // 2, top + size // 2)
        middle = top + size // 2
        run = sum(close(at(x, middle), centre, 40) for x in range(left - 8, left + size + 8))
        outside = sum(not close(at(x, y), background, 12)
                      for y in range(top, top + size) for x in range(x0 + 2, left - 2))
        drawn = sum(not close(at(x, y), background, 12)
                    for y in range(top, top + size, 2) for x in range(left, left + size, 2))
        band = [(x, y) for y in range(top + size + 2, y0 + cell - 2)
                for x in range(x0 + 2, x0 + cell - 2)]
        rows = set(y for x, y in band if close(at(x, y), label, 70))
        lit = sum(close(at(x, y), highlight, 8) for x, y in band)
        focus = sum(not close(at(x, y), background, 30)
                    for y in (y0, y0 + cell - 1) for x in range(x0 + 2, x0 + cell - 2))
        print("%d,%d: centre %02x%02x%02x run %d outside %d drawn %d label %d highlight %d focus %d"
              % (x0, y0, centre[0], centre[1], centre[2], run, outside, drawn, len(rows), lit, focus))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
