/*
 * Carries out what the user asks of desktop icons, through the Windows shell: open, context menu,
 * recycle, delete, rename, copy and cut. A request is first captured as a heap-allocated
 * IconAction with its own copies of the file names, either from the selection or from one item
 * being renamed. runIconAction then picks the operation by kind, and freeIconAction releases the
 * request afterwards, as running it does not. Items hold only a folder index, so the store's
 * folder list must still match when the action runs. Several operations block, on a menu, a shell
 * dialog or a busy clipboard.
 */
#include "icons/icon_actions.h"

#include <oleidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "icons/icon_note.h"
#include "icons/icon_shell.h"

namespace {

enum {
  // Menu commands start at 1 because TrackPopupMenuEx returns 0 when nothing was chosen.
  FirstCommand = 1,
  LastCommand = 0x7FFF,
  // Counts the terminator too, so a path has at most 1023 characters.
  PathUnits = 1024,
  ClipboardTries = 20,  // within a second: a stop waits for the thread at most 2 s
  ClipboardPauseMs = 50
};

// The copy belongs to the caller, who releases it with free; null when there is no memory.
WCHAR* copyWide(const WCHAR* text) {
  size_t n = wcslen(text);
  WCHAR* copy = (WCHAR*)malloc((n + 1) * sizeof(WCHAR));
  if (copy != NULL) memcpy(copy, text, (n + 1) * sizeof(WCHAR));
  return copy;
}

// Joins folder and file name into path, which must hold PathUnits units. A result that does not
// fit returns FALSE and leaves path unwritten.
BOOL fullPath(const IconStore* store, const IconActionItem* item, WCHAR* path) {
  size_t a = wcslen(store->folders[item->folder]), b = wcslen(item->fileName);
  if (a + 1 + b + 1 > PathUnits) return FALSE;
  memcpy(path, store->folders[item->folder], a * sizeof(WCHAR));
  path[a] = L'\\';
  memcpy(path + a + 1, item->fileName, (b + 1) * sizeof(WCHAR));
  return TRUE;
}

// Each item with its default verb, by its ID list, as the shell's own view opens it.
void openItems(IconStore* store, const IconAction* action, HWND owner) {
  for (int i = 0; i < action->count; ++i) {
    WCHAR path[PathUnits];
    PIDLIST_ABSOLUTE list = NULL;
    // An item that cannot be resolved is noted and skipped, so the rest of the selection still
    // opens.
    if (!fullPath(store, &action->items[i], path) ||
        FAILED(SHParseDisplayName(path, NULL, &list, 0, NULL)) || list == NULL) {
      noteIconsWide("cannot open ", action->items[i].fileName, ": the shell does not know it");
      continue;
    }
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    // No verb is set, so the shell takes the item's default one, looked up through its context
    // menu handler.
    info.fMask = SEE_MASK_IDLIST | SEE_MASK_INVOKEIDLIST;
    info.hwnd = owner;
    info.lpIDList = list;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) noteIconsWide("opening ", action->items[i].fileName, " failed");
    CoTaskMemFree(list);
  }
}

// The shell's menu of the items of the first one's folder.
void showMenu(IconStore* store, const IconAction* action, HWND owner) {
  // GetUIObjectOf takes children of a single folder, so selected items from other folders are left
  // out of the menu.
  int folder = action->items[0].folder;
  IShellFolder* shellFolder = openShellFolder(store->folders[folder]);
  if (shellFolder == NULL) return;
  // Sized for the whole selection, though fewer entries may be filled. If the allocation fails,
  // the loop does not run, count stays 0 and control falls through to the cleanup.
  PCUITEMID_CHILD* children = (PCUITEMID_CHILD*)calloc(action->count, sizeof(PCUITEMID_CHILD));
  int count = 0;
  for (int i = 0; children != NULL && i < action->count; ++i) {
    if (action->items[i].folder != folder) continue;
    // ParseDisplayName takes a writable string, hence the local copy.
    WCHAR name[MAX_PATH];
    wcsncpy(name, action->items[i].fileName, MAX_PATH - 1);
    name[MAX_PATH - 1] = 0;
    PIDLIST_RELATIVE child = NULL;
    if (SUCCEEDED(shellFolder->ParseDisplayName(owner, NULL, name, NULL, &child, NULL)) &&
        child != NULL) {
      children[count++] = (PCUITEMID_CHILD)child;
    }
  }
  IContextMenu* menu = NULL;
  if (count > 0 && SUCCEEDED(shellFolder->GetUIObjectOf(owner, count, children, IID_IContextMenu,
                                                        NULL, (void**)&menu)) && menu != NULL) {
    HMENU popup = CreatePopupMenu();
    if (popup != NULL &&
        SUCCEEDED(menu->QueryContextMenu(popup, 0, FirstCommand, LastCommand, CMF_NORMAL))) {
      // The menu goes away when the user clicks elsewhere only if its owner is in front.
      SetForegroundWindow(owner);
      // TPM_RETURNCMD makes the call wait and return the chosen command instead of posting it to
      // the owner.
      UINT chosen = (UINT)TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, action->at.x,
                                           action->at.y, owner, NULL);
      if (chosen >= FirstCommand) {
        CMINVOKECOMMANDINFO invoke;
        ZeroMemory(&invoke, sizeof invoke);
        invoke.cbSize = sizeof invoke;
        invoke.hwnd = owner;
        // InvokeCommand wants the offset from the first id given to QueryContextMenu, not the id
        // itself: a chosen 5 is passed as 4.
        invoke.lpVerb = MAKEINTRESOURCEA(chosen - FirstCommand);
        invoke.nShow = SW_SHOWNORMAL;
        if (FAILED(menu->InvokeCommand(&invoke))) noteIcons("the menu's command failed");
      }
    }
    if (popup != NULL) DestroyMenu(popup);
    menu->Release();
  }
  // Only the first count entries were filled; each is an ID list allocated by the shell, so it
  // goes back through CoTaskMemFree.
  for (int i = 0; i < count; ++i) CoTaskMemFree((void*)children[i]);
  free(children);
  shellFolder->Release();
}

// The selection as a double-terminated list of full paths, as SHFileOperationW takes it; null
// when the heap refuses. *units gets the list's length with both terminators.
WCHAR* pathList(IconStore* store, const IconAction* action, size_t* units) {
  // Starts at 1 for the terminator that ends the list. A folder of 4 units and a name of 5 add 4 +
  // 1 + 5 + 1 = 11, making 12.
  size_t total = 1;
  for (int i = 0; i < action->count; ++i) {
    total += wcslen(store->folders[action->items[i].folder]) + 1 + wcslen(action->items[i].fileName) + 1;
  }
  WCHAR* list = (WCHAR*)calloc(total + 1, sizeof(WCHAR));
  if (list == NULL) return NULL;
  WCHAR* at = list;
  for (int i = 0; i < action->count; ++i) {
    WCHAR path[PathUnits];
    // A path that is too long is left out, so the list may be shorter than the size computed
    // above; units is therefore taken from what was written.
    if (!fullPath(store, &action->items[i], path)) continue;
    size_t n = wcslen(path);
    memcpy(at, path, (n + 1) * sizeof(WCHAR));
    at += n + 1;
  }
  *at = 0;
  *units = (size_t)(at - list) + 1;
  return list;
}

void deleteItems(IconStore* store, const IconAction* action, HWND owner, BOOL recycle) {
  size_t units = 0;
  WCHAR* list = pathList(store, action, &units);
  if (list == NULL) return;
  SHFILEOPSTRUCTW operation;
  ZeroMemory(&operation, sizeof operation);
  operation.hwnd = owner;
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  // FOF_ALLOWUNDO sends the files to the Recycle Bin where possible; without it they are deleted
  // for good. No flag turns off the shell's own confirmation.
  operation.fFlags = recycle ? FOF_ALLOWUNDO : 0;
  int failed = SHFileOperationW(&operation);
  // A delete the user cancelled is not noted as a failure.
  if (failed != 0 && !operation.fAnyOperationsAborted) noteIcons("the delete failed");
  free(list);
}

// The new name keeps the extension the shown name leaves out (a shortcut's ".lnk").
void renameItem(IconStore* store, const IconAction* action, HWND owner) {
  const IconActionItem* item = &action->items[0];
  // The extra unit leaves room for the second terminator that SHFileOperationW requires, even
  // after a path of full length.
  WCHAR from[PathUnits + 1], to[PathUnits + 1];
  if (action->newName[0] == 0 || !fullPath(store, item, from)) return;
  const WCHAR* folder = store->folders[item->folder];
  const WCHAR* hidden = L"";
  const WCHAR* dot = wcsrchr(item->fileName, L'.');
  // Renaming "Notes.lnk" to "Work" gives "Work.lnk", while "a.txt" renamed to "b" becomes just
  // "b", since only the shortcut extension is restored.
  if (dot != NULL && lstrcmpiW(dot, L".lnk") == 0) hidden = dot;
  if (wcslen(folder) + 1 + wcslen(action->newName) + wcslen(hidden) + 1 > PathUnits) return;
  wcscpy(to, folder);
  wcscat(to, L"\\");
  wcscat(to, action->newName);
  wcscat(to, hidden);
  from[wcslen(from) + 1] = 0;
  to[wcslen(to) + 1] = 0;
  // This comparison heeds case, so "notes" to "Notes" goes on as a real rename. The check that
  // follows ignores case, because the file it finds under the new name is then the item itself.
  if (lstrcmpW(from, to) == 0) return;
  // A name that is taken: the shell's own message, and nothing changes.
  if (GetFileAttributesW(to) != INVALID_FILE_ATTRIBUTES && lstrcmpiW(from, to) != 0) {
    MessageBoxW(owner, L"A file with the name you specified already exists. Specify a different file name.",
                L"Error Renaming File", MB_OK | MB_ICONERROR);
    return;
  }
  SHFILEOPSTRUCTW operation;
  ZeroMemory(&operation, sizeof operation);
  operation.hwnd = owner;
  operation.wFunc = FO_RENAME;
  operation.pFrom = from;
  operation.pTo = to;
  operation.fFlags = FOF_ALLOWUNDO;
  if (SHFileOperationW(&operation) != 0) noteIconsWide("renaming ", item->fileName, " failed");
}

// CF_HDROP and "Preferred DropEffect", the formats the shell's own copy and cut put there.
void copyToClipboard(IconStore* store, IconAction* action, HWND owner) {
  size_t units = 0;
  WCHAR* list = pathList(store, action, &units);
  if (list == NULL) return;
  // SetClipboardData needs movable memory. The block is a DROPFILES header followed directly by
  // the path list, and pFiles gives the offset where the list starts.
  HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(WCHAR));
  HGLOBAL effect = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
  if (drop != NULL && effect != NULL) {
    DROPFILES* files = (DROPFILES*)GlobalLock(drop);
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    memcpy((char*)files + sizeof(DROPFILES), list, units * sizeof(WCHAR));
    GlobalUnlock(drop);
    // Tells the program that pastes whether to move the files or to copy or link them.
    DWORD* value = (DWORD*)GlobalLock(effect);
    *value = action->cut ? DROPEFFECT_MOVE : (DROPEFFECT_COPY | DROPEFFECT_LINK);
    GlobalUnlock(effect);
    UINT preferred = RegisterClipboardFormatW(L"Preferred DropEffect");
    // Another program may hold the clipboard for a moment: tries for up to a second.
    BOOL open = FALSE;
    for (int tries = 0; tries < ClipboardTries && !open; ++tries) {
      if (tries > 0) Sleep(ClipboardPauseMs);
      open = OpenClipboard(owner);
    }
    if (!open) {
      // The digits are written backwards from the end of the buffer, so at finishes on the first
      // one.
      char code[16];
      char* at = code + sizeof code - 1;
      *at = 0;
      DWORD error = GetLastError();
      do {
        *--at = (char)('0' + error % 10);
        error /= 10;
      } while (error > 0 && at > code);
      noteIcons("the clipboard could not be opened (error ", at, "): nothing copied");
    }
    if (open) {
      // Emptying the clipboard also makes owner its owner, and must come before new data is set.
      EmptyClipboard();
      // On success the system owns the memory, so the handle is cleared to keep the cleanup below
      // from freeing it. A refused handle stays set and is freed there.
      if (SetClipboardData(CF_HDROP, drop) != NULL) drop = NULL;
      if (preferred != 0 && SetClipboardData(preferred, effect) != NULL) effect = NULL;
      CloseClipboard();
      // Read after both formats are in place, as each change raises the number. It stays 0 when
      // the clipboard could not be opened.
      action->clipboardSequence = GetClipboardSequenceNumber();
    }
  }
  if (drop != NULL) GlobalFree(drop);
  if (effect != NULL) GlobalFree(effect);
  free(list);
}

}  // namespace

// Captures the selected items in slot order, up to IconActionMaxItems. Returns null without
// memory; an empty selection gives an action with count 0. The cut flag starts as zero, so a
// caller that wants a cut must set it.
IconAction* makeIconAction(IconStore* store, IconActionKind kind, POINT at) {
  IconAction* action = (IconAction*)calloc(1, sizeof(IconAction));
  if (action == NULL) return NULL;
  action->kind = kind;
  action->at = at;
  for (int slot = 0; slot < store->used && action->count < IconActionMaxItems; ++slot) {
    const IconItem* item = &store->items[slot];
    if (item->id == 0 || item->gone || !item->selected) continue;
    IconActionItem* to = &action->items[action->count];
    to->folder = item->folder;
    to->fileName = copyWide(item->fileName);
    // If the name could not be copied, count stays put and the next item reuses the slot, so the
    // filled entries have no gaps.
    if (to->fileName != NULL) ++action->count;
  }
  return action;
}

// Takes the item given, whatever is selected. A new name longer than MAX_PATH - 1 is cut, and the
// zeroed allocation supplies its terminator.
IconAction* makeIconRenameAction(const IconItem* item, const WCHAR* newName) {
  IconAction* action = (IconAction*)calloc(1, sizeof(IconAction));
  if (action == NULL) return NULL;
  action->kind = IconActionRename;
  wcsncpy(action->newName, newName, MAX_PATH - 1);
  action->items[0].folder = item->folder;
  action->items[0].fileName = copyWide(item->fileName);
  action->count = action->items[0].fileName != NULL ? 1 : 0;
  return action;
}

// Accepts null. Only the first count names are freed, which are those the two makers filled.
void freeIconAction(IconAction* action) {
  if (action == NULL) return;
  for (int i = 0; i < action->count; ++i) free(action->items[i].fileName);
  free(action);
}

void runIconAction(IconStore* store, IconAction* action, HWND owner) {
  // Needed because showMenu and renameItem read the first item without checking count.
  if (action->count == 0) return;
  if (action->kind == IconActionOpen) openItems(store, action, owner);
  if (action->kind == IconActionMenu) showMenu(store, action, owner);
  if (action->kind == IconActionRecycle) deleteItems(store, action, owner, TRUE);
  if (action->kind == IconActionDelete) deleteItems(store, action, owner, FALSE);
  if (action->kind == IconActionRename) renameItem(store, action, owner);
  // Cut arrives here too, told apart only by the action's cut flag.
  if (action->kind == IconActionCopy) copyToClipboard(store, action, owner);
}
