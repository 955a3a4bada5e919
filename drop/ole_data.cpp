#define CINTERFACE
#define COBJMACROS
#include "drop/ole_data.h"

#include <shlobj.h>
#include <string.h>

OleFormats TheOleFormats;

void registerOleFormats() {
  TheOleFormats.descriptorW = (CLIPFORMAT)RegisterClipboardFormatW(L"FileGroupDescriptorW");
  TheOleFormats.descriptorA = (CLIPFORMAT)RegisterClipboardFormatW(L"FileGroupDescriptor");
  TheOleFormats.contents = (CLIPFORMAT)RegisterClipboardFormatW(L"FileContents");
  TheOleFormats.urlW = (CLIPFORMAT)RegisterClipboardFormatW(L"UniformResourceLocatorW");
  TheOleFormats.urlA = (CLIPFORMAT)RegisterClipboardFormatW(L"UniformResourceLocator");
}

static void askFor(FORMATETC* format, CLIPFORMAT kind) {
  format->cfFormat = kind;
  format->ptd = NULL;
  format->dwAspect = DVASPECT_CONTENT;
  format->lindex = -1;
  format->tymed = TYMED_HGLOBAL;
}

static BOOL offers(IDataObject* data, CLIPFORMAT kind) {
  if (kind == 0) return FALSE;
  FORMATETC format;
  askFor(&format, kind);
  return IDataObject_QueryGetData(data, &format) == S_OK;
}

const BYTE* lockMedium(IDataObject* data, CLIPFORMAT kind, STGMEDIUM* medium, SIZE_T* size) {
  ZeroMemory(medium, sizeof *medium);
  *size = 0;
  if (kind == 0) return NULL;
  FORMATETC format;
  askFor(&format, kind);
  if (FAILED(IDataObject_GetData(data, &format, medium))) return NULL;
  if (medium->tymed != TYMED_HGLOBAL || medium->hGlobal == NULL) {
    ReleaseStgMedium(medium);
    ZeroMemory(medium, sizeof *medium);
    return NULL;
  }
  const BYTE* bytes = (const BYTE*)GlobalLock(medium->hGlobal);
  if (bytes == NULL) {
    ReleaseStgMedium(medium);
    ZeroMemory(medium, sizeof *medium);
    return NULL;
  }
  *size = GlobalSize(medium->hGlobal);
  return bytes;
}

void unlockMedium(STGMEDIUM* medium) {
  if (medium->hGlobal == NULL) return;
  GlobalUnlock(medium->hGlobal);
  ReleaseStgMedium(medium);
  ZeroMemory(medium, sizeof *medium);
}

HDROP readDroppedPaths(IDataObject* data) {
  STGMEDIUM medium;
  SIZE_T size;
  const BYTE* bytes = lockMedium(data, CF_HDROP, &medium, &size);
  if (bytes == NULL) return NULL;
  // A copy of our own: the source's medium is released now, and the drop engine frees its drop.
  HGLOBAL copy = size >= sizeof(DROPFILES) ? GlobalAlloc(GMEM_MOVEABLE, size) : NULL;
  BYTE* target = copy != NULL ? (BYTE*)GlobalLock(copy) : NULL;
  if (target != NULL) {
    memcpy(target, bytes, size);
    GlobalUnlock(copy);
  } else if (copy != NULL) {
    GlobalFree(copy);
    copy = NULL;
  }
  unlockMedium(&medium);
  return (HDROP)copy;
}

// The text of `kind` as UTF-16 into out (LinkTextUnits units, terminated); false when the data
// has none, or more than fits (then *tooLong).
static BOOL readText(IDataObject* data, CLIPFORMAT kind, BOOL wide, WCHAR* out, BOOL* tooLong) {
  STGMEDIUM medium;
  SIZE_T size;
  const BYTE* bytes = lockMedium(data, kind, &medium, &size);
  if (bytes == NULL) return FALSE;
  size_t units = 0;
  BOOL fits = TRUE;
  if (wide) {
    const WCHAR* text = (const WCHAR*)bytes;
    size_t limit = size / sizeof(WCHAR);
    while (units < limit && text[units] != 0) {
      if (units + 1 >= LinkTextUnits) {
        fits = FALSE;
        break;
      }
      out[units] = text[units];
      ++units;
    }
  } else {
    const char* text = (const char*)bytes;
    size_t length = 0;
    while (length < size && text[length] != 0) ++length;
    if (length >= LinkTextUnits) {
      fits = FALSE;
    } else if (length > 0) {
      units = (size_t)MultiByteToWideChar(CP_ACP, 0, text, (int)length, out, LinkTextUnits - 1);
      if (units == 0) fits = FALSE;
    }
  }
  unlockMedium(&medium);
  out[fits ? units : 0] = 0;
  if (!fits) *tooLong = TRUE;
  return fits;
}

LinkAddressResult readLinkAddress(IDataObject* data, WCHAR* address, size_t* count) {
  struct Source {
    CLIPFORMAT kind;
    BOOL wide;
  };
  const Source sources[] = {{TheOleFormats.urlW, TRUE},
                            {TheOleFormats.urlA, FALSE},
                            {CF_UNICODETEXT, TRUE},
                            {CF_TEXT, FALSE}};
  static WCHAR text[LinkTextUnits];  // the host's thread only
  for (const Source& source : sources) {
    BOOL tooLong = FALSE;
    if (!readText(data, source.kind, source.wide, text, &tooLong)) {
      if (tooLong) return LinkAddressTooLong;
      continue;
    }
    size_t start = 0, units = 0;
    LinkAddressResult result =
        checkLinkAddress((const DropChar*)text, wcslen(text), &start, &units);
    if (result != LinkAddressOk) return result;  // the first format offered decides
    memcpy(address, text + start, units * sizeof(WCHAR));
    address[units] = 0;
    *count = units;
    return LinkAddressOk;
  }
  return LinkAddressEmpty;
}

BOOL readLinkTitle(IDataObject* data, WCHAR* title, size_t titleSize) {
  STGMEDIUM medium;
  SIZE_T size;
  const BYTE* bytes = lockMedium(data, TheOleFormats.descriptorW, &medium, &size);
  if (bytes == NULL) return FALSE;
  const FILEGROUPDESCRIPTORW* group = (const FILEGROUPDESCRIPTORW*)bytes;
  BOOL found = FALSE;
  if (size >= sizeof(FILEGROUPDESCRIPTORW) && group->cItems >= 1) {
    const WCHAR* name = group->fgd[0].cFileName;
    size_t length = 0;
    while (length < MAX_PATH && name[length] != 0) ++length;
    if (length >= 4 && name[length - 4] == L'.' && (name[length - 3] | 0x20) == L'u' &&
        (name[length - 2] | 0x20) == L'r' && (name[length - 1] | 0x20) == L'l') {
      length -= 4;
    }
    makeSafeTitle((const DropChar*)name, length, (DropChar*)title, titleSize);
    found = length > 0;
  }
  unlockMedium(&medium);
  return found;
}

DropKind classifyDropData(IDataObject* data) {
  if (offers(data, CF_HDROP)) return KindFiles;
  // An address format is a link even when its address is bad: the drop then says why.
  if (offers(data, TheOleFormats.urlW) || offers(data, TheOleFormats.urlA)) return KindLink;
  if (offers(data, TheOleFormats.descriptorW) || offers(data, TheOleFormats.descriptorA)) {
    return KindVirtual;
  }
  WCHAR address[LinkAddressMax + 1];
  size_t count;
  if (readLinkAddress(data, address, &count) == LinkAddressOk) return KindLink;
  return KindNone;
}
