// The harness's own waits and trace, where a fault of theirs would make other tests pass or
// fail by chance: a call that returns after the trace was cleared, and the wait until the
// module's worker is idle, which must neither come back before the work handed over is done
// nor miss the moment it is.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "harness/module_test.h"
#include "harness/test_files.h"

// A call still running when the trace is cleared fills no line of the new trace when it
// returns, whichever lines the new trace holds by then.
TEST(TraceTest, CallEndingAfterAClearLeavesTheNewTraceAlone) {
  struct Case {
    const char* what;
    int linesBefore;  // in the old trace before the call's own line
    int linesAfter;   // added to the new trace before the call returns
  } cases[] = {
      {"the call's line first, the new trace as long", 0, 1},
      {"the call's line third, the new trace longer", 2, 5},
      {"the call's line third, the new trace shorter", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace::clear();
    for (int i = 0; i < c.linesBefore; ++i) trace::add("old " + std::to_string(i));
    size_t slot = trace::open("Slow");
    trace::clear();
    std::vector<std::string> expected;
    for (int i = 0; i < c.linesAfter; ++i) {
      expected.push_back("new " + std::to_string(i));
      trace::add(expected.back());
    }
    size_t later = trace::open("Quick");
    trace::close(slot, "Slow() = 1");
    trace::close(later, "Quick() = 2");
    expected.push_back("Quick() = 2");
    EXPECT_TRACE(trace::read(), expected);
  }
  trace::clear();
}

class WorkerIdle : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvidle", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
    configure("kValeDesktopFolder \"" + desk_ + "\"\nkValeCopyInBackground true\n");
    ASSERT_EQ(0, start());
  }
  void TearDown() override {
    ModuleTest::TearDown();
    hooks::slowReads(0);
    hooks::slowWakes(0);
    removeTree(root_);
  }

  // A source file of `pieces` MiB, each MiB its own letter.
  std::string source(const std::string& name, int pieces) {
    std::string contents;
    for (int i = 0; i < pieces; ++i) contents += std::string(1 << 20, (char)('a' + i % 26));
    std::string path = src_ + "\\" + name;
    EXPECT_TRUE(writeFile(path, contents));
    return path;
  }

  void dropNow(const std::string& path) {
    HDROP handle = makeDrop({path});
    ASSERT_NE(nullptr, handle);
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)handle, 0);
  }

  std::string root_, src_, desk_;
};

// Once the wait says idle, every drop handed over before is copied whole, however the drops
// met the worker: not yet made, asleep, woken late, or busy with an earlier drop (the later
// ones queued behind it, their wake-ups folded into one). Asked right after the last drop: a
// wait that trusts the worker's being in its wait comes back early when the worker wakes late.
TEST_F(WorkerIdle, EveryDropHandedOverIsDoneOnceIdle) {
  struct Case {
    const char* what;
    std::vector<int> pieces;  // MiB of each file, each dropped on its own
    int readMs;               // each piece's read slowed by this
    int wakeMs;               // the worker back from its wait this late
  } cases[] = {
      {"the first drop, the worker made for it", {1}, 0, 0},
      {"a drop to the sleeping worker", {2}, 0, 0},
      {"a drop to the sleeping worker, woken late", {1}, 0, 300},
      {"a slow drop to the sleeping worker", {3}, 150, 0},
      {"three drops while the worker copies the first", {4, 1, 2}, 150, 0},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hooks::slowReads(c.readMs);
    hooks::slowWakes(c.wakeMs);
    std::vector<std::string> names;
    for (int pieces : c.pieces) {
      names.push_back("file" + std::to_string(++serial) + ".bin");
      std::string from = source(names.back(), pieces);
      dropNow(from);
    }
    ASSERT_TRUE(waitForModuleThreadsIdle(60000));
    for (const std::string& name : names) {
      EXPECT_EQ(readFile(src_ + "\\" + name, "<no source>"), readFile(desk_ + "\\" + name, "<none>"))
          << name << " is not all there when the worker is said to be idle";
    }
    EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size()) << trace::read().dump();
  }
}

// A worker that stays busy is not taken for idle, and the failed wait says what it waited
// for, for how long, and the worker's state.
TEST_F(WorkerIdle, BusyWorkerFailsTheWaitWithItsState) {
  hooks::slowReads(1000);  // 8 pieces: 8 s, far past the wait
  dropNow(source("big.bin", 8));
  ::testing::AssertionResult waited = waitForModuleThreadsIdle(400);
  ASSERT_FALSE(waited) << "idle while the copy runs";
  std::string message = waited.message();
  EXPECT_NE(std::string::npos, message.find("for every thread of the module idle")) << message;
  EXPECT_NE(std::string::npos, message.find("(bound 400 ms)")) << message;
  EXPECT_NE(std::string::npos, message.find(": busy")) << message;
  hooks::slowReads(0);
  stop();  // ends the copy at its next piece
  EXPECT_FALSE(pathExists(desk_ + "\\big.bin"));
}
