// Mouse actions on the shipped DLL: the bound command of each button, modifier combination and
// wheel direction runs through the host at the moment the click classification decides, with
// real messages sent or posted to the desktop window and the window's real one-shot timers.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "harness/module_test.h"

namespace {

// Short enough to keep the cases quick; every wait below is bounded far above it.
const int ClickTime = 50;
const int WaitBound = 5000;
// Long enough that a timer that should not be running would have fired several times over.
const int QuietTime = 4 * ClickTime;

// --- the seven input sources and the four modifier combinations

struct Source {
  const char* tag;         // starts every command bound to the source
  const char* bindingKey;
  const char* disableKey;
};

enum { Button1, Button2, Button3, X1, X2, Wheel, Tilt, SourceCount };

const Source Sources[SourceCount] = {
    {"b1", "*kValeMButton1", "kValeDisableMButton1"},
    {"b2", "*kValeMButton2", "kValeDisableMButton2"},
    {"b3", "*kValeMButton3", "kValeDisableMButton3"},
    {"x1", "*kValeMButtonX1", "kValeDisableMButtonX1"},
    {"x2", "*kValeMButtonX2", "kValeDisableMButtonX2"},
    {"wheel", "*kValeMWheelScroll", "kValeDisableMWheelScroll"},
    {"tilt", "*kValeMWheelTilt", "kValeDisableMWheelTilt"},
};

const UINT MessageTilt = 0x020E;  // WM_MOUSEHWHEEL

struct Modifier {
  const char* tag;
  const char* written;       // as the binding line writes it, upper case
  const char* writtenLower;  // the same name in other letter case
  WORD keys;                 // MK_SHIFT and MK_CONTROL as the message carries them
};

const Modifier Modifiers[] = {
    {"none", ".none", ".NONE", 0},
    {"shift", "SHIFT", "shift", MK_SHIFT},
    {"ctrl", "CTRL", "Ctrl", MK_CONTROL},
    {"ctrlshift", "CTRL+SHIFT", "ctrl+shift", MK_CONTROL | MK_SHIFT},
};

// The command bound to an event of a source under a modifier, e.g. "b2-click-ctrl".
std::string command(int source, const char* event, const Modifier& m) {
  return std::string(Sources[source].tag) + "-" + event + "-" + m.tag;
}

// Every source bound for every modifier with its own four commands. Sources 2 and X1 write the
// modifier names in other letter case, which must select them just the same.
std::string fullBindings() {
  std::string text;
  for (int s = 0; s < SourceCount; ++s) {
    for (const Modifier& m : Modifiers) {
      const char* name = (s == Button2 || s == X1) ? m.writtenLower : m.written;
      text += std::string(Sources[s].bindingKey) + " [" + name + "; " + command(s, "press", m) +
              "; " + command(s, "click", m) + "; " + command(s, "double", m) + "]\n";
    }
  }
  return text;
}

std::string timedConfig() {
  return fullBindings() + "kValeDoubleClickTime " + std::to_string(ClickTime) + "\n";
}

std::string untimedConfig() { return timedConfig() + "kValeDisableDoubleClick true\n"; }

// --- the five buttons as the system reports them

struct Button {
  const char* name;
  int source;
  UINT down, up, dblclk;
  UINT_PTR timer;  // the click timer of the button's tracker
  WORD ownKey;     // the button's own key-state bit, set while it is held
  WORD xButton;    // high word of wParam for the extra buttons
};

const Button Buttons[] = {
    {"button 1", Button1, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, 1, MK_LBUTTON, 0},
    {"button 2", Button2, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, 2, MK_RBUTTON, 0},
    {"button 3", Button3, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, 3, MK_MBUTTON, 0},
    {"X1", X1, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 4, MK_XBUTTON1, XBUTTON1},
    {"X2", X2, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 4, MK_XBUTTON2, XBUTTON2},
};

// wParam of a press or double-click message (the button itself held) and of a release.
WPARAM held(const Button& b, WORD keys) { return MAKEWPARAM(b.ownKey | keys, b.xButton); }
WPARAM released(const Button& b, WORD keys) { return MAKEWPARAM(keys, b.xButton); }
WPARAM wheel(short delta, WORD keys) { return MAKEWPARAM(keys, (WORD)delta); }

// --- expected trace lines

std::string setTimerLine(UINT_PTR id) {
  return "SetTimer(DESK, " + std::to_string((unsigned)id) + ", " + std::to_string(ClickTime) +
         ", NULL) = <*>";
}
std::string killTimerLine(UINT_PTR id) {
  return "KillTimer(DESK, " + std::to_string((unsigned)id) + ") = <*>";
}
std::string runLine(const std::string& cmd) { return "LSExecute(DESK, \"" + cmd + "\", 0) = <*>"; }

class MouseTest : public ModuleTest {
 protected:
  void startWith(const std::string& config) {
    configure(config);
    ASSERT_EQ(0, start());
    desk = desktop();
    ASSERT_NE(nullptr, desk);
    // Let the window settle (first paint, activation) before the trace is looked at.
    pumpFor(20);
    restart();
  }

  // Forgets what ran and what was called so far.
  void restart() {
    clearRuns();
    trace::clear();
  }

  // Mouse messages carry a point in lParam, which the module does not read; WM_TIMER from a
  // timer without a procedure carries 0.
  LRESULT send(UINT msg, WPARAM wParam) {
    return SendMessageA(desk, msg, wParam, msg == WM_TIMER ? 0 : MAKELPARAM(200, 300));
  }

  // The commands run so far, each checked to come from the desktop window with show value 0.
  std::vector<std::string> ran() {
    std::vector<std::string> commands;
    for (const RunRecord& r : runs()) {
      EXPECT_EQ(desk, r.owner) << r.command;
      EXPECT_EQ(0, r.show) << r.command;
      commands.push_back(r.command);
    }
    return commands;
  }

  bool waitForRuns(size_t count) {
    return pumpUntil([&] { return runs().size() >= count; }, WaitBound);
  }

  // The module's timer calls and commands, in the order it made them.
  static trace::View timersAndRuns() {
    return trace::read().topLevel().only({"SetTimer(", "KillTimer(", "LSExecute("});
  }

  HWND desk = NULL;
};

typedef std::vector<std::string> Texts;

// ---------------------------------------------------------------------------------------------
// With click discrimination: a press at once, a click when the timer fires, a double click at
// the second release

TEST_F(MouseTest, PressClickAndDoubleClickOfEveryButtonAndModifier) {
  startWith(timedConfig());
  if (HasFatalFailure()) return;
  for (const Button& b : Buttons) {
    for (const Modifier& m : Modifiers) {
      SCOPED_TRACE(std::string(b.name) + ", " + m.tag);
      const std::string press = command(b.source, "press", m);
      const std::string click = command(b.source, "click", m);
      const std::string dbl = command(b.source, "double", m);

      // A press runs at once; the release waits for the timer.
      restart();
      EXPECT_EQ(0, send(b.down, held(b, m.keys)));
      EXPECT_EQ(Texts({press}), ran());
      EXPECT_EQ(0, send(b.up, released(b, m.keys)));
      EXPECT_EQ(Texts({press}), ran()) << "the click ran before its timer";
      ASSERT_TRUE(waitForRuns(2));
      EXPECT_EQ(Texts({press, click}), ran());
      EXPECT_TRACE(timersAndRuns(), {killTimerLine(b.timer), runLine(press),
                                     setTimerLine(b.timer), killTimerLine(b.timer),
                                     runLine(click)});

      // A double click: the second press and the waiting click run nothing.
      restart();
      send(b.down, held(b, m.keys));
      send(b.up, released(b, m.keys));
      EXPECT_EQ(0, send(b.dblclk, held(b, m.keys)));
      EXPECT_EQ(Texts({press}), ran());
      send(b.up, released(b, m.keys));
      EXPECT_EQ(Texts({press, dbl}), ran());
      pumpFor(QuietTime);
      EXPECT_EQ(Texts({press, dbl}), ran()) << "a killed timer still fired";
      EXPECT_TRACE(timersAndRuns(), {killTimerLine(b.timer), runLine(press),
                                     setTimerLine(b.timer), killTimerLine(b.timer),
                                     runLine(dbl)});
    }
  }
}

// The whole gesture through the message queue, as the system delivers it: Ctrl held, a double
// click of button 1 runs the press command and then the double-click command, nothing else.
TEST_F(MouseTest, PostedCtrlDoubleClickRunsPressThenDoubleClick) {
  startWith(timedConfig());
  if (HasFatalFailure()) return;
  const Button& b = Buttons[0];
  const Modifier& ctrl = Modifiers[2];
  ASSERT_TRUE(PostMessageA(desk, b.down, held(b, ctrl.keys), 0));
  ASSERT_TRUE(PostMessageA(desk, b.up, released(b, ctrl.keys), 0));
  ASSERT_TRUE(PostMessageA(desk, b.dblclk, held(b, ctrl.keys), 0));
  ASSERT_TRUE(PostMessageA(desk, b.up, released(b, ctrl.keys), 0));
  ASSERT_TRUE(waitForRuns(2));
  pumpFor(QuietTime);
  EXPECT_EQ(Texts({"b1-press-ctrl", "b1-double-ctrl"}), ran());
}

// Sequences of one or two buttons whose outcome depends on the tracker's state.
enum class Step { Send, WaitForRun, Quiet };

struct Action {
  Step step;
  int button;  // index into Buttons
  UINT which;  // 0 press, 1 release, 2 double-click message
  WORD keys;
};

struct SequenceCase {
  const char* name;
  std::vector<Action> actions;
  Texts expected;  // all the commands run, in order
  // Two timers armed together may fire in either order: the last two runs are compared as a set.
  bool lastTwoInEitherOrder = false;
};

Action pressing(int button, WORD keys = 0) { return {Step::Send, button, 0, keys}; }
Action releasing(int button, WORD keys = 0) { return {Step::Send, button, 1, keys}; }
Action doubleClicking(int button, WORD keys = 0) { return {Step::Send, button, 2, keys}; }
Action waitForRun() { return {Step::WaitForRun, 0, 0, 0}; }
Action quiet() { return {Step::Quiet, 0, 0, 0}; }

const int L = 0, R = 1, M = 2, XB1 = 3, XB2 = 4;

const SequenceCase SequenceCases[] = {
    {"the click takes the modifiers held at the release",
     {pressing(L), releasing(L, MK_SHIFT), waitForRun()},
     {"b1-press-none", "b1-click-shift"}},
    {"a modifier let go before the release does not count",
     {pressing(L, MK_CONTROL), releasing(L), waitForRun()},
     {"b1-press-ctrl", "b1-click-none"}},
    {"the double click takes the modifiers of the second release",
     {pressing(R, MK_SHIFT), releasing(R, MK_SHIFT), doubleClicking(R, MK_SHIFT),
      releasing(R, MK_CONTROL | MK_SHIFT)},
     {"b2-press-shift", "b2-double-ctrlshift"}},
    {"a press while the click waits drops that click",
     {pressing(M), releasing(M), pressing(M, MK_CONTROL), quiet(), releasing(M, MK_CONTROL), waitForRun()},
     {"b3-press-none", "b3-press-ctrl", "b3-click-ctrl"}},
    {"a press of X2 drops the click X1 left waiting",
     {pressing(XB1), releasing(XB1), pressing(XB2), quiet()},
     {"x1-press-none", "x2-press-none"}},
    {"a click of button 2 while one of button 1 waits: both run, each on its own timer",
     {pressing(L), releasing(L), pressing(R, MK_SHIFT), releasing(R, MK_SHIFT), waitForRun(), waitForRun()},
     {"b1-press-none", "b2-press-shift", "b1-click-none", "b2-click-shift"},
     true},
    {"a release after a finished double click runs the double click again",
     {pressing(XB2), releasing(XB2), doubleClicking(XB2), releasing(XB2), releasing(XB2, MK_CONTROL), quiet()},
     {"x2-press-none", "x2-double-none", "x2-double-ctrl"}},
    {"a double-click message after the timer fired: click, then double click",
     {pressing(L), releasing(L), waitForRun(), doubleClicking(L), releasing(L), quiet()},
     {"b1-press-none", "b1-click-none", "b1-double-none"}},
    {"a second release while the click waits arms the timer again, with its own modifiers",
     {pressing(M), releasing(M), releasing(M, MK_SHIFT), waitForRun(), quiet()},
     {"b3-press-none", "b3-click-shift"}},
    {"the held buttons' own bits do not change the modifier",
     {pressing(R, MK_LBUTTON | MK_MBUTTON | MK_XBUTTON1), releasing(R, MK_LBUTTON | MK_CONTROL),
      waitForRun()},
     {"b2-press-none", "b2-click-ctrl"}},
};

TEST_F(MouseTest, ClickStateFollowsTheSequenceOfMessages) {
  startWith(timedConfig());
  if (HasFatalFailure()) return;
  for (const SequenceCase& c : SequenceCases) {
    SCOPED_TRACE(c.name);
    // Every tracker starts from a press, whatever an earlier case left behind.
    for (const Button& b : Buttons) send(b.down, 0);
    pumpFor(QuietTime);
    restart();
    size_t waited = 0;
    for (const Action& a : c.actions) {
      const Button& b = Buttons[a.button];
      switch (a.step) {
        case Step::Send: {
          UINT msg = a.which == 0 ? b.down : a.which == 1 ? b.up : b.dblclk;
          WPARAM wParam = a.which == 1 ? released(b, a.keys) : held(b, a.keys);
          EXPECT_EQ(0, send(msg, wParam));
          waited = runs().size();
          break;
        }
        case Step::WaitForRun:
          EXPECT_TRUE(waitForRuns(++waited)) << "no run after step " << waited;
          break;
        case Step::Quiet: pumpFor(QuietTime); break;
      }
    }
    pumpFor(QuietTime);
    Texts got = ran();
    if (c.lastTwoInEitherOrder && got.size() == c.expected.size() && got.size() >= 2 &&
        got[got.size() - 1] == c.expected[got.size() - 2]) {
      std::swap(got[got.size() - 1], got[got.size() - 2]);
    }
    EXPECT_EQ(c.expected, got);
  }
}

// A timer that is not a click timer is killed, runs nothing and is consumed; a click timer
// fires once only.
TEST_F(MouseTest, TimerMessagesWithDiscrimination) {
  startWith(timedConfig());
  if (HasFatalFailure()) return;
  for (UINT_PTR id : {(UINT_PTR)0, (UINT_PTR)5, (UINT_PTR)7, (UINT_PTR)0x10001}) {
    SCOPED_TRACE(id);
    restart();
    EXPECT_EQ(0, send(WM_TIMER, id));
    EXPECT_TRUE(ran().empty());
    EXPECT_TRACE(trace::read().topLevel(), {killTimerLine(id)});
  }
  // A WM_TIMER of a click timer, sent while nothing waits, hands on the click with the wParam
  // kept from the last release (0 after a press).
  send(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT);
  restart();
  EXPECT_EQ(0, send(WM_TIMER, 2));
  EXPECT_EQ(Texts({"b2-click-none"}), ran());
  EXPECT_TRACE(trace::read().topLevel(), {killTimerLine(2), runLine("b2-click-none")});
}

// ---------------------------------------------------------------------------------------------
// Without click discrimination: every message runs at once and no timer is used

TEST_F(MouseTest, WithoutDiscriminationEveryMessageRunsAtOnce) {
  startWith(untimedConfig());
  if (HasFatalFailure()) return;
  for (const Button& b : Buttons) {
    for (const Modifier& m : Modifiers) {
      SCOPED_TRACE(std::string(b.name) + ", " + m.tag);
      const std::string press = command(b.source, "press", m);
      const std::string click = command(b.source, "click", m);
      restart();
      EXPECT_EQ(0, send(b.down, held(b, m.keys)));
      EXPECT_EQ(0, send(b.up, released(b, m.keys)));
      EXPECT_EQ(Texts({press, click}), ran());
      // The double-click message counts as a second press.
      EXPECT_EQ(0, send(b.dblclk, held(b, m.keys)));
      EXPECT_EQ(0, send(b.up, released(b, m.keys)));
      EXPECT_EQ(Texts({press, click, press, click}), ran());
      EXPECT_TRACE(timersAndRuns(),
                   {runLine(press), runLine(click), runLine(press), runLine(click)});
    }
  }
  pumpFor(QuietTime);
  EXPECT_TRUE(trace::read().only({"SetTimer(", "KillTimer("}).lines.empty())
      << trace::read().dump();
}

// WM_TIMER is not the module's then: it is passed on and no timer is killed.
TEST_F(MouseTest, WithoutDiscriminationTimerMessagesArePassedOn) {
  startWith(untimedConfig());
  if (HasFatalFailure()) return;
  send(WM_LBUTTONDOWN, MK_LBUTTON);
  send(WM_LBUTTONUP, 0);
  for (UINT_PTR id : {(UINT_PTR)1, (UINT_PTR)4, (UINT_PTR)7}) {
    SCOPED_TRACE(id);
    restart();
    send(WM_TIMER, id);
    EXPECT_TRUE(ran().empty());
    EXPECT_TRACE(trace::read().topLevel(),
                 {"DefWindowProcA(DESK, 0x113, 0x" + std::to_string(id) + ", <*>) = <*>"});
  }
}

// ---------------------------------------------------------------------------------------------
// The wheel: its direction from the signed delta, at once in both modes, one command per whole
// notch of 120

struct WheelCase {
  short delta;
  const char* event;  // "press": toward the user; "click": away from the user
  int runs;           // whole notches, at most five; a delta of 0 runs once
};

const WheelCase WheelCases[] = {
    {-120, "press", 1}, {-1, "press", 0}, {-32768, "press", 5}, {-240, "press", 2},
    {0, "click", 1},    {1, "click", 0},  {120, "click", 1},    {32767, "click", 5},
};

TEST_F(MouseTest, WheelRunsByDirectionAndModifierInBothModes) {
  for (bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "with discrimination" : "without discrimination");
    startWith(timed ? timedConfig() : untimedConfig());
    if (HasFatalFailure()) return;
    for (const WheelCase& w : WheelCases) {
      // Each case's modifier differs from the one before, so no part of a notch carries over.
      for (const Modifier& m : Modifiers) {
        SCOPED_TRACE(std::to_string(w.delta) + ", " + m.tag);
        restart();
        // Held buttons do not change the modifier either.
        EXPECT_EQ(0, send(WM_MOUSEWHEEL, wheel(w.delta, m.keys | MK_RBUTTON)));
        const std::string cmd = command(Wheel, w.event, m);
        EXPECT_EQ(Texts(w.runs, cmd), ran());
        // A part of a notch left over is kept with the message's time.
        std::vector<std::string> lines;
        if (w.delta % 120 != 0) lines.push_back("GetMessageTime() = <*>");
        for (int i = 0; i < w.runs; ++i) lines.push_back(runLine(cmd));
        EXPECT_TRACE(trace::read().topLevel(), lines);
      }
    }
    stop();
  }
}

// Sequences of messages for both wheels, each message with the commands it must run. The
// message times come from the hooks' clock, so a pause takes no waiting.

struct DeltaMessage {
  short delta;
  WORD keys;
  LONG time;  // what GetMessageTime gives for it
  int runs;   // commands due at this message
};

struct DeltaSequence {
  const char* name;
  std::vector<DeltaMessage> messages;
  bool exactTrace;  // the trace is the commands alone, as for a mouse wheel's notches
};

std::vector<DeltaMessage> repeated(int times, short delta, WORD keys, LONG start, int runsAtEnd) {
  std::vector<DeltaMessage> messages;
  for (int i = 0; i < times; ++i) {
    messages.push_back({delta, keys, start + 8 * i, i + 1 == times ? runsAtEnd : 0});
  }
  return messages;
}

std::vector<DeltaMessage> operator+(std::vector<DeltaMessage> a, const std::vector<DeltaMessage>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<DeltaSequence> deltaSequences() {
  const LONG Pause = 501;  // just over the half second that drops a part of a notch
  return {
      {"120 alone", {{120, 0, 1000, 1}}, true},
      {"-120 alone", {{-120, 0, 1000, 1}}, true},
      {"120, -120, 120 with Ctrl", {{120, 0, 1000, 1}, {-120, 0, 1010, 1}, {120, MK_CONTROL, 1020, 1}},
       true},
      {"12 x 10", repeated(10, 12, 0, 1000, 1), false},
      {"8 x 15 then -8 x 15", repeated(15, 8, 0, 1000, 1) + repeated(15, -8, 0, 1200, 1), false},
      {"30, 30, 30, then Ctrl and 90",
       {{30, 0, 1000, 0}, {30, 0, 1010, 0}, {30, 0, 1020, 0}, {90, MK_CONTROL, 1030, 0},
        {30, MK_CONTROL, 1040, 1}},
       false},
      {"360 in one message", {{360, MK_SHIFT, 1000, 3}}, true},
      {"-360 in one message", {{-360, 0, 1000, 3}}, true},
      {"0", {{0, 0, 1000, 1}, {0, MK_CONTROL, 1010, 1}}, true},
      {"60, a pause, 60", {{60, 0, 1000, 0}, {60, 0, 1000 + Pause, 0}, {60, 0, 1010 + Pause, 1}},
       false},
      {"60, no pause, 60", {{60, 0, 1000, 0}, {60, 0, 1000 + Pause - 1, 1}}, false},
  };
}

// The command a message of `source` runs: the press field for a negative delta.
std::string deltaCommand(int source, const DeltaMessage& d) {
  for (const Modifier& m : Modifiers) {
    if (m.keys == (d.keys & (MK_SHIFT | MK_CONTROL))) {
      return command(source, d.delta < 0 ? "press" : "click", m);
    }
  }
  return "";
}

TEST_F(MouseTest, BothWheelsRunOneCommandPerNotch) {
  for (bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "with discrimination" : "without discrimination");
    for (int source : {(int)Wheel, (int)Tilt}) {
      const UINT message = source == Wheel ? WM_MOUSEWHEEL : MessageTilt;
      for (const DeltaSequence& sequence : deltaSequences()) {
        SCOPED_TRACE(std::string(Sources[source].tag) + ": " + sequence.name);
        startWith(timed ? timedConfig() : untimedConfig());
        if (HasFatalFailure()) return;
        Texts expected;
        for (size_t i = 0; i < sequence.messages.size(); ++i) {
          const DeltaMessage& d = sequence.messages[i];
          hooks::fakeMessageTime(true, d.time);
          EXPECT_EQ(0, send(message, wheel(d.delta, d.keys)));
          for (int r = 0; r < d.runs; ++r) expected.push_back(deltaCommand(source, d));
          EXPECT_EQ(expected, ran()) << "after message " << i;
        }
        hooks::fakeMessageTime(false, 0);
        if (sequence.exactTrace) {
          std::vector<std::string> lines;
          for (const std::string& cmd : expected) lines.push_back(runLine(cmd));
          EXPECT_TRACE(trace::read().topLevel(), lines);
        }
        stop();
      }
    }
  }
}

// Without a line of *kValeMWheelTilt the sideways scroll is not the module's: it goes on to the
// default handling, and nothing runs.
TEST_F(MouseTest, UnboundSidewaysScrollGoesToTheDefaultHandling) {
  for (const char* extra : {"", "kValeDisableMWheelTilt true\n"}) {
    SCOPED_TRACE(extra);
    std::string config = std::string(extra) + "*kValeMWheelScroll [.none; down; up]\n";
    if (extra[0] != 0) config += "*kValeMWheelTilt [.none; left; right]\n";
    startWith(config);
    if (HasFatalFailure()) return;
    for (short delta : {-120, 120, 12}) {
      restart();
      send(MessageTilt, wheel(delta, 0));
      EXPECT_TRUE(ran().empty());
      EXPECT_TRACE(trace::read().topLevel(), {"DefWindowProcA(DESK, 0x20e, <*>) = <*>"});
    }
    send(WM_MOUSEWHEEL, wheel(120, 0));
    EXPECT_EQ(Texts({"up"}), ran());
    stop();
  }
}

// A wheel turn leaves a waiting click alone.
TEST_F(MouseTest, WheelLeavesAWaitingClickAlone) {
  startWith(timedConfig());
  if (HasFatalFailure()) return;
  send(WM_LBUTTONDOWN, MK_LBUTTON);
  send(WM_LBUTTONUP, MK_SHIFT);
  send(WM_MOUSEWHEEL, wheel(-120, MK_CONTROL));
  EXPECT_EQ(Texts({"b1-press-none", "wheel-press-ctrl"}), ran());
  ASSERT_TRUE(waitForRuns(3));
  pumpFor(QuietTime);
  EXPECT_EQ(Texts({"b1-press-none", "wheel-press-ctrl", "b1-click-shift"}), ran());
  EXPECT_TRACE(timersAndRuns(),
               {killTimerLine(1), runLine("b1-press-none"), setTimerLine(1),
                runLine("wheel-press-ctrl"), killTimerLine(1), runLine("b1-click-shift")});
}

// ---------------------------------------------------------------------------------------------
// The extra buttons: the table from the high word of wParam, as an unsigned number

struct XWordCase {
  WORD high;
  const char* tag;  // the table that serves it, or null for none
};

const XWordCase XWordCases[] = {
    {1, "x1"}, {2, "x2"}, {0, nullptr}, {3, nullptr}, {0x8001, nullptr}, {0xFFFF, nullptr},
};

TEST_F(MouseTest, ExtraButtonTableComesFromTheHighWord) {
  for (bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "with discrimination" : "without discrimination");
    startWith(timed ? timedConfig() : untimedConfig());
    if (HasFatalFailure()) return;
    for (const XWordCase& x : XWordCases) {
      SCOPED_TRACE(x.high);
      send(WM_XBUTTONDOWN, 0);  // a fresh X tracker
      pumpFor(QuietTime);
      restart();
      send(WM_XBUTTONDOWN, MAKEWPARAM(MK_SHIFT, x.high));
      send(WM_XBUTTONUP, MAKEWPARAM(MK_SHIFT, x.high));
      if (timed) {
        // The click, if any, when timer 4 fires.
        if (x.tag != nullptr) {
          EXPECT_TRUE(waitForRuns(2));
        } else {
          pumpFor(QuietTime);
        }
        send(WM_XBUTTONDOWN, MAKEWPARAM(MK_CONTROL, x.high));
        send(WM_XBUTTONUP, MAKEWPARAM(MK_CONTROL, x.high));
        send(WM_XBUTTONDBLCLK, MAKEWPARAM(MK_CONTROL, x.high));
        send(WM_XBUTTONUP, MAKEWPARAM(MK_CONTROL, x.high));
      }
      pumpFor(QuietTime);
      Texts expected;
      if (x.tag != nullptr) {
        std::string t = x.tag;
        expected = {t + "-press-shift", t + "-click-shift"};
        if (timed) {
          expected.push_back(t + "-press-ctrl");
          expected.push_back(t + "-double-ctrl");
        }
      }
      EXPECT_EQ(expected, ran());
    }
    stop();
  }
}

// ---------------------------------------------------------------------------------------------
// Which entry serves: the exact modifier name, in any letter case, and nothing else

struct LookupCase {
  const char* name;
  const char* lines;  // binding lines of button 1
  WORD keys;
  const char* press;   // command expected for a press, or null for none
  const char* dbl;     // command expected for a double click, or null for none
};

const LookupCase LookupCases[] = {
    {"Ctrl and Shift held, only CTRL and SHIFT bound",
     "*kValeMButton1 [CTRL; p-ctrl; c-ctrl]\n*kValeMButton1 [SHIFT; p-shift; c-shift]\n",
     MK_CONTROL | MK_SHIFT, nullptr, nullptr},
    {"nothing held, only CTRL and SHIFT bound",
     "*kValeMButton1 [CTRL; p-ctrl; c-ctrl]\n*kValeMButton1 [SHIFT; p-shift; c-shift]\n", 0,
     nullptr, nullptr},
    {"Shift held, only .none bound: no fall-back",
     "*kValeMButton1 [.none; p-none; c-none]\n", MK_SHIFT, nullptr, nullptr},
    {"names in the other order or with blanks never match",
     "*kValeMButton1 [SHIFT+CTRL; p-a; c-a]\n*kValeMButton1 [CTRL + SHIFT; p-b; c-b]\n"
     "*kValeMButton1 [ALT; p-c; c-c]\n*kValeMButton1 [none; p-d; c-d]\n",
     MK_CONTROL | MK_SHIFT, nullptr, nullptr},
    {"Shift written in mixed case serves Shift", "*kValeMButton1 [Shift; p-shift; c-shift]\n",
     MK_SHIFT, "p-shift", "c-shift"},
    {"the entry for Shift found after others",
     "*kValeMButton1 [ALT; p-alt; c-alt]\n*kValeMButton1 [.none; p-none; c-none; d-none]\n"
     "*kValeMButton1 [sHiFt; p-shift; c-shift; d-shift]\n",
     MK_SHIFT, "p-shift", "d-shift"},
    {"the first line for a modifier wins",
     "*kValeMButton1 [ctrl; p-first; c-first; d-first]\n"
     "*kValeMButton1 [CTRL; p-second; c-second; d-second]\n",
     MK_CONTROL, "p-first", "d-first"},
    {"without a fourth field the double click runs the click command",
     "*kValeMButton1 [CTRL+SHIFT; p-both; c-both]\n", MK_CONTROL | MK_SHIFT, "p-both",
     "c-both"},
    {"a command keeps its inner blanks and brackets",
     "*kValeMButton1 [.none;  !Run  a b [x] ; c d ]\n", 0, "!Run  a b [x]", "c d"},
};

TEST_F(MouseTest, EntryIsChosenByItsExactModifierName) {
  for (const LookupCase& c : LookupCases) {
    SCOPED_TRACE(c.name);
    startWith(std::string(c.lines) + "kValeDoubleClickTime " + std::to_string(ClickTime) + "\n");
    if (HasFatalFailure()) return;
    send(WM_LBUTTONDOWN, MK_LBUTTON | c.keys);
    send(WM_LBUTTONUP, c.keys);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON | c.keys);
    send(WM_LBUTTONUP, c.keys);
    pumpFor(QuietTime);
    Texts expected;
    if (c.press != nullptr) expected.push_back(c.press);
    if (c.dbl != nullptr) expected.push_back(c.dbl);
    EXPECT_EQ(expected, ran());
    stop();
  }
}

// ---------------------------------------------------------------------------------------------
// Disabled sources: their binding lines are not read and they run nothing

TEST_F(MouseTest, DisabledSourceRunsNothingAndItsLinesAreNotRead) {
  for (int disabled = 0; disabled < SourceCount; ++disabled) {
    const Source& off = Sources[disabled];
    SCOPED_TRACE(off.disableKey);
    configure(untimedConfig() + off.disableKey + " true\n");
    ASSERT_EQ(0, start());
    desk = desktop();
    ASSERT_NE(nullptr, desk);
    trace::View loaded = trace::read();
    for (int s = 0; s < SourceCount; ++s) {
      std::string asked =
          std::string("GetRCBool(\"") + Sources[s].disableKey + "\", 1) = " +
          (s == disabled ? "1" : "0");
      EXPECT_EQ(1u, loaded.matching(asked.c_str()).size()) << asked;
      std::string read = std::string("LCReadNextConfig(<*>, \"") + Sources[s].bindingKey + "\"<*>";
      size_t reads = loaded.matching(read.c_str()).size();
      if (s == disabled) {
        EXPECT_EQ(0u, reads) << loaded.dump();
      } else {
        EXPECT_EQ(5u, reads) << Sources[s].bindingKey;  // four lines and the end
      }
    }
    restart();
    // One press and release of every button, one turn of the wheel each way.
    for (const Button& b : Buttons) {
      send(b.down, held(b, MK_CONTROL));
      send(b.up, released(b, MK_CONTROL));
    }
    send(WM_MOUSEWHEEL, wheel(-120, MK_CONTROL));
    send(WM_MOUSEWHEEL, wheel(120, MK_CONTROL));
    send(MessageTilt, wheel(-120, MK_CONTROL));
    send(MessageTilt, wheel(120, MK_CONTROL));
    Texts expected;
    for (int s = 0; s < SourceCount; ++s) {
      if (s == disabled) continue;
      expected.push_back(command(s, "press", Modifiers[2]));
      expected.push_back(command(s, "click", Modifiers[2]));
    }
    EXPECT_EQ(expected, ran());
    stop();
  }
}

}  // namespace
