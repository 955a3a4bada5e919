// The desktop window's own behaviour, on the shipped DLL: how its window procedure routes each
// message, the rewrite of every position change, staying at the bottom and screen-sized against
// outside moves and activation, painting the desktop, display changes, close requests and the
// version answer.
#include <windows.h>

#include <shellapi.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"
#include "harness/window_facts.h"

namespace {

const UINT HostShellRequest = 9260;
const UINT HostQueryVersion = 9265;
const WPARAM RequestRecycle = 0;
const WPARAM RequestClose = 3;

// What DefWindowProcA is scripted to answer in the routing cases: a value no handler of the
// module returns by itself, so a passed-on result is told from one of the module's own.
const LRESULT PassedOnResult = 0x5a5a;

// No visible top-level window of this process lies below `hwnd` in the z-order. Hidden windows
// (the host's, the input method's) are left out: they show nothing, and their place relative to
// the desktop changes without the desktop being told, as when one of them is created or moved.
bool atBottom(HWND hwnd) {
  for (HWND below = GetWindow(hwnd, GW_HWNDNEXT); below != NULL;
       below = GetWindow(below, GW_HWNDNEXT)) {
    if (ownWindow(below) && IsWindowVisible(below)) return false;
  }
  return true;
}

// `upper` comes before `lower` in the z-order of top-level windows.
bool above(HWND upper, HWND lower) {
  for (HWND next = GetWindow(upper, GW_HWNDNEXT); next != NULL;
       next = GetWindow(next, GW_HWNDNEXT)) {
    if (next == lower) return true;
  }
  return false;
}

// The z-order of this process's top-level windows, top first, for failure messages.
std::string zOrderText(HWND desk, HWND other) {
  std::string text;
  for (HWND w = GetTopWindow(NULL); w != NULL; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!ownWindow(w)) continue;
    char name[64] = {0};
    GetClassNameA(w, name, sizeof name);
    text += w == desk ? "DESK" : w == other ? "OTHER" : name;
    text += IsWindowVisible(w) ? " " : "(hidden) ";
  }
  return text;
}

class DesktopWindowTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &savedWorkArea, 0);
  }

  void TearDown() override {
    hooks::clearScripts();
    if (other != NULL) DestroyWindow(other);
    ModuleTest::TearDown();
    hooks::recordWindowProc(false);
    // A display change without recycling applies a work area for a screen that is not there.
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &savedWorkArea, 0);
  }

  // Starts the module with `config` and records what its window procedure receives.
  void startWith(const std::string& config) {
    configure(config);
    ASSERT_EQ(0, start());
    desk = desktop();
    ASSERT_NE(nullptr, desk);
    hooks::recordWindowProc(true);
  }

  void stopModule() {
    hooks::recordWindowProc(false);
    stop();
    desk = NULL;
  }

  LRESULT deliver(UINT msg, WPARAM wParam, LPARAM lParam) {
    trace::clear();
    return SendMessageA(desk, msg, wParam, lParam);
  }

  // A visible top-level window of this process besides the desktop window, made active.
  void makeOtherWindow() {
    other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                            NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(nullptr, other);
    SetForegroundWindow(other);
    SetActiveWindow(other);
    ASSERT_TRUE(waitFor("the other window active and in the foreground", [&] {
      return GetForegroundWindow() == other && GetActiveWindow() == other;
    }, 5000, [&] {
      return "foreground " + fmt::ptr(GetForegroundWindow()) + ", active " +
             fmt::ptr(GetActiveWindow()) + ", the other window " + fmt::ptr(other) + "\n";
    }));
  }

  size_t requestCount() const { return shellRequests().size(); }

  // The requests the host received after the first `from`, once `count` of them arrived.
  std::vector<WPARAM> requestsSince(size_t from, size_t count) {
    pumpUntil([&] { return requestCount() >= from + count; });
    const std::vector<WPARAM>& all = shellRequests();
    return std::vector<WPARAM>(all.begin() + (long)from, all.end());
  }

  HWND desk = NULL;
  HWND other = NULL;
  RECT savedWorkArea = {0, 0, 0, 0};
};

// ---------------------------------------------------------------------------------------------
// Routing

enum class Mode { Timers, NoTimers };  // click discrimination on, or switched off

enum class Effect {
  None,
  Pin,           // pinToBottom: SetWindowPos(DESK, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE)
  PostClose,     // HM_SHELLREQUEST with the close code, posted to the host
  PostRecycle,   // HM_SHELLREQUEST with the recycle code, posted to the host
  Paint,         // PaintDesktop on the device context in wParam
  PaintFails,    // the same, PaintDesktop failing
  Drop,          // the drop handle in wParam read and finished
  Classify,      // handed to the click classification (its own calls are not looked at here)
  Rewrite,       // lParam is a WINDOWPOS, rewritten in place
  Version,       // lParam is a text buffer, answered
};

struct RouteCase {
  const char* name;
  Mode mode;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  Effect effect;
  bool passedOn;
  LRESULT ownResult;  // the result when the message is not passed on
};

const RouteCase RouteCases[] = {
    // The seven messages that pin the window, then pass on.
    {"WM_ACTIVATE", Mode::Timers, WM_ACTIVATE, WA_ACTIVE, 0x1234, Effect::Pin, true, 0},
    {"WM_SETFOCUS", Mode::Timers, WM_SETFOCUS, 0x4321, 0, Effect::Pin, true, 0},
    {"WM_KILLFOCUS", Mode::Timers, WM_KILLFOCUS, 0x4322, 0, Effect::Pin, true, 0},
    {"WM_ACTIVATEAPP", Mode::Timers, WM_ACTIVATEAPP, TRUE, 0x77, Effect::Pin, true, 0},
    {"WM_CHILDACTIVATE", Mode::Timers, WM_CHILDACTIVATE, 0, 0, Effect::Pin, true, 0},
    {"WM_NCACTIVATE", Mode::Timers, WM_NCACTIVATE, TRUE, 0x55, Effect::Pin, true, 0},
    {"WM_PARENTNOTIFY", Mode::Timers, WM_PARENTNOTIFY, WM_CREATE, 0x66, Effect::Pin, true, 0},
    // Close requests go to the host; the window never closes itself.
    {"WM_CLOSE", Mode::Timers, WM_CLOSE, 0, 0, Effect::PostClose, false, 0},
    {"SC_CLOSE", Mode::Timers, WM_SYSCOMMAND, SC_CLOSE, 0x00640032, Effect::PostClose, false, 0},
    {"SC_CLOSE plus 1", Mode::Timers, WM_SYSCOMMAND, SC_CLOSE + 1, 0, Effect::None, true, 0},
    {"SC_CLOSE plus 15", Mode::Timers, WM_SYSCOMMAND, SC_CLOSE + 15, 0, Effect::None, true, 0},
    {"SC_CLOSE with a high bit", Mode::Timers, WM_SYSCOMMAND, SC_CLOSE | 0x10000, 0,
     Effect::None, true, 0},
    {"SC_MINIMIZE", Mode::Timers, WM_SYSCOMMAND, SC_MINIMIZE, 0, Effect::None, true, 0},
    {"SC_MOVE", Mode::Timers, WM_SYSCOMMAND, SC_MOVE, 0x10, Effect::None, true, 0},
    // Erasing paints the desktop and claims the background erased, whatever PaintDesktop says.
    {"WM_ERASEBKGND", Mode::Timers, WM_ERASEBKGND, 0, 0, Effect::Paint, false, 1},
    {"WM_ERASEBKGND, PaintDesktop failing", Mode::Timers, WM_ERASEBKGND, 0, 0,
     Effect::PaintFails, false, 1},
    {"WM_WINDOWPOSCHANGING", Mode::Timers, WM_WINDOWPOSCHANGING, 0, 0, Effect::Rewrite, false,
     0},
    {"WM_DISPLAYCHANGE, recycling", Mode::Timers, WM_DISPLAYCHANGE, 24, MAKELPARAM(800, 600),
     Effect::PostRecycle, true, 0},
    // Mouse messages and the click timers.
    {"WM_TIMER, click timer", Mode::Timers, WM_TIMER, 1, 0, Effect::Classify, false, 0},
    {"WM_TIMER, other timer", Mode::Timers, WM_TIMER, 9, 0, Effect::Classify, false, 0},
    {"WM_TIMER, no discrimination", Mode::NoTimers, WM_TIMER, 1, 0, Effect::Classify, true, 0},
    {"WM_LBUTTONDOWN", Mode::Timers, WM_LBUTTONDOWN, MK_LBUTTON, 0x00200010, Effect::Classify,
     false, 0},
    {"WM_LBUTTONUP", Mode::Timers, WM_LBUTTONUP, 0, 0x00200010, Effect::Classify, false, 0},
    {"WM_LBUTTONDBLCLK", Mode::Timers, WM_LBUTTONDBLCLK, MK_LBUTTON, 0, Effect::Classify, false,
     0},
    {"WM_RBUTTONDOWN", Mode::Timers, WM_RBUTTONDOWN, MK_RBUTTON, 0, Effect::Classify, false, 0},
    {"WM_MBUTTONUP", Mode::Timers, WM_MBUTTONUP, 0, 0, Effect::Classify, false, 0},
    {"WM_MOUSEWHEEL", Mode::Timers, WM_MOUSEWHEEL, (WPARAM)(WHEEL_DELTA << 16), 0,
     Effect::Classify, false, 0},
    {"WM_XBUTTONDOWN", Mode::Timers, WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), 0,
     Effect::Classify, false, 0},
    {"WM_XBUTTONDBLCLK", Mode::Timers, WM_XBUTTONDBLCLK, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), 0,
     Effect::Classify, false, 0},
    {"WM_LBUTTONUP, no discrimination", Mode::NoTimers, WM_LBUTTONUP, 0, 0, Effect::Classify,
     false, 0},
    {"WM_MOUSEWHEEL, no discrimination", Mode::NoTimers, WM_MOUSEWHEEL,
     (WPARAM)(WHEEL_DELTA << 16), 0, Effect::Classify, false, 0},
    {"WM_XBUTTONDBLCLK, no discrimination", Mode::NoTimers, WM_XBUTTONDBLCLK,
     MAKEWPARAM(0, XBUTTON1), 0, Effect::Classify, false, 0},
    {"WM_DROPFILES", Mode::Timers, WM_DROPFILES, 0, 0, Effect::Drop, false, 0},
    {"HM_QUERYVERSION", Mode::Timers, HostQueryVersion, 0, 0, Effect::Version, false, 15},
    // Everything else is passed on unchanged, with DefWindowProcA's result.
    {"WM_CREATE", Mode::Timers, WM_CREATE, 0, 0, Effect::None, true, 0},
    {"WM_DESTROY", Mode::Timers, WM_DESTROY, 0, 0, Effect::None, true, 0},
    {"WM_PAINT", Mode::Timers, WM_PAINT, 0, 0, Effect::None, true, 0},
    {"WM_MOUSEACTIVATE", Mode::Timers, WM_MOUSEACTIVATE, 0x10, MAKELPARAM(HTCLIENT, 0x201),
     Effect::None, true, 0},
    {"WM_WINDOWPOSCHANGED", Mode::Timers, WM_WINDOWPOSCHANGED, 0, 0, Effect::None, true, 0},
    {"WM_MOUSEMOVE", Mode::Timers, WM_MOUSEMOVE, MK_SHIFT, 0x00050005, Effect::None, true, 0},
    {"WM_MOUSEHWHEEL", Mode::Timers, 0x020E, (WPARAM)(WHEEL_DELTA << 16), 0, Effect::None, true,
     0},
    {"0x020F", Mode::Timers, 0x020F, 3, 4, Effect::None, true, 0},
    {"WM_ENTERMENULOOP", Mode::Timers, WM_ENTERMENULOOP, 0, 0, Effect::None, true, 0},
    {"WM_MOVE", Mode::Timers, WM_MOVE, 0, MAKELPARAM(5, 6), Effect::None, true, 0},
    {"WM_SIZE", Mode::Timers, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480), Effect::None, true,
     0},
    {"WM_NCHITTEST", Mode::Timers, WM_NCHITTEST, 0, MAKELPARAM(10, 10), Effect::None, true, 0},
    {"WM_KEYDOWN", Mode::Timers, WM_KEYDOWN, VK_ESCAPE, 1, Effect::None, true, 0},
    {"WM_USER", Mode::Timers, WM_USER + 7, 0xabc, 0xdef, Effect::None, true, 0},
    {"HM_SHELLREQUEST sent to the window", Mode::Timers, HostShellRequest, RequestClose, 0,
     Effect::None, true, 0},
    {"the code below HM_QUERYVERSION", Mode::Timers, HostQueryVersion - 1, 1, 2, Effect::None,
     true, 0},
    {"the code above HM_QUERYVERSION", Mode::Timers, HostQueryVersion + 1, 1, 2, Effect::None,
     true, 0},
};

const char* const PinLine = "SetWindowPos(DESK, 0x1, 0, 0, 0, 0, 0x10) = 1";
const char* const CloseLine = "PostMessageA(HOST, 0x242c, 0x3, 0x0) = 1";
const char* const RecycleLine = "PostMessageA(HOST, 0x242c, 0x0, 0x0) = 1";

const char* configFor(Mode mode) {
  return mode == Mode::Timers ? "kValeRecycleOnRezChange true\n"
                              : "kValeRecycleOnRezChange true\nkValeDisableDoubleClick true\n";
}

TEST_F(DesktopWindowTest, RoutesEveryMessageAsItsRowSays) {
  for (Mode mode : {Mode::Timers, Mode::NoTimers}) {
    startWith(configFor(mode));
    if (HasFatalFailure()) return;
    for (const RouteCase& c : RouteCases) {
      if (c.mode != mode) continue;
      SCOPED_TRACE(c.name);
      WPARAM wParam = c.wParam;
      LPARAM lParam = c.lParam;
      std::string wText = fmt::hex((uint64_t)wParam);
      std::string lText = fmt::hex((uint64_t)lParam);
      std::vector<std::string> effect;
      HDC dc = NULL;
      WINDOWPOS pos = {NULL, HWND_TOP, 3, 4, 5, 6, 0};
      char buffer[64];
      switch (c.effect) {
        case Effect::Pin: effect = {PinLine}; break;
        case Effect::PostClose: effect = {CloseLine}; break;
        case Effect::PostRecycle: effect = {RecycleLine}; break;
        case Effect::Paint:
        case Effect::PaintFails:
          dc = GetDC(desk);
          trace::nameHandle(dc, "DC");
          wParam = (WPARAM)dc;
          wText = "DC";
          effect = {c.effect == Effect::Paint ? "PaintDesktop(DC) = 1" : "PaintDesktop(DC) = 0"};
          break;
        case Effect::Drop: {
          HDROP drop = makeDrop({});
          trace::nameHandle(drop, "DROP");
          wParam = (WPARAM)drop;
          wText = "DROP";
          // The drop holds the module loaded while it runs.
          effect = {"GetModuleHandleExW(0x4, <code>, <*>) = 1 KVALE",
                    "DragQueryFileW(DROP, 0xffffffff, NULL, 0) = 0", "DragFinish(DROP)",
                    "FreeLibrary(KVALE) = 1"};
          break;
        }
        case Effect::Rewrite:
          lParam = (LPARAM)&pos;
          lText = "<*>";
          break;
        case Effect::Version:
          lParam = (LPARAM)buffer;
          lText = "<*>";
          break;
        default: break;
      }
      if (c.msg == WM_WINDOWPOSCHANGED) {
        lParam = (LPARAM)&pos;
        lText = "<*>";
      }
      hooks::clearScripts();
      hooks::script("DefWindowProcA", PassedOnResult);
      hooks::script("SetWindowPos", TRUE);  // the pin is seen, not carried out
      if (c.effect == Effect::PaintFails) hooks::script("PaintDesktop", FALSE);
      // Wine counts an empty drop list as one item (Windows counts none): scripted.
      if (c.effect == Effect::Drop) hooks::script("DragQueryFileW", 0);

      LRESULT result = deliver(c.msg, wParam, lParam);
      hooks::clearScripts();

      LRESULT expectedResult = c.passedOn ? PassedOnResult : c.ownResult;
      EXPECT_EQ(expectedResult, result);
      std::string args = "DESK, " + fmt::hex(c.msg) + ", " + wText + ", " + lText;
      std::string procLine = "WndProc(" + args + ") = " + std::to_string(expectedResult);
      if (lText == "<*>") procLine += "<*>";  // the record or text as the procedure left it
      std::vector<std::string> expected = {procLine};
      expected.insert(expected.end(), effect.begin(), effect.end());
      if (c.passedOn) {
        expected.push_back("DefWindowProcA(" + args + ") = " + std::to_string(PassedOnResult));
      }
      trace::View seen = trace::read().topLevel();
      if (c.effect == Effect::Classify) seen = seen.without({"SetTimer(", "KillTimer(", "LSExecute("});
      EXPECT_TRACE(seen, expected) << trace::read().dump();
      if (dc != NULL) ReleaseDC(desk, dc);
    }
    stopModule();
  }
}

// ---------------------------------------------------------------------------------------------
// The position-change rewrite, on the record

struct RewriteCase {
  const char* name;
  HWND insertAfter;
  int x, y, cx, cy;
  UINT flagsIn;
  UINT flagsOut;
};

const RewriteCase RewriteCases[] = {
    {"neither move, size nor z-order", HWND_TOP, 0, 0, 0, 0,
     SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE,
     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"a full change", HWND_TOP, 10, 20, 300, 200, 0, SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"raised to the top, activating", HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE,
     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"made topmost", HWND_TOPMOST, -50, -60, 2000, 1500, SWP_SHOWWINDOW,
     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"made no longer topmost", HWND_NOTOPMOST, 1, 1, 1, 1, SWP_NOZORDER | SWP_FRAMECHANGED,
     SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"a move only", HWND_TOP, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER,
     SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"a size only", HWND_TOP, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE,
     SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"every other flag kept", HWND_BOTTOM, 0, 0, 0, 0,
     SWP_NOREDRAW | SWP_HIDEWINDOW | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_DEFERERASE |
         SWP_ASYNCWINDOWPOS | 0x0800 | 0x1000 | 0x8000,
     SWP_NOREDRAW | SWP_HIDEWINDOW | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_DEFERERASE |
         SWP_ASYNCWINDOWPOS | 0x0800 | 0x1000 | 0x8000 | SWP_NOACTIVATE | SWP_NOSENDCHANGING},
    {"already as it would be", HWND_BOTTOM, 0, 0, 1024, 768, SWP_NOACTIVATE | SWP_NOSENDCHANGING,
     SWP_NOACTIVATE | SWP_NOSENDCHANGING},
};

TEST_F(DesktopWindowTest, PositionChangeRecordIsRewrittenInPlace) {
  startWith("");
  if (HasFatalFailure()) return;
  const HWND strangers[] = {NULL, host(), (HWND)(uintptr_t)0x1234};
  int n = 0;
  for (const RewriteCase& c : RewriteCases) {
    SCOPED_TRACE(c.name);
    WINDOWPOS pos = {strangers[n++ % 3], c.insertAfter, c.x, c.y, c.cx, c.cy, c.flagsIn};
    LRESULT result = deliver(WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
    EXPECT_EQ(0, result);
    EXPECT_EQ(desk, pos.hwnd);
    EXPECT_EQ(HWND_BOTTOM, pos.hwndInsertAfter);
    EXPECT_EQ(0, pos.x);
    EXPECT_EQ(0, pos.y);
    EXPECT_EQ(screenWidth(), pos.cx);
    EXPECT_EQ(screenHeight(), pos.cy);
    EXPECT_EQ(fmt::hex(c.flagsOut), fmt::hex(pos.flags));
    // Handled alone: nothing called, nothing passed on.
    EXPECT_TRACE(trace::read(), {"WndProc(DESK, 0x46, 0x0, <*>) = 0 <*>"});
  }
}

// ---------------------------------------------------------------------------------------------
// The real window against outside moves and activation

enum class Push {
  SetPosTop,        // SetWindowPos to HWND_TOP, moved and sized, activation allowed
  SetPosTopmost,    // SetWindowPos to HWND_TOPMOST
  SetPosAfterOther, // SetWindowPos right behind the other window, moved and sized
  Move,             // MoveWindow
  MoveOnly,         // SetWindowPos with SWP_NOSIZE | SWP_NOZORDER
  SizeOnly,         // SetWindowPos with SWP_NOMOVE | SWP_NOZORDER
  BringToTop,       // BringWindowToTop
  ShowAfterHide,    // ShowWindow(SW_HIDE), then ShowWindow(SW_SHOW), which activates
  Maximize,         // ShowWindow(SW_MAXIMIZE), then SW_RESTORE
  SendActivate,     // WM_ACTIVATE sent
  SendNcActivate,   // WM_NCACTIVATE sent
  SendActivateApp,  // WM_ACTIVATEAPP sent
  SendSetFocus,     // WM_SETFOCUS sent
  SetActive,        // SetActiveWindow
};

struct PushCase {
  const char* name;
  Push push;
  bool pins;       // an activation message reaches the window, which pins itself
  bool activated;  // the platform makes the window active whatever the window answers
};

const PushCase PushCases[] = {
    {"SetWindowPos to the top, moved and sized", Push::SetPosTop, false, false},
    {"SetWindowPos to topmost", Push::SetPosTopmost, false, false},
    {"SetWindowPos behind the other window", Push::SetPosAfterOther, false, false},
    {"MoveWindow", Push::Move, false, false},
    {"SetWindowPos moving only", Push::MoveOnly, false, false},
    {"SetWindowPos sizing only", Push::SizeOnly, false, false},
    {"BringWindowToTop", Push::BringToTop, false, false},
    {"ShowWindow after a hide", Push::ShowAfterHide, false, false},
    {"ShowWindow maximised, then restored", Push::Maximize, false, false},
    {"WM_NCACTIVATE sent", Push::SendNcActivate, true, false},
    {"WM_ACTIVATEAPP sent", Push::SendActivateApp, true, false},
    {"WM_SETFOCUS sent", Push::SendSetFocus, true, false},
    // DefWindowProcA's WM_ACTIVATE sets the focus on the window, which activates it.
    {"WM_ACTIVATE sent", Push::SendActivate, true, true},
    {"SetActiveWindow", Push::SetActive, true, true},
};

void push(Push how, HWND desk, HWND other) {
  switch (how) {
    case Push::SetPosTop: SetWindowPos(desk, HWND_TOP, 10, 20, 300, 200, 0); break;
    case Push::SetPosTopmost:
      SetWindowPos(desk, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      break;
    case Push::SetPosAfterOther: SetWindowPos(desk, other, 30, 30, 100, 100, 0); break;
    case Push::Move: MoveWindow(desk, 40, 50, 320, 240, TRUE); break;
    case Push::MoveOnly:
      SetWindowPos(desk, NULL, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case Push::SizeOnly:
      SetWindowPos(desk, NULL, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case Push::BringToTop: BringWindowToTop(desk); break;
    case Push::ShowAfterHide:
      ShowWindow(desk, SW_HIDE);
      ShowWindow(desk, SW_SHOW);
      break;
    case Push::Maximize:
      ShowWindow(desk, SW_MAXIMIZE);
      ShowWindow(desk, SW_RESTORE);
      break;
    case Push::SendActivate: SendMessageA(desk, WM_ACTIVATE, WA_ACTIVE, 0); break;
    case Push::SendNcActivate: SendMessageA(desk, WM_NCACTIVATE, TRUE, 0); break;
    case Push::SendActivateApp:
      SendMessageA(desk, WM_ACTIVATEAPP, TRUE, (LPARAM)GetCurrentThreadId());
      break;
    case Push::SendSetFocus: SendMessageA(desk, WM_SETFOCUS, (WPARAM)other, 0); break;
    case Push::SetActive: SetActiveWindow(desk); break;
  }
}

TEST_F(DesktopWindowTest, StaysAtTheBottomScreenSizedAndInactive) {
  startWith("");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fullScreen(desk)) << rectText(windowRect(desk));
  const std::string rewritten = "WndProc(DESK, 0x46, 0x0, <*>) = 0 {after 0x1, 0, 0, " +
                                std::to_string(screenWidth()) + ", " +
                                std::to_string(screenHeight()) + ", flags <*>}";
  for (const PushCase& c : PushCases) {
    SCOPED_TRACE(c.name);
    if (other != NULL) DestroyWindow(other);
    makeOtherWindow();
    if (HasFatalFailure()) return;
    ASSERT_NE(desk, GetActiveWindow());
    trace::clear();
    push(c.push, desk, other);

    // Every push is carried out on this thread before the call returns, and so is the window's
    // answer to it: the change it was told of was rewritten, or it pinned itself.
    EXPECT_FALSE(trace::read().matching(rewritten.c_str()).size() == 0) << trace::read().dump();
    if (c.pins) {
      EXPECT_FALSE(trace::read().topLevel().matching(PinLine).size() == 0)
          << trace::read().dump();
    }
    EXPECT_TRUE(fullScreen(desk)) << rectText(windowRect(desk));
    EXPECT_TRUE(atBottom(desk)) << zOrderText(desk, other);
    EXPECT_TRUE(above(other, desk)) << zOrderText(desk, other);
    EXPECT_EQ(0, GetWindowLongA(desk, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(desk));
    if (c.activated) {
      // Wine (8.0, no window manager) raises the window that became active to the top a
      // moment later, while it reads X events, and tells the window nothing: no
      // WM_WINDOWPOSCHANGING, no other message. The window cannot answer a change it is not
      // told of, so only the state it left is checked. On Windows the raise of an activated
      // window is a position change the window is told of, and the rewrite keeps it down.
      continue;
    }
    EXPECT_NE(desk, GetActiveWindow());
    EXPECT_NE(desk, GetForegroundWindow());
    // Nothing deferred undoes it once the messages that followed the push are handled.
    pumpFor(100);
    EXPECT_TRUE(fullScreen(desk)) << rectText(windowRect(desk));
    EXPECT_TRUE(atBottom(desk)) << zOrderText(desk, other);
    EXPECT_NE(desk, GetActiveWindow());
  }
}

// ---------------------------------------------------------------------------------------------
// Painting: the window shows what PaintDesktop draws for the desktop colour and wallpaper

// Writes a 24-bit bitmap file of `size` x `size` pixels, all of `colour`.
bool writeSolidBitmap(const std::string& path, int size, COLORREF colour) {
  const int rowBytes = (size * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = size;
  info.biHeight = size;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = (DWORD)(rowBytes * size);
  file.bfType = 0x4d42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::vector<unsigned char> pixels(info.biSizeImage, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned char* p = &pixels[(size_t)(y * rowBytes + x * 3)];
      p[0] = GetBValue(colour);
      p[1] = GetGValue(colour);
      p[2] = GetRValue(colour);
    }
  }
  FILE* out = fopen(path.c_str(), "wb");
  if (out == NULL) return false;
  bool written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1 &&
                 fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return fclose(out) == 0 && written;
}

// The desktop settings PaintDesktop draws from, put back as they were when done.
class DesktopLook {
 public:
  DesktopLook() {
    savedColour = GetSysColor(COLOR_DESKTOP);
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof savedWallpaper, savedWallpaper, 0);
    savedTile = readDesktopValue("TileWallpaper");
    savedStyle = readDesktopValue("WallpaperStyle");
  }
  ~DesktopLook() {
    writeDesktopValue("TileWallpaper", savedTile);
    writeDesktopValue("WallpaperStyle", savedStyle);
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, savedWallpaper, 0);
    setColour(savedColour);
  }

  static void setColour(COLORREF colour) {
    const INT element = COLOR_DESKTOP;
    SetSysColors(1, &element, &colour);
  }

  // A centred wallpaper (neither tiled nor stretched), or none for an empty path.
  static void setWallpaper(const std::string& path) {
    writeDesktopValue("TileWallpaper", "0");
    writeDesktopValue("WallpaperStyle", "0");
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, (void*)path.c_str(), 0);
  }

 private:
  static std::string readDesktopValue(const char* name) {
    char value[64] = {0};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", name, RRF_RT_REG_SZ, NULL,
                     value, &size) != ERROR_SUCCESS) {
      return "";
    }
    return value;
  }
  static void writeDesktopValue(const char* name, const std::string& value) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
      return;
    }
    if (value.empty()) {
      RegDeleteValueA(key, name);
    } else {
      RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    }
    RegCloseKey(key);
  }

  COLORREF savedColour;
  char savedWallpaper[MAX_PATH] = {0};
  std::string savedTile, savedStyle;
};

// The pixels of the screen-sized area at the origin of `dc`, read into 32-bit colours.
std::vector<uint32_t> screenPixels(HDC dc) {
  const int width = screenWidth();
  const int height = screenHeight();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (bitmap == NULL || bits == NULL) return {};
  HDC copy = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> pixels((const uint32_t*)bits, (const uint32_t*)bits + width * height);
  for (uint32_t& p : pixels) p &= 0xffffff;
  SelectObject(copy, old);
  DeleteDC(copy);
  DeleteObject(bitmap);
  return pixels;
}

// What PaintDesktop draws with the current settings, drawn into a screen-sized bitmap.
std::vector<uint32_t> desktopAsPainted(HDC like) {
  HDC memory = CreateCompatibleDC(like);
  HBITMAP bitmap = CreateCompatibleBitmap(like, screenWidth(), screenHeight());
  HGDIOBJ old = SelectObject(memory, bitmap);
  PaintDesktop(memory);
  std::vector<uint32_t> pixels = screenPixels(memory);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

// Where two pixel lists first differ, as text; empty when they are the same.
std::string firstDifference(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& want) {
  if (seen.empty() || want.empty()) return "no pixels read";
  if (seen.size() != want.size()) return "sizes differ";
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] != want[i]) {
      char text[96];
      snprintf(text, sizeof text, "at (%d, %d): %06x, PaintDesktop draws %06x",
               (int)(i % (size_t)screenWidth()), (int)(i / (size_t)screenWidth()),
               (unsigned)seen[i], (unsigned)want[i]);
      return text;
    }
  }
  return "";
}

struct PaintCase {
  const char* name;
  COLORREF desktopColour;
  int wallpaperSize;  // 0: no wallpaper
  COLORREF wallpaperColour;
};

const PaintCase PaintCases[] = {
    {"the desktop colour, no wallpaper", RGB(0x20, 0x60, 0xa0), 0, 0},
    {"a small wallpaper, centred on the desktop colour", RGB(0x70, 0x10, 0x30), 64,
     RGB(0xc0, 0x40, 0x10)},
};

// A colour neither PaintDesktop nor the settings above give, painted over the window first so
// that a window left unerased shows.
const COLORREF Stale = RGB(0xff, 0x00, 0xff);

// The window has no paint handler: its erase step alone draws it, through PaintDesktop. Its
// pixels are held against what PaintDesktop draws into a bitmap with the same settings, not
// against the colours set: Wine's PaintDesktop (8.0, desktop owned by another process) fills
// with the desktop class's brush, which it cannot see from here, and ignores the colour and
// the wallpaper set in this process. On Windows the two cases draw the colour and the
// centred wallpaper.
TEST_F(DesktopWindowTest, PaintsWhatPaintDesktopDraws) {
  startWith("");
  if (HasFatalFailure()) return;
  DesktopLook look;
  char folder[MAX_PATH] = {0};
  GetTempPathA(sizeof folder, folder);
  const std::string wallpaper = std::string(folder) + "kvale-test-wallpaper.bmp";
  for (const PaintCase& c : PaintCases) {
    SCOPED_TRACE(c.name);
    DesktopLook::setColour(c.desktopColour);
    if (c.wallpaperSize == 0) {
      DesktopLook::setWallpaper("");
    } else {
      ASSERT_TRUE(writeSolidBitmap(wallpaper, c.wallpaperSize, c.wallpaperColour));
      DesktopLook::setWallpaper(wallpaper);
    }
    HDC dc = GetDC(desk);
    RECT all = {0, 0, screenWidth(), screenHeight()};
    HBRUSH stale = CreateSolidBrush(Stale);
    FillRect(dc, &all, stale);
    DeleteObject(stale);
    ASSERT_EQ(Stale, GetPixel(dc, 8, 8));

    trace::clear();
    RedrawWindow(desk, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The erase comes inside the system's handling of WM_PAINT (BeginPaint), hence nested.
    EXPECT_TRUE(trace::containsInOrder(trace::read(),
                                       {"WndProc(DESK, 0x14, <*>) = 1", "PaintDesktop(<*>) = 1"}))
        << trace::read().dump();
    EXPECT_EQ("", firstDifference(screenPixels(dc), desktopAsPainted(dc)));
    ReleaseDC(desk, dc);
  }
  DeleteFileA(wallpaper.c_str());
}

// ---------------------------------------------------------------------------------------------
// Display change

TEST_F(DesktopWindowTest, DisplayChangeWithoutRecyclingFollowsTheNewSize) {
  startWith("");  // no recycling, no custom work area: the whole screen is the work area
  if (HasFatalFailure()) return;
  const size_t requestsBefore = requestCount();
  struct Size { int width, height; };
  for (Size size : {Size{800, 600}, Size{1024, 768}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    LPARAM lParam = MAKELPARAM(size.width, size.height);
    std::string args = "DESK, 0x7e, 0x18, " + fmt::hex((uint64_t)lParam);
    std::string screen = "{0, 0, " + std::to_string(size.width) + ", " +
                         std::to_string(size.height) + "}";
    deliver(WM_DISPLAYCHANGE, 24, lParam);

    // The new size is in place before the pin, whose rewrite reads it; the work area follows.
    EXPECT_TRACE(trace::read().topLevel().only(
                     {"WndProc", "SetWindowPos", "SystemParametersInfoA", "PostMessageA",
                      "DefWindowProcA", "SendMessageA"}),
                 {"WndProc(" + args + ") = 0", "SetWindowPos(DESK, 0x1, 0, 0, 0, 0, 0x10) = 1",
                  "SystemParametersInfoA(0x2f, 1, " + screen + ", 2) = 1",
                  "DefWindowProcA(" + args + ") = 0"});
    EXPECT_TRUE(trace::containsInOrder(
        trace::read().only({"WndProc(DESK, 0x46"}),
        {"WndProc(DESK, 0x46, 0x0, {after 0x1, 0, 0, 0, 0, flags 0x10}) = 0 {after 0x1, 0, 0, " +
         std::to_string(size.width) + ", " + std::to_string(size.height) + ", flags 0x410}"}));
    RECT r = windowRect(desk);
    EXPECT_EQ(screen, rectText(r));
    EXPECT_TRUE(atBottom(desk));
    EXPECT_EQ(screen, rectText(systemWorkArea()));
  }
  pumpFor(100);
  EXPECT_EQ(requestsBefore, requestCount());  // no recycle request
}

TEST_F(DesktopWindowTest, DisplayChangeWithRecyclingOnlyAsksTheHost) {
  startWith("kValeRecycleOnRezChange true\n");
  if (HasFatalFailure()) return;
  const size_t requestsBefore = requestCount();
  LPARAM lParam = MAKELPARAM(800, 600);
  std::string args = "DESK, 0x7e, 0x20, " + fmt::hex((uint64_t)lParam);
  deliver(WM_DISPLAYCHANGE, 32, lParam);
  EXPECT_TRACE(trace::read(), {"WndProc(" + args + ") = 0", RecycleLine,
                               "DefWindowProcA(" + args + ") = 0"});
  EXPECT_EQ(std::vector<WPARAM>{RequestRecycle}, requestsSince(requestsBefore, 1));

  // The screen size it keeps is still the old one: the next rewrite sizes the window to it.
  EXPECT_TRUE(fullScreen(desk)) << rectText(windowRect(desk));
  SetWindowPos(desk, HWND_TOP, 5, 5, 100, 100, 0);
  EXPECT_TRUE(fullScreen(desk)) << rectText(windowRect(desk));
}

// ---------------------------------------------------------------------------------------------
// Close requests, delivered the way the system delivers them

enum class Ask { PostClose, SendClose, SysCommandClose, SysCommandCloseVariant };

struct CloseCase {
  const char* name;
  Ask ask;
  bool passedOn;  // the system's own handling of the command turns it into WM_CLOSE
};

const CloseCase CloseCases[] = {
    {"WM_CLOSE posted", Ask::PostClose, false},
    {"WM_CLOSE sent", Ask::SendClose, false},
    {"WM_SYSCOMMAND SC_CLOSE", Ask::SysCommandClose, false},
    {"WM_SYSCOMMAND SC_CLOSE + 2, through DefWindowProcA", Ask::SysCommandCloseVariant, true},
};

TEST_F(DesktopWindowTest, CloseRequestsGoToTheHostAndTheWindowStays) {
  startWith("");
  if (HasFatalFailure()) return;
  for (const CloseCase& c : CloseCases) {
    SCOPED_TRACE(c.name);
    const size_t before = requestCount();
    trace::clear();
    switch (c.ask) {
      case Ask::PostClose:
        PostMessageA(desk, WM_CLOSE, 0, 0);
        pumpUntil([&] { return trace::read().matching("WndProc(DESK, 0x10, <*>").size() > 0; });
        break;
      case Ask::SendClose: SendMessageA(desk, WM_CLOSE, 0, 0); break;
      case Ask::SysCommandClose: SendMessageA(desk, WM_SYSCOMMAND, SC_CLOSE, 0); break;
      case Ask::SysCommandCloseVariant: SendMessageA(desk, WM_SYSCOMMAND, SC_CLOSE + 2, 0); break;
    }
    EXPECT_EQ(std::vector<WPARAM>{RequestClose}, requestsSince(before, 1));
    // Posted, never sent; by the window procedure itself unless the system made the WM_CLOSE.
    // Only the close and system-command messages are looked at: while a posted WM_CLOSE is
    // waited for, the window also handles whatever else comes (WM_PAINT, the pointer's
    // WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE), all passed on.
    trace::View calls = trace::read().only({"PostMessageA", "SendMessageA",
                                            "DefWindowProcA(DESK, 0x10,",
                                            "DefWindowProcA(DESK, 0x112,"});
    if (c.passedOn) {
      EXPECT_TRACE(calls, {"DefWindowProcA(DESK, 0x112, 0xf062, 0x0) = 0", CloseLine});
      EXPECT_TRACE(trace::read().topLevel().only({"PostMessageA"}), {});
    } else {
      EXPECT_TRACE(calls, {CloseLine});
    }
    pumpFor(100);
    EXPECT_TRUE(IsWindow(desk));
    EXPECT_TRUE(IsWindowVisible(desk));
    EXPECT_EQ(desk, desktop());
    EXPECT_EQ(before + 1, requestCount());
  }
}

// ---------------------------------------------------------------------------------------------
// Version answer

struct VersionCase {
  const char* name;
  WPARAM form;
  const char* text;
  LRESULT length;
};

const VersionCase VersionCases[] = {
    {"short", 0, "kvale.dll: 0.70", 15},
    {"long", 1, "kvale.dll: 0.70 - 2000.09.04 - tolm", 35},
    {"other form", 2, "", 0},
    {"low word 1, high word set", 0x10001, "", 0},
    {"all bits", (WPARAM)-1, "", 0},
#ifdef _WIN64
    {"1 above 32 bits", ((WPARAM)1 << 32) | 1, "", 0},
#endif
};

TEST_F(DesktopWindowTest, AnswersTheVersionQuery) {
  startWith("");
  if (HasFatalFailure()) return;
  for (const VersionCase& c : VersionCases) {
    SCOPED_TRACE(c.name);
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    LRESULT length = SendMessageA(desk, HostQueryVersion, c.form, (LPARAM)buffer);
    EXPECT_EQ(c.length, length);
    EXPECT_EQ(std::string(c.text), std::string(buffer, strnlen(buffer, sizeof buffer)));
    // The terminator ends the text, and nothing past it is touched.
    size_t end = strlen(c.text) + 1;
    EXPECT_EQ(std::string(sizeof buffer - end, '#'), std::string(buffer + end, sizeof buffer - end));
  }
  // Without a buffer there is nothing to write into, and nothing is answered.
  for (WPARAM form : {(WPARAM)0, (WPARAM)1, (WPARAM)2}) {
    SCOPED_TRACE("null buffer, form " + std::to_string(form));
    EXPECT_EQ(0, SendMessageA(desk, HostQueryVersion, form, 0));
  }
  EXPECT_TRUE(IsWindow(desk));
}

}  // namespace
