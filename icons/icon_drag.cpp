/*
 * Turns the selected icons into a DROPFILES block and sends it one of two ways: to the module's
 * drop engine when the target is a folder's icon, or through DoDragDrop when the icons leave the
 * desktop. The outward path reads the block's names back to build a shell data object, then frees
 * the block before the drag loop starts. Item names and folder paths are read under the store's
 * lock and copied out. DragRunning and DragCancelled link the loop to the calls that ask about it
 * or stop it. CINTERFACE has to be defined before the OLE headers, since the drop source below is
 * a hand-filled table of functions.
 */
#define CINTERFACE
#define COBJMACROS
#include "icons/icon_drag.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "drop/drop_copy.h"
#include "drop/drop_hold.h"
#include "drop/ole_shortcuts.h"
#include "icons/icon_note.h"
#include "icons/icon_view_state.h"
#include "module/module_state.h"
#include "module/ole_apartment.h"

namespace {

// Selected items past this number, in slot order, are left out of the block.
enum { DragItemsMax = 4096 };

volatile LONG DragCancelled;
// DoDragDrop runs a message loop, so dragIconsOut can be entered again from inside itself; this
// flag turns the second call away.
BOOL DragRunning;

// The selected items' full paths, one block of DROPFILES (wide); null when none or no memory.
// *folder gets the store's folder index of the first (the data object's items share it).
HGLOBAL selectedDrop(int onlyFolder, int* folder) {
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  // The lock is held over both passes: the block is sized in the first and filled in the second,
  // so a name that grew between them would overrun it.
  EnterCriticalSection(&store->lock);
  // The count starts at 1 for the extra null that ends a DROPFILES list; GMEM_ZEROINIT puts it
  // there.
  size_t units = 1, count = 0;
  int first = -1;
  for (int slot = 0; slot < store->used && count < DragItemsMax; ++slot) {
    const IconItem* item = &store->items[slot];
    if (item->id == 0 || item->gone || !item->selected) continue;
    if (first < 0) first = item->folder;
    // The first selected slot fixes the folder. A shell data object is made by one parent folder,
    // so a drag out skips items of the others.
    if (onlyFolder && item->folder != first) continue;
    // Path, backslash, name and null: "C:\D" with "a.txt" takes 4 + 1 + 5 + 1 = 11 units, 12 with
    // the list's end.
    units += wcslen(store->folders[item->folder]) + 1 + wcslen(item->fileName) + 1;
    ++count;
  }
  HGLOBAL block = count > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                          sizeof(DROPFILES) + units * sizeof(WCHAR))
                            : NULL;
  DROPFILES* drop = block != NULL ? (DROPFILES*)GlobalLock(block) : NULL;
  if (drop != NULL) {
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    WCHAR* at = (WCHAR*)(drop + 1);
    size_t written = 0;
    for (int slot = 0; slot < store->used && written < count; ++slot) {
      const IconItem* item = &store->items[slot];
      // These tests have to stay the same as the first pass's, or the paths written would not be
      // the ones measured.
      if (item->id == 0 || item->gone || !item->selected) continue;
      if (onlyFolder && item->folder != first) continue;
      size_t a = wcslen(store->folders[item->folder]), b = wcslen(item->fileName);
      memcpy(at, store->folders[item->folder], a * sizeof(WCHAR));
      at[a] = L'\\';
      memcpy(at + a + 1, item->fileName, (b + 1) * sizeof(WCHAR));
      at += a + 1 + b + 1;
      ++written;
    }
    GlobalUnlock(block);
  }
  LeaveCriticalSection(&store->lock);
  if (folder != NULL) *folder = first;
  return drop != NULL ? block : NULL;
}

// A bounded copy: `to` holds size units.
void copyPath(WCHAR* to, const WCHAR* from, size_t size) {
  // A longer path is cut, not refused: with size 260, a path of 300 units keeps 259 and the null.
  // The size must be at least 1.
  size_t n = wcslen(from);
  if (n >= size) n = size - 1;
  memcpy(to, from, n * sizeof(WCHAR));
  to[n] = 0;
}

// Compares the mount points of both paths, so "C:\a" and "C:\b" both give "C:\" and match. A
// failed lookup counts as different volumes, which makes the default effect a copy.
BOOL sameVolume(const WCHAR* a, const WCHAR* b) {
  WCHAR va[MAX_PATH], vb[MAX_PATH];
  if (!GetVolumePathNameW(a, va, MAX_PATH) || !GetVolumePathNameW(b, vb, MAX_PATH)) return FALSE;
  return lstrcmpiW(va, vb) == 0;
}

// --- the drag's source: a COM object of the C kind, one for the module

HRESULT STDMETHODCALLTYPE sourceQuery(IDropSource* self, REFIID iid, void** out) {
  if (out == NULL) return E_POINTER;
  // The pointer goes out without a count being raised, because the source is static and its counts
  // are fixed numbers.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
    *out = self;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE sourceAddRef(IDropSource*) { return 2; }  // static: never freed
ULONG STDMETHODCALLTYPE sourceRelease(IDropSource*) { return 1; }

// OLE asks this whenever the keys or the mouse change. The cancel is tested before the button, so
// a stop that coincides with letting go ends the drag without a drop.
HRESULT STDMETHODCALLTYPE continueDrag(IDropSource*, BOOL escape, DWORD keys) {
  if (DragCancelled || escape) return DRAGDROP_S_CANCEL;
  if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE giveFeedback(IDropSource*, DWORD) {
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

// The order is that of the interface's table: the three IUnknown calls, then QueryContinueDrag,
// then GiveFeedback.
IDropSourceVtbl SourceCalls = {sourceQuery, sourceAddRef, sourceRelease, continueDrag,
                               giveFeedback};
IDropSource Source = {&SourceCalls};

// The shell's data object of the drop's items, all of one folder.
IDataObject* shellDataOf(HGLOBAL block, const WCHAR* folderPath) {
  // The index 0xFFFFFFFF makes DragQueryFileW return the number of files instead of a name.
  UINT count = DragQueryFileW((HDROP)block, 0xFFFFFFFF, NULL, 0);
  PIDLIST_ABSOLUTE parentList = NULL;
  IShellFolder* desktop = NULL;
  IShellFolder* parent = NULL;
  IDataObject* data = NULL;
  // At least one element is asked for, so that null can only mean the memory ran out.
  PITEMID_CHILD* children = (PITEMID_CHILD*)calloc(count > 0 ? count : 1, sizeof(PITEMID_CHILD));
  UINT made = 0;
  if (children != NULL && SUCCEEDED(SHParseDisplayName(folderPath, NULL, &parentList, 0, NULL)) &&
      SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(IShellFolder_BindToObject(desktop, parentList, NULL, IID_IShellFolder,
                                          (void**)&parent))) {
    // Each name is parsed relative to the parent folder. One the shell cannot parse is left out
    // and the rest still go, so `made` may be less than `count`.
    for (UINT i = 0; i < count; ++i) {
      WCHAR path[MAX_PATH];
      if (DragQueryFileW((HDROP)block, i, path, MAX_PATH) == 0) continue;
      const WCHAR* name = wcsrchr(path, L'\\');
      if (name == NULL) continue;
      ULONG eaten = 0;
      PIDLIST_RELATIVE child = NULL;
      if (SUCCEEDED(IShellFolder_ParseDisplayName(parent, NULL, NULL, (LPWSTR)(name + 1), &eaten,
                                                  &child, NULL)) && child != NULL) {
        children[made++] = (PITEMID_CHILD)child;
      }
    }
    if (made > 0 &&
        FAILED(IShellFolder_GetUIObjectOf(parent, DesktopWindow, made, (PCUITEMID_CHILD_ARRAY)children,
                                          IID_IDataObject, NULL, (void**)&data))) {
      data = NULL;
    }
  }
  // The item lists come from the shell's task allocator and the array from calloc, so each goes
  // back by its own call. This cleanup serves success and failure alike, which is why the pointers
  // start as null.
  for (UINT i = 0; i < made; ++i) CoTaskMemFree(children[i]);
  free(children);
  if (parent != NULL) IShellFolder_Release(parent);
  if (desktop != NULL) IShellFolder_Release(desktop);
  if (parentList != NULL) CoTaskMemFree(parentList);
  return data;
}

}  // namespace

DWORD iconsDragKeys() {
  DWORD keys = 0;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

// The link test comes first, otherwise Ctrl+Shift would be taken for Shift alone. Without keys,
// the first selected item's folder decides for the whole selection, even when the others lie on
// another volume; with nothing selected the answer is a copy.
DWORD iconsFolderEffect(DWORD keys, const WCHAR* folder) {
  BOOL shift = (keys & MK_SHIFT) != 0, control = (keys & MK_CONTROL) != 0;
  if ((keys & MK_ALT) || (shift && control)) return DROPEFFECT_LINK;
  if (shift) return DROPEFFECT_MOVE;
  if (control) return DROPEFFECT_COPY;
  // No key: the shell's rule, a move within one volume and a copy to another.
  IconStore* store = TheIconView.store;
  // The path is copied out so that the volume lookup runs after the lock is released.
  WCHAR from[IconFolderPathSize];
  from[0] = 0;
  EnterCriticalSection(&store->lock);
  for (int slot = 0; slot < store->used; ++slot) {
    const IconItem* item = &store->items[slot];
    if (item->id != 0 && !item->gone && item->selected) {
      copyPath(from, store->folders[item->folder], IconFolderPathSize);
      break;
    }
  }
  LeaveCriticalSection(&store->lock);
  return from[0] != 0 && sameVolume(from, folder) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

void dropIconsOnFolder(const IconDropAim* aim, DWORD keys) {
  if (aim == NULL || aim->slot < 0 || !aim->folder) return;
  DWORD effect = iconsFolderEffect(keys, aim->path);
  // Items of all folders go along here, because the drop engine works from full paths and needs no
  // common parent.
  HGLOBAL block = selectedDrop(FALSE, NULL);
  if (block == NULL) return;
  if (!aimDropsAt(aim->path)) {
    noteIconsWide("the folder's path is too long for a drop: ", aim->path, "");
    GlobalFree(block);
    return;
  }
  if (effect == DROPEFFECT_LINK) {
    linkDroppedFiles((HDROP)block);
  } else {
    dropFiles((HDROP)block, effect == DROPEFFECT_MOVE ? ActionMove : ActionCopy);
  }
  // The aim is set just before the engine is called and reset here, so that it covers this one
  // drop.
  aimDropsAt(NULL);
}

void dragIconsOut() {
  if (DragRunning) return;
  int folder = -1;
  HGLOBAL block = selectedDrop(TRUE, &folder);
  if (block == NULL) return;
  WCHAR folderPath[IconFolderPathSize];
  // A block was made, so at least one item was selected and `folder` is a real index, not -1.
  EnterCriticalSection(&TheIconView.store->lock);
  copyPath(folderPath, TheIconView.store->folders[folder], IconFolderPathSize);
  LeaveCriticalSection(&TheIconView.store->lock);
  IDataObject* data = shellDataOf(block, folderPath);
  GlobalFree(block);
  if (data == NULL) {
    noteIcons("the shell gave no data object for the icons dragged out");
    return;
  }
  // The stop may come from inside the loop (a host acting on its commands there): the library
  // and OLE stay until the loop has returned here, and the view is not looked at after it.
  HMODULE held = holdModuleForDrop();
  holdOleApartment();
  // Cleared before the loop, or a stop left over from an earlier time would end this drag at its
  // first look.
  DragCancelled = 0;
  DragRunning = TRUE;
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, &Source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  DragRunning = FALSE;
  // Whatever the target did with the files (a move included) it did itself: the module deletes
  // nothing after a drag out, and the folder's watcher shows what changed.
  IDataObject_Release(data);
  // Released in the reverse of the order taken: the data object while OLE is still held, then OLE,
  // and the module last because this code runs in it.
  letGoOleApartment();
  releaseModuleAfterDrop(held);
}

BOOL iconsOwnDrag() { return DragRunning; }

// Only sets the flag; the loop ends when OLE next calls continueDrag.
void cancelIconsDrag() { InterlockedExchange(&DragCancelled, 1); }
