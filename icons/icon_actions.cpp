#include "icons/icon_actions.h"

#include <shellapi.h>
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "icons/icon_note.h"
#include "icons/icon_shell.h"

namespace {

enum { FirstCommand = 1, LastCommand = 0x7FFF, PathUnits = 1024 };

WCHAR* copyWide(const WCHAR* text) {
  size_t n = wcslen(text);
  WCHAR* copy = (WCHAR*)malloc((n + 1) * sizeof(WCHAR));
  if (copy != NULL) memcpy(copy, text, (n + 1) * sizeof(WCHAR));
  return copy;
}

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
    if (!fullPath(store, &action->items[i], path) ||
        FAILED(SHParseDisplayName(path, NULL, &list, 0, NULL)) || list == NULL) {
      noteIconsWide("cannot open ", action->items[i].fileName, ": the shell does not know it");
      continue;
    }
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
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
  int folder = action->items[0].folder;
  IShellFolder* shellFolder = openShellFolder(store->folders[folder]);
  if (shellFolder == NULL) return;
  PCUITEMID_CHILD* children = (PCUITEMID_CHILD*)calloc(action->count, sizeof(PCUITEMID_CHILD));
  int count = 0;
  for (int i = 0; children != NULL && i < action->count; ++i) {
    if (action->items[i].folder != folder) continue;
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
      UINT chosen = (UINT)TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, action->at.x,
                                           action->at.y, owner, NULL);
      if (chosen >= FirstCommand) {
        CMINVOKECOMMANDINFO invoke;
        ZeroMemory(&invoke, sizeof invoke);
        invoke.cbSize = sizeof invoke;
        invoke.hwnd = owner;
        invoke.lpVerb = MAKEINTRESOURCEA(chosen - FirstCommand);
        invoke.nShow = SW_SHOWNORMAL;
        if (FAILED(menu->InvokeCommand(&invoke))) noteIcons("the menu's command failed");
      }
    }
    if (popup != NULL) DestroyMenu(popup);
    menu->Release();
  }
  for (int i = 0; i < count; ++i) CoTaskMemFree((void*)children[i]);
  free(children);
  shellFolder->Release();
}

}  // namespace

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
    if (to->fileName != NULL) ++action->count;
  }
  return action;
}

void freeIconAction(IconAction* action) {
  if (action == NULL) return;
  for (int i = 0; i < action->count; ++i) free(action->items[i].fileName);
  free(action);
}

void runIconAction(IconStore* store, const IconAction* action, HWND owner) {
  if (action->count == 0) return;
  if (action->kind == IconActionOpen) openItems(store, action, owner);
  if (action->kind == IconActionMenu) showMenu(store, action, owner);
}
