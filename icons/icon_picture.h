// The icons' pictures, made on the icons' thread: an icon of the system image list drawn into a
// picture of the wanted size from the smallest list at least that large, drawn down to it; when
// no list is that large, from the largest, at its own size in the middle of the picture: never
// scaled up from a smaller image (chooseIconImage).
#ifndef KVALE_ICONS_ICON_PICTURE_H
#define KVALE_ICONS_ICON_PICTURE_H

#include <windows.h>

#include "icons/icon_store.h"

struct IconPainter;  // the thread's image lists and drawing surfaces

// Null when the image lists or a surface cannot be had (then no item gets a picture of its own).
IconPainter* openIconPainter(int size);
int iconPainterSize(const IconPainter* painter);  // the pictures' size
void closeIconPainter(IconPainter* painter);

// The picture of index `index` of the system image list; null when it cannot be made.
IconPicture* pictureOfSystemIcon(IconPainter* painter, int index);
// The picture from an icon file's bytes: its smallest image at least the picture's size, drawn
// down, else its largest at its own size (iconFileImage). The platform's lists are made by
// scaling the nearest image, a smaller one too, so an item whose icon is an icon file is drawn
// from the file itself. Null when the bytes give no image.
IconPicture* pictureOfIconFile(IconPainter* painter, const unsigned char* bytes, unsigned length);

#endif
