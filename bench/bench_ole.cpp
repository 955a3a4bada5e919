// OLE drops: the host thread's longest wait while a 1 GiB virtual file (an IStream of the
// tests' data objects) is dropped with kValeCopyInBackground, and the time of DragOver, which
// runs at every move of the pointer during a drag. The drop target is the one the module
// registers, caught at its RegisterDragDrop (the module's import slot patched), and handed the
// data object directly as the platform hands it in a drag.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "bench/bench_ping.h"
#include "harness/pe_tables.h"
#include "ole_data_object.h"

namespace {

const ULONGLONG VirtualBytes = 1024ULL * 1024 * 1024;
const double WaitGoalMs = 16.0;   // one frame
const double DragOverGoalUs = 1000.0;
const int DragOverCalls = 2000;

typedef HRESULT(WINAPI* RegisterCall)(HWND, IDropTarget*);
RegisterCall realRegister = nullptr;
IDropTarget* caught = nullptr;

HRESULT WINAPI catchRegister(HWND window, IDropTarget* target) {
  HRESULT result = realRegister(window, target);
  if (SUCCEEDED(result)) caught = target;
  return result;
}

bool patchRegister(HMODULE module) {
  if (realRegister != nullptr) return true;
  for (const ImportSlot& slot : importSlots(module)) {
    if (slot.function == "RegisterDragDrop") {
      realRegister = (RegisterCall)patchImportSlot(slot.slot, (void*)catchRegister);
      return true;
    }
  }
  return false;
}

std::wstring wide(const std::string& text) {
  std::wstring out;
  for (char c : text) out += (wchar_t)(unsigned char)c;  // the bench's folders are ASCII
  return out;
}

bool startWith(const BenchContext& context, bool background, std::string* why) {
  std::string config = "kValeDesktopFolder \"" + context.desktopFolder + "\"\nkValeDragDrop true\n";
  if (background) config += "kValeCopyInBackground true\n";
  context.standin.configSetText(config.c_str());
  caught = nullptr;
  const BenchModule& module = context.kvale;
  if (!patchRegister(module.library)) {
    *why = "kvale.dll imports no RegisterDragDrop";
    return false;
  }
  if (module.initModuleEx(benchHostWindow(), (HINSTANCE)module.library, "") != 0) {
    *why = "kvale.dll did not start";
    return false;
  }
  if (caught == nullptr) {
    module.quitModule((HINSTANCE)module.library);
    *why = "the module registered no drop target";
    return false;
  }
  return true;
}

IDataObject* virtualFile(const wchar_t* name, ULONGLONG size) {
  ole::VirtualFile file;
  file.name = name;
  file.flags = FD_FILESIZE;
  file.size = size;
  ole::Offer stream = {ole::formatNamed(L"FileContents"), 0, TYMED_ISTREAM,
                       [size](STGMEDIUM* medium) {
                         medium->tymed = TYMED_ISTREAM;
                         medium->pstm = ole::makeZeroStream(size);
                         return true;
                       }};
  return ole::makeDataObject({ole::descriptorOffer({file}), stream});
}

// The longest wait in ms while the worker writes the 1 GiB stream, or negative with `why`;
// *dropMs gets the time of DragEnter and Drop themselves, which run on the host's thread.
double longestWaitOfVirtualDrop(const BenchContext& context, double* dropMs, std::string* why) {
  std::wstring copy = wide(context.desktopFolder) + L"\\kvale-bench-virtual.bin";
  DeleteFileW(copy.c_str());
  if (!startWith(context, true, why)) return -1;
  drainMessages();
  const BenchModule& module = context.kvale;
  WindowPing probe = {registeredDesktopWindow(), 0, 0, 0.0, 0};
  HANDLE thread = CreateThread(NULL, 0, pingWindow, &probe, 0, NULL);
  double started = nowMs();
  while (probe.pings < 1 && nowMs() - started < 10000) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    drainMessages();
  }
  IDataObject* data = virtualFile(L"kvale-bench-virtual.bin", VirtualBytes);
  POINTL point = {300, 300};
  DWORD effect = DROPEFFECT_COPY;
  double before = nowMs();
  caught->DragEnter(data, MK_LBUTTON, point, &effect);
  effect = DROPEFFECT_COPY;
  caught->Drop(data, 0, point, &effect);
  *dropMs = nowMs() - before;
  // The worker holds the data object until the file is whole and named.
  double deadline = nowMs() + 300000;
  while (ole::references(data) > 1 && nowMs() < deadline) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    drainMessages();
  }
  bool done = ole::references(data) == 1;
  probe.stop = 1;
  while (WaitForSingleObject(thread, 5) == WAIT_TIMEOUT) drainMessages();
  CloseHandle(thread);
  module.quitModule((HINSTANCE)module.library);
  drainMessages();
  data->Release();
  WIN32_FILE_ATTRIBUTE_DATA facts;
  bool whole = GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &facts) &&
               facts.nFileSizeLow == (DWORD)VirtualBytes &&
               facts.nFileSizeHigh == (DWORD)(VirtualBytes >> 32);
  DeleteFileW(copy.c_str());
  DeleteFileW((copy + L":Zone.Identifier").c_str());
  if (!done || !whole || probe.pings < 2) {
    *why = !done ? "the drop did not end" : !whole ? "the file is not whole" : "no answer";
    return -1;
  }
  return probe.longestMs;
}

// The mean time of one DragOver in microseconds (files under the pointer, Shift held every
// other call), or negative with `why`.
double dragOverMicroseconds(const BenchContext& context, std::string* why) {
  if (!startWith(context, false, why)) return -1;
  const BenchModule& module = context.kvale;
  IDataObject* data = virtualFile(L"never-dropped.bin", 16);
  POINTL point = {300, 300};
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  caught->DragEnter(data, MK_LBUTTON, point, &effect);
  double began = nowMs();
  for (int i = 0; i < DragOverCalls; ++i) {
    point.x = 300 + i % 200;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    caught->DragOver(MK_LBUTTON | (i % 2 ? MK_SHIFT : 0), point, &effect);
  }
  double took = nowMs() - began;
  caught->DragLeave();
  module.quitModule((HINSTANCE)module.library);
  drainMessages();
  data->Release();
  return took * 1000.0 / DragOverCalls;
}

}  // namespace

void measureOleDrops(const BenchContext& context, std::vector<Figure>* figures) {
  std::string why;
  const char* label = "longest wait of the host's thread, 1 GiB virtual file (IStream) dropped "
                      "with kValeCopyInBackground";
  double dropMs = 0;
  double wait = longestWaitOfVirtualDrop(context, &dropMs, &why);
  if (wait < 0) {
    figures->push_back(figureFailed("ole_drop_wait_background", label, why));
  } else {
    figures->push_back(figureAtMost("ole_drop_wait_background", label, wait, 1, " ms", WaitGoalMs));
    figures->push_back(figureContext("ole_drop_call", "DragEnter and Drop themselves, on the host's thread "
                                     "(the descriptor read, the data object marshalled, the "
                                     "worker started)", formatNumber(dropMs, 1) + " ms"));
  }
  const char* overLabel = "time of one DragOver (the effect chosen at a move of the pointer)";
  double over = dragOverMicroseconds(context, &why);
  if (over < 0) {
    figures->push_back(figureFailed("ole_drag_over", overLabel, why));
  } else {
    figures->push_back(figureAtMost("ole_drag_over", overLabel, over, 3, " us", DragOverGoalUs));
  }
}
