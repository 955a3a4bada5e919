// The icons at each monitor's scale (kValeDpiAware): what a number given at 96 DPI, or read in
// the host's units, is in one monitor's pixels; which monitors share a look (a scale drawn with
// its own font and pictures); and which image a picture of a size is drawn from. Free of
// platform headers.
#ifndef KVALE_ICONS_ICON_SCALE_H
#define KVALE_ICONS_ICON_SCALE_H

// Scales drawn at once: monitors of more scales than this take the nearest one kept.
enum { IconScaleMaxLooks = 4, IconScaleDefaultDpi = 96, IconScaleMinDpi = 48, IconScaleMaxDpi = 960 };

// A dpi as the icons take it: <= 0 (unknown) is 96, the rest kept within 48..960.
int iconDpi(int dpi);

// `value`, given at 96 DPI, in pixels of a monitor of `dpi` (rounded half away from zero).
int iconScaledValue(int value, int dpi);

// A number read in the host's units (a system metric, the system's font height) in pixels of a
// monitor of `monitorDpi`: the host's units are the primary's pixels times hostWidth /
// coverWidth (the primary's width as the host counts it, and in real pixels), and a monitor's
// pixels are the primary's times monitorDpi / primaryDpi. A host that is told real pixels
// (hostWidth == coverWidth) at the primary's scale keeps the number as it is. Widths <= 0 are
// taken as equal.
int iconFromHostUnits(int value, int coverWidth, int hostWidth, int primaryDpi, int monitorDpi);

// The dpi of the primary where the platform cannot tell it: the ratio of its real width to the
// host's, times 96 (a host that is told real pixels gives 96).
int iconDpiFromWidths(int coverWidth, int hostWidth);

// kValeIconSize (at 96 DPI, IconSizeMin..IconSizeMax) on a monitor of `dpi`, kept within
// IconSizeMin..IconSizeMax.
int iconSizeAtDpi(int iconSize, int dpi);

// The looks for monitors of dpis[0..count): looks[] gets each distinct dpi (iconDpi), in the
// order the monitors first show it (so the primary's is look 0), at most IconScaleMaxLooks; a
// monitor whose dpi finds no room takes the look of the nearest dpi kept (the lower of two as
// near). lookOfMonitor[m] gets each monitor's look. Gives how many looks (0 when count <= 0).
int groupIconLooks(const int* dpis, int count, int* looks, int* lookOfMonitor);

// The picture sizes kept for looks of sizes[0..count): the distinct sizes, in order
// (at most IconScaleMaxLooks), and each look's slot among them. Gives how many.
int iconPictureSizes(const int* lookSizes, int count, int* sizes, int* slotOfLook);

// The image a picture of `wanted` pixels is made from, among images of sizes[0..count) (the
// platform's image lists): the smallest at least as large, drawn down to the wanted size; when
// none is that large, the largest of them, drawn at its own size in the middle of the picture,
// never scaled up. *drawn gets the size it is drawn at. Gives its index, -1 when there is none
// (count <= 0 or no size > 0).
int chooseIconImage(const int* sizes, int count, int wanted, int* drawn);

// An icon file's (.ico) image for a picture of `wanted` pixels, by chooseIconImage over the
// widths its directory gives (0 stands for 256; at most IconFileMaxImages are looked at): its
// bytes at *offset, *size long, within bytes[0..length), *imageSize its width and *drawn the
// size it is drawn at. 0 when the file is no icon file, names no image, or an image's bytes lie
// past its end.
enum { IconFileMaxImages = 64 };
int iconFileImage(const unsigned char* bytes, unsigned length, int wanted, unsigned* offset,
                  unsigned* size, int* imageSize, int* drawn);

#endif
