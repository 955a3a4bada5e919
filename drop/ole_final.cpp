/*
 * Carries a new file from its temporary name to its final one. A caller makes the temporary file,
 * writes it, may mark it as downloaded and then calls putUnderFinalName, which renames it or
 * removes it, so the temporary name is not to be used afterwards. Marking tries the attachment
 * services first and falls back to writing the zone stream by hand. Boxes are held back once the
 * control says that the item or the module is ending.
 */
#define CINTERFACE
#define COBJMACROS
#include "drop/ole_final.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string.h>
#include <wchar.h>

#include "drop/drop_box.h"
#include "drop/drop_replace.h"
#include "drop/drop_streams.h"
#include "drop/ole_ids.h"

// Temporary files are named kvlXXXX.tmp by the system, as an overwrite's are.
static const WCHAR TempPrefix[] = L"kvl";
static const WCHAR ErrorTitle[] = L"kVale - ERROR!";
static const char ZoneText[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
// The module's own identity for the attachment services' prompts and policy.
static const GUID ModuleClient = {
    0x6b1f2a4e, 0x3d57, 0x4c21, {0x9a, 0x80, 0x5e, 0x17, 0xc4, 0x2d, 0x61, 0x0b}};

void showOleDropError(const DropControl* control, const WCHAR* text, const WCHAR* name) {
  if (control != NULL && *control->stopping) return;
  // Room for the longest case: 127 units of text, the line break, 259 of the name and the
  // terminator make 388, which is MAX_PATH + 128.
  WCHAR body[MAX_PATH + 128];
  size_t used = 0;
  for (; text[used] != 0 && used < 127; ++used) body[used] = text[used];
  if (name != NULL && name[0] != 0) {
    body[used++] = L'\n';
    for (size_t i = 0; name[i] != 0 && i < MAX_PATH - 1; ++i) body[used++] = name[i];
  }
  body[used] = 0;
  dropBoxW(body, ErrorTitle, MB_SYSTEMMODAL | MB_ICONERROR);
}

BOOL makeTemporaryFile(LPCWSTR folder, WCHAR* temp) {
  temp[0] = 0;
  // With 0 as the number the system also creates the file, so the name is taken from here on and
  // the file must be removed if unused.
  return GetTempFileNameW(folder, TempPrefix, 0, temp) != 0;
}

void dropTemporaryFile(LPCWSTR temp) {
  DeleteFileW(temp);
  removeStreamsLeft(temp);
}

static BOOL renameTemporary(LPCWSTR temp, LPCWSTR final, DWORD flags) {
  if (!MoveFileExW(temp, final, flags | MOVEFILE_WRITE_THROUGH)) return FALSE;
  moveStreamsLeft(temp, final);
  return TRUE;
}

BOOL putUnderFinalName(DropControl* control, LPCWSTR temp, LPCWSTR final) {
  // No replace flag, so a taken name fails here instead of being overwritten. GetLastError must
  // follow at once, before another call changes it.
  if (renameTemporary(temp, final, 0)) return TRUE;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    BOOL yes = FALSE;
    if (!itemEnded(control)) {
      yes = dropBoxW(L"File already exists. Overwrite?", final,
                        MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO) == IDYES;
    }
    // The old file may be open for a moment elsewhere (the icons' look at it, a scanner).
    if (yes && !itemEnded(control) && moveOverHeldFile(control, temp, final)) {
      moveStreamsLeft(temp, final);
      return TRUE;
    }
    // A No, or an item that ended meanwhile, brings no error box; the temporary file is removed
    // below either way.
    if (yes && !itemEnded(control)) showOleDropError(control, L"Operation Failed!", final);
  } else {
    showOleDropError(control, L"Operation Failed!", final);
  }
  dropTemporaryFile(temp);
  return FALSE;
}

static BOOL markThroughAttachmentServices(LPCWSTR path, LPCWSTR finalName, LPCWSTR source) {
  IAttachmentExecute* services = NULL;
  if (FAILED(CoCreateInstance(IdAttachmentServicesClass, NULL, CLSCTX_INPROC_SERVER,
                              IdAttachmentExecute, (void**)&services))) {
    return FALSE;
  }
  HRESULT result = IAttachmentExecute_SetClientGuid(services, ModuleClient);
  if (SUCCEEDED(result)) result = IAttachmentExecute_SetLocalPath(services, path);
  if (SUCCEEDED(result)) result = IAttachmentExecute_SetFileName(services, finalName);
  if (SUCCEEDED(result) && source != NULL) result = IAttachmentExecute_SetSource(services, source);
  if (SUCCEEDED(result)) result = IAttachmentExecute_Save(services);
  IAttachmentExecute_Release(services);
  return SUCCEEDED(result);
}

void markAsDownloaded(LPCWSTR path, LPCWSTR finalName, LPCWSTR source) {
  // The services need COM started on this thread; without it their creation fails and the stream
  // is written instead.
  if (markThroughAttachmentServices(path, finalName, source)) return;
  static const WCHAR Suffix[] = L":Zone.Identifier";
  WCHAR stream[MAX_PATH + sizeof Suffix / sizeof Suffix[0]];
  size_t length = wcslen(path);
  if (length >= MAX_PATH) return;
  memcpy(stream, path, length * sizeof(WCHAR));
  memcpy(stream + length, Suffix, sizeof Suffix);
  HANDLE out = CreateFileW(stream, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           NULL);
  if (out == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(out, ZoneText, sizeof ZoneText - 1, &put, NULL);
  CloseHandle(out);
}
