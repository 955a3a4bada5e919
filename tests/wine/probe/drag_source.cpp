// drag_source.exe: a program of the tests that starts an OLE drag (DoDragDrop) from a small
// topmost window at (20, 20), 200 x 200, when a mouse button goes down on it, offering one of
// the tests' data objects (ole_data_object.h). Driven by real X input (xdotool) in
// tests/extra.d/ole_drag.sh and by the demo.
//
//   drag_source.exe KIND ARGS...
//     files PATH...                         CF_HDROP of the paths
//     memory NAME TEXT                      a virtual file, its contents an HGLOBAL
//     stream NAME SIZE [ENDS_AT [CRASH_AT]] a virtual file of SIZE pattern bytes, an IStream that
//                                           ends after ENDS_AT bytes; CRASH_AT: the program ends
//                                           abruptly at that Read
//     storage NAME TEXT                     a virtual file, an IStorage holding TEXT as "body"
//     folder FOLDER NAME TEXT               a virtual folder with one file in it
//     link URL [TITLE]                      UniformResourceLocatorW, a descriptor "TITLE.url"
//     text TEXT                             CF_UNICODETEXT only
//     target                                no drag: the window is a drop target instead
//
// Prints (flushed, one per line): "ready" once its window is shown, "over N" each time the
// effect the target shows changes (N the DROPEFFECT value), "done 0xRESULT N" when the drag ends,
// and "released" once the target has let go of the data (it serves the target's reads until
// then, at most 120 s). As a target: "entered" at the first DragEnter, "dropped PATH" for each
// file of the drop's CF_HDROP, then it ends.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ole_data_object.h"

namespace {

IDataObject* TheData = nullptr;
DWORD LastShown = 0xFFFFFFFF;

class Source : public IDropSource {
 public:
  explicit Source(DWORD button) : button_(button) {}
  virtual ~Source() {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if ((keys & button_) == 0) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    if (effect != LastShown) {
      LastShown = effect;
      printf("over %lu\n", effect);
      fflush(stdout);
    }
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  DWORD button_;
};

std::wstring wide(const char* text) {
  int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
  std::wstring out(units > 0 ? units - 1 : 0, L'\0');
  if (units > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], units);
  return out;
}

ole::Offer contents(LONG index, const std::string& bytes) {
  return ole::hglobalOffer(ole::formatNamed(L"FileContents"), bytes, index);
}

ole::VirtualFile sized(const std::wstring& name, ULONGLONG size) {
  ole::VirtualFile file;
  file.name = name;
  file.flags = FD_FILESIZE;
  file.size = size;
  return file;
}

HGLOBAL makeDropOf(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  size_t size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

IDataObject* dataFor(int argc, char** argv) {
  if (argc < 3) return nullptr;
  std::string kind = argv[1];
  if (kind == "files") {
    std::vector<std::wstring> paths;
    for (int i = 2; i < argc; ++i) paths.push_back(wide(argv[i]));
    HGLOBAL drop = makeDropOf(paths);
    ole::Offer offer = {CF_HDROP, -1, TYMED_HGLOBAL, [drop](STGMEDIUM* medium) {
                          medium->tymed = TYMED_HGLOBAL;
                          medium->hGlobal = ole::globalOf(GlobalLock(drop), GlobalSize(drop));
                          GlobalUnlock(drop);
                          return true;
                        }};
    return ole::makeDataObject({offer});
  }
  if (kind == "memory" && argc >= 4) {
    std::string text = argv[3];
    return ole::makeDataObject({ole::descriptorOffer({sized(wide(argv[2]), text.size())}),
                                contents(0, text)});
  }
  if (kind == "stream" && argc >= 4) {
    ULONGLONG size = _strtoui64(argv[3], NULL, 10);
    ULONGLONG endsAt = argc >= 5 ? _strtoui64(argv[4], NULL, 10) : size;
    int crash = argc >= 6 ? atoi(argv[5]) : 0;
    ole::Offer stream = {ole::formatNamed(L"FileContents"), 0, TYMED_ISTREAM,
                         [=](STGMEDIUM* medium) {
                           medium->tymed = TYMED_ISTREAM;
                           medium->pstm = ole::makePatternStream(size, endsAt, 0, nullptr, crash);
                           return true;
                         }};
    return ole::makeDataObject({ole::descriptorOffer({sized(wide(argv[2]), size)}), stream});
  }
  if (kind == "storage" && argc >= 4) {
    std::string body = argv[3];
    ole::Offer storage = {ole::formatNamed(L"FileContents"), 0, TYMED_ISTORAGE,
                          [body](STGMEDIUM* medium) {
                            medium->tymed = TYMED_ISTORAGE;
                            medium->pstg = ole::makeStorage(body);
                            return medium->pstg != nullptr;
                          }};
    return ole::makeDataObject({ole::descriptorOffer({{wide(argv[2])}}), storage});
  }
  if (kind == "folder" && argc >= 5) {
    ole::VirtualFile folder;
    folder.name = wide(argv[2]);
    folder.flags = FD_ATTRIBUTES;
    folder.attributes = FILE_ATTRIBUTE_DIRECTORY;
    std::string text = argv[4];
    return ole::makeDataObject(
        {ole::descriptorOffer({folder, sized(wide(argv[2]) + L"\\" + wide(argv[3]), text.size())}),
         contents(1, text)});
  }
  if (kind == "link") {
    std::vector<ole::Offer> offers = {
        ole::wideTextOffer(ole::formatNamed(L"UniformResourceLocatorW"), wide(argv[2]))};
    if (argc >= 4) offers.push_back(ole::descriptorOffer({{wide(argv[3]) + L".url"}}));
    return ole::makeDataObject(offers);
  }
  if (kind == "text") return ole::makeDataObject({ole::wideTextOffer(CF_UNICODETEXT, wide(argv[2]))});
  return nullptr;
}

// The window as a drop target, as a mail program's is: it takes CF_HDROP and copies nothing.
class Target : public IDropTarget {
 public:
  virtual ~Target() {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    if (!entered_) {
      entered_ = true;
      printf("entered\n");
      fflush(stdout);
    }
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (data != nullptr && SUCCEEDED(data->GetData(&format, &medium))) {
      HDROP drop = (HDROP)medium.hGlobal;
      UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH] = {};
        DragQueryFileW(drop, i, path, MAX_PATH);
        char utf8[MAX_PATH * 3] = {};
        WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
        printf("dropped %s\n", utf8);
      }
      ReleaseStgMedium(&medium);
    } else {
      printf("dropped nothing\n");
    }
    fflush(stdout);
    *effect = DROPEFFECT_COPY;
    PostQuitMessage(0);
    return S_OK;
  }

 private:
  bool entered_ = false;
};

Target TheTarget;

void startDrag(DWORD button) {
  Source source(button);
  DWORD effect = DROPEFFECT_NONE;
  HRESULT result = DoDragDrop(TheData, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                              &effect);
  printf("done 0x%lx %lu\n", (unsigned long)result, effect);
  fflush(stdout);
  // The target may still read the data (its worker does): serve it until it lets go.
  DWORD began = GetTickCount();
  while (ole::references(TheData) > 1 && GetTickCount() - began < 120000) {
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
  }
  printf(ole::references(TheData) > 1 ? "still held\n" : "released\n");
  fflush(stdout);
  PostQuitMessage(0);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (TheData != nullptr) startDrag(MK_LBUTTON);
      return 0;
    case WM_RBUTTONDOWN:
      if (TheData != nullptr) startDrag(MK_RBUTTON);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (FAILED(OleInitialize(NULL))) return 2;
  bool target = argc >= 2 && std::string(argv[1]) == "target";
  if (!target) TheData = dataFor(argc, argv);
  if (!target && TheData == nullptr) {
    fprintf(stderr, "usage: see drag_source.cpp\n");
    return 2;
  }
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleW(NULL);
  windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
  windowClass.lpszClassName = L"KvaleDragSource";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"KvaleDragSource", L"kvale drag source",
                                WS_POPUP | WS_VISIBLE, 20, 20, 200, 200, NULL, NULL,
                                windowClass.hInstance, NULL);
  if (window == NULL) return 2;
  if (target && FAILED(RegisterDragDrop(window, &TheTarget))) return 2;
  UpdateWindow(window);
  printf("ready\n");
  fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  if (target) RevokeDragDrop(window);
  if (TheData != nullptr) TheData->Release();
  OleUninitialize();
  return 0;
}
