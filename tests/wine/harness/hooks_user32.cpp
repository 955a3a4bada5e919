// Hooks for the user32 functions the module imports.
#include <string.h>

#include "harness/hook_call.h"
#include "harness/hooks.h"
#include "harness/trace.h"

using fmt::hex;
using fmt::join;
using fmt::num;
using fmt::ptr;
using fmt::rect;
using fmt::str;

namespace hooks {

namespace {

// In calls that send this number or the next one, a non-zero lParam is read as the address of a
// list of 32-bit numbers.
const UINT HostRegisterMessage = 9263;
const UINT HostUnregisterMessage = 9264;
// For this one lParam is a text buffer and a positive result is the text's length; wrappedProc
// adds the text to its line after the procedure has filled it.
const UINT HostQueryVersion = 9265;
const int LongestMessageList = 64;
// hookCreateWindowExA compares class names with this to find the window that is traced as DESK.
const char DesktopClass[] = "DesktopBackgroundClass";

// While false, a message box that has no scripted answer returns IDOK at once, so a run does not
// stop to wait for a click.
bool realMessageBoxes = false;
// Checked by wrappedProc for each message, so it can be switched while windows exist.
bool windowProcRecorded = false;

// lParam in the form that says most for this message.
// A message list is read only from calls that send one to the host: the module's own window
// may be sent these numbers with any lParam.
std::string messageParam(UINT msg, LPARAM lParam, bool listsReadable = true) {
  // For these two messages lParam points to a WINDOWPOS, whose contents say more than its address.
  // A zero lParam is left for the plain hex form at the end.
  if ((msg == WM_WINDOWPOSCHANGING || msg == WM_WINDOWPOSCHANGED) && lParam != 0) {
    return fmt::windowPos((const WINDOWPOS*)lParam);
  }
  // Both conditions matter: the number alone does not prove that lParam is a pointer, and a null
  // one must not be followed.
  if (listsReadable && (msg == HostRegisterMessage || msg == HostUnregisterMessage) &&
      lParam != 0) {
    return fmt::numberList((const UINT32*)lParam, LongestMessageList);
  }
  return hex((uint64_t)lParam);
}

// The text is built at once from what lParam points to, so the moment of the call decides which
// contents are shown. Callers that want the arguments as they were passed must call this before
// the message is handled.
std::string messageArgs(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                        bool listsReadable = true) {
  return join({ptr(hwnd), hex(msg), hex((uint64_t)wParam), messageParam(msg, lParam, listsReadable)});
}

// --- window procedure wrappers: one per class the module registers
const int WrapperCount = 4;
// A slot's index in the array is the N of the wrappedProc that serves it. The name has room for 63
// characters and the terminator, and a null real marks a free slot.
struct WrappedClass {
  char name[64];
  WNDPROC real;
};
// Starts zeroed, so all slots are free. They fill from index 0 upwards and are not emptied when a
// class is unregistered.
WrappedClass wrapped[WrapperCount];

// A window procedure gets no argument that says which class it serves, so each slot needs a
// function of its own. The template makes one per index, and N leads back to the class's real
// procedure.
template <int N>
LRESULT CALLBACK wrappedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC real = wrapped[N].real;
  // The system calls a window procedure in the context its window was created in.
  intptr_t before = dpiEnterWindow(hwnd);
  if (!windowProcRecorded) {
    LRESULT result = real(hwnd, msg, wParam, lParam);
    // The value from dpiEnterWindow must be handed back on both ways out, or the thread would go
    // on in the window's context after the message.
    dpiLeaveWindow(hwnd, before);
    return result;
  }
  // At the depth of whoever delivered the message: calls the procedure makes stay at the depth
  // they have without the wrapper.
  std::string args = messageArgs(hwnd, msg, wParam, lParam, false);
  // Opened before the procedure and closed with its text afterwards, when the result is known.
  // Calls traced in the meantime come in between.
  size_t slot = trace::open("WndProc", false);
  LRESULT result = real(hwnd, msg, wParam, lParam);
  // Read straight after the procedure: the DPI and trace work below may change the thread's last
  // error, and the caller should see the one the procedure left. It is put back just before the
  // return.
  DWORD error = GetLastError();
  dpiLeaveWindow(hwnd, before);
  std::string line = "WndProc(" + args + ") = " + num(result);
  // The structure is shown a second time, now as the procedure left it. If a procedure cuts cx
  // from 800 to 640, the arguments show 800 and the text after the result shows 640.
  if ((msg == WM_WINDOWPOSCHANGING || msg == WM_WINDOWPOSCHANGED) && lParam != 0) {
    line += " " + fmt::windowPos((const WINDOWPOS*)lParam);
  } else if (msg == HostQueryVersion && lParam != 0 && result > 0) {
    // The result serves as the length, so the buffer need not end in a terminator.
    line += " " + fmt::strn((const char*)lParam, (size_t)result);
  }
  trace::close(slot, line, false);
  SetLastError(error);
  return result;
}

// The template index must be a constant, so the run-time slot number is turned into a function
// here. Raising WrapperCount needs a new case for each added slot: the default gives
// wrappedProc<3> to any higher number, and that one uses slot 3's procedure.
WNDPROC wrapperFor(int n) {
  switch (n) {
    case 0: return wrappedProc<0>;
    case 1: return wrappedProc<1>;
    case 2: return wrappedProc<2>;
    default: return wrappedProc<3>;
  }
}

// The wrapper standing for the class's procedure, or the procedure itself when all are taken
// or the class is named by an atom.
WNDPROC wrapClassProc(const char* className, WNDPROC real) {
  // The atom test must come before strlen, because an atom is a small number in place of an
  // address. A name of 63 characters still fits the slot with its terminator; one of 64 does not
  // and goes unwrapped.
  if (className == nullptr || IS_INTRESOURCE(className) || strlen(className) >= 64) return real;
  for (int i = 0; i < WrapperCount; ++i) {
    // A class registered again under the same name gets its old slot with the new procedure.
    // Registering A, B and then A again uses slots 0, 1 and 0. As slots fill in order and are not
    // freed, meeting an empty one means that the name is not held further on.
    if (wrapped[i].real == nullptr || strcmp(wrapped[i].name, className) == 0) {
      strcpy(wrapped[i].name, className);
      wrapped[i].real = real;
      return wrapperFor(i);
    }
  }
  // A class that finds no slot works as usual, but its messages get neither a WndProc line nor the
  // switch to the window's DPI context.
  return real;
}

// --- hooks
decltype(&RegisterClassA) realRegisterClassA;
ATOM WINAPI hookRegisterClassA(const WNDCLASSA* wc) {
  Call call("RegisterClassA");
  ATOM result;
  if (call.scripted) {
    result = (ATOM)call.result();
  } else if (wc == nullptr) {
    // Null is passed through, so the caller gets the system's own failure and last error, and the
    // trace says NULL.
    result = realRegisterClassA(wc);
  } else {
    // The caller's structure is const and may be used again, so the wrapper goes into a copy.
    WNDCLASSA copy = *wc;
    copy.lpfnWndProc = wrapClassProc(wc->lpszClassName, wc->lpfnWndProc);
    result = realRegisterClassA(&copy);
  }
  std::string args = "NULL";
  if (wc != nullptr) {
    // Printed from the caller's structure, so proc is the module's own procedure and not the
    // wrapper that was registered.
    args = "{style " + hex(wc->style) + ", proc " + ptr((const void*)wc->lpfnWndProc) +
           ", clsExtra " + num(wc->cbClsExtra) + ", wndExtra " + num(wc->cbWndExtra) +
           ", instance " + ptr(wc->hInstance) + ", icon " + ptr(wc->hIcon) + ", cursor " +
           ptr(wc->hCursor) + ", brush " + ptr(wc->hbrBackground) + ", menu " +
           str(wc->lpszMenuName) + ", class " + str(wc->lpszClassName) + "}";
  }
  call.done(args, num(result));
  return result;
}

decltype(&UnregisterClassA) realUnregisterClassA;
BOOL WINAPI hookUnregisterClassA(LPCSTR name, HINSTANCE instance) {
  Call call("UnregisterClassA");
  // With a scripted result the real function is skipped, so the class stays registered whatever
  // the script answers.
  BOOL result = call.scripted ? (BOOL)call.result() : realUnregisterClassA(name, instance);
  call.done(join({str(name), ptr(instance)}), num(result));
  return result;
}

decltype(&CreateWindowExA) realCreateWindowExA;
HWND WINAPI hookCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param) {
  Call call("CreateWindowExA");
  HWND result;
  if (call.scripted) {
    result = (HWND)call.result();
  } else {
    // The window's first messages, WM_NCCREATE and WM_CREATE among them, reach the class's
    // procedure before this returns, so a wrapped procedure runs inside this call.
    result = realCreateWindowExA(exStyle, className, title, style, x, y, width, height, parent,
                                 menu, instance, param);
    dpiWindowCreated(result);  // known only after its first messages; they run as sent
  }
  // The class may be given as an atom, which strcmp must not follow as a pointer. The test runs
  // for scripted results too, so a made-up handle can get the name as well.
  if (result != nullptr && className != nullptr && !IS_INTRESOURCE(className) &&
      strcmp(className, DesktopClass) == 0) {
    trace::nameHandle(result, "DESK");
  }
  call.done(join({hex(exStyle), str(className), str(title), hex(style), num(x), num(y),
                  num(width), num(height), ptr(parent), ptr(menu), ptr(instance), ptr(param)}),
            ptr(result) + dpiSuffix());
  return result;
}

decltype(&DestroyWindow) realDestroyWindow;
BOOL WINAPI hookDestroyWindow(HWND hwnd) {
  Call call("DestroyWindow");
  // WM_DESTROY and WM_NCDESTROY are sent from within the real call, so what the procedure does on
  // them is recorded before this call's own result.
  BOOL result = call.scripted ? (BOOL)call.result() : realDestroyWindow(hwnd);
  call.done(ptr(hwnd), num(result));
  return result;
}

decltype(&ShowWindow) realShowWindow;
BOOL WINAPI hookShowWindow(HWND hwnd, int show) {
  Call call("ShowWindow");
  BOOL result = call.scripted ? (BOOL)call.result() : realShowWindow(hwnd, show);
  call.done(join({ptr(hwnd), num(show)}), num(result));
  return result;
}

decltype(&SetWindowPos) realSetWindowPos;
BOOL WINAPI hookSetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Call call("SetWindowPos");
  // The real call sends WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED as needed before it returns.
  // A scripted one moves nothing and sends nothing.
  BOOL result =
      call.scripted ? (BOOL)call.result() : realSetWindowPos(hwnd, after, x, y, cx, cy, flags);
  call.done(join({ptr(hwnd), ptr(after), num(x), num(y), num(cx), num(cy), hex(flags)}),
            num(result) + dpiSuffix());
  return result;
}

decltype(&SetWindowLongA) realSetWindowLongA;
LONG WINAPI hookSetWindowLongA(HWND hwnd, int index, LONG value) {
  Call call("SetWindowLongA");
  LONG result = call.scripted ? (LONG)call.result() : realSetWindowLongA(hwnd, index, value);
  // The value and result are 32 bits wide. Casting to uint32_t first keeps a negative LONG from
  // being extended: -1 becomes eight hex digits f, not sixteen.
  call.done(join({ptr(hwnd), num(index), hex((uint32_t)value)}), hex((uint32_t)result));
  return result;
}

#ifdef _WIN64
// In 32-bit builds the Windows headers define this name as SetWindowLongA, which already has its
// hook. For that reason the hook and its table entry are both limited to 64 bits.
decltype(&SetWindowLongPtrA) realSetWindowLongPtrA;
LONG_PTR WINAPI hookSetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Call call("SetWindowLongPtrA");
  LONG_PTR result =
      call.scripted ? (LONG_PTR)call.result() : realSetWindowLongPtrA(hwnd, index, value);
  call.done(join({ptr(hwnd), num(index), hex((uint64_t)value)}), hex((uint64_t)result));
  return result;
}
#endif

decltype(&DefWindowProcA) realDefWindowProcA;
LRESULT WINAPI hookDefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Call call("DefWindowProcA");
  // Built before the call because the default handling may adjust a WINDOWPOS in place.
  std::string args = messageArgs(hwnd, msg, wParam, lParam, false);  // as passed on
  LRESULT result =
      call.scripted ? (LRESULT)call.result() : realDefWindowProcA(hwnd, msg, wParam, lParam);
  call.done(args, num(result));
  return result;
}

decltype(&LoadCursorA) realLoadCursorA;
HCURSOR WINAPI hookLoadCursorA(HINSTANCE instance, LPCSTR name) {
  Call call("LoadCursorA");
  HCURSOR result = call.scripted ? (HCURSOR)call.result() : realLoadCursorA(instance, name);
  call.done(join({ptr(instance), str(name)}), ptr(result));
  return result;
}

decltype(&SendMessageA) realSendMessageA;
LRESULT WINAPI hookSendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Call call("SendMessageA");
  // The one caller that lets messageArgs read a message list: here the module is the sender, so
  // these numbers carry a real list.
  std::string args = messageArgs(hwnd, msg, wParam, lParam);  // the list is valid during the call
  LRESULT result =
      call.scripted ? (LRESULT)call.result() : realSendMessageA(hwnd, msg, wParam, lParam);
  call.done(args, num(result));
  return result;
}

decltype(&PostMessageA) realPostMessageA;
BOOL WINAPI hookPostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Call call("PostMessageA");
  BOOL result = call.scripted ? (BOOL)call.result() : realPostMessageA(hwnd, msg, wParam, lParam);
  // A posted message is handled later, so lParam is printed as a plain number and nothing is read
  // through it.
  call.done(join({ptr(hwnd), hex(msg), hex((uint64_t)wParam), hex((uint64_t)lParam)}),
            num(result));
  return result;
}

decltype(&SetTimer) realSetTimer;
UINT_PTR WINAPI hookSetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Call call("SetTimer");
  // When hwnd is null the system chooses the id and returns it, so the trace shows the result
  // beside the id asked for. A scripted call starts no timer.
  UINT_PTR result =
      call.scripted ? (UINT_PTR)call.result() : realSetTimer(hwnd, id, elapse, proc);
  call.done(join({ptr(hwnd), num((int64_t)id), num(elapse), ptr((const void*)proc)}),
            num((int64_t)result));
  return result;
}

decltype(&KillTimer) realKillTimer;
BOOL WINAPI hookKillTimer(HWND hwnd, UINT_PTR id) {
  Call call("KillTimer");
  BOOL result = call.scripted ? (BOOL)call.result() : realKillTimer(hwnd, id);
  call.done(join({ptr(hwnd), num((int64_t)id)}), num(result));
  return result;
}

decltype(&GetSystemMetrics) realGetSystemMetrics;
int WINAPI hookGetSystemMetrics(int index) {
  Call call("GetSystemMetrics");
  int result;
  // A scripted answer comes first, then a faked metric, and the system last. fakeMetric must have
  // filled result whenever it returns true, since nothing else sets it on that path.
  if (call.scripted) {
    result = (int)call.result();
  } else if (!fakeMetric(index, &result)) {
    result = realGetSystemMetrics(index);
  }
  call.done(num(index), num(result) + dpiSuffix());
  return result;
}

decltype(&GetDoubleClickTime) realGetDoubleClickTime;
UINT WINAPI hookGetDoubleClickTime() {
  Call call("GetDoubleClickTime");
  UINT result = call.scripted ? (UINT)call.result() : realGetDoubleClickTime();
  call.done("", num(result));
  return result;
}

// The wheel asks the time of the message it counts; a test scripts it to make a pause without
// waiting for one.
bool messageTimeFaked = false;
// Returned by hookGetMessageTime as long as messageTimeFaked is on and the call is not scripted.
LONG fakedMessageTime = 0;

decltype(&GetMessageTime) realGetMessageTime;
LONG WINAPI hookGetMessageTime() {
  Call call("GetMessageTime");
  // The order is fixed: a script for this very call beats the faked time, and the faked time beats
  // the real one.
  LONG result = call.scripted       ? (LONG)call.result()
                : messageTimeFaked ? fakedMessageTime
                                   : realGetMessageTime();
  call.done("", num(result));
  return result;
}

decltype(&SystemParametersInfoA) realSystemParametersInfoA;
BOOL WINAPI hookSystemParametersInfoA(UINT action, UINT param, PVOID value, UINT winIni) {
  Call call("SystemParametersInfoA");
  // For these two actions value points to a RECT. For others its type depends on the action, so it
  // is shown as an address only.
  bool isRect = action == SPI_GETWORKAREA || action == SPI_SETWORKAREA;
  BOOL result;
  if (call.scripted) {
    result = (BOOL)call.result();
  } else if (isRect && dpiFaked()) {
    result = dpiWorkArea(action, value);
  } else {
    result = realSystemParametersInfoA(action, param, value, winIni);
  }
  // Formed after the call, so a SPI_GETWORKAREA shows the rectangle it was given. In a scripted
  // call it shows what the caller's RECT already held.
  std::string valueText = isRect ? rect((const RECT*)value) : ptr(value);
  call.done(join({hex(action), num(param), valueText, num(winIni)}), num(result) + dpiSuffix());
  return result;
}

decltype(&SetRect) realSetRect;
BOOL WINAPI hookSetRect(LPRECT r, int left, int top, int right, int bottom) {
  Call call("SetRect");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetRect(r, left, top, right, bottom);
  // The rectangle is printed after the call and so shows the outcome; the four numbers show what
  // was asked for.
  call.done(join({rect(r), num(left), num(top), num(right), num(bottom)}), num(result));
  return result;
}

decltype(&SetRectEmpty) realSetRectEmpty;
BOOL WINAPI hookSetRectEmpty(LPRECT r) {
  Call call("SetRectEmpty");
  BOOL result = call.scripted ? (BOOL)call.result() : realSetRectEmpty(r);
  call.done(rect(r), num(result));
  return result;
}

decltype(&CopyRect) realCopyRect;
BOOL WINAPI hookCopyRect(LPRECT to, const RECT* from) {
  Call call("CopyRect");
  BOOL result = call.scripted ? (BOOL)call.result() : realCopyRect(to, from);
  // Both are read after the copy, so on success they print alike.
  call.done(join({rect(to), rect(from)}), num(result));
  return result;
}

decltype(&EqualRect) realEqualRect;
BOOL WINAPI hookEqualRect(const RECT* a, const RECT* b) {
  Call call("EqualRect");
  // Neither rectangle is changed by the comparison, so reading them afterwards still shows the
  // inputs.
  BOOL result = call.scripted ? (BOOL)call.result() : realEqualRect(a, b);
  call.done(join({rect(a), rect(b)}), num(result));
  return result;
}

decltype(&IsRectEmpty) realIsRectEmpty;
BOOL WINAPI hookIsRectEmpty(const RECT* r) {
  Call call("IsRectEmpty");
  BOOL result = call.scripted ? (BOOL)call.result() : realIsRectEmpty(r);
  call.done(rect(r), num(result));
  return result;
}

decltype(&PaintDesktop) realPaintDesktop;
BOOL WINAPI hookPaintDesktop(HDC dc) {
  Call call("PaintDesktop");
  BOOL result = call.scripted ? (BOOL)call.result() : realPaintDesktop(dc);
  call.done(ptr(dc), num(result));
  return result;
}

// Two overloads under one name let the messageBox template print either character type without
// knowing which it has.
std::string quoted(const char* text) { return str(text); }
std::string quoted(const wchar_t* text) { return fmt::wstr(text); }

// Either form of the message box: a scripted answer, the real box when allowed, otherwise IDOK
// without a box.
template <typename Char>
int messageBox(const char* function, int(WINAPI* real)(HWND, const Char*, const Char*, UINT),
               HWND owner, const Char* text, const Char* caption, UINT type) {
  // The name is passed in so that the trace and the scripts can tell the two forms apart.
  Call call(function);
  int result;
  if (call.scripted) {
    result = (int)call.result();
  } else if (realMessageBoxes) {
    result = real(owner, text, caption, type);
  } else {
    result = IDOK;
  }
  call.done(join({ptr(owner), quoted(text), quoted(caption), hex(type)}), num(result));
  return result;
}

decltype(&MessageBoxA) realMessageBoxA;
int WINAPI hookMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // The real pointer is read at each call and handed on, so the template uses the value it has by
  // then.
  return messageBox("MessageBoxA", realMessageBoxA, owner, text, caption, type);
}

decltype(&MessageBoxW) realMessageBoxW;
int WINAPI hookMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return messageBox("MessageBoxW", realMessageBoxW, owner, text, caption, type);
}

}  // namespace

// Covers both forms of the message box; a scripted answer still comes before it.
void allowRealMessageBoxes(bool allow) { realMessageBoxes = allow; }
void recordWindowProc(bool on) { windowProcRecorded = on; }

// All entries of this table come from one library, so the macro takes just the function's name,
// which also selects its hook and its real pointer.
#define HOOK(name) {"user32.dll", #name, (void*)hook##name, (void**)&real##name}

void addUser32Hooks(std::vector<HookEntry>* table) {
  const HookEntry entries[] = {
      HOOK(RegisterClassA), HOOK(UnregisterClassA), HOOK(CreateWindowExA),
      HOOK(DestroyWindow), HOOK(ShowWindow), HOOK(SetWindowPos), HOOK(SetWindowLongA),
#ifdef _WIN64
      HOOK(SetWindowLongPtrA),
#endif
      HOOK(DefWindowProcA), HOOK(LoadCursorA), HOOK(SendMessageA), HOOK(PostMessageA),
      HOOK(SetTimer), HOOK(KillTimer), HOOK(GetSystemMetrics), HOOK(GetDoubleClickTime),
      HOOK(GetMessageTime), HOOK(SystemParametersInfoA), HOOK(SetRect), HOOK(SetRectEmpty),
      HOOK(CopyRect),
      HOOK(EqualRect), HOOK(IsRectEmpty), HOOK(PaintDesktop), HOOK(MessageBoxA),
      HOOK(MessageBoxW),
  };
  // The length is computed because it depends on the build: 26 entries in 64-bit builds and 25 in
  // 32-bit ones.
  table->insert(table->end(), entries, entries + sizeof entries / sizeof entries[0]);
}

// The clock stands still at the given value until the next call. fakeMessageTime(true, 1000)
// followed by fakeMessageTime(true, 1600) looks like a pause of 600 ms to code that compares
// message times.
void fakeMessageTime(bool on, LONG time) {
  messageTimeFaked = on;
  fakedMessageTime = time;
}

}  // namespace hooks
