// The icons' pictures, made on the icons' thread: an icon of the system image list drawn into a
// picture of the wanted size from the smallest list at least that large (never scaled up from a
// smaller one while a larger exists).
#ifndef KVALE_ICONS_ICON_PICTURE_H
#define KVALE_ICONS_ICON_PICTURE_H

#include <windows.h>

#include "icons/icon_store.h"

struct IconPainter;  // the thread's image lists and drawing surfaces

// Null when the image lists or a surface cannot be had (then no item gets a picture of its own).
IconPainter* openIconPainter(int size);
void closeIconPainter(IconPainter* painter);

// The picture of index `index` of the system image list; null when it cannot be made.
IconPicture* pictureOfSystemIcon(IconPainter* painter, int index);

#endif
