#!/usr/bin/env bash
# Draws the example's two wallpapers with ImageMagick (scripts/setup.sh installs it), so the
# project ships images of its own making: kvale-wallpaper.png (landscape, for monitor 1) and
# kvale-wallpaper-2.png (for a second monitor). Run it again after changing a colour; the result
# is committed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
draw() {  # OUT TOP BOTTOM RING
  convert -size 960x540 gradient:"$2"-"$3" \
    -fill none -stroke "$4" -strokewidth 18 -draw "circle 480,270 480,110" \
    -stroke "$4" -strokewidth 6 -draw "line 0,470 960,470" \
    -strip -define png:exclude-chunks=date,time +dither -colors 32 "PNG8:$1"
}
draw "$here/kvale-wallpaper.png" '#1d3557' '#457b9d' '#f1faee'
draw "$here/kvale-wallpaper-2.png" '#2a9d8f' '#264653' '#e9c46a'
