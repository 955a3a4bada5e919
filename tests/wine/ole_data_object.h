// A data object of the tests' own, as programs offer theirs in a drag: each format given as an
// HGLOBAL, an IStream or an IStorage made when asked, any of them scripted to fail. Used in the
// tests' process (handed to the drop target directly) and by drag_source.exe (DoDragDrop in
// another process). Free-threaded (the system's free-threaded marshaler), so that the module's
// worker reads it directly, as it reads another process's object.
#ifndef KVALE_TESTS_OLE_DATA_OBJECT_H
#define KVALE_TESTS_OLE_DATA_OBJECT_H

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

namespace ole {

// An IStream of `size` bytes (byte i is patternByte(i)) that ends after `endsAt` bytes when that
// is smaller, each Read waiting `readDelayMs` first; the number of Reads is counted in *reads.
// With crashAfterReads, the process ends abruptly at that Read (a source that crashes).
IStream* makePatternStream(ULONGLONG size, ULONGLONG endsAt, int readDelayMs,
                           volatile LONG* reads = nullptr, int crashAfterReads = 0);
unsigned char patternByte(ULONGLONG index);
// An IStream of `size` zero bytes, as cheap to read as a sparse file (for the benchmark).
IStream* makeZeroStream(ULONGLONG size);

// A compound storage in memory holding one stream "body" with these bytes.
IStorage* makeStorage(const std::string& body);

struct Offer {
  CLIPFORMAT format;
  LONG index;  // lindex; -1 for any
  DWORD tymed;
  // Fills the medium (its tymed set); false makes GetData fail with E_FAIL.
  std::function<bool(STGMEDIUM*)> make;
};

CLIPFORMAT formatNamed(const wchar_t* name);
HGLOBAL globalOf(const void* bytes, size_t size);
Offer hglobalOffer(CLIPFORMAT format, const std::string& bytes, LONG index = -1);
Offer wideTextOffer(CLIPFORMAT format, const std::wstring& text);

struct VirtualFile {
  std::wstring name;
  DWORD flags = 0;  // FD_*
  DWORD attributes = 0;
  ULONGLONG size = 0;
  FILETIME written = {0, 0};
};
// FileGroupDescriptorW (or, with ansi, FileGroupDescriptor in the ANSI code page) of the files.
Offer descriptorOffer(const std::vector<VirtualFile>& files, bool ansi = false);
// A descriptor that claims `count` items while holding only `held` of them.
Offer countedDescriptorOffer(UINT count, UINT held);

// Makes a new data object with these offers (one reference, the caller's).
IDataObject* makeDataObject(const std::vector<Offer>& offers);
// GetData calls made on it so far, as "FORMAT:lindex".
std::vector<std::string> dataCalls(IDataObject* data);
// The references held on it now (the module holds one while its worker reads it).
LONG references(IDataObject* data);

}  // namespace ole

#endif
