// Hooks for the icons' info tip and the clipboard's listener and number: the hover's tracking, the tip's
// window class and text (traced), and a stand-in for the shell's info tips. Wine's shell folders
// give no IQueryInfo, as a Windows shell without a tip handler for a type gives none; with
// fakeInfoTips on, the desktop folder the module asks for is wrapped so that every folder bound
// from it answers GetUIObjectOf(IID_IQueryInfo) with "Tip of NAME" (NAME as the folder parses
// it), the way a shell extension answers on Windows. Each GetInfoTip is noted as a shell call of
// its thread.
#include <windows.h>

#include <shlguid.h>
#include <shlobj.h>

#include <atomic>
#include <string>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::wstr;

namespace hooks {

namespace {

std::atomic<bool> tipsFaked{false};

// The count starts at 1, and that first reference belongs to whoever receives the object from
// TipFolder::GetUIObjectOf. The name is copied in, so the object does not depend on the item list
// or the folder it came from.
class FakeQueryInfo : public IQueryInfo {
 public:
  explicit FakeQueryInfo(const std::wstring& name) : name_(name) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id == IID_IUnknown || id == IID_IQueryInfo) {
      *out = static_cast<IQueryInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object may be gone after the delete, so refs_
    // must not be read again for the return value.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // The flags are ignored: whatever is asked for, the text is the same. The buffer comes from
  // CoTaskMemAlloc because the caller of GetInfoTip frees it with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE GetInfoTip(DWORD, WCHAR** tip) override {
    noteShellCall("IQueryInfo::GetInfoTip");
    // With name_ "a.txt" the text is "Tip of a.txt", 12 characters, so 13 WCHARs (26 bytes) are
    // allocated and copied, the terminator included.
    std::wstring text = L"Tip of " + name_;
    *tip = (WCHAR*)CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR));
    // On this path *tip is already null, so the caller has nothing to free.
    if (*tip == nullptr) return E_OUTOFMEMORY;
    memcpy(*tip, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetInfoFlags(DWORD* flags) override {
    *flags = 0;
    return S_OK;
  }

 private:
  std::wstring name_;
  std::atomic<ULONG> refs_{1};
};

// Every call goes to the real folder; GetUIObjectOf of IQueryInfo and BindToObject are the
// stand-in's.
class TipFolder : public IShellFolder {
 public:
  // Takes over the caller's reference: there is no AddRef here, and the destructor gives that one
  // reference back. The pointer must not be null, since the forwarded calls and the destructor use
  // it unchecked.
  explicit TipFolder(IShellFolder* real) : real_(real) {}
  ~TipFolder() { real_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    // The wrapper answers for itself on these two ids. Anything else is put to the real folder, so
    // a pointer got that way is the real folder's own and its calls bypass this class.
    if (id == IID_IUnknown || id == IID_IShellFolder) {
      *out = static_cast<IShellFolder*>(this);
      AddRef();
      return S_OK;
    }
    return real_->QueryInterface(id, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND owner, IBindCtx* context, LPWSTR name,
                                             ULONG* eaten, PIDLIST_RELATIVE* list,
                                             ULONG* attributes) override {
    return real_->ParseDisplayName(owner, context, name, eaten, list, attributes);
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** list) override {
    return real_->EnumObjects(owner, flags, list);
  }
  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE list, IBindCtx* context, REFIID id,
                                         void** out) override {
    // The real folder binds first, and its answer is wrapped when it is a folder asked for as
    // IID_IShellFolder. The wrapper takes over the reference just received, so the count stays
    // balanced. Binding from the desktop to a drive and from there to a directory therefore gives
    // a TipFolder at both steps. A bind under another id is returned as it came.
    HRESULT result = real_->BindToObject(list, context, id, out);
    if (SUCCEEDED(result) && id == IID_IShellFolder && *out != nullptr) {
      *out = static_cast<IShellFolder*>(new TipFolder((IShellFolder*)*out));
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE list, IBindCtx* context, REFIID id,
                                          void** out) override {
    return real_->BindToStorage(list, context, id, out);
  }
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM how, PCUIDLIST_RELATIVE a,
                                       PCUIDLIST_RELATIVE b) override {
    return real_->CompareIDs(how, a, b);
  }
  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND owner, REFIID id, void** out) override {
    return real_->CreateViewObject(owner, id, out);
  }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY lists,
                                            SFGAOF* attributes) override {
    return real_->GetAttributesOf(count, lists, attributes);
  }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY lists,
                                          REFIID id, UINT* reserved, void** out) override {
    if (id != IID_IQueryInfo || count != 1) {
      return real_->GetUIObjectOf(owner, count, lists, id, reserved, out);
    }
    STRRET text = {};
    // Remains when the folder gives no name or gives it in another STRRET form; the tip then reads
    // "Tip of ?" and the call still succeeds.
    std::wstring name = L"?";
    // The two flags together ask for the parsing name relative to this folder, not the full path.
    // The type must be checked before pOleStr is read, because that pointer shares a union with
    // the other forms of the name.
    if (SUCCEEDED(real_->GetDisplayNameOf(lists[0], SHGDN_INFOLDER | SHGDN_FORPARSING, &text)) &&
        text.uType == STRRET_WSTR && text.pOleStr != nullptr) {
      name = text.pOleStr;
      // A STRRET_WSTR string belongs to the receiver. It can be freed here because name already
      // holds its own copy.
      CoTaskMemFree(text.pOleStr);
    }
    *out = static_cast<IQueryInfo*>(new FakeQueryInfo(name));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD list, SHGDNF flags,
                                             STRRET* name) override {
    return real_->GetDisplayNameOf(list, flags, name);
  }
  HRESULT STDMETHODCALLTYPE SetNameOf(HWND owner, PCUITEMID_CHILD list, LPCWSTR name,
                                      SHGDNF flags, PITEMID_CHILD* out) override {
    return real_->SetNameOf(owner, list, name, flags, out);
  }

 private:
  // One owned reference, released in the destructor.
  IShellFolder* real_;
  std::atomic<ULONG> refs_{1};
};

decltype(&TrackMouseEvent) realTrackMouseEvent;
BOOL WINAPI hookTrackMouseEvent(LPTRACKMOUSEEVENT track) {
  Call call("TrackMouseEvent");
  // A scripted call does not reach the system, so no hover or leave message follows from it.
  BOOL result = call.scripted ? (BOOL)call.result() : realTrackMouseEvent(track);
  // The fields are read after the call, so a TME_QUERY request is traced with what the system
  // filled in.
  call.done(join({hex(track->dwFlags), ptr(track->hwndTrack), num(track->dwHoverTime)}),
            num(result));
  return result;
}

decltype(&SetWindowTextW) realSetWindowTextW;
BOOL WINAPI hookSetWindowTextW(HWND window, LPCWSTR text) {
  Call call("SetWindowTextW");
  // The Call object is made before the real function and completed after it, so hooked calls made
  // while the text is being set fall between the two.
  BOOL result = realSetWindowTextW(window, text);
  call.done(join({ptr(window), wstr(text)}), num(result));
  return result;
}

decltype(&RegisterClassW) realRegisterClassW;
ATOM WINAPI hookRegisterClassW(const WNDCLASSW* type) {
  Call call("RegisterClassW");
  // The class is registered with the module's own procedure. Unlike hookRegisterClassA, this hook
  // puts no wrapper in front of it, so messages to such windows give no WndProc line.
  ATOM result = realRegisterClassW(type);
  // The atom's value is the system's choice and may differ between runs, so the trace records 1
  // for success or 0 for failure. The caller still gets the atom itself.
  call.done(wstr(type->lpszClassName), num(result != 0));
  return result;
}

decltype(&UnregisterClassW) realUnregisterClassW;
BOOL WINAPI hookUnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  Call call("UnregisterClassW");
  BOOL result = realUnregisterClassW(name, instance);
  call.done(wstr(name), num(result));
  return result;
}

decltype(&DefWindowProcW) realDefWindowProcW;
LRESULT WINAPI hookDefWindowProcW(HWND window, UINT msg, WPARAM w, LPARAM l) {
  // With false the call is kept out of the written trace, which is why done gets empty texts.
  Call call("DefWindowProcW", false);
  LRESULT result = realDefWindowProcW(window, msg, w, l);
  call.done("", "");
  return result;
}

decltype(&MonitorFromPoint) realMonitorFromPoint;
HMONITOR WINAPI hookMonitorFromPoint(POINT p, DWORD flags) {
  Call call("MonitorFromPoint", false);
  HMONITOR result = realMonitorFromPoint(p, flags);
  call.done("", "");
  return result;
}

decltype(&AddClipboardFormatListener) realAddClipboardFormatListener;
BOOL WINAPI hookAddClipboardFormatListener(HWND window) {
  Call call("AddClipboardFormatListener");
  BOOL result = realAddClipboardFormatListener(window);
  call.done(ptr(window), num(result));
  return result;
}

decltype(&RemoveClipboardFormatListener) realRemoveClipboardFormatListener;
BOOL WINAPI hookRemoveClipboardFormatListener(HWND window) {
  Call call("RemoveClipboardFormatListener");
  BOOL result = realRemoveClipboardFormatListener(window);
  call.done(ptr(window), num(result));
  return result;
}

decltype(&GetClipboardSequenceNumber) realGetClipboardSequenceNumber;
DWORD WINAPI hookGetClipboardSequenceNumber() {
  Call call("GetClipboardSequenceNumber", false);
  DWORD result = realGetClipboardSequenceNumber();
  call.done("", "");
  return result;
}

}  // namespace

// Takes effect for folders passed to withInfoTips from now on.
void fakeInfoTips(bool on) { tipsFaked = on; }

IShellFolder* withInfoTips(IShellFolder* folder) {
  if (!tipsFaked || folder == nullptr) return folder;
  return new TipFolder(folder);
}

// Ties an import to its hook by name: HOOK("user32.dll", SetWindowTextW) names hookSetWindowTextW
// and the address of realSetWindowTextW. The real pointers are not set here; their addresses go
// out with the entries, and a hook can call through only once its pointer has been filled.
#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

void addTipHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK("user32.dll", TrackMouseEvent),
      HOOK("user32.dll", SetWindowTextW),
      HOOK("user32.dll", RegisterClassW),
      HOOK("user32.dll", UnregisterClassW),
      HOOK("user32.dll", DefWindowProcW),
      HOOK("user32.dll", MonitorFromPoint),
      HOOK("user32.dll", AddClipboardFormatListener),
      HOOK("user32.dll", RemoveClipboardFormatListener),
      HOOK("user32.dll", GetClipboardSequenceNumber),
  };
  // The entries are copied into the table, so the local array may end with this function. Its
  // length is worked out from its size, and a new HOOK line needs no count changed.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
