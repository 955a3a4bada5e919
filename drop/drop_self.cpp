#include "drop/drop_self.h"

#include "drop/drop_names.h"
#include "drop/drop_path.h"

enum { RealPathUnits = 4 * DropPathSize };  // a resolved path may pass the usual limit

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPWSTR, DWORD, DWORD);

static BOOL startsWith(const WCHAR* text, const WCHAR* prefix) {
  while (*prefix != 0 && *text == *prefix) {
    ++text;
    ++prefix;
  }
  return *prefix == 0;
}

static void copyText(WCHAR* to, const WCHAR* from, size_t size) {
  size_t i = 0;
  for (; i + 1 < size && from[i] != 0; ++i) to[i] = from[i];
  to[i] = 0;
}

// The path the handle's file system gives for the folder (links and junctions resolved, each
// name in its long form and its own case); older systems lack the call.
static BOOL finalPathOf(LPCWSTR path, WCHAR* out) {
  static FinalPathFunction finalPath;
  static BOOL looked;
  if (!looked) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel != NULL) {
      finalPath = (FinalPathFunction)(void*)GetProcAddress(kernel, "GetFinalPathNameByHandleW");
    }
    looked = TRUE;
  }
  if (finalPath == NULL) return FALSE;
  HANDLE folder = CreateFileW(path, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (folder == INVALID_HANDLE_VALUE) return FALSE;
  DWORD length = finalPath(folder, out, RealPathUnits, 0);  // normalized, with its drive letter
  CloseHandle(folder);
  return length > 0 && length < RealPathUnits;
}

// The real path of `path` in upper case, without the "\\?\" form and without a closing "\".
static void realPathOf(LPCWSTR path, WCHAR* out) {
  WCHAR found[RealPathUnits];
  if (!finalPathOf(path, found)) {
    // Where links cannot be resolved, short names are still made long.
    DWORD length = GetLongPathNameW(path, found, RealPathUnits);
    if (length == 0 || length >= RealPathUnits) copyText(found, path, RealPathUnits);
  }
  const WCHAR* from = found;
  size_t at = 0;
  if (startsWith(found, L"\\\\?\\UNC\\")) {
    from = found + 8;
    out[at++] = L'\\';
    out[at++] = L'\\';
  } else if (startsWith(found, L"\\\\?\\")) {
    from = found + 4;
  }
  copyText(out + at, from, RealPathUnits - at);
  size_t length = unitsOf(out);
  while (length > 0 && (out[length - 1] == L'\\' || out[length - 1] == L'/')) out[--length] = 0;
  for (size_t i = 0; i < length; ++i) {
    if (out[i] == L'/') out[i] = L'\\';
  }
  // File names are compared without regard to case, as the file system finds them.
  CharUpperBuffW(out, (DWORD)length);
}

BOOL holdsDesktopFolder(LPCWSTR dropped, LPCWSTR desktop) {
  WCHAR folder[RealPathUnits];
  WCHAR inside[RealPathUnits];
  realPathOf(dropped, folder);
  realPathOf(desktop, inside);
  if (folder[0] == 0 || inside[0] == 0) return FALSE;
  // The same folder, or one below it: "C:\A" holds "C:\A\B", not "C:\AB".
  if (!startsWith(inside, folder)) return FALSE;
  WCHAR next = inside[unitsOf(folder)];
  return next == 0 || next == L'\\';
}
