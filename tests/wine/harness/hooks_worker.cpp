// Hooks for what the drop worker calls: its thread, event and handles, the controlled copy, and
// the progress window with its message handling. Calls made on the worker's thread are
// recorded at that thread's own depth.
#include <windows.h>

#include <atomic>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;

namespace hooks {

namespace {

// These four are delays in milliseconds, and 0 means none. They are atomic because the hooks that
// read them may run on another thread than the one that sets them.
std::atomic<int> slowReadMs{0};
std::atomic<int> slowFolderStepMs{0};
std::atomic<int> slowWakeMs{0};
std::atomic<int> slowThreadEndMs{0};

decltype(&CreateThread) realCreateThread;
HANDLE WINAPI hookCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                               LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                               LPDWORD id) {
  Call call("CreateThread");
  // The real call writes the id here and not to the caller, so it is known for the watch even when
  // the caller passed a null id pointer. In a scripted call it stays 0, and the caller receives
  // that.
  DWORD madeId = 0;
  HANDLE result = call.scripted ? (HANDLE)call.result()
                                : realCreateThread(security, stack, start, param, flags, &madeId);
  if (id != nullptr) *id = madeId;
  // Unless it was created suspended, the new thread may already be running, and may even have
  // ended, when the watch hears of it. A failed creation is reported too, with a null handle.
  if (!call.scripted) watchThreadMade(result, madeId);
  call.done(join({ptr(security), num((uint64_t)stack), ptr((void*)start), ptr(param), hex(flags),
                  ptr(id)}),
            ptr(result));
  return result;
}

decltype(&FreeLibraryAndExitThread) realFreeLibraryAndExitThread;
void WINAPI hookFreeLibraryAndExitThread(HMODULE module, DWORD code) {
  // The delay comes before the Call is made, so the trace line appears when the thread is really
  // about to end and not when the delay begins.
  if (slowThreadEndMs > 0) Sleep(slowThreadEndMs);  // still running, its reference held
  Call call("FreeLibraryAndExitThread");
  // Everything that must be recorded has to happen before the real call. The thread ends inside
  // it, so no statement after it and no destructor of this frame would run.
  watchThreadEnds();
  call.doneNoResult(join({ptr(module), num(code)}));  // it does not return
  realFreeLibraryAndExitThread(module, code);
}

decltype(&CreateEventW) realCreateEventW;
HANDLE WINAPI hookCreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial,
                               LPCWSTR name) {
  Call call("CreateEventW");
  HANDLE result =
      call.scripted ? (HANDLE)call.result() : realCreateEventW(security, manual, initial, name);
  // The manual and initial flags are written out because they decide how the event behaves: a
  // manual-reset event stays set after a wait, and an automatic one lets a single waiter through.
  call.done(join({ptr(security), num(manual), num(initial), fmt::wstr(name)}), ptr(result));
  return result;
}

decltype(&SetEvent) realSetEvent;
BOOL WINAPI hookSetEvent(HANDLE event) {
  Call call("SetEvent");
  watchEventSet(event);  // before the real call: the waiter may be back at once
  // By now the watch has been told, so it also hears of a SetEvent that then fails or is scripted.
  BOOL result = call.scripted ? (BOOL)call.result() : realSetEvent(event);
  call.done(ptr(event), num(result));
  return result;
}

decltype(&WaitForSingleObject) realWaitForSingleObject;
DWORD WINAPI hookWaitForSingleObject(HANDLE object, DWORD ms) {
  Call call("WaitForSingleObject");
  // Told before the thread blocks, so a wait that does not return is still known to have begun.
  // watchWaitEnds is called for a timeout as well as for a signal.
  watchWaitBegins(object, ms);
  DWORD result = call.scripted ? (DWORD)call.result() : realWaitForSingleObject(object, ms);
  // Placed between the wake and watchWaitEnds, so for the length of the delay the watch still
  // counts the thread as waiting, although the object has been signalled. The result was taken
  // before and does not change.
  if (slowWakeMs > 0) Sleep(slowWakeMs);  // woken, not yet running again
  watchWaitEnds(object);
  // In hex an INFINITE wait reads as ffffffff, and a WAIT_TIMEOUT result as 102.
  call.done(join({ptr(object), hex(ms)}), hex(result));
  return result;
}

decltype(&CloseHandle) realCloseHandle;
BOOL WINAPI hookCloseHandle(HANDLE object) {
  Call call("CloseHandle");
  // Told before the real call: once the handle is closed, the system may give the same value to a
  // new object on another thread, and the watch could then confuse the two.
  watchHandleClosed(object);
  BOOL result = call.scripted ? (BOOL)call.result() : realCloseHandle(object);
  call.done(ptr(object), num(result));
  return result;
}

// The progress routine and its data are shown as given or NULL.
decltype(&CopyFileExW) realCopyFileExW;
BOOL WINAPI hookCopyFileExW(LPCWSTR from, LPCWSTR to, LPPROGRESS_ROUTINE routine, LPVOID data,
                            LPBOOL cancel, DWORD flags) {
  Call call("CopyFileExW");
  // The progress routine runs on this thread inside the real call, so hooked calls it makes are
  // recorded before CopyFileExW has its result.
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realCopyFileExW(from, to, routine, data, cancel, flags);
  call.done(join({fmt::wstr(from), fmt::wstr(to), routine ? "ROUTINE" : "NULL", ptr(data),
                  ptr(cancel), hex(flags)}),
            num(result));
  return result;
}

// The worker's own copy. Reads and writes are many (one per piece) and not written out.
decltype(&CreateFileW) realCreateFileW;
HANDLE WINAPI hookCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE templateFile) {
  Call call("CreateFileW");
  HANDLE result = call.scripted ? (HANDLE)call.result()
                                : realCreateFileW(path, access, share, security, disposition,
                                                  flags, templateFile);
  // Failure is INVALID_HANDLE_VALUE, not null, so it is written by name and stands out from a
  // handle.
  call.done(join({fmt::wstr(path), hex(access), hex(share), ptr(security), num(disposition),
                  hex(flags), ptr(templateFile)}),
            result == INVALID_HANDLE_VALUE ? std::string("INVALID_HANDLE_VALUE") : ptr(result));
  return result;
}

decltype(&ReadFile) realReadFile;
BOOL WINAPI hookReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got,
                         LPOVERLAPPED overlapped) {
  Call call("ReadFile", false);
  // Slept once per read, so the total grows with the number of pieces: slowReads(50) adds at least
  // a second to a file read in 20 of them. Scripted reads are delayed too.
  if (slowReadMs > 0) Sleep(slowReadMs);
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realReadFile(file, buffer, size, got, overlapped);
  call.done("", "");
  return result;
}

decltype(&WriteFile) realWriteFile;
BOOL WINAPI hookWriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD put,
                          LPOVERLAPPED overlapped) {
  Call call("WriteFile", false);
  // Writes have no delay of their own; a copy is slowed through its reads.
  BOOL result = call.scripted ? (BOOL)call.result()
                              : realWriteFile(file, buffer, size, put, overlapped);
  call.done("", "");
  return result;
}

decltype(&GetFileInformationByHandle) realGetFileInformationByHandle;
BOOL WINAPI hookGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  Call call("GetFileInformationByHandle");
  BOOL result = call.scripted ? (BOOL)call.result() : realGetFileInformationByHandle(file, info);
  // Only the address of the structure is traced, not the file details it receives.
  call.done(join({ptr(file), ptr(info)}), num(result));
  return result;
}

decltype(&SetFileTime) realSetFileTime;
BOOL WINAPI hookSetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                            const FILETIME* write) {
  Call call("SetFileTime");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetFileTime(file, creation, access, write);
  // The times themselves are not shown. The pointers tell which of the three were given, as a null
  // one leaves that time unchanged.
  call.done(join({ptr(file), ptr(creation), ptr(access), ptr(write)}), num(result));
  return result;
}

decltype(&SetFileAttributesW) realSetFileAttributesW;
BOOL WINAPI hookSetFileAttributesW(LPCWSTR path, DWORD attributes) {
  Call call("SetFileAttributesW");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetFileAttributesW(path, attributes);
  // The attributes are a set of flags, hence hex.
  call.done(join({fmt::wstr(path), hex(attributes)}), num(result));
  return result;
}

// The folder copy's walk: the searches begun and the folders made and removed are written out,
// the steps of a search are not.
decltype(&FindFirstFileW) realFindFirstFileW;
HANDLE WINAPI hookFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  Call call("FindFirstFileW");
  HANDLE result = call.scripted ? (HANDLE)call.result() : realFindFirstFileW(pattern, found);
  // As with CreateFileW, a failed search is INVALID_HANDLE_VALUE and is written by name. The entry
  // found is shown only by its address.
  call.done(join({fmt::wstr(pattern), ptr(found)}),
            result == INVALID_HANDLE_VALUE ? std::string("INVALID_HANDLE_VALUE") : ptr(result));
  return result;
}

decltype(&FindNextFileW) realFindNextFileW;
BOOL WINAPI hookFindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found) {
  Call call("FindNextFileW", false);
  // FindFirstFileW has no such delay. A search that yields 5 entries and is walked to its end
  // makes 5 calls here, four that deliver an entry and one that reports the end, so
  // slowFolderSteps(100) adds about 500 ms.
  if (slowFolderStepMs > 0) Sleep(slowFolderStepMs);
  BOOL result = call.scripted ? (BOOL)call.result() : realFindNextFileW(search, found);
  call.done("", "");
  return result;
}

decltype(&FindClose) realFindClose;
BOOL WINAPI hookFindClose(HANDLE search) {
  Call call("FindClose", false);
  // Search handles are closed here and not by CloseHandle, so watchHandleClosed does not hear of
  // them.
  BOOL result = call.scripted ? (BOOL)call.result() : realFindClose(search);
  call.done("", "");
  return result;
}

decltype(&CreateDirectoryW) realCreateDirectoryW;
BOOL WINAPI hookCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  Call call("CreateDirectoryW");
  // A result of 0 also covers a folder that already exists; the trace does not tell the reasons
  // apart.
  BOOL result = call.scripted ? (BOOL)call.result() : realCreateDirectoryW(path, security);
  call.done(join({fmt::wstr(path), ptr(security)}), num(result));
  return result;
}

decltype(&RemoveDirectoryW) realRemoveDirectoryW;
BOOL WINAPI hookRemoveDirectoryW(LPCWSTR path) {
  Call call("RemoveDirectoryW");
  // The system refuses to remove a folder that still has something in it, and the trace then shows
  // 0.
  BOOL result = call.scripted ? (BOOL)call.result() : realRemoveDirectoryW(path);
  call.done(fmt::wstr(path), num(result));
  return result;
}

decltype(&MsgWaitForMultipleObjects) realMsgWaitForMultipleObjects;
DWORD WINAPI hookMsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD ms,
                                           DWORD mask) {
  Call call("MsgWaitForMultipleObjects");
  // The result tells what ended the wait: with count 1, 0 is the handle and 1 is a message in the
  // queue. This hook neither reports to the wait watch nor applies the slowWakes delay.
  DWORD result = call.scripted ? (DWORD)call.result()
                               : realMsgWaitForMultipleObjects(count, handles, all, ms, mask);
  call.done(join({num(count), ptr(handles), num(all), num(ms), hex(mask)}), hex(result));
  return result;
}

decltype(&EnumThreadWindows) realEnumThreadWindows;
BOOL WINAPI hookEnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM param) {
  Call call("EnumThreadWindows");
  // The callback runs inside this call, once per window until it returns FALSE, so hooked calls it
  // makes are recorded before the result.
  BOOL result = call.scripted ? (BOOL)call.result() : realEnumThreadWindows(thread, proc, param);
  // A thread id differs from run to run, so a fixed word takes its place and traces stay
  // comparable.
  call.done(join({"THREAD", ptr((void*)proc), hex((uint64_t)param)}), num(result));
  return result;
}

decltype(&GetDlgItem) realGetDlgItem;
HWND WINAPI hookGetDlgItem(HWND dialog, int id) {
  Call call("GetDlgItem");
  HWND result = call.scripted ? (HWND)call.result() : realGetDlgItem(dialog, id);
  call.done(join({ptr(dialog), num(id)}), ptr(result));
  return result;
}

// The watch a module thread keeps on its own dialogs while it may show a box: the hook going in
// and out is written out, each event passed on is not (every window the thread makes).
decltype(&SetWindowsHookExW) realSetWindowsHookExW;
HHOOK WINAPI hookSetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE instance, DWORD thread) {
  Call call("SetWindowsHookExW");
  HHOOK result = call.scripted ? (HHOOK)call.result()
                               : realSetWindowsHookExW(kind, proc, instance, thread);
  // The usual case, a hook on the calling thread, is written as a fixed word because the id
  // changes between runs. Another id is printed as a number, and 0, which stands for all threads
  // of the desktop, as 0.
  call.done(join({num(kind), ptr((void*)proc), ptr(instance),
                  thread == GetCurrentThreadId() ? "THIS_THREAD" : num(thread)}),
            ptr(result));
  return result;
}

decltype(&UnhookWindowsHookEx) realUnhookWindowsHookEx;
BOOL WINAPI hookUnhookWindowsHookEx(HHOOK hook) {
  Call call("UnhookWindowsHookEx");
  // A scripted call leaves the real hook installed, so its procedure goes on being called.
  BOOL result = call.scripted ? (BOOL)call.result() : realUnhookWindowsHookEx(hook);
  call.done(ptr(hook), num(result));
  return result;
}

decltype(&CallNextHookEx) realCallNextHookEx;
LRESULT WINAPI hookCallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  Call call("CallNextHookEx", false);
  LRESULT result = call.scripted ? (LRESULT)call.result() : realCallNextHookEx(hook, code, wParam, lParam);
  call.done("", "");
  return result;
}

decltype(&CreateDialogIndirectParamW) realCreateDialogIndirectParamW;
HWND WINAPI hookCreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                           HWND parent, DLGPROC proc, LPARAM param) {
  Call call("CreateDialogIndirectParamW");
  // WM_INITDIALOG reaches the dialog procedure before this returns, so what the procedure does
  // there is recorded inside this call.
  HWND result = call.scripted ? (HWND)call.result()
                              : realCreateDialogIndirectParamW(instance, dialogTemplate, parent,
                                                               proc, param);
  // The template is a block of memory with no short text form, so a fixed word stands for it.
  call.done(join({ptr(instance), "<template>", ptr(parent), ptr((void*)proc), hex((uint64_t)param)}),
            ptr(result));
  return result;
}

decltype(&SetDlgItemTextW) realSetDlgItemTextW;
BOOL WINAPI hookSetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  Call call("SetDlgItemTextW");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetDlgItemTextW(dialog, id, text);
  call.done(join({ptr(dialog), num(id), fmt::wstr(text)}), num(result));
  return result;
}

// The message pump of the progress window, which runs after every piece: not written out.
decltype(&PeekMessageW) realPeekMessageW;
BOOL WINAPI hookPeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  Call call("PeekMessageW", false);
  // Besides looking in the queue, the real call delivers messages sent from other threads, so
  // window procedures can run inside it even when the result is 0.
  BOOL result = call.scripted ? (BOOL)call.result() : realPeekMessageW(msg, hwnd, first, last, remove);
  call.done(join({ptr(msg), ptr(hwnd), hex(first), hex(last), hex(remove)}), num(result));
  return result;
}

decltype(&IsDialogMessageW) realIsDialogMessageW;
BOOL WINAPI hookIsDialogMessageW(HWND dialog, LPMSG msg) {
  Call call("IsDialogMessageW", false);
  // A nonzero result means that the message has been handled as dialog input and must not be
  // translated or dispatched again. A scripted answer therefore steers the caller's pump without
  // the dialog seeing the message.
  BOOL result = call.scripted ? (BOOL)call.result() : realIsDialogMessageW(dialog, msg);
  call.done(join({ptr(dialog), ptr(msg)}), num(result));
  return result;
}

decltype(&TranslateMessage) realTranslateMessage;
BOOL WINAPI hookTranslateMessage(const MSG* msg) {
  Call call("TranslateMessage", false);
  // A key message may put a character message into the queue here, to be fetched by a later
  // PeekMessageW.
  BOOL result = call.scripted ? (BOOL)call.result() : realTranslateMessage(msg);
  call.done(ptr(msg), num(result));
  return result;
}

decltype(&DispatchMessageW) realDispatchMessageW;
LRESULT WINAPI hookDispatchMessageW(const MSG* msg) {
  Call call("DispatchMessageW", false);
  // The window's procedure runs inside this call, and its own hooked calls come before this one is
  // done.
  LRESULT result = call.scripted ? (LRESULT)call.result() : realDispatchMessageW(msg);
  call.done(ptr(msg), num((int64_t)result));
  return result;
}

}  // namespace

// Like the three setters below, this takes effect from the next hooked call and stays until it is
// set again. The hooks test for a value above 0, so 0 or a negative number turns the delay off.
void slowReads(int ms) { slowReadMs = ms; }
void slowFolderSteps(int ms) { slowFolderStepMs = ms; }
void slowWakes(int ms) { slowWakeMs = ms; }
void slowThreadEnds(int ms) { slowThreadEndMs = ms; }

// The library's name is part of each entry, as this table mixes kernel32 and user32. A function
// needs a hook and a real pointer named after it for its line to compile.
#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

void addWorkerHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK("kernel32.dll", CreateThread),
      HOOK("kernel32.dll", FreeLibraryAndExitThread),
      HOOK("kernel32.dll", CreateEventW),
      HOOK("kernel32.dll", SetEvent),
      HOOK("kernel32.dll", WaitForSingleObject),
      HOOK("kernel32.dll", CloseHandle),
      HOOK("kernel32.dll", CopyFileExW),
      HOOK("kernel32.dll", CreateFileW),
      HOOK("kernel32.dll", ReadFile),
      HOOK("kernel32.dll", WriteFile),
      HOOK("kernel32.dll", GetFileInformationByHandle),
      HOOK("kernel32.dll", SetFileTime),
      HOOK("kernel32.dll", SetFileAttributesW),
      HOOK("kernel32.dll", FindFirstFileW),
      HOOK("kernel32.dll", FindNextFileW),
      HOOK("kernel32.dll", FindClose),
      HOOK("kernel32.dll", CreateDirectoryW),
      HOOK("kernel32.dll", RemoveDirectoryW),
      HOOK("user32.dll", MsgWaitForMultipleObjects),
      HOOK("user32.dll", EnumThreadWindows),
      HOOK("user32.dll", GetDlgItem),
      HOOK("user32.dll", SetWindowsHookExW),
      HOOK("user32.dll", UnhookWindowsHookEx),
      HOOK("user32.dll", CallNextHookEx),
      HOOK("user32.dll", CreateDialogIndirectParamW),
      HOOK("user32.dll", SetDlgItemTextW),
      HOOK("user32.dll", PeekMessageW),
      HOOK("user32.dll", IsDialogMessageW),
      HOOK("user32.dll", TranslateMessage),
      HOOK("user32.dll", DispatchMessageW),
  };
  // Added behind what the table already holds, so the hook groups can be collected one after
  // another into the same table.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
