// The host's thread's state of the icons, shared by the files of the view (placement, paint,
// input). Everything here is the host's thread's; the store's items are read under its lock.
#ifndef KVALE_ICONS_ICON_VIEW_STATE_H
#define KVALE_ICONS_ICON_VIEW_STATE_H

#include <windows.h>

#include "icons/icon_place.h"
#include "icons/icon_store.h"

struct IconView {
  BOOL running;
  IconStore* store;
  IconLayoutStore* layouts;   // kept positions (heap, one block)
  IconPlacement* placement;   // (heap, one block)
  int iconSize;               // pixels of a picture
  int cellWidth, cellHeight;  // the box of an icon and its label
  int labelHeight;
  HFONT font;
  HDC pictureDc;              // the paint's: one picture at a time is copied into pictureBits
  HBITMAP pictureBitmap;
  HGDIOBJ pictureBefore;
  DWORD* pictureBits;
};

extern IconView TheIconView;

// The box of an item (icon and label), the window's pixels.
void iconBox(const IconItem* item, RECT* box);

#endif
