/*
 * Reads an OLE drop's data object through the C-style COM macros. registerOleFormats must fill
 * TheOleFormats first, since a format number still at zero counts as not offered. classifyDropData
 * picks the kind of drop, at first by asking without fetching, and the readers then fetch the
 * paths, the address or the title. They get their bytes from lockMedium, stay within the size it
 * reports and hand the medium back through unlockMedium, so what they return is a copy.
 */
#define CINTERFACE
#define COBJMACROS
#include "drop/ole_data.h"

#include <shlobj.h>
#include <string.h>

OleFormats TheOleFormats;

// Registering a name gives the same number to every program that uses it, which is how the
// source's formats match these. A failed registration gives 0, which offers and lockMedium treat
// as absent.
void registerOleFormats() {
  TheOleFormats.descriptorW = (CLIPFORMAT)RegisterClipboardFormatW(L"FileGroupDescriptorW");
  TheOleFormats.descriptorA = (CLIPFORMAT)RegisterClipboardFormatW(L"FileGroupDescriptor");
  TheOleFormats.contents = (CLIPFORMAT)RegisterClipboardFormatW(L"FileContents");
  TheOleFormats.urlW = (CLIPFORMAT)RegisterClipboardFormatW(L"UniformResourceLocatorW");
  TheOleFormats.urlA = (CLIPFORMAT)RegisterClipboardFormatW(L"UniformResourceLocator");
  TheOleFormats.idList = (CLIPFORMAT)RegisterClipboardFormatW(L"Shell IDList Array");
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

// On success the medium stays locked and is the caller's until unlockMedium. After null there is
// nothing to release, and *size is 0. The size is the block's, which may be larger than the data
// put into it, so a text still has to be searched for its terminator.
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
  // Unlocked first, since ReleaseStgMedium may free the handle; the zeroing after it makes a
  // second call do nothing.
  GlobalUnlock(medium->hGlobal);
  ReleaseStgMedium(medium);
  ZeroMemory(medium, sizeof *medium);
}

// An item ID list that ends (a zero-sized item) within the `size` bytes from `at`.
static BOOL idListFits(const BYTE* bytes, SIZE_T size, SIZE_T at) {
  // Each turn needs two readable bytes for the size field and moves on by at least two, so the
  // walk ends. With 8 bytes and an item of 6 at 0, the next size is read at 6; an item of 7 would
  // leave one byte and the list is refused.
  for (;;) {
    if (at > size || size - at < sizeof(USHORT)) return FALSE;
    USHORT itemSize = *(const USHORT*)(bytes + at);  // SHITEMID.cb, unaligned as stored
    if (itemSize == 0) return TRUE;
    if (itemSize < sizeof(USHORT)) return FALSE;
    at += itemSize;
  }
}

// At 520 bytes a path this keeps the block built below to about 34 MB, whatever count the source
// wrote.
enum { IdListItemsMax = 65536 };

// The paths of a shell ID list's items (CIDA: a count, the parent's offset, each child's) as a
// new drop handle; items that are no file of a disk are left out, and null when none is.
static HDROP dropFromIdList(const BYTE* bytes, SIZE_T size) {
  if (size < 2 * sizeof(UINT)) return NULL;
  const CIDA* list = (const CIDA*)bytes;
  UINT count = list->cidl;
  // The header is count + 2 numbers: the count, the parent's offset and one for each child. Two
  // children need 16 bytes: 16 / 4 - 1 = 3, which is not less than 2 + 1. The subtraction cannot
  // wrap, as two numbers were found to fit above.
  if (count == 0 || count > IdListItemsMax || (size / sizeof(UINT)) - 1 < (SIZE_T)count + 1) {
    return NULL;
  }
  if (!idListFits(bytes, size, list->aoffset[0])) return NULL;
  // The paths, wide, one after another with their terminators, then one more.
  SIZE_T capacity = sizeof(DROPFILES) + ((SIZE_T)count * MAX_PATH + 1) * sizeof(WCHAR);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity);
  BYTE* target = memory != NULL ? (BYTE*)GlobalLock(memory) : NULL;
  if (target == NULL) {
    if (memory != NULL) GlobalFree(memory);
    return NULL;
  }
  DROPFILES* head = (DROPFILES*)target;
  head->pFiles = sizeof(DROPFILES);
  head->fWide = TRUE;
  WCHAR* at = (WCHAR*)(target + sizeof(DROPFILES));
  UINT taken = 0;
  PCIDLIST_ABSOLUTE parent = (PCIDLIST_ABSOLUTE)(bytes + list->aoffset[0]);
  for (UINT i = 1; i <= count; ++i) {
    if (!idListFits(bytes, size, list->aoffset[i])) continue;
    PIDLIST_ABSOLUTE whole = ILCombine(parent, (PCUIDLIST_RELATIVE)(bytes + list->aoffset[i]));
    if (whole == NULL) continue;
    WCHAR path[MAX_PATH];
    if (SHGetPathFromIDListW(whole, path) && path[0] != 0) {
      size_t length = wcslen(path);
      // Fits without a check: a path with its terminator is at most MAX_PATH units, and the block
      // has room for count of them plus the final null.
      memcpy(at, path, (length + 1) * sizeof(WCHAR));
      at += length + 1;
      ++taken;
    }
    ILFree(whole);
  }
  *at = 0;
  GlobalUnlock(memory);
  if (taken == 0) {
    GlobalFree(memory);
    return NULL;
  }
  return (HDROP)memory;
}

// The shell ID list is tried only when no CF_HDROP block could be locked; a block too small for
// its DROPFILES head gives null without that second try.
HDROP readDroppedPaths(IDataObject* data) {
  STGMEDIUM medium;
  SIZE_T size;
  const BYTE* bytes = lockMedium(data, CF_HDROP, &medium, &size);
  if (bytes == NULL) {
    bytes = lockMedium(data, TheOleFormats.idList, &medium, &size);
    if (bytes == NULL) return NULL;
    HDROP made = dropFromIdList(bytes, size);
    unlockMedium(&medium);
    return made;
  }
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
      // A failed conversion, for lack of room or otherwise, is reported as too long. An empty text
      // does not come here: it is a success with no units.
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
    // The OR with 0x20 folds the case: "Site.URL" has 8 units and keeps 4. A name of just ".url"
    // keeps none, so the title becomes the fallback and the result is false.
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
  if (offers(data, CF_HDROP) || offers(data, TheOleFormats.idList)) return KindFiles;
  // An address format is a link even when its address is bad: the drop then says why.
  if (offers(data, TheOleFormats.urlW) || offers(data, TheOleFormats.urlA)) return KindLink;
  if (offers(data, TheOleFormats.descriptorW) || offers(data, TheOleFormats.descriptorA)) {
    return KindVirtual;
  }
  // Plain text has to be fetched and checked, as its presence says nothing of an address. Coming
  // after the descriptor formats, it cannot turn a program's files into a link.
  WCHAR address[LinkAddressMax + 1];
  size_t count;
  if (readLinkAddress(data, address, &count) == LinkAddressOk) return KindLink;
  return KindNone;
}
