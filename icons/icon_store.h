// The desktop's items and their pictures, shared by the icons' thread (which lists the folder and
// makes the pictures) and the host's thread (which places, paints and handles input). Every field
// is read and written under the lock; the host's thread holds it only to copy or draw, never
// across a call that could wait on the other thread.
#ifndef KVALE_ICONS_ICON_STORE_H
#define KVALE_ICONS_ICON_STORE_H

#include <windows.h>

#include "icons/icon_layout_store.h"

enum {
  IconMaxItems = 16384,  // slots; a folder with more shows the first ones and says so
  IconMaxFolders = 2,    // the user's Desktop and the Public Desktop
  IconFolderPathSize = MAX_PATH,
  IconTypeSlots = 256,   // file types with a picture of their own kept
  IconTypeUnits = 16,    // the longest extension kept, with its terminator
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
  BOOL pictureMade;      // the thread has looked at it (picture null: the generic one stands)
  IconPicture* picture;  // its own (heap), null until made or when the generic one is its
  BOOL pictureShared;    // `picture` is its type's, the store's (not freed with the item)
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
  IconPicture* genericFile;    // made by the thread first
  IconPicture* genericFolder;
  int pictureSize;             // pixels of every picture
  // The pictures of file types whose icon is the type's own (a text file, a document): one for
  // all items of the type.
  int typeCount;
  WCHAR typeNames[IconTypeSlots][IconTypeUnits];
  IconPicture* typePictures[IconTypeSlots];
  volatile LONG holders;       // the thread and the host's side; the last frees
};

IconStore* makeIconStore(int pictureSize);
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

IconPicture* makeIconPicture(int size);  // heap, pixels zeroed (transparent)
void freeIconPicture(IconPicture* picture);

#endif
