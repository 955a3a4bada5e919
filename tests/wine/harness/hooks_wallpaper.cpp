// Hooks for what the wallpaper calls: its debug notes (the reason an image is not shown), the
// paint's and the invalidation's user32 calls, and, counted without a trace line, the GDI objects
// it makes and deletes and the COM start-ups of its threads.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>

#include "harness/hook_call.h"
#include "harness/hooks.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::str;

namespace hooks {

namespace {

// Held for every access to gdiObjects, as objects may be made and deleted on different threads.
std::mutex gdiLock;
std::set<HGDIOBJ> gdiObjects;  // made by the module, not yet deleted
std::mutex comLock;
// One entry for each CoInitializeEx, in call order, so a thread that starts COM twice is listed
// twice. Guarded by comLock.
std::vector<DWORD> comStarts;
// Successful start-ups less the shut-downs; it is back at 0 when they balance.
std::atomic<int> comOpen{0};

void gdiMade(HGDIOBJ object) {
  // A null handle means that the object was not made, so there is nothing to count. A handle added
  // twice is still counted once, because the container is a set.
  if (object == NULL) return;
  std::lock_guard<std::mutex> hold(gdiLock);
  gdiObjects.insert(object);
}

void gdiGone(HGDIOBJ object, BOOL deleted) {
  // An object whose deletion failed still exists and stays counted. Erasing a handle that was not
  // counted changes nothing.
  if (!deleted) return;
  std::lock_guard<std::mutex> hold(gdiLock);
  gdiObjects.erase(object);
}

decltype(&OutputDebugStringA) realOutputDebugStringA;
void WINAPI hookOutputDebugStringA(LPCSTR text) {
  Call call("OutputDebugStringA");
  // The line is completed before the text is sent on, as there is no result to wait for.
  call.doneNoResult(str(text));
  realOutputDebugStringA(text);
}

decltype(&WideCharToMultiByte) realWideCharToMultiByte;
int WINAPI hookWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                                   LPSTR text, int size, LPCSTR defaultChar, LPBOOL usedDefault) {
  Call call("WideCharToMultiByte", false);
  // A scripted answer leaves the output buffer as it was; only the returned length is made up.
  int result = call.scripted ? (int)call.result()
                             : realWideCharToMultiByte(codePage, flags, wide, wideLength, text,
                                                       size, defaultChar, usedDefault);
  call.done("", "");
  return result;
}

decltype(&FillRect) realFillRect;
int WINAPI hookFillRect(HDC dc, const RECT* r, HBRUSH brush) {
  Call call("FillRect", false);
  int result = call.scripted ? (int)call.result() : realFillRect(dc, r, brush);
  call.done("", "");
  return result;
}

decltype(&GetSysColor) realGetSysColor;
DWORD WINAPI hookGetSysColor(int index) {
  Call call("GetSysColor");
  DWORD result = call.scripted ? (DWORD)call.result() : realGetSysColor(index);
  // A COLORREF holds one byte per colour, which hex shows directly.
  call.done(num(index), hex(result));
  return result;
}

decltype(&IntersectRect) realIntersectRect;
BOOL WINAPI hookIntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  Call call("IntersectRect", false);
  BOOL result = call.scripted ? (BOOL)call.result() : realIntersectRect(out, a, b);
  call.done("", "");
  return result;
}

decltype(&InvalidateRect) realInvalidateRect;
BOOL WINAPI hookInvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  Call call("InvalidateRect");
  BOOL result = call.scripted ? (BOOL)call.result() : realInvalidateRect(hwnd, r, erase);
  // A null rectangle is valid here and means the whole client area.
  call.done(join({ptr(hwnd), fmt::rect(r), num(erase)}), num(result));
  return result;
}

// The desktop's composed picture: the window's size, and a region invalidated at once.
decltype(&GetClientRect) realGetClientRect;
BOOL WINAPI hookGetClientRect(HWND hwnd, LPRECT r) {
  Call call("GetClientRect", false);
  BOOL result = call.scripted ? (BOOL)call.result() : realGetClientRect(hwnd, r);
  call.done("", "");
  return result;
}

decltype(&InvalidateRgn) realInvalidateRgn;
BOOL WINAPI hookInvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Call call("InvalidateRgn");
  BOOL result = call.scripted ? (BOOL)call.result() : realInvalidateRgn(hwnd, region, erase);
  // A region handle says nothing in a trace, so its bounding box is shown. Two parts,
  // (0,0)-(10,10) and (50,50)-(60,60), appear as (0,0)-(60,60). A null region, meaning the whole
  // client area, leaves the box at zeros. The region stays the caller's after InvalidateRgn, so it
  // can still be read here.
  RECT box = {0, 0, 0, 0};
  if (region != NULL) GetRgnBox(region, &box);
  call.done(join({ptr(hwnd), fmt::rect(&box), num(erase)}), num(result));
  return result;
}

// Its frame budget's clock.
decltype(&QueryPerformanceFrequency) realQueryPerformanceFrequency;
BOOL WINAPI hookQueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  Call call("QueryPerformanceFrequency", false);
  BOOL result = call.scripted ? (BOOL)call.result() : realQueryPerformanceFrequency(frequency);
  call.done("", "");
  return result;
}

decltype(&CreateDIBSection) realCreateDIBSection;
HBITMAP WINAPI hookCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                    HANDLE section, DWORD offset) {
  Call call("CreateDIBSection", false);
  HBITMAP result = call.scripted ? (HBITMAP)call.result()
                                 : realCreateDIBSection(dc, info, usage, bits, section, offset);
  call.done("", "");
  // A scripted handle is counted like a real one, and a failed creation returns null and is not
  // counted.
  gdiMade(result);
  return result;
}

decltype(&CreateCompatibleDC) realCreateCompatibleDC;
HDC WINAPI hookCreateCompatibleDC(HDC dc) {
  // There is no Call in this hook or in the ones below, so they cannot be scripted and leave no
  // trace line; they only keep the counts.
  HDC result = realCreateCompatibleDC(dc);
  gdiMade(result);
  return result;
}

decltype(&CreateSolidBrush) realCreateSolidBrush;
HBRUSH WINAPI hookCreateSolidBrush(COLORREF colour) {
  HBRUSH result = realCreateSolidBrush(colour);
  gdiMade(result);
  return result;
}

decltype(&DeleteObject) realDeleteObject;
BOOL WINAPI hookDeleteObject(HGDIOBJ object) {
  // The result decides whether the handle leaves the set. A bitmap still selected into a device
  // context, for which DeleteObject fails, stays counted.
  BOOL result = realDeleteObject(object);
  gdiGone(object, result);
  return result;
}

decltype(&DeleteDC) realDeleteDC;
BOOL WINAPI hookDeleteDC(HDC dc) {
  BOOL result = realDeleteDC(dc);
  // Device contexts share the set with the other objects, so liveGdiObjects covers both.
  gdiGone(dc, result);
  return result;
}

decltype(&CoInitializeEx) realCoInitializeEx;
HRESULT WINAPI hookCoInitializeEx(LPVOID reserved, DWORD flags) {
  HRESULT result = realCoInitializeEx(reserved, flags);
  {
    std::lock_guard<std::mutex> hold(comLock);
    // The thread is noted even when the call fails, so the list shows who tried and not who
    // succeeded.
    comStarts.push_back(GetCurrentThreadId());
  }
  // S_FALSE, for a thread that had already started COM, counts as success and needs a
  // CoUninitialize of its own. RPC_E_CHANGED_MODE is a failure and adds nothing.
  if (SUCCEEDED(result)) ++comOpen;
  return result;
}

decltype(&CoUninitialize) realCoUninitialize;
void WINAPI hookCoUninitialize() {
  realCoUninitialize();
  --comOpen;
}

}  // namespace

// Puts an object into the same set from outside these hooks; the hooked DeleteObject or DeleteDC
// takes it out again.
void countGdiObject(HGDIOBJ object) { gdiMade(object); }

// Zero means that every counted object has been deleted. The figure is a snapshot, and threads
// still running may change it at once.
int liveGdiObjects() {
  std::lock_guard<std::mutex> hold(gdiLock);
  return (int)gdiObjects.size();
}

// Returns a copy made under the lock, so the caller can go through it while threads still start
// COM.
std::vector<DWORD> comThreads() {
  std::lock_guard<std::mutex> hold(comLock);
  return comStarts;
}

int comOpenCount() { return comOpen; }

// The library is an argument because these functions come from four of them: kernel32, user32,
// gdi32 and ole32.
#define HOOK(dll, name) {dll, #name, (void*)hook##name, (void**)&real##name}

void addWallpaperHooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK("kernel32.dll", OutputDebugStringA), HOOK("kernel32.dll", WideCharToMultiByte),
      HOOK("user32.dll", FillRect),             HOOK("user32.dll", GetSysColor),
      HOOK("user32.dll", IntersectRect),        HOOK("user32.dll", InvalidateRect),
      HOOK("user32.dll", InvalidateRgn),        HOOK("user32.dll", GetClientRect),
      HOOK("kernel32.dll", QueryPerformanceFrequency),
      HOOK("gdi32.dll", CreateDIBSection),      HOOK("gdi32.dll", CreateCompatibleDC),
      HOOK("gdi32.dll", CreateSolidBrush),      HOOK("gdi32.dll", DeleteObject),
      HOOK("gdi32.dll", DeleteDC),              HOOK("ole32.dll", CoInitializeEx),
      HOOK("ole32.dll", CoUninitialize),
  };
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

}  // namespace hooks
