// Hooks for the kernel32 and shell32 functions the module imports.
#include <windows.h>

#include <shellapi.h>

#include <atomic>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::str;

namespace hooks {

namespace {

// These hooks record file, library, text and drop calls, and where a function writes to a buffer
// they add what it wrote to the result's text. Such output is read only after the call and only
// where the result says that it is there, since the buffer may otherwise hold nothing readable.
// Two delays, set through slowFileLooks and slowMoves, hold up GetFileAttributesW and MoveFileExW
// before their Call is opened. addSystemHooks ties each hook to the real pointer it forwards
// through.
decltype(&DisableThreadLibraryCalls) realDisableThreadLibraryCalls;
BOOL WINAPI hookDisableThreadLibraryCalls(HMODULE module) {
  Call call("DisableThreadLibraryCalls");
  BOOL result = call.scripted ? (BOOL)call.result() : realDisableThreadLibraryCalls(module);
  call.done(ptr(module), num(result));
  return result;
}

decltype(&GetFileAttributesA) realGetFileAttributesA;
DWORD WINAPI hookGetFileAttributesA(LPCSTR path) {
  Call call("GetFileAttributesA");
  DWORD result = call.scripted ? (DWORD)call.result() : realGetFileAttributesA(path);
  call.done(str(path), hex(result));
  return result;
}

// Atomic, so that a test can change the delay while another thread is inside the hook.
std::atomic<int> slowFileLookMs{0};

decltype(&GetFileAttributesW) realGetFileAttributesW;
DWORD WINAPI hookGetFileAttributesW(LPCWSTR path) {
  // The delay applies to scripted calls too. The test for more than 0 also keeps negative values
  // from Sleep, which takes an unsigned number: -1 would become INFINITE.
  if (slowFileLookMs > 0) Sleep(slowFileLookMs);
  Call call("GetFileAttributesW");
  DWORD result = call.scripted ? (DWORD)call.result() : realGetFileAttributesW(path);
  call.done(fmt::wstr(path), hex(result));
  return result;
}

decltype(&CopyFileW) realCopyFileW;
BOOL WINAPI hookCopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  Call call("CopyFileW");
  BOOL result = call.scripted ? (BOOL)call.result() : realCopyFileW(from, to, failIfExists);
  call.done(join({fmt::wstr(from), fmt::wstr(to), num(failIfExists)}), num(result));
  return result;
}

// The module's reference on its own library: the address it names by is shown as KVALE's code,
// the handle written after the result.
decltype(&GetModuleHandleExW) realGetModuleHandleExW;
BOOL WINAPI hookGetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  Call call("GetModuleHandleExW");
  BOOL result = call.scripted ? (BOOL)call.result() : realGetModuleHandleExW(flags, name, module);
  // With the FROM_ADDRESS flag (4), name is an address inside a module and not a string, so
  // reading it as text would run through code bytes.
  std::string nameText = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0
                             ? std::string("<code>")
                             : fmt::wstr(name);
  std::string resultText = num(result);
  if (result && module != nullptr) resultText += " " + ptr(*module);
  call.done(join({hex(flags), nameText, ptr(module)}), resultText);
  return result;
}

decltype(&FreeLibrary) realFreeLibrary;
BOOL WINAPI hookFreeLibrary(HMODULE module) {
  Call call("FreeLibrary");
  // A scripted result leaves the library's reference count as it was, so the module stays loaded.
  BOOL result = call.scripted ? (BOOL)call.result() : realFreeLibrary(module);
  call.done(ptr(module), num(result));
  return result;
}

// The name made is shown after the number: `= 1234 L"C:\\Desk\\kvl4D2.tmp"`.
decltype(&GetTempFileNameW) realGetTempFileNameW;
UINT WINAPI hookGetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) {
  Call call("GetTempFileNameW");
  UINT result = call.scripted ? (UINT)call.result()
                              : realGetTempFileNameW(folder, prefix, unique, name);
  std::string resultText = num(result);
  // 0 means failure, with no name to show. A scripted number creates no file and writes no name,
  // so the caller's buffer must already hold a terminated string.
  if (result != 0 && name != nullptr) resultText += " " + fmt::wstr(name);
  call.done(join({fmt::wstr(folder), fmt::wstr(prefix), num(unique), ptr(name)}), resultText);
  return result;
}

std::atomic<int> slowMoveMs{0};

decltype(&MoveFileExW) realMoveFileExW;
BOOL WINAPI hookMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // Waits before the move, so the source is still in its old place during the delay.
  if (slowMoveMs > 0) Sleep(slowMoveMs);
  Call call("MoveFileExW");
  BOOL result = call.scripted ? (BOOL)call.result() : realMoveFileExW(from, to, flags);
  call.done(join({fmt::wstr(from), fmt::wstr(to), hex(flags)}), num(result));
  return result;
}

decltype(&DeleteFileW) realDeleteFileW;
BOOL WINAPI hookDeleteFileW(LPCWSTR path) {
  Call call("DeleteFileW");
  BOOL result = call.scripted ? (BOOL)call.result() : realDeleteFileW(path);
  call.done(fmt::wstr(path), num(result));
  return result;
}

// The text written is shown after the count: `= 8 L"C:\\Desk"` (the terminator counts).
decltype(&MultiByteToWideChar) realMultiByteToWideChar;
int WINAPI hookMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length,
                                   LPWSTR buffer, int size) {
  Call call("MultiByteToWideChar");
  int result = call.scripted ? (int)call.result()
                             : realMultiByteToWideChar(codePage, flags, text, length, buffer, size);
  // A negative length means that text ends at its terminator. Otherwise it is a counted run that
  // may have none, and reading past length would leave the caller's data.
  std::string textArg = length < 0 ? str(text) : fmt::strn(text, (size_t)length);
  std::string resultText = num(result);
  // A size of 0 only asks for the room needed: "C:\Desk" with length -1 returns 8 but writes
  // nothing, so the number stands alone. The text is read by count, since a counted input is not
  // terminated in the output.
  if (buffer != nullptr && size > 0 && result > 0) {
    resultText += " " + fmt::wstrn(buffer, (size_t)result);
  }
  call.done(join({num(codePage), hex(flags), textArg, num(length), ptr(buffer), num(size)}),
            resultText);
  return result;
}

// A stream's size, for the copy's progress: shown as found.
decltype(&GetFileSizeEx) realGetFileSizeEx;
BOOL WINAPI hookGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  Call call("GetFileSizeEx");
  BOOL result = call.scripted ? (BOOL)call.result() : realGetFileSizeEx(file, size);
  std::string resultText = num(result);
  if (result && size != nullptr) resultText += " " + num((int64_t)size->QuadPart);
  call.done(join({ptr(file), ptr(size)}), resultText);
  return result;
}

// The long form written is shown after the count: `= 12 L"C:\Long Name"`.
decltype(&GetLongPathNameW) realGetLongPathNameW;
DWORD WINAPI hookGetLongPathNameW(LPCWSTR path, LPWSTR out, DWORD size) {
  Call call("GetLongPathNameW");
  DWORD result = call.scripted ? (DWORD)call.result() : realGetLongPathNameW(path, out, size);
  std::string resultText = num(result);
  // On success the result leaves out the terminator and is below size; when the buffer is too
  // small it is the size needed, terminator included. For the 12 characters of C:\Long Name, a
  // size of 13 returns 12 and the text is shown, while a size of 12 returns 13 and out is not
  // read.
  if (result > 0 && result < size && out != nullptr) resultText += " " + fmt::wstr(out);
  call.done(join({fmt::wstr(path), ptr(out), num(size)}), resultText);
  return result;
}

// Upper-cases in place: shown as it was given and, after the count, as it was left.
decltype(&CharUpperBuffW) realCharUpperBuffW;
DWORD WINAPI hookCharUpperBuffW(LPWSTR text, DWORD length) {
  Call call("CharUpperBuffW");
  // Must be taken before the call, which overwrites text; taken later, both copies would show
  // upper case. The buffer is counted and need not be terminated.
  std::string given = text != nullptr ? fmt::wstrn(text, length) : "NULL";
  DWORD result = call.scripted ? (DWORD)call.result() : realCharUpperBuffW(text, length);
  std::string resultText = num(result);
  if (text != nullptr) resultText += " " + fmt::wstrn(text, length);
  call.done(join({given, num(length)}), resultText);
  return result;
}

decltype(&DragAcceptFiles) realDragAcceptFiles;
void WINAPI hookDragAcceptFiles(HWND hwnd, BOOL accept) {
  Call call("DragAcceptFiles");
  // There is no result to give back, so a script here only keeps the real call from being made.
  if (!call.scripted) realDragAcceptFiles(hwnd, accept);
  call.doneNoResult(join({ptr(hwnd), num(accept)}));
}

decltype(&DragQueryFileW) realDragQueryFileW;
UINT WINAPI hookDragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
  Call call("DragQueryFileW");
  UINT result = call.scripted ? (UINT)call.result() : realDragQueryFileW(drop, index, buffer, size);
  // 0xFFFFFFFF asks for the count; shown as written in code.
  std::string indexText = index == 0xFFFFFFFFu ? hex(index) : num(index);
  std::string resultText = num(result);
  // With index 0xFFFFFFFF the result is the number of files, say 2, and buffer holds no name. With
  // a null buffer it is the length of a name. Only a real index with a buffer gives text to show,
  // read up to size characters at most.
  if (buffer != nullptr && size > 0 && index != 0xFFFFFFFFu && result > 0) {
    resultText += " " + fmt::wstrn(buffer, size);
  }
  call.done(join({ptr(drop), indexText, ptr(buffer), num(size)}), resultText);
  return result;
}

decltype(&DragQueryPoint) realDragQueryPoint;
BOOL WINAPI hookDragQueryPoint(HDROP drop, POINT* point) {
  Call call("DragQueryPoint");
  BOOL result = call.scripted ? (BOOL)call.result() : realDragQueryPoint(drop, point);
  // Shown whatever the result, because 0 only says that the drop was outside the client area and
  // the point is still filled in. A scripted call shows the point as the caller passed it.
  std::string pointText =
      point != nullptr ? "{" + num(point->x) + ", " + num(point->y) + "}" : "NULL";
  call.done(join({ptr(drop), pointText}), num(result));
  return result;
}

decltype(&DragFinish) realDragFinish;
void WINAPI hookDragFinish(HDROP drop) {
  Call call("DragFinish");
  // The real call frees the drop's memory, so afterwards only the handle's value may be used, as
  // the trace below does. A scripted call leaves the memory allocated.
  if (!call.scripted) realDragFinish(drop);
  call.doneNoResult(ptr(drop));
}

}  // namespace

#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

// The delay holds for all later calls until it is set again; 0 turns it off.
void slowFileLooks(int ms) { slowFileLookMs = ms; }
void slowMoves(int ms) { slowMoveMs = ms; }

void addSystemHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK("kernel32.dll", DisableThreadLibraryCalls),
      HOOK("kernel32.dll", GetFileAttributesA),
      HOOK("kernel32.dll", GetFileAttributesW),
      HOOK("kernel32.dll", CopyFileW),
      HOOK("kernel32.dll", GetTempFileNameW),
      HOOK("kernel32.dll", MoveFileExW),
      HOOK("kernel32.dll", DeleteFileW),
      HOOK("kernel32.dll", GetModuleHandleExW),
      HOOK("kernel32.dll", FreeLibrary),
      HOOK("kernel32.dll", MultiByteToWideChar),
      HOOK("kernel32.dll", GetFileSizeEx),
      HOOK("kernel32.dll", GetLongPathNameW),
      HOOK("user32.dll", CharUpperBuffW),
      HOOK("shell32.dll", DragAcceptFiles),
      HOOK("shell32.dll", DragQueryFileW),
      HOOK("shell32.dll", DragQueryPoint),
      HOOK("shell32.dll", DragFinish),
  };
  // The rows are copied, so the local array may go; the names and pointer addresses in them have
  // static lifetime.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
