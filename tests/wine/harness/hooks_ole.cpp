// Hooks for what OLE drops call: OLE's start and stop and the window's registration (traced, so
// a test sees what the start did to the host's thread and that the stop undid it), the volume
// check and flush of a move, the right-button drag's menu (TrackPopupMenu scriptable, so a test
// chooses an item without a real menu), and quietly the clipboard formats and HGLOBAL calls.
#include <windows.h>
#include <shlobj.h>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;

namespace hooks {

namespace {

// A hook here normally opens a Call under the function's name, takes the scripted result if there
// is one or else calls the original through its real pointer, then hands the arguments and result
// over as text. addOleHooks pairs each hook with the address of its real pointer; those pointers
// start out null and must be filled before a hook forwards a call. A few hooks forward at once
// without a Call. The one state kept between calls is lastTarget, set by a successful
// RegisterDragDrop and read through registeredDropTarget.
IDropTarget* lastTarget = nullptr;

decltype(&OleInitialize) realOleInitialize;
HRESULT WINAPI hookOleInitialize(LPVOID reserved) {
  Call call("OleInitialize");
  // A scripted start does not reach OLE, so the thread stays uninitialized even if the result says
  // success. A real S_FALSE (1), for a thread that had already started OLE, is a success like S_OK
  // (0) and needs its own OleUninitialize.
  HRESULT result = call.scripted ? (HRESULT)call.result() : realOleInitialize(reserved);
  call.done(ptr(reserved), hex((uint32_t)result));
  return result;
}

decltype(&OleUninitialize) realOleUninitialize;
void WINAPI hookOleUninitialize() {
  Call call("OleUninitialize");
  realOleUninitialize();
  call.doneNoResult("");
}

decltype(&RegisterDragDrop) realRegisterDragDrop;
HRESULT WINAPI hookRegisterDragDrop(HWND hwnd, IDropTarget* target) {
  Call call("RegisterDragDrop");
  HRESULT result = call.scripted ? (HRESULT)call.result() : realRegisterDragDrop(hwnd, target);
  // A scripted success is remembered too, although OLE then knows nothing of the target. A failure
  // keeps the earlier pointer. No reference is added here.
  if (SUCCEEDED(result)) lastTarget = target;
  call.done(join({ptr(hwnd), target != NULL ? "TARGET" : "NULL"}), hex((uint32_t)result));
  return result;
}

decltype(&RevokeDragDrop) realRevokeDragDrop;
HRESULT WINAPI hookRevokeDragDrop(HWND hwnd) {
  Call call("RevokeDragDrop");
  HRESULT result = call.scripted ? (HRESULT)call.result() : realRevokeDragDrop(hwnd);
  call.done(ptr(hwnd), hex((uint32_t)result));
  return result;
}

decltype(&GetVolumePathNameW) realGetVolumePathNameW;
BOOL WINAPI hookGetVolumePathNameW(LPCWSTR path, LPWSTR root, DWORD size) {
  Call call("GetVolumePathNameW");
  BOOL result = call.scripted ? (BOOL)call.result() : realGetVolumePathNameW(path, root, size);
  // root is output and holds a path only after success, so a failure shows <*> in its place. A
  // scripted success writes nothing to root: the text shown is what the caller's buffer already
  // held.
  call.done(join({fmt::wstr(path), result ? fmt::wstr(root) : "<*>", num(size)}), num(result));
  return result;
}

decltype(&FlushFileBuffers) realFlushFileBuffers;
BOOL WINAPI hookFlushFileBuffers(HANDLE file) {
  Call call("FlushFileBuffers");
  BOOL result = call.scripted ? (BOOL)call.result() : realFlushFileBuffers(file);
  call.done(ptr(file), num(result));
  return result;
}

decltype(&TrackPopupMenu) realTrackPopupMenu;
BOOL WINAPI hookTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd,
                               const RECT* r) {
  Call call("TrackPopupMenu");
  // With TPM_RETURNCMD in flags the result is the chosen item's identifier, and 0 means that
  // nothing was chosen. A script of 2 thus acts as a pick of the item appended with id 2, with no
  // menu loop to block the test.
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realTrackPopupMenu(menu, flags, x, y, reserved, hwnd, r);
  call.done(join({hex(flags), num(x), num(y), ptr(hwnd)}), num(result));
  return result;
}

decltype(&SetForegroundWindow) realSetForegroundWindow;
BOOL WINAPI hookSetForegroundWindow(HWND hwnd) {
  Call call("SetForegroundWindow");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetForegroundWindow(hwnd);
  call.done(ptr(hwnd), num(result));
  return result;
}

decltype(&AppendMenuW) realAppendMenuW;
BOOL WINAPI hookAppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  Call call("AppendMenuW");
  BOOL result = call.scripted ? (BOOL)call.result() : realAppendMenuW(menu, flags, id, text);
  // text is a string only for string items; for a separator, bitmap or owner-drawn item it may be
  // a handle or arbitrary data and must not be read. MF_SEPARATOR (0x800) matches the mask and
  // gives NULL, while MF_STRING (0) with MF_GRAYED (1) does not and its text is shown.
  call.done(join({hex(flags), num((int64_t)id),
                  (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) ? "NULL" : fmt::wstr(text)}),
            num(result));
  return result;
}

decltype(&SetMenuDefaultItem) realSetMenuDefaultItem;
BOOL WINAPI hookSetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  Call call("SetMenuDefaultItem");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetMenuDefaultItem(menu, item, byPosition);
  call.done(join({num(item), num(byPosition)}), num(result));
  return result;
}

decltype(&CreatePopupMenu) realCreatePopupMenu;
HMENU WINAPI hookCreatePopupMenu() {
  Call call("CreatePopupMenu", false);
  HMENU result = call.scripted ? (HMENU)call.result() : realCreatePopupMenu();
  call.done("", "");
  return result;
}

decltype(&DestroyMenu) realDestroyMenu;
BOOL WINAPI hookDestroyMenu(HMENU menu) {
  Call call("DestroyMenu", false);
  BOOL result = call.scripted ? (BOOL)call.result() : realDestroyMenu(menu);
  call.done("", "");
  return result;
}

decltype(&RegisterClipboardFormatW) realRegisterClipboardFormatW;
UINT WINAPI hookRegisterClipboardFormatW(LPCWSTR name) {
  Call call("RegisterClipboardFormatW", false);
  UINT result = call.scripted ? (UINT)call.result() : realRegisterClipboardFormatW(name);
  call.done("", "");
  return result;
}

// The data's memory: passed through quietly (the contents' reads go by them).
decltype(&GlobalAlloc) realGlobalAlloc;
HGLOBAL WINAPI hookGlobalAlloc(UINT flags, SIZE_T bytes) {
  Call call("GlobalAlloc", false);
  // A scripted 0 looks to the caller like a failed allocation, with no memory taken.
  HGLOBAL result = call.scripted ? (HGLOBAL)call.result() : realGlobalAlloc(flags, bytes);
  call.done("", "");
  return result;
}

decltype(&GlobalFree) realGlobalFree;
// Forwards without a Call, as the hooks of GlobalUnlock, GlobalSize and ILFree do, so these cannot
// be scripted from here.
HGLOBAL WINAPI hookGlobalFree(HGLOBAL memory) { return realGlobalFree(memory); }

decltype(&GlobalLock) realGlobalLock;
LPVOID WINAPI hookGlobalLock(HGLOBAL memory) {
  Call call("GlobalLock", false);
  LPVOID result = call.scripted ? (LPVOID)call.result() : realGlobalLock(memory);
  call.done("", "");
  return result;
}

decltype(&GlobalUnlock) realGlobalUnlock;
BOOL WINAPI hookGlobalUnlock(HGLOBAL memory) { return realGlobalUnlock(memory); }

decltype(&GlobalSize) realGlobalSize;
SIZE_T WINAPI hookGlobalSize(HGLOBAL memory) { return realGlobalSize(memory); }

// The shell ID list's paths: each item traced with the path it gave.
decltype(&ILCombine) realILCombine;
PIDLIST_ABSOLUTE WINAPI hookILCombine(PCIDLIST_ABSOLUTE parent, PCUIDLIST_RELATIVE child) {
  Call call("ILCombine", false);
  PIDLIST_ABSOLUTE result = call.scripted ? (PIDLIST_ABSOLUTE)call.result() : realILCombine(parent, child);
  call.done("", "");
  return result;
}

decltype(&ILFree) realILFree;
void WINAPI hookILFree(PIDLIST_RELATIVE list) { realILFree(list); }

decltype(&SHGetPathFromIDListW) realSHGetPathFromIDListW;
BOOL WINAPI hookSHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  Call call("SHGetPathFromIDListW");
  BOOL result = call.scripted ? (BOOL)call.result() : realSHGetPathFromIDListW(list, path);
  // An item list is binary data, so <*> always stands for it. The path buffer is read only after
  // success.
  call.done(join({"<*>", result ? fmt::wstr(path) : "<*>"}), num(result));
  return result;
}

}  // namespace

// Null until a registration has succeeded; a revoke does not clear it. The pointer is borrowed, so
// the caller must know that the target is still alive.
IDropTarget* registeredDropTarget() { return lastTarget; }

// Builds a row from one name: AppendMenuW gives the string "AppendMenuW", hookAppendMenuW and the
// address of realAppendMenuW. A hook and its pointer must therefore keep this naming.
#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

void addOleHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK("ole32.dll", OleInitialize),
      HOOK("ole32.dll", OleUninitialize),
      HOOK("ole32.dll", RegisterDragDrop),
      HOOK("ole32.dll", RevokeDragDrop),
      HOOK("kernel32.dll", GetVolumePathNameW),
      HOOK("kernel32.dll", FlushFileBuffers),
      HOOK("kernel32.dll", GlobalAlloc),
      HOOK("kernel32.dll", GlobalFree),
      HOOK("kernel32.dll", GlobalLock),
      HOOK("kernel32.dll", GlobalUnlock),
      HOOK("kernel32.dll", GlobalSize),
      HOOK("user32.dll", TrackPopupMenu),
      HOOK("user32.dll", SetForegroundWindow),
      HOOK("user32.dll", AppendMenuW),
      HOOK("user32.dll", SetMenuDefaultItem),
      HOOK("user32.dll", CreatePopupMenu),
      HOOK("user32.dll", DestroyMenu),
      HOOK("user32.dll", RegisterClipboardFormatW),
      HOOK("shell32.dll", ILCombine),
      HOOK("shell32.dll", ILFree),
      HOOK("shell32.dll", SHGetPathFromIDListW),
  };
  // Appends after the rows already in the table, with no check for duplicates. The count comes
  // from the array's size, so a new row needs no other change.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
