#include "icons/icon_paste.h"

#include <oleidl.h>
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

#include "drop/drop_copy.h"
#include "icons/icon_view_state.h"
#include "module/module_state.h"

namespace {

enum { PathUnits = 1024, OpenTries = 3, OpenPauseMs = 5 };

BOOL Listening;        // the window hears of clipboard changes (since the first cut)
DWORD CutSequence;     // the clipboard's number once the cut was put there; 0: not yet told

void clearCutMarks() {
  IconStore* store = TheIconView.store;
  EnterCriticalSection(&store->lock);
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || !item->cut) continue;
    item->cut = FALSE;
    if (item->placed) invalidateItem(item);
  }
  LeaveCriticalSection(&store->lock);
}

// The clipboard's "Preferred DropEffect": a cut when it allows a move and no copy.
BOOL clipboardHoldsACut() {
  UINT format = RegisterClipboardFormatW(L"Preferred DropEffect");
  HGLOBAL held = format != 0 ? GetClipboardData(format) : NULL;
  if (held == NULL || GlobalSize(held) < sizeof(DWORD)) return FALSE;
  const DWORD* effect = (const DWORD*)GlobalLock(held);
  BOOL cut = effect != NULL && (*effect & DROPEFFECT_MOVE) && !(*effect & DROPEFFECT_COPY);
  if (effect != NULL) GlobalUnlock(held);
  return cut;
}

// The parent folder of path is one of the folders shown.
BOOL inShownFolder(const WCHAR* path) {
  const WCHAR* slash = wcsrchr(path, L'\\');
  if (slash == NULL) return FALSE;
  IconStore* store = TheIconView.store;
  size_t length = (size_t)(slash - path);
  BOOL inside = FALSE;
  EnterCriticalSection(&store->lock);
  for (int folder = 0; folder < store->folderCount && !inside; ++folder) {
    inside = wcslen(store->folders[folder]) == length &&
             _wcsnicmp(store->folders[folder], path, length) == 0;
  }
  LeaveCriticalSection(&store->lock);
  return inside;
}

// A wide drop of the clipboard's files, for the drop engine (which lets go of it); a cut leaves
// out what is in the folder already, which stays where it is, as the shell's own paste does.
HGLOBAL dropOf(HDROP files, BOOL cut) {
  UINT count = DragQueryFileW(files, 0xFFFFFFFF, NULL, 0);
  size_t units = 1;
  for (UINT i = 0; i < count; ++i) units += DragQueryFileW(files, i, NULL, 0) + 1;
  HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(WCHAR));
  DROPFILES* header = drop != NULL ? (DROPFILES*)GlobalLock(drop) : NULL;
  if (header == NULL) {
    if (drop != NULL) GlobalFree(drop);
    return NULL;
  }
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  WCHAR* at = (WCHAR*)(header + 1);
  WCHAR* end = at + units;
  UINT kept = 0;
  for (UINT i = 0; i < count; ++i) {
    WCHAR path[PathUnits];
    UINT n = DragQueryFileW(files, i, path, PathUnits);
    if (n == 0 || n >= PathUnits || at + n + 1 >= end) continue;
    if (cut && inShownFolder(path)) continue;
    memcpy(at, path, (n + 1) * sizeof(WCHAR));
    at += n + 1;
    ++kept;
  }
  *at = 0;
  GlobalUnlock(drop);
  if (kept == 0) {
    GlobalFree(drop);
    return NULL;
  }
  return drop;
}

// Another program may hold the clipboard for a moment (Wine's own copy of it to X does, after
// each change): a few short tries.
BOOL openClipboardSoon() {
  for (int tries = 0; tries < OpenTries; ++tries) {
    if (tries > 0) Sleep(OpenPauseMs);
    if (OpenClipboard(DesktopWindow)) return TRUE;
  }
  return FALSE;
}

}  // namespace

void markCutIcons() {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || item->cut == item->selected) continue;
    item->cut = item->selected;
    if (item->placed) invalidateItem(item);
  }
  CutSequence = 0;
  if (!Listening) Listening = AddClipboardFormatListener(DesktopWindow);
}

void pasteIntoIcons() {
  if (!IsClipboardFormatAvailable(CF_HDROP) || !openClipboardSoon()) return;
  HDROP files = (HDROP)GetClipboardData(CF_HDROP);
  BOOL cut = clipboardHoldsACut();
  HGLOBAL drop = files != NULL ? dropOf(files, cut) : NULL;
  // A cut is pasted once: the files are moved away from where the clipboard names them.
  if (drop != NULL && cut) EmptyClipboard();
  CloseClipboard();
  if (drop != NULL) dropFiles((HDROP)drop, cut ? ActionMove : ActionCopy);  // it lets go of it
}

BOOL iconsClipboardMessage(UINT msg, WPARAM wParam) {
  if (msg == IconsCutMessage) {
    CutSequence = (DWORD)wParam;
    if (GetClipboardSequenceNumber() != CutSequence) clearCutMarks();  // changed meanwhile
    return TRUE;
  }
  if (msg == WM_CLIPBOARDUPDATE) {
    if (CutSequence != 0 && GetClipboardSequenceNumber() != CutSequence) {
      CutSequence = 0;
      clearCutMarks();
    }
    return TRUE;
  }
  return FALSE;
}

void stopIconPaste() {
  if (Listening) RemoveClipboardFormatListener(DesktopWindow);
  Listening = FALSE;
  CutSequence = 0;
}
