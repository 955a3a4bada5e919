#include "icons/icon_worker.h"

#include <objbase.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "icons/icon_actions.h"
#include "icons/icon_ini.h"
#include "icons/icon_names_known.h"
#include "icons/icon_note.h"
#include "icons/icon_paste.h"
#include "icons/icon_picture.h"
#include "icons/icon_shell.h"
#include "icons/icon_watch.h"
#include "module/module_thread.h"
#include "module/thread_boxes.h"

namespace {

enum {
  StopPollMs = 20,
  BatchItems = 64,
  NameUnits = MAX_PATH,
  // A shortcut that does not read may be held by its writer still (no change is told when the
  // writer closes it): looked at again this much later, this many times.
  UnreadAgainMs = 300,
  UnreadLooks = 3
};

struct IconWorker {
  IconStore* store;
  ModuleThread thread;
  HANDLE wake;
  HWND window;             // under the store's lock; null once stopping
  volatile LONG stopping;
  volatile LONG reread;    // F5 asked
  volatile LONG posted;    // a message waits for the host's thread
  char desktopFolder[IconFolderPathSize];
  BOOL showHidden, showSystem;
  IconPainter* painters[IconMaxSizes];  // one per picture size of the store, null for none
  BOOL anyPainter;
  IconNamesKnown names;
  IShellFolder* shellFolders[IconMaxFolders];
  IconWatch watches[IconMaxFolders];
  IconWatch parents[IconMaxFolders];  // each folder's parent, for the folder's own name
  IconAction* action;  // the user's newest request, under the store's lock
  BOOL unreadWaiting;  // some shortcut is to be looked at again after UnreadAgainMs
  // The info tip asked for and its answer, under the store's lock.
  BOOL tipAsked, tipReady;
  int tipSlot, tipFolder;
  DWORD tipId;
  WCHAR tipName[NameUnits];
  WCHAR tipText[IconTipUnits];
  HWND owner;          // the thread's own hidden window, for the shell's menu and dialogs
  unsigned char scratch[IconIniMaxBytes];
};

IconWorker* TheWorker;
// The thread asked to stop, until the stop's wait for it: a copy, as the thread frees the worker
// as it ends.
ModuleThread StoppingThread;

void post(IconWorker* worker) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  if (worker->window != NULL && InterlockedExchange(&worker->posted, 1) == 0) {
    PostMessageA(worker->window, IconsChangedMessage, 0, 0);
  }
  LeaveCriticalSection(&store->lock);
}

// The drop's own temporary files ("kvl" and up to four hex digits, ".tmp", as GetTempFileNameW
// names them): a copy in flight, renamed to its final name when whole.
BOOL dropTemporary(const WCHAR* name) {
  if (wcsncmp(name, L"kvl", 3) != 0) return FALSE;
  int digits = 0;
  while (iswxdigit(name[3 + digits]) && digits < 5) ++digits;
  return digits >= 1 && digits <= 4 && lstrcmpiW(name + 3 + digits, L".tmp") == 0;
}

BOOL leftOut(IconWorker* worker, const WCHAR* name, DWORD attributes) {
  if (lstrcmpiW(name, L"desktop.ini") == 0) return TRUE;
  if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) return TRUE;
  // No file's own name holds a colon: "name:stream" is a file's named stream (a downloaded
  // file's mark of the web), which Wine keeps as a file beside it.
  if (wcschr(name, L':') != NULL) return TRUE;
  if (dropTemporary(name)) return TRUE;
  BOOL hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  BOOL system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  if (hidden && system) return !worker->showSystem;
  if (hidden || system) return !worker->showHidden;
  return FALSE;
}

void addItem(IconWorker* worker, int folder, const WCHAR* fileName, DWORD attributes) {
  // A desktop.ini can name the folder's files anew: each is asked of the shell from then on.
  if (lstrcmpiW(fileName, L"desktop.ini") == 0) askEachNameOf(&worker->names, folder);
  if (leftOut(worker, fileName, attributes)) return;
  WCHAR name[NameUnits];
  knownShownName(&worker->names, worker->shellFolders[folder], folder, fileName, attributes, name,
                 NameUnits);
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  IconItem* item = findIconItem(store, folder, fileName);
  if (item != NULL && !item->gone) {
    item->seen = TRUE;
    LeaveCriticalSection(&store->lock);
    return;
  }
  item = addIconItem(store, folder, fileName, name, attributes);
  if (item != NULL) {
    item->changed = TRUE;
    item->seen = TRUE;
  }
  LeaveCriticalSection(&store->lock);
  if (item == NULL) noteIconsWide("no room for ", fileName, ": left out");
}

// Every item of the folder; what is there already stays as it is. With `sweep` (the watch could
// not tell every change), what the listing no longer finds goes.
void listFolder(IconWorker* worker, int folder, BOOL sweep) {
  WCHAR pattern[IconFolderPathSize + 4];
  IconStore* store = worker->store;
  wcscpy(pattern, store->folders[folder]);
  wcscat(pattern, L"\\*");
  if (sweep) {
    EnterCriticalSection(&store->lock);
    for (int at = 0; at < store->used; ++at) {
      if (store->items[at].id != 0 && store->items[at].folder == folder) store->items[at].seen = FALSE;
    }
    LeaveCriticalSection(&store->lock);
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  int batch = 0;
  BOOL whole = TRUE;
  do {
    addItem(worker, folder, found.cFileName, found.dwFileAttributes);
    if (++batch % BatchItems == 0) post(worker);
  } while ((whole = !worker->stopping) && FindNextFileW(find, &found));
  FindClose(find);
  if (sweep && whole) {
    EnterCriticalSection(&store->lock);
    for (int at = 0; at < store->used; ++at) {
      IconItem* item = &store->items[at];
      if (item->id != 0 && item->folder == folder && !item->seen) item->gone = TRUE;
    }
    LeaveCriticalSection(&store->lock);
  }
  post(worker);
}

// The user's request first, whatever else the thread is doing.
void runRequest(IconWorker* worker) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  IconAction* action = worker->action;
  worker->action = NULL;
  LeaveCriticalSection(&store->lock);
  if (action == NULL) return;
  // A box or dialog it shows (the rename's message, the shell's confirmation or a dialog of a
  // menu command) is closed as a Cancel by the stop, and none comes up after it.
  BoxWatch watch;
  if (beginBoxWatch(&watch)) {
    runIconAction(store, action, worker->owner);
    endBoxWatch(&watch);
  }
  if (action->kind == IconActionCopy && action->cut && action->clipboardSequence != 0) {
    EnterCriticalSection(&store->lock);
    if (worker->window != NULL) {
      PostMessageA(worker->window, IconsCutMessage, action->clipboardSequence, 0);
    }
    LeaveCriticalSection(&store->lock);
  }
  freeIconAction(action);
}

// Under no lock: whether the item already has its own picture at size slot k (made before the
// sizes changed), so that only the missing sizes are made.
BOOL alreadyMade(IconWorker* worker, int slot, DWORD id, int k) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  IconItem* item = iconItemById(store, slot, id);
  BOOL made = item != NULL && !item->pictureShared && !item->pictureStale &&
              item->picture[k] != NULL && item->picture[k]->size == store->sizes[k];
  LeaveCriticalSection(&store->lock);
  return made;
}

// The info tip asked for, from the shell of the item's folder.
void runTipRequest(IconWorker* worker) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  BOOL asked = worker->tipAsked;
  worker->tipAsked = FALSE;
  int slot = worker->tipSlot, folder = worker->tipFolder;
  DWORD id = worker->tipId;
  WCHAR name[NameUnits];
  wcscpy(name, worker->tipName);
  LeaveCriticalSection(&store->lock);
  if (!asked) return;
  WCHAR text[IconTipUnits];
  text[0] = 0;
  if (folder >= 0 && folder < store->folderCount && worker->shellFolders[folder] != NULL) {
    infoTipOf(worker->shellFolders[folder], worker->owner, name, text, IconTipUnits);
  }
  EnterCriticalSection(&store->lock);
  if (!worker->tipAsked) {  // not asked again meanwhile
    worker->tipReady = TRUE;
    worker->tipSlot = slot;
    worker->tipId = id;
    wcscpy(worker->tipText, text);
    if (worker->window != NULL) PostMessageA(worker->window, IconsTipMessage, 0, 0);
  }
  LeaveCriticalSection(&store->lock);
}

// A shortcut that did not read gets its picture made again later, a few times.
void lookAgainLater(IconWorker* worker, int slot, DWORD id) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  IconItem* item = iconItemById(store, slot, id);
  if (item != NULL && item->unreadLooks < UnreadLooks) {
    ++item->unreadLooks;
    worker->unreadWaiting = TRUE;
  }
  LeaveCriticalSection(&store->lock);
}

// The wait for them is over: each is made again (its count stays until it reads).
void lookAgainNow(IconWorker* worker) {
  IconStore* store = worker->store;
  worker->unreadWaiting = FALSE;
  EnterCriticalSection(&store->lock);
  for (int at = 0; at < store->used; ++at) {
    IconItem* item = &store->items[at];
    if (item->id == 0 || item->gone || item->unreadLooks == 0 || !item->pictureMade) continue;
    BOOL generic = TRUE;  // no picture of its own at any size: the shortcut did not read
    for (int k = 0; k < IconMaxSizes; ++k) generic = generic && item->picture[k] == NULL;
    if (generic) wantIconPicture(store, item);
  }
  LeaveCriticalSection(&store->lock);
}

// Takes the next item without a picture; false when there is none.
BOOL nextWithoutPicture(IconWorker* worker, int* slot, DWORD* id, int* folder, WCHAR* fileName,
                        DWORD* attributes) {
  IconStore* store = worker->store;
  BOOL found = FALSE;
  EnterCriticalSection(&store->lock);
  int at = store->pictureFrom;
  for (; at < store->used && !found; ++at) {
    IconItem* item = &store->items[at];
    if (item->id == 0 || item->gone || item->pictureMade) continue;
    *slot = at;
    *id = item->id;
    *folder = item->folder;
    *attributes = item->attributes;
    wcsncpy(fileName, item->fileName, NameUnits - 1);
    fileName[NameUnits - 1] = 0;
    found = TRUE;
  }
  store->pictureFrom = found ? at - 1 : at;  // none waits below
  LeaveCriticalSection(&store->lock);
  return found;
}

// Files whose icon is their type's, whatever the file holds: every item of such a type shares
// one picture, made once from the type alone. Programs, icons, cursors, shortcuts and internet
// shortcuts carry icons of their own, as can folders marked for a desktop.ini.
const WCHAR* const OwnIconTypes[] = {L"exe", L"ico", L"cur", L"ani", L"lnk", L"url", L"dll",
                                     L"scr", L"cpl", L"msc", L"icl", L"pif", L"msi", L"appref-ms"};

// The item's type when its picture is the type's; null otherwise.
const WCHAR* sharedType(const WCHAR* fileName, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NULL;
  const WCHAR* dot = wcsrchr(fileName, L'.');
  if (dot == NULL || dot[1] == 0 || wcslen(dot + 1) >= IconTypeUnits) return NULL;
  for (const WCHAR* own : OwnIconTypes) {
    if (lstrcmpiW(dot + 1, own) == 0) return NULL;
  }
  return dot + 1;
}

// Under the lock: the type's slot, -1 when it has none yet.
int typeSlot(IconStore* store, const WCHAR* type) {
  for (int at = 0; at < store->typeCount; ++at) {
    if (lstrcmpiW(store->typeNames[at], type) == 0) return at;
  }
  return -1;
}

// Under the lock: a picture made at size slot k is kept only while the slot still has its size
// (the host's thread may have changed the sizes meanwhile). True when it was kept.
BOOL fitsSlot(IconStore* store, int k, const IconPicture* picture) {
  return picture != NULL && store->sizes[k] == picture->size;
}

// The type's pictures at every size, each made on first use; false when the type has no room.
BOOL picturesOfType(IconWorker* worker, const WCHAR* type, IconPicture** pictures) {
  IconStore* store = worker->store;
  WCHAR name[IconTypeUnits + 8];
  wcscpy(name, L"x.");
  wcscat(name, type);
  for (int k = 0; k < IconMaxSizes; ++k) {
    pictures[k] = NULL;
    if (worker->painters[k] == NULL) continue;
    EnterCriticalSection(&store->lock);
    int at = typeSlot(store, type);
    if (at < 0 && store->typeCount < IconTypeSlots) {
      at = store->typeCount++;
      wcscpy(store->typeNames[at], type);
      for (int j = 0; j < IconMaxSizes; ++j) store->typePictures[at][j] = NULL;
    }
    IconPicture* known = at >= 0 ? store->typePictures[at][k] : NULL;
    LeaveCriticalSection(&store->lock);
    if (at < 0) return FALSE;
    if (known == NULL) {
      IconPicture* made = typeIconPicture(worker->painters[k], name);
      EnterCriticalSection(&store->lock);
      if (fitsSlot(store, k, made) && store->typePictures[at][k] == NULL) {
        store->typePictures[at][k] = made;
        made = NULL;
      }
      known = store->typePictures[at][k];
      LeaveCriticalSection(&store->lock);
      freeIconPicture(made);
    }
    pictures[k] = known;
  }
  return TRUE;
}

void followPictureSizes(IconWorker* worker);

void makePictures(IconWorker* worker) {
  IconStore* store = worker->store;
  int slot = 0, folder = 0;
  DWORD id = 0, attributes = 0;
  WCHAR fileName[NameUnits];
  int made = 0;
  while (!worker->stopping &&
         nextWithoutPicture(worker, &slot, &id, &folder, fileName, &attributes)) {
    ++made;
    runRequest(worker);
    if (worker->stopping) break;
    runTipRequest(worker);
    IconPicture* pictures[IconMaxSizes] = {NULL};
    BOOL shared = FALSE;
    const char* why = "";
    const WCHAR* type = sharedType(fileName, attributes);
    if (worker->anyPainter && type != NULL) shared = picturesOfType(worker, type, pictures);
    if (worker->anyPainter && !shared) {
      if (iconFromNetwork(store->folders[folder], fileName, attributes, worker->scratch, &why)) {
        if (why == ShortcutUnread) lookAgainLater(worker, slot, id);
        char after[96];
        strcpy(after, ": from the network (");
        strncat(after, why, 32);
        strcat(after, "), the generic one shown");
        noteIconsWide("the icon of ", fileName, after);
      } else {
        for (int k = 0; k < IconMaxSizes && !worker->stopping; ++k) {
          if (worker->painters[k] == NULL || alreadyMade(worker, slot, id, k)) continue;
          pictures[k] = itemPicture(worker->painters[k], store->folders[folder], fileName);
        }
      }
    }
    EnterCriticalSection(&store->lock);
    IconItem* item = iconItemById(store, slot, id);
    if (item != NULL) {
      if (!item->pictureShared && shared) {
        for (int k = 0; k < IconMaxSizes; ++k) freeIconPicture(item->picture[k]);
      }
      int at = shared ? typeSlot(store, type) : -1;
      for (int k = 0; k < IconMaxSizes; ++k) {
        if (shared) {
          // The type's of now: those handed out above may have gone with a change of sizes.
          item->picture[k] = at >= 0 ? store->typePictures[at][k] : NULL;
        } else if (fitsSlot(store, k, pictures[k])) {
          freeIconPicture(item->picture[k]);
          item->picture[k] = pictures[k];
          pictures[k] = NULL;
        }
      }
      item->pictureShared = shared;
      item->pictureStale = FALSE;
      // Made at every size, unless the sizes changed meanwhile: then it is looked at again.
      item->pictureMade = !store->sizesChanged;
      item->changed = TRUE;
    }
    LeaveCriticalSection(&store->lock);
    if (!shared) {
      for (int k = 0; k < IconMaxSizes; ++k) freeIconPicture(pictures[k]);  // not kept
    }
    if (store->sizesChanged) {
      followPictureSizes(worker);
      post(worker);
    }
    post(worker);
  }
  if (made > 0 && !worker->stopping) {
    // Said once a round of pictures is done: what a look at the debug output, or a benchmark,
    // can tell "every icon shown" by.
    int items = 0;
    EnterCriticalSection(&store->lock);
    for (int at = 0; at < store->used; ++at) items += store->items[at].id != 0 && !store->items[at].gone;
    LeaveCriticalSection(&store->lock);
    char count[48];
    char* end = count + sizeof count;
    char* at = end;
    *--at = 0;
    do {
      *--at = (char)('0' + items % 10);
      items /= 10;
    } while (items > 0 && at > count);
    noteIcons("every picture made, items: ", at);
  }
}

// The painters for the store's sizes of now: one that keeps its size stays, the others are made
// anew; then the generic pictures each size lacks.
void followPictureSizes(IconWorker* worker) {
  IconStore* store = worker->store;
  int sizes[IconMaxSizes];
  EnterCriticalSection(&store->lock);
  InterlockedExchange(&store->sizesChanged, 0);
  memcpy(sizes, store->sizes, sizeof sizes);
  LeaveCriticalSection(&store->lock);
  worker->anyPainter = FALSE;
  for (int k = 0; k < IconMaxSizes; ++k) {
    IconPainter* painter = worker->painters[k];
    if (painter != NULL && iconPainterSize(painter) != sizes[k]) {
      closeIconPainter(painter);
      painter = NULL;
    }
    if (painter == NULL && sizes[k] > 0) {
      painter = openIconPainter(sizes[k]);
      if (painter == NULL) noteIcons("the system's image lists are not available");
    }
    worker->painters[k] = painter;
    if (painter == NULL) continue;
    worker->anyPainter = TRUE;
    EnterCriticalSection(&store->lock);
    BOOL need = store->genericFile[k] == NULL || store->genericFolder[k] == NULL;
    LeaveCriticalSection(&store->lock);
    if (!need) continue;
    IconPicture* file = genericPicture(painter, FALSE);
    IconPicture* folder = genericPicture(painter, TRUE);
    EnterCriticalSection(&store->lock);
    if (fitsSlot(store, k, file) && store->genericFile[k] == NULL) {
      store->genericFile[k] = file;
      file = NULL;
    }
    if (fitsSlot(store, k, folder) && store->genericFolder[k] == NULL) {
      store->genericFolder[k] = folder;
      folder = NULL;
    }
    LeaveCriticalSection(&store->lock);
    freeIconPicture(file);
    freeIconPicture(folder);
  }
}

// Marks every item of the folder gone (the folder vanished or is read again).
void dropFolderItems(IconWorker* worker, int folder) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  for (int at = 0; at < store->used; ++at) {
    IconItem* item = &store->items[at];
    if (item->id != 0 && item->folder == folder) item->gone = TRUE;
  }
  LeaveCriticalSection(&store->lock);
  post(worker);
}

void removeItem(IconWorker* worker, int folder, const WCHAR* fileName) {
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  IconItem* item = findIconItem(store, folder, fileName);
  if (item != NULL) item->gone = TRUE;
  LeaveCriticalSection(&store->lock);
}

// What the watch saw in one folder, as additions and removals by name.
// A batch holds up to a few thousand changes (1000 files made at once), each a file system and a
// shell call, about 2 ms under Wine: once stopping, the rest of the batch is passed over.
void followChange(void* context, int folder, IconChangeKind kind, const WCHAR* fileName) {
  IconWorker* worker = (IconWorker*)context;
  if (worker->stopping) return;
  if (kind == IconChangeRemoved) {
    removeItem(worker, folder, fileName);
    return;
  }
  WCHAR path[IconFolderPathSize + NameUnits + 2];
  size_t a = wcslen(worker->store->folders[folder]), b = wcslen(fileName);
  if (a + 1 + b + 1 > sizeof path / sizeof path[0]) return;
  memcpy(path, worker->store->folders[folder], a * sizeof(WCHAR));
  path[a] = L'\\';
  memcpy(path + a + 1, fileName, (b + 1) * sizeof(WCHAR));
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    removeItem(worker, folder, fileName);  // made and deleted again before we looked
    return;
  }
  if (kind == IconChangeModified) {
    // Hidden or shown now: taken away or added as the setting says.
    if (leftOut(worker, fileName, attributes)) {
      removeItem(worker, folder, fileName);
      return;
    }
    addItem(worker, folder, fileName, attributes);
    // Written to: an item whose icon is its own (a shortcut, a program) gets it made again.
    if (sharedType(fileName, attributes) != NULL) return;
    IconStore* store = worker->store;
    EnterCriticalSection(&store->lock);
    IconItem* item = findIconItem(store, folder, fileName);
    if (item != NULL && !item->gone) {
      wantIconPicture(store, item);
      item->pictureStale = TRUE;
      item->attributes = attributes;
    }
    LeaveCriticalSection(&store->lock);
    return;
  }
  addItem(worker, folder, fileName, attributes);
}

void openFolder(IconWorker* worker, int folder) {
  IconStore* store = worker->store;
  if (worker->shellFolders[folder] == NULL) {
    worker->shellFolders[folder] = openShellFolder(store->folders[folder]);
  }
  BOOL there = startIconWatch(&worker->watches[folder], store->folders[folder], folder);
  WCHAR ini[IconFolderPathSize + 16];
  wcscpy(ini, store->folders[folder]);
  wcscat(ini, L"\\desktop.ini");
  if (GetFileAttributesW(ini) != INVALID_FILE_ATTRIBUTES) askEachNameOf(&worker->names, folder);
  EnterCriticalSection(&store->lock);
  store->folderThere[folder] = there;
  LeaveCriticalSection(&store->lock);
  if (there) {
    listFolder(worker, folder, FALSE);
  } else {
    noteIconsWide("the folder ", store->folders[folder], " is not there: no icons from it");
  }
}

void closeFolder(IconWorker* worker, int folder) {
  stopIconWatch(&worker->watches[folder]);
  if (worker->shellFolders[folder] != NULL) worker->shellFolders[folder]->Release();
  worker->shellFolders[folder] = NULL;
}

void folderGone(IconWorker* worker, int folder) {
  IconStore* store = worker->store;
  if (!store->folderThere[folder]) return;
  noteIconsWide("the folder ", store->folders[folder], " went away: its icons taken down");
  closeFolder(worker, folder);
  dropFolderItems(worker, folder);
  EnterCriticalSection(&store->lock);
  store->folderThere[folder] = FALSE;
  LeaveCriticalSection(&store->lock);
}

void folderBack(IconWorker* worker, int folder) {
  IconStore* store = worker->store;
  if (store->folderThere[folder] || !iconFolderThere(store->folders[folder])) return;
  noteIconsWide("the folder ", store->folders[folder], " is back: its icons shown again");
  openFolder(worker, folder);
}

// What the parent of a folder saw: only the folder's own name counts.
void followParentChange(void* context, int folder, IconChangeKind kind, const WCHAR* name) {
  IconWorker* worker = (IconWorker*)context;
  if (worker->stopping) return;
  if (lstrcmpiW(name, leafName(worker->store->folders[folder])) != 0) return;
  if (kind == IconChangeRemoved) folderGone(worker, folder);
  else if (kind == IconChangeAdded) folderBack(worker, folder);
}

// One round of waiting: the watches' news, F5, a stop. A folder whose parent cannot be watched
// is looked at now and then while it is not there.
void watchRound(IconWorker* worker) {
  IconStore* store = worker->store;
  enum { MaxHandles = 1 + 2 * IconMaxFolders };
  HANDLE handles[MaxHandles];
  IconWatch* watches[MaxHandles];
  int count = 0;
  handles[count++] = worker->wake;
  DWORD timeout = INFINITE;
  for (int folder = 0; folder < store->folderCount; ++folder) {
    IconWatch* both[2] = {&worker->watches[folder], &worker->parents[folder]};
    for (IconWatch* watch : both) {
      HANDLE event = iconWatchEvent(watch);
      if (event == NULL) continue;
      watches[count] = watch;
      handles[count++] = event;
    }
    if (!store->folderThere[folder] && iconWatchEvent(&worker->parents[folder]) == NULL) {
      timeout = IconWatchPollMs;
    }
  }
  if (worker->unreadWaiting) timeout = UnreadAgainMs;
  DWORD got = MsgWaitForMultipleObjects(count, handles, FALSE, timeout, QS_ALLINPUT);
  if (worker->stopping) return;
  if (got >= WAIT_OBJECT_0 + 1 && got < WAIT_OBJECT_0 + (DWORD)count) {
    IconWatch* watch = watches[got - WAIT_OBJECT_0];
    int folder = watch->index;
    BOOL parent = watch == &worker->parents[folder];
    IconWatchResult result =
        readIconWatch(watch, parent ? followParentChange : followChange, worker);
    if (worker->stopping) return;
    if (result == IconWatchOverflow && !parent) {
      noteIconsWide("too many changes at once in ", store->folders[folder], ": read again");
      listFolder(worker, folder, TRUE);
    } else if (result == IconWatchOverflow || result == IconWatchLost) {
      // Told nothing of what happened: the folder itself says whether it is still there.
      if (!iconFolderThere(store->folders[folder])) folderGone(worker, folder);
      else folderBack(worker, folder);
    }
    post(worker);
  } else if (got == WAIT_OBJECT_0 + (DWORD)count) {
    MSG msg;  // the apartment's own messages
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  } else if (got == WAIT_TIMEOUT) {
    for (int folder = 0; folder < store->folderCount; ++folder) folderBack(worker, folder);
    if (worker->unreadWaiting) lookAgainNow(worker);
  }
  runRequest(worker);
  runTipRequest(worker);
  if (InterlockedExchange(&worker->reread, 0)) {
    for (int folder = 0; folder < store->folderCount; ++folder) {
      dropFolderItems(worker, folder);
      closeFolder(worker, folder);
      openFolder(worker, folder);
    }
  }
}

DWORD WINAPI iconsMain(LPVOID param) {
  IconWorker* worker = (IconWorker*)param;
  IconStore* store = worker->store;
  ThreadBoxes boxes;
  answerBoxesOnStop(&boxes, &worker->stopping);
  HRESULT com = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  hiddenItemsShown(&worker->showHidden, &worker->showSystem);
  WCHAR folders[IconMaxFolders][IconFolderPathSize];
  int count = findIconFolders(worker->desktopFolder, folders);
  EnterCriticalSection(&store->lock);
  store->folderCount = count;
  memcpy(store->folders, folders, sizeof folders);
  LeaveCriticalSection(&store->lock);
  if (count == 0) noteIcons("no folder to show");
  worker->owner = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                                  NULL, NULL);
  if (!worker->stopping) followPictureSizes(worker);
  post(worker);
  for (int folder = 0; folder < count && !worker->stopping; ++folder) {
    startParentWatch(&worker->parents[folder], folders[folder], folder);
    openFolder(worker, folder);
  }
  while (!worker->stopping) {
    if (store->sizesChanged) {
      followPictureSizes(worker);
      post(worker);
    }
    makePictures(worker);
    if (!worker->stopping) watchRound(worker);
  }
  for (int folder = 0; folder < count; ++folder) {
    closeFolder(worker, folder);
    stopIconWatch(&worker->parents[folder]);
  }
  for (int k = 0; k < IconMaxSizes; ++k) closeIconPainter(worker->painters[k]);
  if (worker->owner != NULL) DestroyWindow(worker->owner);
  EnterCriticalSection(&store->lock);
  freeIconAction(worker->action);
  worker->action = NULL;
  LeaveCriticalSection(&store->lock);
  if (SUCCEEDED(com)) CoUninitialize();
  answerBoxesOnStop(&boxes, NULL);  // the flag goes with the worker
  HMODULE self = worker->thread.self;
  HANDLE wake = worker->wake;
  IconStore* kept = worker->store;
  // A stop that set the flag is done with the worker once it leaves the lock.
  EnterCriticalSection(&kept->lock);
  LeaveCriticalSection(&kept->lock);
  free(worker);  // the stop no longer looks at it: it waited or gave up first
  CloseHandle(wake);
  letGoIconStore(kept);
  endModuleThread(self);
  return 0;
}

}  // namespace

BOOL startIconWorker(IconStore* store, HWND window, const char* desktopFolder) {
  IconWorker* worker = (IconWorker*)calloc(1, sizeof(IconWorker));
  if (worker == NULL) return FALSE;
  worker->wake = CreateEventW(NULL, FALSE, FALSE, NULL);
  if (worker->wake == NULL) {
    free(worker);
    return FALSE;
  }
  worker->store = store;
  worker->window = window;
  strncpy(worker->desktopFolder, desktopFolder, IconFolderPathSize - 1);
  InterlockedIncrement(&store->holders);
  if (!startModuleThread(&worker->thread, iconsMain, worker)) {
    InterlockedDecrement(&store->holders);
    CloseHandle(worker->wake);
    free(worker);
    return FALSE;
  }
  TheWorker = worker;
  return TRUE;
}

void iconChangesTaken() {
  if (TheWorker != NULL) InterlockedExchange(&TheWorker->posted, 0);
}

void requestIconAction(IconAction* action) {
  IconWorker* worker = TheWorker;
  if (worker == NULL) {
    freeIconAction(action);
    return;
  }
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  IconAction* older = worker->action;
  worker->action = action;
  LeaveCriticalSection(&store->lock);
  freeIconAction(older);  // a request not begun yet gives way to the newer one
  SetEvent(worker->wake);
}

void iconSizesChanged() {
  if (TheWorker != NULL) SetEvent(TheWorker->wake);
}

void requestIconTip(int slot, DWORD id, int folder, const WCHAR* fileName) {
  IconWorker* worker = TheWorker;
  if (worker == NULL) return;
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  worker->tipAsked = TRUE;
  worker->tipReady = FALSE;
  worker->tipSlot = slot;
  worker->tipId = id;
  worker->tipFolder = folder;
  wcsncpy(worker->tipName, fileName, NameUnits - 1);
  worker->tipName[NameUnits - 1] = 0;
  LeaveCriticalSection(&store->lock);
  SetEvent(worker->wake);
}

BOOL takeIconTip(int* slot, DWORD* id, WCHAR* text) {
  IconWorker* worker = TheWorker;
  if (worker == NULL) return FALSE;
  IconStore* store = worker->store;
  EnterCriticalSection(&store->lock);
  BOOL ready = worker->tipReady;
  worker->tipReady = FALSE;
  if (ready) {
    *slot = worker->tipSlot;
    *id = worker->tipId;
    wcscpy(text, worker->tipText);
  }
  LeaveCriticalSection(&store->lock);
  return ready;
}

void rereadIconFolders() {
  if (TheWorker == NULL) return;
  InterlockedExchange(&TheWorker->reread, 1);
  SetEvent(TheWorker->wake);
}

void askIconWorkerToStop() {
  IconWorker* worker = TheWorker;
  if (worker == NULL) return;
  TheWorker = NULL;
  IconStore* store = worker->store;
  StoppingThread = worker->thread;  // the thread frees the worker as it ends
  EnterCriticalSection(&store->lock);
  worker->window = NULL;
  HWND owner = worker->owner;  // the worker is freed only after the lock is left
  InterlockedExchange(&worker->stopping, 1);
  SetEvent(worker->wake);
  LeaveCriticalSection(&store->lock);
  // The shell's menu open on the thread is a modal loop of its own: it ends, choosing nothing.
  if (owner != NULL) PostMessageA(owner, WM_CANCELMODE, 0, 0);
}

void waitForIconWorker(DWORD deadline) {
  if (StoppingThread.thread == NULL) return;
  waitModuleThread(&StoppingThread, deadline, StopPollMs, NULL);  // clears the handle
}
