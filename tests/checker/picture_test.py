"""picture_test.py KVALE_CHECK WORK_DIR: kvale-check's --picture, read as a reader sees it.

Draws a layout of three monitors (the primary, one left of it, one right of it with a work area
that leaves strips on three sides), then checks the SVG's texts (each monitor's number and size,
the primary marked, each strip's width, the legend) and renders it with rsvg-convert to read the
colour at known points: inside a work area, inside a strip, outside every monitor."""
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what + (": " + detail if detail else ""))


def read_png(path):
    """Width, height and the RGBA rows of an 8-bit RGBA (or RGB) PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filter_type = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 255
            elif filter_type == 2:
                line[i] = (line[i] + up) & 255
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif filter_type == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def blend(colour, opacity, under):
    return tuple(round(opacity * c + (1 - opacity) * u) for c, u in zip(colour, under))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def write_png(path, width, height, colour_at):
    """An 8-bit RGB PNG whose pixel (x, y) is colour_at(x, y)."""
    raw = b"".join(b"\0" + b"".join(bytes(colour_at(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


RED, BLUE, BLACK, YELLOW = (255, 0, 0), (0, 0, 255), (0, 0, 0), (255, 255, 0)


def check_wallpapers(program, work):
    """Four monitors, each with an image in another style, rendered: each colour of the images
    must land where the module's placement puts it, and the colour around a fit and a center."""
    drive = os.path.join(work, "C")
    os.makedirs(drive, exist_ok=True)
    # 400x200: the left half red, the right half blue. 100x100: left half black, right yellow.
    write_png(os.path.join(drive, "halves.png"), 400, 200, lambda x, y: RED if x < 200 else BLUE)
    write_png(os.path.join(drive, "tile me.png"), 100, 100, lambda x, y: BLACK if x < 50 else YELLOW)
    config = os.path.join(work, "wallpaper.rc")
    with open(config, "w") as f:
        f.write("kValeAllMonitors\nkValeWallpaper C:\\halves.png\nkValeWallpaperColor 20A040\n"
                "kValeWallpaper2 C:\\halves.png\nkValeWallpaperStyle2 fit\n"
                "kValeWallpaper3 \"C:\\tile me.png\"\nkValeWallpaperStyle3 tile\n"
                "kValeWallpaper4 C:\\halves.png\nkValeWallpaperStyle4 center\n")
    svg_path = os.path.join(work, "wallpaper.svg")
    png_path = os.path.join(work, "wallpaper.png")
    run = subprocess.run([program, "--drive", "C:=" + drive, "--monitor", "1024x768",
                          "--monitor", "800x600@-800,0", "--monitor", "1280x1024",
                          "--monitor", "640x480", "--picture", svg_path, config],
                         stdout=subprocess.DEVNULL)
    check("kvale-check exits 0 with wallpapers", run.returncode == 0, str(run.returncode))
    root = ET.parse(svg_path).getroot()
    halves_uri = "file://" + "/".join(
        part.replace(" ", "%20") for part in os.path.abspath(os.path.join(drive, "halves.png")).split("/"))
    tile_uri = "file://" + os.path.abspath(os.path.join(drive, "tile me.png")).replace(" ", "%20")
    images = [(i.get("class") or "", i.get("preserveAspectRatio"), i.get("href"))
              for i in root.iter(SVG + "image")]
    check("each style's image element", sorted(images) == sorted([
        ("wallpaper", "xMidYMid slice", halves_uri), ("wallpaper", "xMidYMid meet", halves_uri),
        ("", "none", tile_uri), ("wallpaper", "none", halves_uri)]), str(images))
    check("tile is a pattern", len(list(root.iter(SVG + "pattern"))) == 1)

    rects = {}
    for rect in root.iter(SVG + "rect"):
        rects.setdefault(rect.get("class"), []).append(rect)
    area = rects["work"][0]
    work_fill, opacity = hex_colour(area.get("fill")), float(area.get("fill-opacity"))

    subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
    width, height, channels, rows = read_png(png_path)
    box = [float(v) for v in root.get("viewBox").split()]

    def pixel(x, y):
        px = int((x - box[0]) * width / box[2])
        py = int((y - box[1]) * height / box[3])
        return tuple(rows[py][px * channels:px * channels + 3])

    colour = (0x20, 0xA0, 0x40)
    # Monitor 1, fill: 400x200 scaled to 1536x768, 256 px cropped at each side: red up to x 512.
    # Monitor 2 at -800, fit: 800x400 with 100 px of the colour above and below.
    # Monitor 3 at 1024, tile: black for 50 px, yellow for 50, again from its left edge.
    # Monitor 4 at 2304, center: 400x200 at 120..520 x 140..340, the colour around it.
    points = [
        ("fill: red left of the middle", (400, 300), RED),
        ("fill: blue right of the middle", (640, 300), BLUE),
        ("fill: the red half reaches past the cropped edge", (40, 700), RED),
        ("fit: the colour above the image", (-400, 50), colour),
        ("fit: red in the image's left half", (-600, 300), RED),
        ("fit: blue in its right half", (-200, 300), BLUE),
        ("fit: the colour below the image", (-400, 560), colour),
        ("tile: black in the first tile", (1024 + 25, 500), BLACK),
        ("tile: yellow in the first tile", (1024 + 75, 500), YELLOW),
        ("tile: black again in the next", (1024 + 125, 530), BLACK),
        ("tile: yellow in the last column", (1024 + 1260, 990), YELLOW),
        ("center: the colour left of the image", (2304 + 60, 240), colour),
        ("center: red", (2304 + 200, 240), RED),
        ("center: blue", (2304 + 440, 240), BLUE),
        ("center: the colour above the image", (2304 + 320, 70), colour),
    ]
    for what, (x, y), expected in points:
        got = pixel(x, y)
        seen = blend(work_fill, opacity, expected)
        check(what, all(abs(g - e) <= 10 for g, e in zip(got, seen)),
              "colour %s, expected %s" % (got, seen))


def check_colour_alone(program, work):
    """kValeWallpaperColor with no image: every monitor the window covers drawn in the colour,
    and one whose image cannot be shown as well; the work area's tint over it as elsewhere."""
    config = os.path.join(work, "colour.rc")
    with open(config, "w") as f:
        f.write("kValeAllMonitors\nkValeWallpaperColor 20A040\nkValeWallpaper2 C:\\missing.png\n")
    svg_path = os.path.join(work, "colour.svg")
    png_path = os.path.join(work, "colour.png")
    drive = os.path.join(work, "C")
    os.makedirs(drive, exist_ok=True)
    subprocess.run([program, "--drive", "C:=" + drive, "--monitor", "1024x768",
                    "--monitor", "800x600@-800,0", "--picture", svg_path, config],
                   stdout=subprocess.DEVNULL)
    root = ET.parse(svg_path).getroot()
    rects = {}
    for rect in root.iter(SVG + "rect"):
        rects.setdefault(rect.get("class"), []).append(rect)
    fills = sorted((int(r.get("data-number")), r.get("fill"), r.get("width"), r.get("height"))
                   for r in rects.get("wallpaper-colour", []))
    check("the colour over each whole monitor",
          fills == [(1, "#20A040", "1024", "768"), (2, "#20A040", "800", "600")], str(fills))
    check("no image drawn", len(list(root.iter(SVG + "image"))) == 0)
    area = rects["work"][0]
    work_fill, opacity = hex_colour(area.get("fill")), float(area.get("fill-opacity"))
    subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
    width, height, channels, rows = read_png(png_path)
    box = [float(v) for v in root.get("viewBox").split()]

    def pixel(x, y):
        px = int((x - box[0]) * width / box[2])
        py = int((y - box[1]) * height / box[3])
        return tuple(rows[py][px * channels:px * channels + 3])

    colour = (0x20, 0xA0, 0x40)
    for what, (x, y) in [("the colour alone on monitor 1", (500, 400)),
                         ("the colour near monitor 1's corner", (1000, 740)),
                         ("the colour for monitor 2's missing image", (-700, 500))]:
        got = pixel(x, y)
        seen = blend(work_fill, opacity, colour)
        check(what, all(abs(g - e) <= 10 for g, e in zip(got, seen)),
              "colour %s, expected %s" % (got, seen))


def check_icons(program, work):
    """Two monitors with icons: a kept position on the second, new items in the primary's first
    column, one whose icon points at a share. Each icon's cell is drawn where the module places
    it, the share's in another colour, and the grids cover the work areas' whole cells."""
    desk = os.path.join(work, "D", "Desk")
    os.makedirs(desk, exist_ok=True)
    for name in ("a.txt", "b.txt"):
        open(os.path.join(desk, name), "w").close()
    with open(os.path.join(desk, "share.url"), "w") as f:
        f.write("[InternetShortcut]\nIconFile=\\\\unreachable-host\\share\\x.ico\n")
    with open(os.path.join(work, "D", "layout.txt"), "w") as f:
        f.write("kvale-icon-layout 1\nlayout 0,0,1024,768 1024,0,1824,600\n"
                "item 1 2 1 0 0 b.txt\nend 1 1\n")
    config = os.path.join(work, "icons.rc")
    with open(config, "w") as f:
        f.write("kValeAllMonitors\nkValeWorkArea 0 0 0 -68\nkValeIcons\nkValeDesktopFolder D:\\Desk\n"
                "kValeIconSpacing 100 100\nkValeIconsLayoutFile D:\\layout.txt\n")
    svg_path = os.path.join(work, "icons.svg")
    png_path = os.path.join(work, "icons.png")
    subprocess.run([program, "--drive", "D:=" + os.path.join(work, "D"), "--monitor", "1024x768",
                    "--monitor", "800x600", "--picture", svg_path, config], stdout=subprocess.DEVNULL)
    root = ET.parse(svg_path).getroot()
    icons = sorted((r.find(SVG + "title").text, r.get("data-monitor"), r.get("data-column"),
                    r.get("data-row"), r.get("x"), r.get("y"), r.get("width"), r.get("height"))
                   for r in root.iter(SVG + "rect") if r.get("class") == "icon")
    check("each icon's cell", icons == [
        ("a.txt", "1", "0", "0", "0", "0", "100", "100"),
        ("b.txt", "2", "2", "1", "1224", "100", "100", "100"),
        ("share", "1", "0", "1", "0", "100", "100", "100")], str(icons))
    grids = sorted((r.get("data-monitor"), r.get("x"), r.get("y"), r.get("width"), r.get("height"))
                   for r in root.iter(SVG + "rect") if r.get("class") == "icon-grid")
    # Monitor 1's work area is 1024x700: 10 x 7 whole cells; monitor 2's 800x600: 8 x 6.
    check("each monitor's grid", grids == [("1", "0", "0", "1000", "700"),
                                           ("2", "1024", "0", "800", "600")], str(grids))
    subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
    width, height, channels, rows = read_png(png_path)
    box = [float(v) for v in root.get("viewBox").split()]

    def pixel(x, y):
        px = int((x - box[0]) * width / box[2])
        py = int((y - box[1]) * height / box[3])
        return tuple(rows[py][px * channels:px * channels + 3])

    local, share, empty = pixel(50, 50), pixel(50, 150), pixel(50, 250)
    kept = pixel(1274, 150)
    check("a local item's cell is blue", local[2] > local[0] + 60, str(local))
    check("the share's cell is red", share[0] > share[2] + 60, str(share))
    check("the kept item's cell on monitor 2 is blue", kept[2] > kept[0] + 60, str(kept))
    check("an empty cell is neither", abs(empty[0] - empty[2]) < 40, str(empty))


def main():
    program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    svg_path = os.path.join(work, "layout.svg")
    png_path = os.path.join(work, "layout.png")
    config = os.path.join(work, "layout.rc")
    with open(config, "w") as f:
        f.write("kValeAllMonitors\nkValeWorkArea 0 0 0 -30\nkValeWorkArea3 50 -50 .none 900\n")
    run = subprocess.run([program, "--monitor", "1024x768", "--monitor", "800x600@-800,0",
                          "--monitor", "1280x1024", "--picture", svg_path, config],
                         stdout=subprocess.DEVNULL)
    check("kvale-check exits 0", run.returncode == 0, str(run.returncode))

    root = ET.parse(svg_path).getroot()
    texts = {}
    for text in root.iter(SVG + "text"):
        texts.setdefault(text.get("class"), []).append((int(text.get("data-number")), text.text))
    check("each monitor's size, the primary marked",
          sorted(texts.get("size primary", []) + texts.get("size", [])) ==
          [(1, "1024x768, the primary"), (2, "800x600"), (3, "1280x1024")],
          str(texts.get("size primary")) + str(texts.get("size")))
    # Monitor 1: 30 px at the bottom; 2: none (no key); 3: 50 left, 50 right, 124 below 900.
    check("each strip's width", sorted(texts.get("strip", [])) ==
          [(1, "30 px"), (3, "124 px"), (3, "50 px"), (3, "50 px")], str(texts.get("strip")))
    check("the legend", [t for _, t in texts.get("legend", [])] ==
          ["monitor (its number and size)", "work area", "strip left free (its width)",
           "the window with kValeAllMonitors"], str(texts.get("legend")))

    rects = {}
    for rect in root.iter(SVG + "rect"):
        rects.setdefault(rect.get("class"), []).append(rect)
    monitor_fill = hex_colour(rects["monitor"][0].get("fill"))
    area = rects["work"][0]
    strip = rects["free"][0]
    work_colour = blend(hex_colour(area.get("fill")), float(area.get("fill-opacity")), monitor_fill)
    strip_colour = blend(hex_colour(strip.get("fill")), float(strip.get("fill-opacity")),
                         monitor_fill)

    subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
    width, height, channels, rows = read_png(png_path)
    box = [float(v) for v in root.get("viewBox").split()]
    check("rendered at the picture's width", width == int(root.get("width")), str(width))

    def pixel(x, y):
        """The colour at a point of the virtual screen."""
        px = int((x - box[0]) * width / box[2])
        py = int((y - box[1]) * height / box[3])
        return tuple(rows[py][px * channels:px * channels + 3])

    points = [
        ("inside monitor 1's work area", (150, 150), work_colour),
        ("inside monitor 2's work area (its whole monitor)", (-700, 500), work_colour),
        ("inside monitor 3's strip below its work area", (1200, 960), strip_colour),
        ("inside monitor 3's strip left of its work area", (1049, 200), strip_colour),
        ("outside every monitor, left of the primary", (-400, 700), (255, 255, 255)),
        ("outside every monitor, below the primary", (500, 950), (255, 255, 255)),
    ]
    for what, (x, y), expected in points:
        got = pixel(x, y)
        check(what, all(abs(g - e) <= 6 for g, e in zip(got, expected)),
              "colour %s, expected %s" % (got, expected))

    # Ten monitors in a row: nine numbered, the tenth labelled with its size alone.
    ten = os.path.join(work, "ten.svg")
    monitors = sum((["--monitor", "800x600"] for _ in range(10)), [])
    subprocess.run([program] + monitors + ["--picture", ten, config], stdout=subprocess.DEVNULL)
    sizes = [(int(t.get("data-number")), t.text) for t in ET.parse(ten).getroot().iter(SVG + "text")
             if t.get("class") in ("size", "size primary")]
    check("ten monitors' labels", sorted(sizes) ==
          [(0, "800x600, no number"), (1, "800x600, the primary")] +
          [(n, "800x600") for n in range(2, 10)], str(sizes))

    check_wallpapers(program, work)
    check_colour_alone(program, work)
    check_icons(program, work)

    for failure in failures:
        print("FAIL " + failure)
    print("picture: %d checks failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
