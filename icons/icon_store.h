// The desktop's items and their pictures, shared by the icons' thread (which lists the folder and
// makes the pictures) and the host's thread (which places, paints and handles input). Every field
// is read and written under the lock; the host's thread holds it only to copy or draw, never
// across a call that could wait on the other thread.
#ifndef KVALE_ICONS_ICON_STORE_H
#define KVALE_ICONS_ICON_STORE_H

#include <windows.h>

#include "icons/icon_layout_store.h"
#include "icons/icon_scale.h"

enum {
  IconMaxItems = 16384,  // slots; a folder with more shows the first ones and says so
  IconMaxFolders = 2,    // the user's Desktop and the Public Desktop
  IconFolderPathSize = MAX_PATH,
  IconTypeSlots = 256,   // file types with a picture of their own kept
  IconTypeUnits = 16,    // the longest extension kept, with its terminator
  IconMaxSizes = IconScaleMaxLooks, // picture sizes kept at once: one per scale shown
  IconNameBuckets = 16384  // the names' index, so that a folder of thousands is followed at once
};

// A picture: size x size pixels of premultiplied BGRA, top row first.
struct IconPicture {
  int size;
  DWORD pixels[1];  // size * size of them
};

struct IconItem {
  DWORD id;              // 0: a free slot; ids are never reused while the module runs
  int folder;            // index into the store's folders
  WCHAR* fileName;       // the name in its folder (heap)
  WCHAR* displayName;    // as the shell shows it (heap; may be fileName itself)
  int displayLength;     // units
  DWORD attributes;      // the file's
  BOOL pictureMade;      // the thread has looked at it at every size (a null picture: the
                         // generic one stands)
  IconPicture* picture[IconMaxSizes];  // its own at each of the store's sizes (heap), null
                         // until made or when the generic one is its
  BOOL pictureShared;    // the pictures are its type's, the store's (not freed with the item)
  BOOL pictureStale;     // its file changed: made again at every size
  BOOL genericFolder;    // which generic picture stands for it
  BOOL changed;          // new, or its picture changed: the host's thread has not looked yet
  BOOL gone;             // deleted from its folder: the host's thread takes it away
  BOOL seen;             // the icons' thread's: found by the listing under way
  int unreadLooks;       // the icons' thread's: its shortcut did not read, looked at again
  // The host's thread's own:
  BOOL placed;
  int x, y;              // the icon box's top-left, the window's pixels
  IconPosition position; // where the placement put it
  int how;               // and how (IconPlaceHow)
  BOOL selected;
  BOOL cut;              // Ctrl+X's, drawn dimmed while the clipboard holds the cut
  int labelWidth;        // the label on one line, measured at its first paint (0: not yet)
  int labelDpi;          // the scale it was measured at
};

struct IconStore {
  CRITICAL_SECTION lock;
  IconItem* items;  // IconMaxItems slots (heap)
  int used;         // slots [0, used) may be taken
  int freeFrom;     // no slot below it is free
  int* nameHeads;   // IconNameBuckets: the first slot of each bucket of names, -1 for none (heap)
  int* nameNext;    // IconMaxItems: the next slot of the same bucket (heap)
  int pictureFrom;  // no item below it waits for its picture
  DWORD lastId;
  int folderCount;
  WCHAR folders[IconMaxFolders][IconFolderPathSize];
  BOOL folderThere[IconMaxFolders];
  IconPicture* genericFile[IconMaxSizes];    // made by the thread first
  IconPicture* genericFolder[IconMaxSizes];
  // The pictures' sizes, one per scale shown (0: a slot not used); the host's thread changes
  // them (setIconPictureSizes) and the thread then makes the pictures of the new sizes.
  int sizeCount;
  int sizes[IconMaxSizes];
  volatile LONG sizesChanged;  // set by the host's thread, taken by the icons' thread
  // The pictures of file types whose icon is the type's own (a text file, a document): one for
  // all items of the type, at each size.
  int typeCount;
  WCHAR typeNames[IconTypeSlots][IconTypeUnits];
  IconPicture* typePictures[IconTypeSlots][IconMaxSizes];
  volatile LONG holders;       // the thread and the host's side; the last frees
};

IconStore* makeIconStore(const int* sizes, int sizeCount);
// Gives up one holder's share; the last one frees every item and picture.
void letGoIconStore(IconStore* store);

// Under the lock: a new item in a free slot (copies the names); null when the store is full or the
// heap refuses.
IconItem* addIconItem(IconStore* store, int folder, const WCHAR* fileName,
                      const WCHAR* displayName, DWORD attributes);
// Under the lock: frees the slot's names and picture and marks it free.
void removeIconItem(IconStore* store, IconItem* item);
// Under the lock: the item of this folder and file name (case-insensitive), null when none.
IconItem* findIconItem(IconStore* store, int folder, const WCHAR* fileName);
// Under the lock: the item needs its picture made (again).
void wantIconPicture(IconStore* store, IconItem* item);
// Under the lock: the slot's item when it still holds this id.
IconItem* iconItemById(IconStore* store, int slot, DWORD id);

// Under the lock: the pictures of these sizes from now on (at most IconMaxSizes). Each slot whose
// size changes loses its pictures (every item, type and generic one) and every item is to be
// looked at again, so the thread makes the missing ones; a slot that keeps its size keeps them.
// True when a size changed (then sizesChanged is set).
BOOL setIconPictureSizes(IconStore* store, const int* sizes, int sizeCount);

IconPicture* makeIconPicture(int size);  // heap, pixels zeroed (transparent)
void freeIconPicture(IconPicture* picture);

#endif
