// Where a wallpaper image lands on a monitor in each of the six placements, and the texts of the
// style and colour keys. Free of platform headers: the module paints with it and the checker
// draws and describes the very same result.
#ifndef KVALE_WALLPAPER_WALLPAPER_PLACE_H
#define KVALE_WALLPAPER_WALLPAPER_PLACE_H

enum WallpaperStyle {
  WallpaperFill,
  WallpaperFit,
  WallpaperStretch,
  WallpaperTile,
  WallpaperCenter,
  WallpaperSpan
};

// Right and bottom are exclusive.
struct PlaceRect {
  int left, top, right, bottom;
};

// "fill|fit|stretch|tile|center|span", case-insensitive, surrounding blanks ignored; 0 on
// anything else (*style untouched).
int parseWallpaperStyle(const char* text, WallpaperStyle* style);

// The style's key word, lower case ("fill", ...).
const char* wallpaperStyleName(WallpaperStyle style);

// "RRGGBB" or "#RRGGBB" in hex (either case), surrounding blanks ignored -> 0x00RRGGBB in *rgb;
// 0 on anything else (*rgb untouched).
int parseWallpaperColor(const char* text, unsigned* rgb);

struct WallpaperPlacement {
  PlaceRect image;   // the whole image as placed (scaled), relative to the area's top-left; may
                     // reach past the area (fill, span, center)
  PlaceRect source;  // the part of the image, in its own pixels, that shows
  PlaceRect dest;    // where that part lands, relative to the area's top-left (inside the area)
  int tiled;         // tile: dest is the first tile at the image's own size (cut to the area),
                     // repeated every image width / height from the area's top-left
};

// The area is a monitor (or, for span, the bounding rectangle of the virtual screen: the caller
// then shows each monitor's part of it). Gives 0 for a zero or negative size, and for a shape so
// extreme that the placed image would reach past +-2^30 pixels; 1 otherwise.
//
// Fill and span cover the area keeping the aspect ratio; the overflow is cropped evenly, and an
// odd pixel of overflow is cropped at the right (or bottom) edge. Fit shows the whole image as
// large as fits, centred; an odd pixel of the frame goes to the right (or bottom). Stretch fills
// the area exactly. Tile repeats the image at its own size from the top-left. Center places it at
// its own size, centred with the same odd-pixel rule, cropped or framed.
int placeWallpaper(int imageWidth, int imageHeight, int areaWidth, int areaHeight,
                   WallpaperStyle style, WallpaperPlacement* out);

// For a placement that is not tiled, the piece of it on `part` of the area (a monitor inside a
// span's bounding rectangle, say, in the area's coordinates): *dest where the image shows on it,
// relative to the part's top-left, and *source the image's pixels that land there (widened to
// whole pixels). 0 when the image does not reach the part.
int placementPart(const WallpaperPlacement* whole, int imageWidth, int imageHeight,
                  PlaceRect part, PlaceRect* source, PlaceRect* dest);

// Whether the placed picture covers the whole area (no colour shows around it).
int placementCoversArea(const WallpaperPlacement* placement, int areaWidth, int areaHeight);

#endif
