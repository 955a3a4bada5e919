// The host's thread's state of the icons, shared by the files of the view (placement, paint,
// input). Everything here is the host's thread's; the store's items are read under its lock.
#ifndef KVALE_ICONS_ICON_VIEW_STATE_H
#define KVALE_ICONS_ICON_VIEW_STATE_H

#include <windows.h>

#include "icons/icon_place.h"
#include "icons/icon_scale.h"
#include "icons/icon_store.h"

// How the icons are drawn on the monitors of one scale: with kValeDpiAware each monitor's own.
struct IconLook {
  int dpi;
  int iconSize;               // pixels of its pictures
  int pictureSlot;            // the store's size slot of those pictures
  int cellWidth, cellHeight;  // the box of an icon and its label
  int labelHeight;
  HFONT font;
};

struct IconView {
  BOOL running;
  IconStore* store;
  IconLayoutStore* layouts;   // kept positions (heap, one block)
  IconPlacement* placement;   // (heap, one block)
  IconLook looks[IconScaleMaxLooks];
  int lookCount;
  int lookOfMonitor[IconLayoutMaxMonitors];  // each placement monitor's look
  // The primary's look, for what has no item at hand (the fonts are the looks').
  int iconSize;               // pixels of a picture
  int cellWidth, cellHeight;  // the box of an icon and its label
  int labelHeight;
  HFONT font;
  // What the looks are made from, read in the host's units at the start.
  LOGFONTW hostFont;          // the system's icon title font
  int hostSpacingX, hostSpacingY;  // the system's icon spacing
  HDC pictureDc;              // the paint's: one picture at a time is copied into pictureBits
                              // (IconSizeMax square)
  HBITMAP pictureBitmap;
  HGDIOBJ pictureBefore;
  DWORD* pictureBits;
  // Kept positions
  WCHAR layoutPath[MAX_PATH];  // empty: none kept
  BOOL layoutDirty;            // to be written (the save timer runs)
  // The mouse
  int dragWidth, dragHeight;   // the system's drag rectangle, read at the start
  int pressed;                 // PressNone, PressIcon, PressEmpty
  int pressSlot;               // the icon pressed
  POINT pressAt;
  BOOL dragging;               // icons moved with the mouse
  BOOL selecting;              // a selection rectangle drawn
  RECT band;                   // that rectangle, normalised
  POINT dragOffset;            // of the moved icons, while dragging
  int focusSlot;               // -1: none
  DWORD focusId;
  int anchorSlot;              // the Shift click's start
  // Drag and drop (icon_drop.h)
  int dropSlot;                // the icon taking a drop now, highlighted; -1: none
  DWORD dropId;
  BOOL iconsDragged;           // the selected icons are being dragged, in the desktop or out
};

enum { PressNone, PressIcon, PressEmpty };
enum { IconSaveTimer = 0x4943, IconSaveDelayMs = 500 };

extern IconView TheIconView;

// The look of the monitor the item stands on (the primary's while it is not placed).
const IconLook* iconLookOf(const IconItem* item);

// The box of an item (icon and label), the window's pixels.
void iconBox(const IconItem* item, RECT* box);
void invalidateItem(const IconItem* item);
// The kept positions changed: written within a second.
void layoutChanged();

// The monitors the icons stand on, index 0 the primary, each with its grid's area (its cells
// come with its look) and its dpi (icon_monitors.cpp); gives how many. The platform's
// per-monitor scale is looked up by openIconScales (at the start) and let go by closeIconScales.
int readIconMonitors(IconPlaceMonitor* monitors, int* dpis);
void openIconScales();
void closeIconScales();

// Under the lock: the slot of the icon at the window's point p, -1 for none (icon_input.cpp).
int iconSlotAt(POINT p);
// The dragged icons let go at the window's point p, their offsets kept (a drag out that came
// back onto the empty desktop).
void placeDraggedIcons(POINT p);

// Under the lock: the slot of the icon whose picture or label is at p, -1 for none.
int iconSlotAt(POINT p);
// Under the lock: the item's label does not fit its lines under the icon (icon_paint.cpp).
BOOL iconLabelCut(IconItem* item);

// The mouse over the icons (icon_input.cpp): true when the icons took the message.
BOOL iconsMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam);
// The keyboard (icon_keys.cpp), once the window has the focus; and its end at the stop.
BOOL iconsKeyMessage(UINT msg, WPARAM wParam);
void stopIconKeys();

#endif
