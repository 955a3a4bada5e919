#include "drop/drop_streams.h"

#include "drop/drop_names.h"
#include "drop/drop_path.h"

enum {
  // "\\?\UNC\", a path, and ":" NAME ":$DATA" (a stream name has up to 255 units)
  StreamPathUnits = 8 + DropPathSize + 1 + 255 + 6,
  StreamNameUnits = MAX_PATH + 36,  // as the system's stream listing writes them
  HostPieceSize = 64 * 1024
};

static const WCHAR MarkSuffix[] = L":Zone.Identifier";

// The system's stream listing, looked up when first needed: older systems lack it.
struct StreamFound {
  LARGE_INTEGER size;
  WCHAR name[StreamNameUnits];
};
typedef HANDLE(WINAPI* FindFirstStreamFunction)(LPCWSTR, int, void*, DWORD);
typedef BOOL(WINAPI* FindNextStreamFunction)(HANDLE, void*);
static FindFirstStreamFunction findFirstStream;
static FindNextStreamFunction findNextStream;
static volatile LONG streamFunctionsLooked;

// Pieces of a copy made on the host's thread pass through here (one such copy at a time).
static BYTE hostBuffer[HostPieceSize];

static WCHAR upperAscii(WCHAR c) { return c >= L'a' && c <= L'z' ? (WCHAR)(c - 32) : c; }

static BOOL sameAsciiName(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && upperAscii(*a) == upperAscii(*b)) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static void lookUpStreamFunctions() {
  if (streamFunctionsLooked) return;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel != NULL) {
    findFirstStream = (FindFirstStreamFunction)(void*)GetProcAddress(kernel, "FindFirstStreamW");
    findNextStream = (FindNextStreamFunction)(void*)GetProcAddress(kernel, "FindNextStreamW");
  }
  InterlockedExchange(&streamFunctionsLooked, 1);
}

// path followed by suffix in out (StreamPathUnits); a path that would pass the system's usual
// limit is written in its long form ("\\?\C:\..." or "\\?\UNC\server\..."). False when it
// does not fit.
static BOOL streamPath(LPCWSTR path, LPCWSTR suffix, WCHAR* out) {
  size_t pathLength = unitsOf(path);
  size_t suffixLength = unitsOf(suffix);
  const WCHAR* prefix = L"";
  size_t skip = 0;
  BOOL longForm = path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.');
  if (pathLength + suffixLength >= MAX_PATH && !longForm) {
    if (path[0] == L'\\' && path[1] == L'\\') {
      prefix = L"\\\\?\\UNC\\";
      skip = 2;
    } else if (path[0] != 0 && path[1] == L':') {
      prefix = L"\\\\?\\";
    }
  }
  size_t prefixLength = unitsOf(prefix);
  if (prefixLength + pathLength - skip + suffixLength >= StreamPathUnits) return FALSE;
  size_t at = 0;
  for (size_t i = 0; i < prefixLength; ++i) out[at++] = prefix[i];
  for (size_t i = skip; i < pathLength; ++i) out[at++] = path[i];
  for (size_t i = 0; i <= suffixLength; ++i) out[at++] = suffix[i];
  return TRUE;
}

// A source stream's open failed because there is no such stream (or the file system has none).
static BOOL isAbsent(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_INVALID_PARAMETER ||
         error == ERROR_NOT_SUPPORTED;
}

struct StreamCopy {
  DropControl* control;
  LPCWSTR source;
  LPCWSTR destination;
  BOOL afterSystemCopy;
  LONGLONG done;   // bytes of all streams so far, the main one included
  LONGLONG total;  // of the main stream and the streams met so far
};

// Writes what is left of `in` to `out` piece by piece. 1 when all is written, 0 when a write
// failed, -1 when a read failed or the item was ended (the last error says which).
static int copyStreamContents(StreamCopy* copy, HANDLE in, HANDLE out) {
  BYTE* buffer = copy->control != NULL ? copy->control->buffer : hostBuffer;
  DWORD pieceSize = copy->control != NULL ? (DWORD)DropPieceSize : (DWORD)HostPieceSize;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, pieceSize, &got, NULL)) return -1;
    if (got == 0) return 1;
    DWORD put = 0;
    if (!WriteFile(out, buffer, got, &put, NULL) || put != got) return 0;
    copy->done += got;
    if (copy->control != NULL && !pieceCopied(copy->control, copy->done, copy->total)) {
      SetLastError(ERROR_REQUEST_ABORTED);
      return -1;
    }
  }
}

// Copies the stream `suffix` (":NAME" or ":NAME:$DATA") of the source; false only when the copy
// must fail.
static BOOL copyOneStream(StreamCopy* copy, LPCWSTR suffix, BOOL listed) {
  WCHAR from[StreamPathUnits];
  WCHAR to[StreamPathUnits];
  if (!streamPath(copy->source, suffix, from) || !streamPath(copy->destination, suffix, to)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  if (copy->afterSystemCopy && listed) {
    // The system's copy carries every stream where the destination can hold them.
    HANDLE there = CreateFileW(to, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
    if (there != INVALID_HANDLE_VALUE) {
      CloseHandle(there);
      return TRUE;
    }
  }
  HANDLE in = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (in == INVALID_HANDLE_VALUE) return isAbsent(GetLastError());  // none: none is made
  LARGE_INTEGER size;
  if (GetFileSizeEx(in, &size)) copy->total += size.QuadPart;
  // A destination that cannot take the stream leaves it out; the failed open shows it.
  HANDLE out = CreateFileW(to, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return TRUE;
  }
  int written = copyStreamContents(copy, in, out);
  DWORD error = GetLastError();
  if (!CloseHandle(out) && written == 1) written = 0;
  CloseHandle(in);
  if (written != 1) DeleteFileW(to);  // never a stream cut short
  SetLastError(error);
  return written >= 0;
}

BOOL copyStreams(DropControl* control, LPCWSTR source, LPCWSTR destination, LONGLONG mainSize,
                 BOOL afterSystemCopy) {
  StreamCopy copy = {control, source, destination, afterSystemCopy, mainSize, mainSize};
  lookUpStreamFunctions();
  StreamFound found;
  HANDLE search = findFirstStream != NULL && findNextStream != NULL
                      ? findFirstStream(source, 0, &found, 0)
                      : INVALID_HANDLE_VALUE;
  if (search == INVALID_HANDLE_VALUE) {
    // No listing here (or none on this file system): the mark of the web by its name.
    return copyOneStream(&copy, MarkSuffix, FALSE);
  }
  BOOL copied = TRUE;
  do {
    found.name[StreamNameUnits - 1] = 0;
    if (found.name[0] == L':' && found.name[1] == L':') continue;  // "::$DATA", the file itself
    copied = copyOneStream(&copy, found.name, TRUE);
  } while (copied && findNextStream(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  SetLastError(error);
  return copied;
}

void removeStreamsLeft(LPCWSTR path) {
  WCHAR stream[StreamPathUnits];
  if (!streamPath(path, MarkSuffix, stream)) return;
  if (GetFileAttributesW(stream) != INVALID_FILE_ATTRIBUTES) DeleteFileW(stream);
}

void moveStreamsLeft(LPCWSTR from, LPCWSTR to) {
  WCHAR fromStream[StreamPathUnits];
  WCHAR toStream[StreamPathUnits];
  if (!streamPath(from, MarkSuffix, fromStream) || !streamPath(to, MarkSuffix, toStream)) return;
  if (GetFileAttributesW(fromStream) == INVALID_FILE_ATTRIBUTES) return;
  if (!MoveFileExW(fromStream, toStream, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(fromStream);
  }
}

BOOL isStreamOfListedFile(WCHAR* folder, const WCHAR* name) {
  size_t nameLength = unitsOf(name);
  size_t markLength = unitsOf(MarkSuffix);
  if (nameLength <= markLength || !sameAsciiName(name + nameLength - markLength, MarkSuffix)) {
    return FALSE;
  }
  size_t folderLength = unitsOf(folder);
  size_t fileLength = nameLength - markLength;
  if (folderLength + 1 + fileLength >= DropPathSize) return FALSE;
  folder[folderLength] = L'\\';
  for (size_t i = 0; i < fileLength; ++i) folder[folderLength + 1 + i] = name[i];
  folder[folderLength + 1 + fileLength] = 0;
  DWORD attributes = GetFileAttributesW(folder);
  folder[folderLength] = 0;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
