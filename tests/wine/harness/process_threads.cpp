/*
 * Lists the process's threads and works out where they started. Ids come from a thread snapshot
 * filtered by owner, and a later census is set against an earlier one by id. For the module filter
 * and the text alike, a thread's start address is asked of ntdll and then mapped to the module
 * that holds it. Threads are opened just for that query, so a list of ids keeps no handle open.
 */
#include "harness/process_threads.h"

#include <tlhelp32.h>

#include <stdio.h>

#include <algorithm>

namespace {

// NtQueryInformationThread's ThreadQuerySetWin32StartAddress: looked up at run time, as the
// import libraries do not declare it.
const ULONG ThreadQuerySetWin32StartAddress = 9;
typedef LONG(WINAPI* QueryThreadCall)(HANDLE, ULONG, PVOID, ULONG, PULONG);

void* startAddress(DWORD id) {
  static QueryThreadCall query =
      (QueryThreadCall)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread");
  if (query == NULL) return NULL;
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
  if (thread == NULL) return NULL;
  void* start = NULL;
  // Zero is success; after any other status the address goes back to null, which callers take as
  // unknown.
  if (query(thread, ThreadQuerySetWin32StartAddress, &start, sizeof start, NULL) != 0) start = NULL;
  CloseHandle(thread);
  return start;
}

HMODULE moduleAt(void* address) {
  HMODULE module = NULL;
  // The first flag makes the call read its name argument as an address. The second takes no
  // reference, so no FreeLibrary is owed and the module can still unload.
  if (address == NULL ||
      !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          (LPCSTR)address, &module)) {
    return NULL;
  }
  return module;
}

std::string startText(DWORD id) {
  void* start = startAddress(id);
  if (start == NULL) return "?";
  HMODULE module = moduleAt(start);
  char name[MAX_PATH] = "";
  char text[MAX_PATH + 32];
  // A start outside every module is shown as the bare address.
  if (module == NULL || GetModuleFileNameA(module, name, sizeof name) == 0) {
    snprintf(text, sizeof text, "%p", start);
    return text;
  }
  const char* base = name;
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  // A module loaded at 0x10000000 with a start at 0x10001230 gives "+0x1230", which stays the same
  // wherever the module is loaded.
  snprintf(text, sizeof text, "%s+0x%llx", base,
           (unsigned long long)((const char*)start - (const char*)module));
  return text;
}

}  // namespace

std::vector<DWORD> processThreadIds() {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  // Thread32First fails unless the size is filled in first.
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry)) {
    // A thread snapshot covers the whole system, whatever process id it was given.
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
  }
  CloseHandle(snap);
  return ids;
}

std::vector<DWORD> threadsSince(const std::vector<DWORD>& before) {
  std::vector<DWORD> fresh;
  for (DWORD id : processThreadIds()) {
    if (std::find(before.begin(), before.end(), id) == before.end()) fresh.push_back(id);
  }
  return fresh;
}

std::vector<DWORD> threadsStartedIn(const std::vector<DWORD>& threads, HMODULE module) {
  std::vector<DWORD> in;
  // moduleAt gives null for an unknown start too, so a null `module` would otherwise match those
  // threads.
  if (module == NULL) return in;
  for (DWORD id : threads) {
    if (moduleAt(startAddress(id)) == module) in.push_back(id);
  }
  return in;
}

std::string threadStarts(const std::vector<DWORD>& threads) {
  std::string text;
  for (DWORD id : threads) {
    if (!text.empty()) text += ", ";
    text += startText(id);
  }
  return text;
}
