// Hooks for what the icons call: the shell (folders, names, icon indexes and image lists, the
// user's settings), the folder watch, the network rule's own looks (drive kinds, environment
// variables), the pictures' and labels' drawing. Icon handles drawn and destroyed are counted,
// and the thread of each shell call is kept, so a test can tell that none ran on the host's.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <mutex>
#include <set>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::str;
using fmt::wstr;

namespace hooks {

namespace {

// A typical hook here builds a Call under its function's name, takes either the scripted result or
// the one from the real function, and hands the arguments and result to done as text. The real
// functions are reached through the real pointers, which addIconHooks puts in the table beside the
// hooks, so a hook can run only once its pointer is filled. Several shell hooks also go through
// shellCall, which keeps the calling thread for shellCallsOnThread. DrawIconEx and DestroyIcon
// keep the set that liveIcons counts. The lock guards both records and is not held while a real
// function runs.
std::mutex iconLock;
// As a set it holds a handle once however often it is drawn, so repeated painting does not raise
// the count.
std::set<HICON> drawnIcons;  // drawn by the module and not destroyed since
// Thread id and function name, in the order the calls began.
std::vector<std::pair<DWORD, std::string>> shellCalls;

// The hooks call this before they look at the script, so a scripted or failing call is kept too.
// It must run on the caller's own thread, since the id is taken here.
void shellCall(const char* name) {
  std::lock_guard<std::mutex> hold(iconLock);
  shellCalls.emplace_back(GetCurrentThreadId(), name);
}

// Fixed widths keep leading zeros: a Data1 of 0x1a prints as 0000001a. The text is 38 characters
// with its braces and hyphens, so the 64 bytes leave room for the terminator.
std::string guidText(REFGUID id) {
  char text[64];
  snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
           (unsigned long)id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
           id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// --- shell32

decltype(&SHGetFileInfoW) realSHGetFileInfoW;
// A scripted result skips the real call, so info then keeps whatever the caller had in it. A test
// that scripts a success has to allow for that.
DWORD_PTR WINAPI hookSHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size,
                                    UINT flags) {
  shellCall("SHGetFileInfoW");
  Call call("SHGetFileInfoW");
  DWORD_PTR result = call.scripted ? (DWORD_PTR)call.result()
                                   : realSHGetFileInfoW(path, attributes, info, size, flags);
  // With SHGFI_PIDL the path argument points to an ID list and not to text, so reading it as a
  // string would run through binary data.
  std::string pathText = (flags & SHGFI_PIDL) ? std::string("<id list>") : wstr(path);
  // Only zero or non-zero is logged: with SHGFI_SYSICONINDEX the result is an image list handle,
  // whose value can differ from run to run.
  call.done(join({pathText, hex(attributes), hex(flags)}), num((int64_t)(result != 0)));
  return result;
}

decltype(&SHGetImageList) realSHGetImageList;
// The list is not written when the result is scripted, so a scripted failure reaches the module
// with its pointer as it was. The log has the size kind and the HRESULT.
HRESULT WINAPI hookSHGetImageList(int kind, REFIID id, void** list) {
  shellCall("SHGetImageList");
  Call call("SHGetImageList");
  HRESULT result = call.scripted ? (HRESULT)call.result() : realSHGetImageList(kind, id, list);
  call.done(num(kind), hex((uint32_t)result));
  return result;
}

decltype(&SHParseDisplayName) realSHParseDisplayName;
// Scripting a failing HRESULT plays a name the shell cannot resolve, with no ID list made and so
// none to free.
HRESULT WINAPI hookSHParseDisplayName(PCWSTR name, IBindCtx* context, PIDLIST_ABSOLUTE* list,
                                      SFGAOF want, SFGAOF* got) {
  shellCall("SHParseDisplayName");
  Call call("SHParseDisplayName");
  HRESULT result = call.scripted ? (HRESULT)call.result()
                                 : realSHParseDisplayName(name, context, list, want, got);
  call.done(wstr(name), hex((uint32_t)result));
  return result;
}

decltype(&SHGetDesktopFolder) realSHGetDesktopFolder;
// The module does not get the desktop folder as the shell gave it: on success it goes on with what
// withInfoTips returns.
HRESULT WINAPI hookSHGetDesktopFolder(IShellFolder** folder) {
  shellCall("SHGetDesktopFolder");
  Call call("SHGetDesktopFolder");
  HRESULT result = call.scripted ? (HRESULT)call.result() : realSHGetDesktopFolder(folder);
  // Must come before the return, as the module may use the folder at once. After a failure the
  // pointer is left alone, since there is no folder to pass on.
  if (SUCCEEDED(result)) *folder = withInfoTips(*folder);
  call.done("", hex((uint32_t)result));
  return result;
}

decltype(&SHGetKnownFolderPath) realSHGetKnownFolderPath;
// The folder is logged by its id and flags, without the path, which depends on the user and the
// machine.
HRESULT WINAPI hookSHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token,
                                        PWSTR* path) {
  shellCall("SHGetKnownFolderPath");
  Call call("SHGetKnownFolderPath");
  HRESULT result =
      call.scripted ? (HRESULT)call.result() : realSHGetKnownFolderPath(id, flags, token, path);
  call.done(join({guidText(id), hex(flags)}), hex((uint32_t)result));
  return result;
}

decltype(&SHGetSetSettings) realSHGetSetSettings;
// The function returns nothing, so there is no result to script and the real one runs each time.
// The set flag in the log tells a write of the user's settings from a read.
void WINAPI hookSHGetSetSettings(LPSHELLSTATE state, DWORD mask, BOOL set) {
  Call call("SHGetSetSettings");
  realSHGetSetSettings(state, mask, set);
  call.doneNoResult(join({hex(mask), num(set)}));
}

// --- ole32

// The drag image's helper: made on the host's thread with OLE, as the drop target it serves, so
// not counted among the shell's calls that must stay on the icons' thread.
const CLSID DragDropHelperClass = {0x4657278a, 0x411b, 0x11d2,
                                   {0x83, 0x9a, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0xd0}};

decltype(&CoCreateInstance) realCoCreateInstance;
// The log shows both the class and the interface asked for, as one class can be created through
// several interfaces.
HRESULT WINAPI hookCoCreateInstance(REFCLSID type, LPUNKNOWN outer, DWORD context, REFIID id,
                                    LPVOID* object) {
  // The exception covers just the thread record. The Call below is made for the drag helper as for
  // other classes, so its creation still goes through the log.
  if (!IsEqualCLSID(type, DragDropHelperClass)) shellCall("CoCreateInstance");
  Call call("CoCreateInstance");
  HRESULT result = call.scripted ? (HRESULT)call.result()
                                 : realCoCreateInstance(type, outer, context, id, object);
  call.done(join({guidText(type), guidText(id)}), hex((uint32_t)result));
  return result;
}

decltype(&CoTaskMemFree) realCoTaskMemFree;
// Passed straight on without a Call, so frees leave nothing in the log and cannot be scripted.
void WINAPI hookCoTaskMemFree(LPVOID block) { realCoTaskMemFree(block); }

// --- kernel32: the watch and the network rule's looks

decltype(&ReadDirectoryChangesW) realReadDirectoryChangesW;
// With an overlapped request the real call returns before any change has come, so the log
// describes the request and not the changes. A scripted result starts no watch: the buffer stays
// unfilled and the overlapped's event is not set by it.
BOOL WINAPI hookReadDirectoryChangesW(HANDLE folder, LPVOID buffer, DWORD size, BOOL tree,
                                      DWORD filter, LPDWORD got, LPOVERLAPPED overlapped,
                                      LPOVERLAPPED_COMPLETION_ROUTINE done) {
  Call call("ReadDirectoryChangesW");
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realReadDirectoryChangesW(folder, buffer, size, tree, filter, got,
                                                          overlapped, done);
  call.done(join({ptr(folder), num(size), num(tree), hex(filter)}), num(result));
  return result;
}

decltype(&GetOverlappedResult) realGetOverlappedResult;
// Quiet, with no arguments or result given to done. When wait is TRUE the real call blocks here
// until the request ends, and done runs after that.
BOOL WINAPI hookGetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytes,
                                    BOOL wait) {
  Call call("GetOverlappedResult", false);
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realGetOverlappedResult(file, overlapped, bytes, wait);
  call.done("", "");
  return result;
}

decltype(&CancelIo) realCancelIo;
// CancelIo stops just the requests that the calling thread itself started on the handle. The hook
// keeps to that thread, so this rule holds for the module as without the hook.
BOOL WINAPI hookCancelIo(HANDLE file) {
  Call call("CancelIo");
  BOOL result = call.scripted ? (BOOL)call.result() : realCancelIo(file);
  call.done(ptr(file), num(result));
  return result;
}

decltype(&ResetEvent) realResetEvent;
BOOL WINAPI hookResetEvent(HANDLE event) {
  Call call("ResetEvent", false);
  BOOL result = call.scripted ? (BOOL)call.result() : realResetEvent(event);
  call.done("", "");
  return result;
}

decltype(&GetDriveTypeW) realGetDriveTypeW;
// The kind is logged as its number, for example 4 for DRIVE_REMOTE. Scripting that number makes a
// local path look like a network drive without needing one.
UINT WINAPI hookGetDriveTypeW(LPCWSTR root) {
  Call call("GetDriveTypeW");
  UINT result = call.scripted ? (UINT)call.result() : realGetDriveTypeW(root);
  call.done(wstr(root), num(result));
  return result;
}

decltype(&ExpandEnvironmentStringsW) realExpandEnvironmentStringsW;
// The result counts characters with the terminator, and is larger than size when the buffer was
// too small. The log shows both: size 4 with result 11 means nothing usable was written. A
// scripted result writes nothing to out.
DWORD WINAPI hookExpandEnvironmentStringsW(LPCWSTR text, LPWSTR out, DWORD size) {
  Call call("ExpandEnvironmentStringsW");
  DWORD result =
      call.scripted ? (DWORD)call.result() : realExpandEnvironmentStringsW(text, out, size);
  call.done(join({wstr(text), num(size)}), num(result));
  return result;
}

decltype(&lstrcmpiW) reallstrcmpiW;
int WINAPI hooklstrcmpiW(LPCWSTR a, LPCWSTR b) {
  Call call("lstrcmpiW", false);
  int result = call.scripted ? (int)call.result() : reallstrcmpiW(a, b);
  call.done("", "");
  return result;
}

decltype(&lstrcpyW) reallstrcpyW;
// The script is not looked at here: the caller needs the copy in its buffer, and the real function
// is what makes it.
LPWSTR WINAPI hooklstrcpyW(LPWSTR to, LPCWSTR from) {
  Call call("lstrcpyW", false);
  LPWSTR result = reallstrcpyW(to, from);
  call.done("", "");
  return result;
}

decltype(&MulDiv) realMulDiv;
// Always the real arithmetic, so sizes scaled by the module stay true: 16 at 144 over 96 gives 24.
int WINAPI hookMulDiv(int a, int b, int c) {
  Call call("MulDiv", false);
  int result = realMulDiv(a, b, c);
  call.done("", "");
  return result;
}

// --- user32 and gdi32: the pictures and labels

decltype(&SystemParametersInfoW) realSystemParametersInfoW;
// What value points to depends on the action, so it is logged as a pointer and not read. A
// scripted result leaves it unfilled, which a test must remember when it scripts TRUE for a query.
BOOL WINAPI hookSystemParametersInfoW(UINT action, UINT param, PVOID value, UINT winIni) {
  Call call("SystemParametersInfoW");
  BOOL result =
      call.scripted ? (BOOL)call.result() : realSystemParametersInfoW(action, param, value, winIni);
  call.done(join({hex(action), num(param), ptr(value), num(winIni)}), num(result));
  return result;
}

decltype(&DrawIconEx) realDrawIconEx;
BOOL WINAPI hookDrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, UINT step,
                           HBRUSH brush, UINT flags) {
  {
    // The inner braces free the lock before the drawing, so other threads can use the records
    // meanwhile. The icon is entered before its result is known, so a failed drawing counts as
    // well.
    std::lock_guard<std::mutex> hold(iconLock);
    drawnIcons.insert(icon);
  }
  Call call("DrawIconEx", false);
  BOOL result = realDrawIconEx(dc, x, y, icon, w, h, step, brush, flags);
  call.done("", "");
  return result;
}

// An icon made from an icon file's image (the pictures from the file itself): quiet, as the
// drawing, since each picture makes one.
decltype(&CreateIconFromResourceEx) realCreateIconFromResourceEx;
// Making an icon does not enter it in drawnIcons; that happens when it is drawn. One made and
// never drawn is therefore not seen by liveIcons.
HICON WINAPI hookCreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version,
                                          int w, int h, UINT flags) {
  Call call("CreateIconFromResourceEx", false);
  HICON result = call.scripted ? (HICON)call.result()
                               : realCreateIconFromResourceEx(bits, size, icon, version, w, h, flags);
  call.done("", "");
  return result;
}

decltype(&DestroyIcon) realDestroyIcon;
// Has no Call, so it is neither logged nor scripted.
BOOL WINAPI hookDestroyIcon(HICON icon) {
  BOOL result = realDestroyIcon(icon);
  // A failed destroy leaves the icon counted, because the handle may still be live. For an icon
  // that was never drawn the erase does nothing.
  if (result) {
    std::lock_guard<std::mutex> hold(iconLock);
    drawnIcons.erase(icon);
  }
  return result;
}

decltype(&DrawTextW) realDrawTextW;
// A scripted result draws and measures nothing, so with DT_CALCRECT the rectangle stays as the
// caller set it.
int WINAPI hookDrawTextW(HDC dc, LPCWSTR text, int length, LPRECT r, UINT format) {
  Call call("DrawTextW");
  int result = call.scripted ? (int)call.result() : realDrawTextW(dc, text, length, r, format);
  // A length of -1 means the text ends at its null; otherwise just that many characters belong to
  // it and reading on could pass its end. The rectangle is read after the call, so with
  // DT_CALCRECT the log shows the measured one.
  call.done(join({length >= 0 ? fmt::wstrn(text, (size_t)length) : wstr(text), fmt::rect(r),
                  hex(format)}),
            num(result));
  return result;
}

// A label's one line: its text and clip rectangle as DrawTextW's are shown.
decltype(&ExtTextOutW) realExtTextOutW;
BOOL WINAPI hookExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* r, LPCWSTR text,
                            UINT length, const INT* dx) {
  Call call("ExtTextOutW");
  BOOL result = realExtTextOutW(dc, x, y, options, r, text, length, dx);
  // ExtTextOutW takes a counted string that need not end in a null, so the length bounds what is
  // read.
  call.done(join({fmt::wstrn(text, length), fmt::rect(r), num(x), num(y)}), num(result));
  return result;
}

decltype(&GetTextExtentPoint32W) realGetTextExtentPoint32W;
// The real function always answers, as the caller needs the size filled in from the font selected
// in the DC.
BOOL WINAPI hookGetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size) {
  Call call("GetTextExtentPoint32W", false);
  BOOL result = realGetTextExtentPoint32W(dc, text, length, size);
  call.done("", "");
  return result;
}

decltype(&OffsetRect) realOffsetRect;
BOOL WINAPI hookOffsetRect(LPRECT r, int dx, int dy) {
  Call call("OffsetRect", false);
  BOOL result = realOffsetRect(r, dx, dy);
  call.done("", "");
  return result;
}

decltype(&CreateFontIndirectW) realCreateFontIndirectW;
// The log has the height as given; a negative one asks for a character height, so -12 and 12 are
// different fonts.
HFONT WINAPI hookCreateFontIndirectW(const LOGFONTW* font) {
  Call call("CreateFontIndirectW");
  HFONT result = call.scripted ? (HFONT)call.result() : realCreateFontIndirectW(font);
  call.done(font != NULL ? join({num(font->lfHeight), wstr(font->lfFaceName)}) : "NULL",
            ptr(result));
  // Passed on whatever the result, so a scripted handle or a NULL from a failure reaches
  // countGdiObject too.
  countGdiObject(result);
  return result;
}


// --- the user's acts on icons: opening, the shell's menu, the keyboard focus

// The item opened is shown by the path of its ID list.
decltype(&ShellExecuteExW) realShellExecuteExW;
// A scripted result keeps a test from really starting a program; the log still shows what would
// have been opened.
BOOL WINAPI hookShellExecuteExW(SHELLEXECUTEINFOW* info) {
  Call call("ShellExecuteExW");
  // Starts empty, so a call without an ID list, or for an item with no place in the file system,
  // logs an empty path. SHGetPathFromIDListW expects a buffer of MAX_PATH characters.
  WCHAR path[MAX_PATH] = L"";
  // lpIDList has meaning only with this mask bit. SEE_MASK_INVOKEIDLIST contains the same bit, so
  // calls that go through the context menu pass the test too.
  if (info != NULL && (info->fMask & SEE_MASK_IDLIST) && info->lpIDList != NULL) {
    SHGetPathFromIDListW((PCIDLIST_ABSOLUTE)info->lpIDList, path);
  }
  BOOL result = call.scripted ? (BOOL)call.result() : realShellExecuteExW(info);
  call.done(info != NULL ? join({hex(info->fMask), wstr(path), wstr(info->lpVerb), num(info->nShow)})
                         : "NULL",
            num(result));
  return result;
}

decltype(&TrackPopupMenuEx) realTrackPopupMenuEx;
// The real call does not return until the menu is closed, so a test without a user scripts it.
// With TPM_RETURNCMD the result is the chosen command's id despite its BOOL type: scripting 3
// picks command 3.
BOOL WINAPI hookTrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner,
                                 LPTPMPARAMS params) {
  Call call("TrackPopupMenuEx");
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realTrackPopupMenuEx(menu, flags, x, y, owner, params);
  call.done(join({hex(flags), num(x), num(y)}), num(result));
  return result;
}

// Defines the real pointer and the hook together. Params and args carry their own parentheses and
// are pasted as they stand: for SetFocus, (HWND window) and (window) give hookSetFocus(HWND
// window) calling realSetFocus(window). Arguments and result are not logged, just the name. The
// result is stored in a variable, so it cannot serve a void function.
#define PASS_ON(Result, name, params, args)       \
  decltype(&name) real##name;                     \
  Result WINAPI hook##name params {               \
    Call call(#name);                             \
    Result result = call.scripted ? (Result)call.result() : real##name args; \
    call.done("", "");                            \
    return result;                                \
  }
// As PASS_ON but quiet and without a look at the script: the real function always runs, so a
// result scripted for one of these names is not used.
#define PASS_QUIET(Result, name, params, args)    \
  decltype(&name) real##name;                     \
  Result WINAPI hook##name params {               \
    Call call(#name, false);                      \
    Result result = real##name args;              \
    call.done("", "");                            \
    return result;                                \
  }

// A scripted NULL plays a window that could not be created, and no real window is made then.
PASS_ON(HWND, CreateWindowExW, (DWORD ex, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y,
                                int w, int h, HWND parent, HMENU menu, HINSTANCE instance,
                                LPVOID param),
        (ex, cls, title, style, x, y, w, h, parent, menu, instance, param))
PASS_ON(HWND, SetFocus, (HWND window), (window))
PASS_ON(HWND, GetFocus, (), ())
PASS_ON(DWORD, GetEnvironmentVariableW, (LPCWSTR name, LPWSTR value, DWORD size),
        (name, value, size))
PASS_QUIET(BOOL, ClientToScreen, (HWND window, LPPOINT point), (window, point))
PASS_QUIET(BOOL, DrawFocusRect, (HDC dc, const RECT* r), (dc, r))
PASS_QUIET(BOOL, PtInRect, (const RECT* r, POINT p), (r, p))

// The shell's file operations: what, from where, to where, with which flags.
std::string pathList(const WCHAR* list) {
  // Allowed for operations without a target, such as a delete, where pTo may be NULL.
  if (list == NULL) return "NULL";
  std::string text = "{";
  // The list is paths that each end in a null, with one more null after the last. Stepping by the
  // length plus one lands on the next path or on that final null, so two paths take two turns. An
  // empty list gives {}.
  for (const WCHAR* at = list; *at; at += wcslen(at) + 1) {
    // A size above 1 means something already follows the opening brace, so the comma goes between
    // paths and not before the first.
    if (text.size() > 1) text += ", ";
    text += wstr(at);
  }
  return text + "}";
}

decltype(&SHFileOperationW) realSHFileOperationW;
// Zero means success here, the reverse of the BOOL hooks around it. A scripted result leaves the
// files untouched, while the log still names them.
int WINAPI hookSHFileOperationW(LPSHFILEOPSTRUCTW operation) {
  Call call("SHFileOperationW");
  int result = call.scripted ? (int)call.result() : realSHFileOperationW(operation);
  call.done(join({num(operation->wFunc), pathList(operation->pFrom), pathList(operation->pTo),
                  hex(operation->fFlags)}),
            num(result));
  return result;
}

decltype(&GetKeyState) realGetKeyState;
// A key held down shows in the high bit, so a scripted 0x8000 becomes a negative SHORT and reads
// as pressed.
SHORT WINAPI hookGetKeyState(int key) {
  Call call("GetKeyState", false);
  SHORT result = call.scripted ? (SHORT)call.result() : realGetKeyState(key);
  call.done("", "");
  return result;
}

// A scripted result keeps the call away from the real clipboard: scripting 0 for OpenClipboard
// plays one that another window holds open.
PASS_ON(BOOL, OpenClipboard, (HWND window), (window))
PASS_ON(BOOL, CloseClipboard, (), ())
PASS_ON(BOOL, EmptyClipboard, (), ())
PASS_ON(HANDLE, GetClipboardData, (UINT format), (format))
PASS_ON(HANDLE, SetClipboardData, (UINT format, HANDLE data), (format, data))
PASS_ON(BOOL, IsClipboardFormatAvailable, (UINT format), (format))
// RegisterClipboardFormatW, GlobalAlloc and the other HGLOBAL calls, CreatePopupMenu,
// DestroyMenu and SetForegroundWindow: hooked once, by the OLE drops' hooks (hooks_ole.cpp).
PASS_QUIET(int, lstrcmpW, (LPCWSTR a, LPCWSTR b), (a, b))
PASS_QUIET(LRESULT, CallWindowProcW, (WNDPROC proc, HWND window, UINT msg, WPARAM w, LPARAM l),
           (proc, window, msg, w, l))
PASS_QUIET(LRESULT, SendMessageW, (HWND window, UINT msg, WPARAM w, LPARAM l), (window, msg, w, l))
PASS_QUIET(int, GetWindowTextW, (HWND window, LPWSTR text, int size), (window, text, size))
// Icons dragged onto an icon and out of the desktop (icon_drag.cpp, icon_drop.cpp).
PASS_ON(HWND, SetCapture, (HWND window), (window))
PASS_ON(BOOL, ReleaseCapture, (), ())
PASS_QUIET(HWND, GetCapture, (), ())
PASS_QUIET(HWND, WindowFromPoint, (POINT p), (p))
PASS_QUIET(HWND, GetAncestor, (HWND window, UINT kind), (window, kind))
PASS_QUIET(SHORT, GetAsyncKeyState, (int key), (key))
PASS_QUIET(BOOL, ScreenToClient, (HWND window, LPPOINT point), (window, point))
PASS_ON(HRESULT, SHBindToParent, (PCIDLIST_ABSOLUTE list, REFIID id, void** out,
                                  PCUITEMID_CHILD* last),
        (list, id, out, last))

}  // namespace

// Lets hooks in other files add to the record, which is private to this one.
void noteShellCall(const char* name) { shellCall(name); }

// Counts distinct handles, so it comes back to zero once each drawn icon has been destroyed with
// success.
int liveIcons() {
  std::lock_guard<std::mutex> hold(iconLock);
  return (int)drawnIcons.size();
}

// Clears the calls alone. The drawn icons stay, as they are still live whatever a test wants to
// forget.
void forgetShellCalls() {
  std::lock_guard<std::mutex> hold(iconLock);
  shellCalls.clear();
}

// Gives a copy in call order with repeats kept, so the caller needs no lock: from A on thread 7, B
// on 9 and A on 7, thread 7 gets A, A.
std::vector<std::string> shellCallsOnThread(DWORD thread) {
  std::lock_guard<std::mutex> hold(iconLock);
  std::vector<std::string> names;
  for (const auto& call : shellCalls) {
    if (call.first == thread) names.push_back(call.second);
  }
  return names;
}

// The name must be spelled as the module imports it, since it is also the text matched. Write the
// DLL in lower case: hookFor lowers the import's DLL name but compares the entry's as it stands.
// The address of the real pointer is stored so that patching can fill it.
#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

// A hook defined above but not listed here is not patched in, and its real pointer stays null. The
// DLL has to be the one the module imports the function from, as both names must match.
void addIconHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK("shell32.dll", SHGetFileInfoW),
      HOOK("shell32.dll", SHGetImageList),
      HOOK("shell32.dll", SHParseDisplayName),
      HOOK("shell32.dll", SHGetDesktopFolder),
      HOOK("shell32.dll", SHGetKnownFolderPath),
      HOOK("shell32.dll", SHGetSetSettings),
      HOOK("ole32.dll", CoCreateInstance),
      HOOK("ole32.dll", CoTaskMemFree),
      HOOK("kernel32.dll", ReadDirectoryChangesW),
      HOOK("kernel32.dll", GetOverlappedResult),
      HOOK("kernel32.dll", CancelIo),
      HOOK("kernel32.dll", ResetEvent),
      HOOK("kernel32.dll", GetDriveTypeW),
      HOOK("kernel32.dll", ExpandEnvironmentStringsW),
      HOOK("kernel32.dll", lstrcmpiW),
      HOOK("kernel32.dll", lstrcpyW),
      HOOK("kernel32.dll", MulDiv),
      HOOK("user32.dll", SystemParametersInfoW),
      HOOK("user32.dll", DrawIconEx),
      HOOK("user32.dll", CreateIconFromResourceEx),
      HOOK("user32.dll", DestroyIcon),
      HOOK("user32.dll", DrawTextW),
      HOOK("user32.dll", OffsetRect),
      HOOK("gdi32.dll", CreateFontIndirectW),
      HOOK("gdi32.dll", ExtTextOutW),
      HOOK("gdi32.dll", GetTextExtentPoint32W),
      HOOK("shell32.dll", ShellExecuteExW),
      HOOK("user32.dll", TrackPopupMenuEx),
      HOOK("user32.dll", CreateWindowExW),
      HOOK("user32.dll", SetFocus),
      HOOK("user32.dll", GetFocus),
      HOOK("kernel32.dll", GetEnvironmentVariableW),
      HOOK("user32.dll", ClientToScreen),
      HOOK("user32.dll", DrawFocusRect),
      HOOK("user32.dll", PtInRect),
      HOOK("shell32.dll", SHFileOperationW),
      HOOK("user32.dll", GetKeyState),
      HOOK("user32.dll", OpenClipboard),
      HOOK("user32.dll", CloseClipboard),
      HOOK("user32.dll", EmptyClipboard),
      HOOK("user32.dll", GetClipboardData),
      HOOK("user32.dll", SetClipboardData),
      HOOK("user32.dll", IsClipboardFormatAvailable),
      HOOK("kernel32.dll", lstrcmpW),
      HOOK("user32.dll", CallWindowProcW),
      HOOK("user32.dll", SendMessageW),
      HOOK("user32.dll", GetWindowTextW),
      HOOK("user32.dll", SetCapture),
      HOOK("user32.dll", ReleaseCapture),
      HOOK("user32.dll", GetCapture),
      HOOK("user32.dll", WindowFromPoint),
      HOOK("user32.dll", GetAncestor),
      HOOK("user32.dll", GetAsyncKeyState),
      HOOK("user32.dll", ScreenToClient),
      HOOK("shell32.dll", SHBindToParent),
  };
  // Adds after the entries already there, so the other groups of hooks stay in the table.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
