/*
 * Keeps items in a fixed array of slots, with a chained hash index over their file names and
 * pictures that hang on items, on file types or on the two generic kinds. An id of 0 marks a slot
 * as free, and two low marks let a search start past slots known not to matter. Adding and
 * removing change the array, the index and the marks together, and nothing here takes the lock
 * itself, so the caller holds it across the call and while it uses a returned item.
 */
#include "icons/icon_store.h"

#include <stdlib.h>
#include <string.h>

namespace {

WCHAR* copyWide(const WCHAR* text) {
  size_t n = wcslen(text);
  WCHAR* copy = (WCHAR*)malloc((n + 1) * sizeof(WCHAR));
  if (copy != NULL) memcpy(copy, text, (n + 1) * sizeof(WCHAR));
  return copy;
}

void freeNames(IconItem* item) {
  // The two names may be one block, which must be freed once.
  if (item->displayName != item->fileName) free(item->displayName);
  free(item->fileName);
  item->fileName = NULL;
  item->displayName = NULL;
}

// The bucket of a name, without regard to letter case as the file system compares names.
int bucketOf(const WCHAR* name) {
  // Units past MAX_PATH do not count, so longer names that differ only there share a bucket.
  WCHAR folded[MAX_PATH];
  int n = 0;
  while (name[n] != 0 && n < MAX_PATH) {
    folded[n] = name[n];
    ++n;
  }
  CharUpperBuffW(folded, (DWORD)n);
  unsigned hash = 2166136261u;
  for (int i = 0; i < n; ++i) hash = (hash ^ folded[i]) * 16777619u;
  return (int)(hash % IconNameBuckets);
}

void unlinkName(IconStore* store, int slot) {
  // The walk holds the address of the link rather than a slot, so the head of a chain and a middle
  // entry are unlinked by the same store.
  int* link = &store->nameHeads[bucketOf(store->items[slot].fileName)];
  while (*link >= 0 && *link != slot) link = &store->nameNext[*link];
  if (*link == slot) *link = store->nameNext[slot];
}

}  // namespace

IconPicture* makeIconPicture(int size) {
  // The upper bound also keeps the byte count below small: 1024 x 1024 pixels take 4 MB. The
  // struct already holds one pixel, hence the - 1.
  if (size < 1 || size > 1024) return NULL;
  IconPicture* picture =
      (IconPicture*)calloc(1, sizeof(IconPicture) + ((size_t)size * size - 1) * sizeof(DWORD));
  if (picture != NULL) picture->size = size;
  return picture;
}

void freeIconPicture(IconPicture* picture) { free(picture); }

IconStore* makeIconStore(const int* sizes, int sizeCount) {
  IconStore* store = (IconStore*)calloc(1, sizeof(IconStore));
  if (store == NULL) return NULL;
  store->items = (IconItem*)calloc(IconMaxItems, sizeof(IconItem));
  store->nameHeads = (int*)malloc(IconNameBuckets * sizeof(int));
  store->nameNext = (int*)malloc(IconMaxItems * sizeof(int));
  if (store->items == NULL || store->nameHeads == NULL || store->nameNext == NULL) {
    free(store->items);
    free(store->nameHeads);
    free(store->nameNext);
    free(store);
    return NULL;
  }
  for (int i = 0; i < IconNameBuckets; ++i) store->nameHeads[i] = -1;
  InitializeCriticalSection(&store->lock);
  setIconPictureSizes(store, sizes, sizeCount);
  // The call above sees every size go from 0 to its first value and raises the flag; a new store
  // has no change to announce.
  store->sizesChanged = 0;
  // The caller's share; a second holder must be counted before either lets go.
  store->holders = 1;
  return store;
}

void letGoIconStore(IconStore* store) {
  if (store == NULL || InterlockedDecrement(&store->holders) != 0) return;
  // Items go before the type pictures, since removeIconItem leaves shared pictures for the loop
  // below to free once.
  for (int slot = 0; slot < store->used; ++slot) {
    if (store->items[slot].id != 0) removeIconItem(store, &store->items[slot]);
  }
  for (int k = 0; k < IconMaxSizes; ++k) {
    for (int type = 0; type < store->typeCount; ++type) freeIconPicture(store->typePictures[type][k]);
    freeIconPicture(store->genericFile[k]);
    freeIconPicture(store->genericFolder[k]);
  }
  DeleteCriticalSection(&store->lock);
  free(store->nameHeads);
  free(store->nameNext);
  free(store->items);
  free(store);
}

IconItem* addIconItem(IconStore* store, int folder, const WCHAR* fileName,
                      const WCHAR* displayName, DWORD attributes) {
  int slot = store->freeFrom;
  while (slot < store->used && store->items[slot].id != 0) ++slot;
  // Kept even when the store is full or an allocation fails below: the slots passed over are taken
  // in either case.
  store->freeFrom = slot;
  if (slot >= IconMaxItems) return NULL;
  IconItem* item = &store->items[slot];
  ZeroMemory(item, sizeof *item);
  item->fileName = copyWide(fileName);
  if (item->fileName == NULL) return NULL;
  item->displayName = wcscmp(fileName, displayName) == 0 ? item->fileName : copyWide(displayName);
  if (item->displayName == NULL) {
    freeNames(item);
    return NULL;
  }
  item->displayLength = (int)wcslen(item->displayName);
  item->folder = folder;
  item->attributes = attributes;
  item->genericFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The id is what makes the slot taken, so it is given after the last step that can fail; an
  // early return leaves the slot free and outside the index.
  item->id = ++store->lastId;
  if (slot == store->used) ++store->used;
  int bucket = bucketOf(item->fileName);
  store->nameNext[slot] = store->nameHeads[bucket];
  store->nameHeads[bucket] = slot;
  if (slot < store->pictureFrom) store->pictureFrom = slot;
  return item;
}

void removeIconItem(IconStore* store, IconItem* item) {
  int slot = (int)(item - store->items);
  // Must come before freeNames, because the bucket is worked out from the file name.
  unlinkName(store, slot);
  if (slot < store->freeFrom) store->freeFrom = slot;
  freeNames(item);
  if (!item->pictureShared) {
    for (int k = 0; k < IconMaxSizes; ++k) freeIconPicture(item->picture[k]);
  }
  // Clears the id, which frees the slot. The used range then shrinks past every free slot at its
  // end: with used at 5 and slot 3 already free, removing slot 4 brings it to 3.
  ZeroMemory(item, sizeof *item);
  while (store->used > 0 && store->items[store->used - 1].id == 0) --store->used;
}

BOOL setIconPictureSizes(IconStore* store, const int* sizes, int sizeCount) {
  if (sizeCount > IconMaxSizes) sizeCount = IconMaxSizes;
  if (sizeCount < 0) sizeCount = 0;
  BOOL changed = FALSE;
  for (int k = 0; k < IconMaxSizes; ++k) {
    // Slots past sizeCount get size 0, so a shorter list also drops the pictures of the sizes it
    // leaves out.
    int size = k < sizeCount ? sizes[k] : 0;
    if (store->sizes[k] == size) continue;
    changed = TRUE;
    store->sizes[k] = size;
    for (int slot = 0; slot < store->used; ++slot) {
      IconItem* item = &store->items[slot];
      // A shared picture is just forgotten here; its owner, the type, frees it in the next loop.
      if (!item->pictureShared) freeIconPicture(item->picture[k]);
      item->picture[k] = NULL;
    }
    for (int type = 0; type < store->typeCount; ++type) {
      freeIconPicture(store->typePictures[type][k]);
      store->typePictures[type][k] = NULL;
    }
    freeIconPicture(store->genericFile[k]);
    freeIconPicture(store->genericFolder[k]);
    store->genericFile[k] = store->genericFolder[k] = NULL;
  }
  store->sizeCount = sizeCount;
  if (!changed) return FALSE;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id != 0) item->pictureMade = FALSE;
  }
  store->pictureFrom = 0;  // every item waits again
  InterlockedExchange(&store->sizesChanged, 1);
  return TRUE;
}

IconItem* findIconItem(IconStore* store, int folder, const WCHAR* fileName) {
  for (int slot = store->nameHeads[bucketOf(fileName)]; slot >= 0; slot = store->nameNext[slot]) {
    IconItem* item = &store->items[slot];
    // A bucket mixes names that merely hash alike, and both folders may hold the same name, so
    // folder and name are each compared.
    if (item->id != 0 && item->folder == folder && lstrcmpiW(item->fileName, fileName) == 0) {
      return item;
    }
  }
  return NULL;
}

// The present pictures stay in place. Lowering pictureFrom keeps its promise that no item below it
// waits.
void wantIconPicture(IconStore* store, IconItem* item) {
  item->pictureMade = FALSE;
  int slot = (int)(item - store->items);
  if (slot < store->pictureFrom) store->pictureFrom = slot;
}

IconItem* iconItemById(IconStore* store, int slot, DWORD id) {
  if (slot < 0 || slot >= store->used || id == 0) return NULL;
  IconItem* item = &store->items[slot];
  // A slot can be taken again after its item went: if id 7 left slot 3 and id 12 moved in, asking
  // for slot 3 with id 7 gives null.
  return item->id == id ? item : NULL;
}
