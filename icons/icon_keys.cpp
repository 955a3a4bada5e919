// The keyboard over the icons, once an icon was clicked (the desktop window has the focus then):
// arrows move the focus over the grid, Enter opens, F2 renames in an edit box over the label,
// Delete recycles and Shift+Delete deletes, Ctrl+A selects all, Ctrl+C / Ctrl+X / Ctrl+V copy,
// cut and paste with the shell's clipboard formats (the paste through the drop engine), typing
// selects by the first letters, F5 reads the folders again, Esc clears the selection.
#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>

#include "icons/icon_actions.h"
#include "icons/icon_name.h"
#include "icons/icon_paste.h"
#include "icons/icon_view.h"
#include "icons/icon_view_state.h"
#include "icons/icon_worker.h"
#include "module/module_state.h"

namespace {

// Turns keyboard messages into changes of focus and selection or into requested icon actions.
// iconsKeyMessage is the entry: it enters the store's lock, picks the helper for the key and
// returns TRUE when the key was used. The focus is kept in the view as a slot plus the id seen
// there, and is looked up again through focused() before use. Renaming outlives the key that
// starts it: beginRename opens an edit control, renameProc watches its messages, and endRename
// turns the text into an action.
enum { TypeAheadUnits = 64, TypeAheadResetMs = 1000, RenameEditId = 0x4945, Margin = 2 };

// Not terminated; TypedLength says how many units count.
WCHAR TypedText[TypeAheadUnits];
int TypedLength;
LONG TypedAt;
HWND RenameEdit;
// Slot and id are noted when the edit box opens, so the new name goes to that icon even if the
// focus moves meanwhile.
int RenameSlot = -1;
DWORD RenameId;
WNDPROC EditProcedure;

// The high bit means the key is held; the low bit, the toggle state, is masked out.
BOOL down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

IconItem* focused() {
  IconView* view = &TheIconView;
  return iconItemById(view->store, view->focusSlot, view->focusId);
}

// The slot must hold a live icon, as its id is stored unchecked. With extend the icon joins the
// selection and the anchor stays, but icons passed over are not added. Without extend it becomes
// the sole selected icon and the new anchor.
void focusOn(int slot, BOOL extend) {
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  IconItem* old = focused();
  if (old != NULL) invalidateItem(old);
  view->focusSlot = slot;
  view->focusId = store->items[slot].id;
  for (int at = 0; at < store->used; ++at) {
    IconItem* item = &store->items[at];
    if (item->id == 0) continue;
    BOOL selected = extend ? (item->selected || at == slot) : at == slot;
    if (selected != item->selected) {
      item->selected = selected;
      invalidateItem(item);
    }
  }
  // Needed even when the selection did not change, as when Shift+arrow lands on an icon already
  // selected: the focus mark still moves.
  invalidateItem(&store->items[slot]);
  if (!extend) view->anchorSlot = slot;
}

// The nearest icon from the focused one in the arrow's direction, on the same monitor.
int nextInDirection(int key) {
  IconStore* store = TheIconView.store;
  IconItem* from = focused();
  // With no focus, or one whose icon is gone, any arrow starts at the first placed icon in slot
  // order.
  if (from == NULL) {
    for (int slot = 0; slot < store->used; ++slot) {
      if (store->items[slot].id != 0 && store->items[slot].placed) return slot;
    }
    return -1;
  }
  int best = -1;
  long bestScore = 0;
  for (int slot = 0; slot < store->used; ++slot) {
    const IconItem* item = &store->items[slot];
    if (item->id == 0 || !item->placed || item == from ||
        item->position.monitor != from->position.monitor) {
      continue;
    }
    int dx = item->position.column - from->position.column;
    int dy = item->position.row - from->position.row;
    int along = key == VK_RIGHT ? dx : key == VK_LEFT ? -dx : key == VK_DOWN ? dy : -dy;
    int across = key == VK_RIGHT || key == VK_LEFT ? abs(dy) : abs(dx);
    if (along <= 0) continue;
    // The sideways distance outweighs the forward one. For Right from column 2, row 3, an icon at
    // column 7, row 3 scores 5 and one at column 3, row 4 scores 4097, so the far icon in the same
    // row wins. Equal scores keep the lower slot.
    long score = (long)across * 4096 + along;
    if (best < 0 || score < bestScore) {
      best = slot;
      bestScore = score;
    }
  }
  return best;
}

void selectAll() {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || item->selected) continue;
    item->selected = TRUE;
    // Unplaced icons are selected too; they just have nothing to redraw.
    if (item->placed) invalidateItem(item);
  }
}

void clearSelection() {
  IconStore* store = TheIconView.store;
  for (int slot = 0; slot < store->used; ++slot) {
    IconItem* item = &store->items[slot];
    if (item->id == 0 || !item->selected) continue;
    item->selected = FALSE;
    if (item->placed) invalidateItem(item);
  }
}

void request(IconActionKind kind) {
  POINT none = {0, 0};
  IconAction* action = makeIconAction(TheIconView.store, kind, none);
  if (action == NULL) return;
  action->cut = FALSE;
  requestIconAction(action);
}

// Typing selects the first icon, in the grid's order, whose name starts with what was typed.
void typeAhead(WCHAR unit) {
  LONG now = GetMessageTime();
  // A pause of more than a second starts a new word: "r" and then "e" within it looks for "re",
  // later just for "e". Message times are compared, so slow handling does not count as a pause.
  if (TypedLength > 0 && now - TypedAt > TypeAheadResetMs) TypedLength = 0;
  TypedAt = now;
  // Once 64 units are held, further ones are dropped and the search goes on with those.
  if (TypedLength < TypeAheadUnits) TypedText[TypedLength++] = unit;
  IconStore* store = TheIconView.store;
  int best = -1;
  long bestOrder = 0;
  for (int slot = 0; slot < store->used; ++slot) {
    const IconItem* item = &store->items[slot];
    // Shorter names must go first, because the comparison reads TypedLength units of the name.
    if (item->id == 0 || !item->placed || item->displayLength < TypedLength) continue;
    if (compareIconNames((const IconChar*)item->displayName, TypedLength,
                         (const IconChar*)TypedText, TypedLength) != 0) {
      continue;
    }
    // Monitor, then column, then row, so the search runs down each column. Column 0, row 9 gives 9
    // and beats column 1, row 2, which gives 4098.
    long order = ((long)item->position.monitor << 24) | ((long)item->position.column << 12) |
                 item->position.row;
    if (best < 0 || order < bestOrder) {
      best = slot;
      bestOrder = order;
    }
  }
  if (best >= 0) focusOn(best, FALSE);
}

void endRename(BOOL keep) {
  if (RenameEdit == NULL) return;
  HWND edit = RenameEdit;
  // Cleared before DestroyWindow, because destroying the focused edit sends WM_KILLFOCUS, which
  // would enter endRename again through renameProc.
  RenameEdit = NULL;
  WCHAR name[MAX_PATH];
  name[0] = 0;
  if (keep) GetWindowTextW(edit, name, MAX_PATH);
  DestroyWindow(edit);
  IconStore* store = TheIconView.store;
  EnterCriticalSection(&store->lock);
  // Looked up afresh, as the icon may have gone while the user typed; then the name is dropped. An
  // empty or unchanged name asks for nothing either.
  IconItem* item = iconItemById(store, RenameSlot, RenameId);
  if (keep && item != NULL && name[0] != 0 && lstrcmpW(name, item->displayName) != 0) {
    // Of this one item, whatever else is selected.
    IconAction* action = makeIconRenameAction(item, name);
    if (action != NULL) requestIconAction(action);
  }
  LeaveCriticalSection(&store->lock);
  SetFocus(DesktopWindow);
}

LRESULT CALLBACK renameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    endRename(wParam == VK_RETURN);
    return 0;
  }
  // A single-line edit answers these two characters with a beep, so they are swallowed.
  if (msg == WM_CHAR && (wParam == L'\r' || wParam == 27)) return 0;
  if (msg == WM_KILLFOCUS && RenameEdit == hwnd) {
    // The control's own handling comes first, since endRename destroys the window. Losing the
    // focus keeps the typed name, as Enter does.
    LRESULT result = CallWindowProcW(EditProcedure, hwnd, msg, wParam, lParam);
    endRename(TRUE);
    return result;
  }
  return CallWindowProcW(EditProcedure, hwnd, msg, wParam, lParam);
}

void beginRename() {
  IconView* view = &TheIconView;
  IconItem* item = focused();
  if (item == NULL || RenameEdit != NULL || !item->placed) return;
  const IconLook* look = iconLookOf(item);
  RECT box;
  iconBox(item, &box);
  // Below the icon picture: with box.top 100 and an icon size of 48 the edit starts at 152.
  int top = box.top + Margin + look->iconSize + Margin;
  RenameEdit = CreateWindowExW(0, L"EDIT", item->displayName,
                               WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL,
                               box.left, top, box.right - box.left, look->labelHeight / 2 + 6,
                               DesktopWindow, (HMENU)(UINT_PTR)RenameEditId, ModuleInstance, NULL);
  if (RenameEdit == NULL) return;
  RenameSlot = view->focusSlot;
  RenameId = view->focusId;
  SendMessageW(RenameEdit, WM_SETFONT, (WPARAM)look->font, FALSE);
  // The former procedure is kept because renameProc passes on to it whatever it does not handle.
  EditProcedure = (WNDPROC)SetWindowLongPtrW(RenameEdit, GWLP_WNDPROC, (LONG_PTR)renameProc);
  SendMessageW(RenameEdit, EM_SETSEL, 0, -1);
  SetFocus(RenameEdit);
}

}  // namespace

void stopIconKeys() {
  TypedLength = 0;
  if (RenameEdit != NULL) {
    HWND edit = RenameEdit;
    // Clearing the handle first makes the loss of focus pass by endRename, so a rename still open
    // is dropped, not requested.
    RenameEdit = NULL;
    DestroyWindow(edit);
  }
}

BOOL iconsKeyMessage(UINT msg, WPARAM wParam) {
  IconView* view = &TheIconView;
  IconStore* store = view->store;
  if (msg == WM_CHAR) {
    // Enter, Esc, Backspace and the Ctrl+letter characters lie below 0x20 and are left alone; a
    // space is 0x20 and counts as typing.
    if (wParam < 0x20 || wParam == 0x7F || down(VK_CONTROL)) return FALSE;
    EnterCriticalSection(&store->lock);
    typeAhead((WCHAR)wParam);
    LeaveCriticalSection(&store->lock);
    return TRUE;
  }
  if (msg != WM_KEYDOWN) return FALSE;
  BOOL control = down(VK_CONTROL), shift = down(VK_SHIFT);
  BOOL taken = TRUE;
  EnterCriticalSection(&store->lock);
  switch (wParam) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      int slot = nextInDirection((int)wParam);
      if (slot >= 0) focusOn(slot, shift);
      break;
    }
    case VK_RETURN:
      request(IconActionOpen);
      break;
    case VK_F2:
      // Creating the edit and moving the focus send messages, so the lock is left first. The
      // direct return keeps it from being left twice; Ctrl+V does the same.
      LeaveCriticalSection(&store->lock);
      beginRename();
      return TRUE;
    case VK_DELETE:
      request(shift ? IconActionDelete : IconActionRecycle);
      break;
    case VK_ESCAPE:
      clearSelection();
      break;
    case VK_F5:
      rereadIconFolders();
      break;
    case 'A':
      // A plain letter is reported as not taken; it searches by name when it comes as WM_CHAR.
      if (control) selectAll();
      else taken = FALSE;
      break;
    case 'C':
    case 'X':
      if (control) {
        POINT none = {0, 0};
        IconAction* action = makeIconAction(store, IconActionCopy, none);
        if (action != NULL) {
          action->cut = wParam == 'X';
          if (action->cut) markCutIcons();
          requestIconAction(action);
        }
      } else {
        taken = FALSE;
      }
      break;
    case 'V':
      if (control) {
        LeaveCriticalSection(&store->lock);
        pasteIntoIcons();
        return TRUE;
      }
      taken = FALSE;
      break;
    default:
      taken = FALSE;
      break;
  }
  LeaveCriticalSection(&store->lock);
  return taken;
}
