/*
 * Builds COM data objects whose offers, contents and timing a test controls. A test makes offers,
 * each a format with a function that fills a storage medium, and hands them to makeDataObject.
 * GetData then logs the request, finds the first fitting offer and runs its function, so the
 * content is made anew per request. Streams compute their bytes as they are read, which lets them
 * be huge without holding memory. Objects and streams start with one reference, owned by whoever
 * called the make function.
 */
#include "ole_data_object.h"

#include <string.h>

#include <mutex>

namespace ole {

// Bytes follow from their position alone, so a reader's copy can be checked without keeping the
// source. The division shifts the sequence by one every 4093 bytes; without it the pattern would
// repeat every 256, and a block copied to the wrong place could look right. Index 1 gives 131,
// index 2 gives 262 & 255 = 6.
unsigned char patternByte(ULONGLONG index) { return (unsigned char)((index * 131 + index / 4093) & 0xFF); }

namespace {

// A forward-only stream: Read is the sole data call that works, and seeking, Stat and Clone are
// refused, so a consumer cannot learn the size from it.
class PatternStream : public IStream {
 public:
  // The smaller of the two sizes wins: size 1000 with endsAt 600 ends after 600 bytes. The counter
  // behind `reads` is the caller's and must outlive the stream.
  PatternStream(ULONGLONG size, ULONGLONG endsAt, int delay, volatile LONG* reads, int crash)
      : size_(size < endsAt ? size : endsAt), delay_(delay), reads_(reads), crash_(crash) {}
  virtual ~PatternStream() {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG want, ULONG* got) override {
    if (reads_ != nullptr) InterlockedIncrement(reads_);
    // Counts from one and acts before any byte is delivered: with 3, the third Read ends the whole
    // process with exit code 9. Zero turns this off.
    if (crash_ > 0 && ++readCount_ >= crash_) TerminateProcess(GetCurrentProcess(), 9);
    if (delay_ > 0) Sleep(delay_);
    // Cannot wrap below zero, since at_ grows only by n, which is at most what is left.
    ULONGLONG left = size_ - at_;
    ULONG n = left < want ? (ULONG)left : want;
    unsigned char* out = (unsigned char*)buffer;
    if (zeros_) {
      memset(out, 0, n);
    } else {
      for (ULONG i = 0; i < n; ++i) out[i] = patternByte(at_ + i);
    }
    at_ += n;
    if (got != nullptr) *got = n;
    // A short read gives S_FALSE. Ten bytes read four at a time return 4, 4, then 2 with S_FALSE;
    // a read that ends exactly at the end still gives S_OK, and the next returns 0 bytes.
    return n < want ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  LONG refs_ = 1;
  ULONGLONG size_;
  ULONGLONG at_ = 0;
  int delay_;
  volatile LONG* reads_;
  int crash_;
  int readCount_ = 0;

 public:
  // Set right after construction, before anyone else holds the stream.
  bool zeros_ = false;
};

// The offers are fixed at construction, so they are searched without the lock; lock_ guards just
// the call log.
class DataObject : public IDataObject {
 public:
  explicit DataObject(const std::vector<Offer>& offers) : offers_(offers) {
    // Lets other apartments of this process call the object directly instead of through a proxy,
    // so calls may arrive on different threads. The marshaler is aggregated: marshaler_ is its
    // inner unknown and adds nothing to refs_.
    CoCreateFreeThreadedMarshaler(this, &marshaler_);
  }
  virtual ~DataObject() {
    if (marshaler_ != nullptr) marshaler_->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IMarshal && marshaler_ != nullptr) return marshaler_->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  // The first match wins, so an offer for a given index must come before one with index -1, which
  // fits any index. One shared tymed bit is enough; the aspect and target device are not compared.
  const Offer* find(const FORMATETC* f) {
    for (const Offer& offer : offers_) {
      if (offer.format == f->cfFormat && (offer.index == -1 || offer.index == f->lindex) &&
          (offer.tymed & f->tymed) != 0) {
        return &offer;
      }
    }
    return nullptr;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* medium) override {
    {
      // Logged before the lookup, so refused requests show up too. The block ends before the offer
      // runs, so a slow one does not hold up calls().
      std::lock_guard<std::mutex> hold(lock_);
      wchar_t name[128] = L"";
      // Predefined formats have no registered name and are logged by number: CF_HDROP with index
      // -1 becomes "15:-1".
      if (GetClipboardFormatNameW(f->cfFormat, name, 128) == 0) wsprintfW(name, L"%u", f->cfFormat);
      char line[200];
      wsprintfA(line, "%ls:%ld", name, f->lindex);
      calls_.push_back(line);
    }
    const Offer* offer = find(f);
    if (offer == nullptr) return DV_E_FORMATETC;
    // Clearing leaves pUnkForRelease null, so the receiver frees the medium itself.
    ZeroMemory(medium, sizeof *medium);
    if (!offer->make(medium)) return E_FAIL;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Not logged, so the call list holds GetData requests alone.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    return find(f) != nullptr ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const Offer& offer : offers_) {
      FORMATETC f = {offer.format, nullptr, DVASPECT_CONTENT, offer.index, offer.tymed};
      formats.push_back(f);
    }
    return SHCreateStdEnumFmtEtc((UINT)formats.size(), formats.data(), out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  LONG references() const { return refs_; }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }

 private:
  LONG refs_ = 1;
  std::vector<Offer> offers_;
  IUnknown* marshaler_ = nullptr;
  std::mutex lock_;
  std::vector<std::string> calls_;
};

}  // namespace

IStream* makePatternStream(ULONGLONG size, ULONGLONG endsAt, int readDelayMs, volatile LONG* reads,
                           int crashAfterReads) {
  return new PatternStream(size, endsAt, readDelayMs, reads, crashAfterReads);
}

IStream* makeZeroStream(ULONGLONG size) {
  PatternStream* stream = new PatternStream(size, size, 0, nullptr, 0);
  stream->zeros_ = true;
  return stream;
}

IStorage* makeStorage(const std::string& body) {
  ILockBytes* bytes = nullptr;
  // TRUE ties the memory to the byte array's lifetime. The storage keeps its own reference, so
  // ours can go at once.
  if (FAILED(CreateILockBytesOnHGlobal(NULL, TRUE, &bytes))) return nullptr;
  IStorage* storage = nullptr;
  HRESULT result = StgCreateDocfileOnILockBytes(
      bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
  bytes->Release();
  if (FAILED(result)) return nullptr;
  IStream* stream = nullptr;
  if (SUCCEEDED(storage->CreateStream(L"body", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                      0, 0, &stream))) {
    ULONG put = 0;
    stream->Write(body.data(), (ULONG)body.size(), &put);
    // Must be closed before the storage is handed out, as an exclusively opened stream cannot be
    // opened again.
    stream->Release();
  }
  storage->Commit(STGC_DEFAULT);
  return storage;
}

CLIPFORMAT formatNamed(const wchar_t* name) { return (CLIPFORMAT)RegisterClipboardFormatW(name); }

HGLOBAL globalOf(const void* bytes, size_t size) {
  // A movable block of zero bytes would be created discarded and could not be locked, hence at
  // least one byte. GlobalSize may therefore exceed `size`.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
  if (memory == NULL) return NULL;
  void* target = GlobalLock(memory);
  if (size > 0) memcpy(target, bytes, size);
  GlobalUnlock(memory);
  return memory;
}

Offer hglobalOffer(CLIPFORMAT format, const std::string& bytes, LONG index) {
  // The lambda keeps its own copy of the bytes and allocates a fresh block each time, so a
  // receiver may free what it got and ask again.
  return {format, index, TYMED_HGLOBAL, [bytes](STGMEDIUM* medium) {
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = globalOf(bytes.data(), bytes.size());
            return medium->hGlobal != NULL;
          }};
}

Offer wideTextOffer(CLIPFORMAT format, const std::wstring& text) {
  // Includes the terminator: "ab" becomes 6 bytes.
  std::string bytes((const char*)text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return hglobalOffer(format, bytes);
}

// Lays out a file group descriptor: the count, then one fixed-size record per file. The 64-bit
// size is split in two, so 0x100000005 is stored as high 1, low 5.
Offer descriptorOffer(const std::vector<VirtualFile>& files, bool ansi) {
  std::string bytes;
  UINT count = (UINT)files.size();
  bytes.append((const char*)&count, sizeof count);
  for (const VirtualFile& file : files) {
    if (ansi) {
      FILEDESCRIPTORA d;
      ZeroMemory(&d, sizeof d);
      d.dwFlags = file.flags;
      d.dwFileAttributes = file.attributes;
      d.nFileSizeHigh = (DWORD)(file.size >> 32);
      d.nFileSizeLow = (DWORD)file.size;
      d.ftLastWriteTime = file.written;
      WideCharToMultiByte(CP_ACP, 0, file.name.c_str(), -1, d.cFileName, MAX_PATH, NULL, NULL);
      bytes.append((const char*)&d, sizeof d);
    } else {
      FILEDESCRIPTORW d;
      ZeroMemory(&d, sizeof d);
      d.dwFlags = file.flags;
      d.dwFileAttributes = file.attributes;
      d.nFileSizeHigh = (DWORD)(file.size >> 32);
      d.nFileSizeLow = (DWORD)file.size;
      d.ftLastWriteTime = file.written;
      // A name of MAX_PATH units or more fills the field without a terminator.
      memcpy(d.cFileName, file.name.c_str(),
             (file.name.size() < MAX_PATH ? file.name.size() : MAX_PATH) * sizeof(wchar_t));
      bytes.append((const char*)&d, sizeof d);
    }
  }
  return hglobalOffer(formatNamed(ansi ? L"FileGroupDescriptor" : L"FileGroupDescriptorW"), bytes);
}

// The stated count and the records present are independent: count 5 with held 2 claims five files
// but carries item0.txt and item1.txt.
Offer countedDescriptorOffer(UINT count, UINT held) {
  std::string bytes((const char*)&count, sizeof count);
  for (UINT i = 0; i < held; ++i) {
    FILEDESCRIPTORW d;
    ZeroMemory(&d, sizeof d);
    wsprintfW(d.cFileName, L"item%u.txt", i);
    bytes.append((const char*)&d, sizeof d);
  }
  return hglobalOffer(formatNamed(L"FileGroupDescriptorW"), bytes);
}

// The cast is unchecked, here and in dataCalls, so pass only pointers that came from
// makeDataObject, not a proxy or another object.
LONG references(IDataObject* data) { return static_cast<DataObject*>(data)->references(); }

IDataObject* makeDataObject(const std::vector<Offer>& offers) { return new DataObject(offers); }

std::vector<std::string> dataCalls(IDataObject* data) {
  return static_cast<DataObject*>(data)->calls();
}

}  // namespace ole
