// The desktop folder's items as icons on the shipped DLL: each item's own picture at its cell and
// its label below (read back from the window's DC over a plain wallpaper colour), names as the
// shell shows them, hidden items and desktop.ini left out, the network rule (an icon that would
// come from a share gives the generic one and nothing there is opened), no shell call on the
// host's thread, the live folder (files made, renamed and deleted, the folder gone and back), and
// stops with pictures in flight. Without kValeIcons nothing of this runs: test_start_stop.cpp
// holds the traces of a start without it.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "icons_fixture.h"

namespace {

TEST_F(IconsTest, ShowsEachItemWithItsPictureAndLabelAndLeavesOutHiddenOnes) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  ASSERT_TRUE(makeFolder(in("sub")));
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("a.txt"), redIcon_));
  ASSERT_TRUE(writeFile(in("hidden.txt"), "h"));
  SetFileAttributesW(wideText(in("hidden.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(writeFile(in("desktop.ini"), "[.ShellClassInfo]\r\n"));
  // A file's named stream (a downloaded file's mark): Wine keeps it as a file beside it.
  ASSERT_TRUE(writeFile(in("b.txt:Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n"));
  // A drop's copy in flight, under the temporary name it has until it is whole.
  ASSERT_TRUE(writeFile(in("kvl1A2F.tmp"), "half"));
  startIcons();
  waitForIcons(4, 1);
  // The shortcut is shown as the shell names it, without ".lnk"; what is left out is never drawn.
  trace::View labels = trace::read().only({"DrawTextW(", "ExtTextOutW("});
  EXPECT_GT(labels.matching("<*>(L\"red\", <*>").size(), 0u) << labels.dump();
  EXPECT_EQ(0u, labels.matching("<*>(L\"red.lnk\", <*>").size()) << labels.dump();
  EXPECT_EQ(0u, labels.matching("<*>(L\"hidden<*>").size()) << labels.dump();
  EXPECT_EQ(0u, labels.matching("<*>(L\"desktop<*>").size()) << labels.dump();
  EXPECT_EQ(0u, labels.matching("<*>Zone.Identifier<*>").size()) << labels.dump();
  EXPECT_EQ(0u, labels.matching("<*>(L\"kvl1A2F<*>").size()) << labels.dump();
  // Listing, names and pictures all came from the icons' thread.
  EXPECT_EQ(std::vector<std::string>{}, hooks::shellCallsOnThread(GetCurrentThreadId()));
  EXPECT_GT(trace::read().matching("SHGetFileInfoW(<*>").size(), 0u);
}

TEST_F(IconsTest, AnIconFromTheNetworkGivesTheGenericOneAndNothingThereIsOpened) {
  const std::string share = "\\\\unreachable-host\\share";
  ASSERT_TRUE(writeShortcut(in("local.lnk"), root_, redIcon_));
  ASSERT_TRUE(writeShortcut(in("icon-on-share.lnk"), root_, share + "\\x.ico"));
  ASSERT_TRUE(writeShortcut(in("target-on-share.lnk"), share + "\\app.exe", ""));
  ASSERT_TRUE(writeUrlFile(in("share.url"), "http://example.invalid/", share + "\\x.ico"));
  ASSERT_TRUE(writeUrlFile(in("webdav.url"), "http://example.invalid/",
                           "\\\\unreachable-host@SSL\\dav\\x.ico"));
  ASSERT_TRUE(writeIconFolder(in("folder-on-share"), share + "\\x.ico"));
  startIcons();
  waitForIcons(6, 1);
  // An item can be painted with the generic picture before the icons' thread has judged it: the
  // judgement's note is waited for too.
  const char* const onTheNetwork[] = {"icon-on-share.lnk", "target-on-share.lnk", "share.url",
                                      "webdav.url", "folder-on-share"};
  auto judged = [](const char* name) {
    return trace::read().matching(("OutputDebugStringA(\"kvale: icons: the icon of " +
                                   std::string(name) + ": from the network<*>").c_str()).size();
  };
  EXPECT_TRUE(pumpUntil([&] {
    for (const char* name : onTheNetwork) {
      if (judged(name) == 0) return false;
    }
    return true;
  }, 10000)) << trace::read().only({"OutputDebugStringA"}).dump();
  trace::View all = trace::read();
  // Nothing that opens, lists or asks about a path was given one on the share.
  for (const trace::Line& line : all.lines) {
    for (const char* opener : {"CreateFileW(", "GetFileAttributesW(", "FindFirstFileW(",
                               "SHGetFileInfoW(", "SHParseDisplayName(", "GetDriveTypeW(",
                               "ReadDirectoryChangesW("}) {
      if (line.text.rfind(opener, 0) == 0) {
        EXPECT_EQ(std::string::npos, line.text.find("unreachable-host")) << line.text;
      }
    }
  }
  // The shell was never asked for these items' icons, only for the local one's.
  trace::View asked = all.matching("SHGetFileInfoW(<*>");
  EXPECT_EQ(1u, asked.matching(("SHGetFileInfoW(" + fmt::wstr(wideText(in("local.lnk")).c_str()) + "<*>").c_str()).size())
      << asked.dump();
  for (const char* name : onTheNetwork) {
    EXPECT_EQ(0u, asked.matching(("<*>" + std::string(name) + "<*>").c_str()).size())
        << name << "\n" << asked.dump();
    EXPECT_EQ(1u, judged(name)) << name;
  }
}

TEST_F(IconsTest, FollowsFilesMadeRenamedAndDeletedWithoutReadingTheFolderAgain) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons();
  waitForIcons(2, 0);
  ASSERT_TRUE(writeShortcut(in("new.lnk"), in("a.txt"), redIcon_));
  waitForIcons(3, 1);
  ASSERT_TRUE(MoveFileW(wideText(in("a.txt")).c_str(), wideText(in("renamed.txt")).c_str()));
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().only({"DrawTextW(", "ExtTextOutW("}).matching("<*>(L\"renamed<*>").size() > 0;
  })) << trace::read().only({"DrawTextW(", "ExtTextOutW("}).dump();
  waitForIcons(3, 1);
  ASSERT_TRUE(DeleteFileW(wideText(in("new.lnk")).c_str()));
  waitForIcons(2, 0);
  // A shortcut first seen before it was written whole: the generic icon, then its own once the
  // write is seen.
  std::string whole = root_ + "\\whole.lnk";
  ASSERT_TRUE(writeShortcut(whole, in("b.txt"), redIcon_));
  ASSERT_TRUE(writeFile(in("late.lnk"), ""));
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().matching("OutputDebugStringA(\"kvale: icons: the icon of late.lnk: <*>").size() == 1;
  })) << trace::read().only({"OutputDebugStringA"}).dump();
  waitForIcons(3, 0);
  ASSERT_TRUE(writeFile(in("late.lnk"), readFile(whole, "")));
  waitForIcons(3, 1);
  EXPECT_EQ(1, folderReads());
}

TEST_F(IconsTest, AFolderThatGoesAwayShowsNoIconsAndShowsThemWhenItComesBack) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("a.txt"), redIcon_));
  startIcons();
  waitForIcons(2, 1);
  // Taken away as another program would, while the module watches it.
  ASSERT_TRUE(MoveFileW(wideText(desk_).c_str(), wideText(root_ + "\\gone").c_str()))
      << GetLastError();
  ASSERT_FALSE(pathExists(desk_));
  waitForIcons(0, 0);
  EXPECT_EQ(1u, trace::read().matching("OutputDebugStringA(\"kvale: icons: the folder <*> went away<*>").size());
  ASSERT_TRUE(makeFolder(desk_));
  ASSERT_TRUE(writeShortcut(in("back.lnk"), root_, redIcon_));
  waitForIcons(1, 1);
  EXPECT_EQ(1u, trace::read().matching("OutputDebugStringA(\"kvale: icons: the folder <*> is back<*>").size());
}

TEST_F(IconsTest, HundredStartsAndStopsWithPicturesInFlightLeaveNothing) {
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(writeFile(in("file" + std::to_string(i) + ".txt"), "x"));
  }
  ASSERT_TRUE(writeShortcut(in("red.lnk"), in("file0.txt"), redIcon_));
  // A first start and stop before the census: the icons turn OLE drops on, and the process's
  // first drop target registered starts the RPC server's listening thread (rpcrt4.dll), which
  // the platform keeps for the process's life. Nothing of the module's own code may stay from it.
  std::vector<DWORD> threadsBefore = processThreadIds();
  startIcons();
  stop();
  EXPECT_TRUE(waitFor("no thread of the module's own code left by the first stop",
                      [&] { return threadsStartedIn(threadsSince(threadsBefore), module()).empty(); }, 3000,
                      [&] { return "left: " + threadStarts(threadsSince(threadsBefore)); }));
  threadsBefore = processThreadIds();
  int blocksBefore = hooks::liveBlocks();
  DWORD longestStop = 0;
  for (int round = 0; round < 100; ++round) {
    startIcons();
    pumpFor(round % 20);  // stopped at every point of the listing and the pictures
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    if (took > longestStop) longestStop = took;
  }
  EXPECT_LT(longestStop, 2500u);
  EXPECT_TRUE(waitFor("no thread left of those the starts made", [&] { return threadsSince(threadsBefore).empty(); },
                      3000, [&] { return "left: " + threadStarts(threadsSince(threadsBefore)); }));
  EXPECT_EQ(blocksBefore, hooks::liveBlocks());
  EXPECT_EQ(0, hooks::liveGdiObjects());
  EXPECT_EQ(0, hooks::liveIcons());
  EXPECT_EQ(0, hooks::comOpenCount());
}

// 1000 files made at once give the icons' thread thousands of changes to follow (each looked at
// on disk: slowed here to 5 ms, as on a loaded machine, so that seconds of them are left): a
// stop right after must not wait for them, nor give up on the thread and leave it running.
TEST_F(IconsTest, AStopWhileAThousandNewFilesAreFollowedEndsTheIconsThread) {
  ASSERT_TRUE(writeFile(in("first.txt"), "x"));
  startIcons();
  waitForIcons(1, 0);
  hooks::slowFileLooks(5);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(writeFile(in("new" + std::to_string(i) + ".txt"), "x"));
  }
  stop();
  hooks::slowFileLooks(0);
  std::string seen;
  EXPECT_TRUE(hooks::moduleThreadsIdle(&seen))
      << "every thread of the module ended by the stop's return; saw:\n" << seen;
}


// The stop takes one deadline for all the module's threads: the drop's worker, the wallpaper's
// and the icons' threads, each slow to end here (each one's last call held up), are asked to end
// at once and wind down side by side. Slow by less than the stop's bound, all three end within
// it (one after the other they would take three times as long); slow by more, the stop still
// returns within its 2 s and each thread ends later on its own, giving back the reference on the
// module it held through the stop.
TEST_F(IconsTest, AStopWithEveryThreadSlowToEndReturnsWithinTwoSeconds) {
  struct Case {
    int endMs;
    bool endedByTheStop;
  } cases[] = {{1000, true}, {3000, false}};
  const char* const ThreadEnds = "FreeLibraryAndExitThread(KVALE, 0)";
  std::string source = root_ + "\\dropped.txt";
  ASSERT_TRUE(writeFile(source, "dropped"));
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  for (const Case& c : cases) {
    SCOPED_TRACE("each thread ends " + std::to_string(c.endMs) + " ms late");
    removeTree(in("dropped.txt"));
    startIcons("kValeCopyInBackground true\n");
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)makeDrop({source}), 0);
    ASSERT_TRUE(waitFor("the drop copied by the worker", [&] { return pathExists(in("dropped.txt")); },
                        10000));
    waitForIcons(2, 0);
    ASSERT_TRUE(waitFor("the drop's, the wallpaper's and the icons' threads",
                        [] { return trace::read().matching("CreateThread(<*>").size() == 3; }, 10000,
                        [] { return trace::read().matching("CreateThread(<*>").dump(); }));
    hooks::slowThreadEnds(c.endMs);
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    std::cout << "[          ] threads " << c.endMs << " ms late: the stop took " << took << " ms\n";
    EXPECT_LT(took, 2250u);
    size_t endedAtReturn = trace::read().matching(ThreadEnds).size();
    std::string seen;
    hooks::moduleThreadsIdle(&seen);
    if (c.endedByTheStop) {
      EXPECT_EQ("no thread of the module runs\n", seen);
      EXPECT_EQ(3u, endedAtReturn) << trace::read().matching("FreeLibrary<*>").dump();
    } else {
      EXPECT_NE("no thread of the module runs\n", seen) << "every thread ended within the stop";
      EXPECT_EQ(0u, endedAtReturn) << trace::read().matching("FreeLibrary<*>").dump();
      EXPECT_TRUE(waitFor("every thread of the module ended after the stop", [&] {
        hooks::moduleThreadsIdle(&seen);
        return seen == "no thread of the module runs\n";
      }, 10000, [&] { return seen; }));
      EXPECT_EQ(3u, trace::read().matching(ThreadEnds).size())
          << trace::read().matching("FreeLibrary<*>").dump();
    }
    hooks::slowThreadEnds(0);
  }
}

}  // namespace

namespace {

const char* const ButtonOne = "*kValeMButton1 [.none; b1-press; b1-click; b1-double]\n"
                              "kValeDoubleClickTime 50\n";

TEST_F(IconsTest, ClicksSelectAndTheEmptyDesktopKeepsItsBindings) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(writeFile(in(name), name));
  startIcons(ButtonOne);
  waitForIcons(3, 0);
  POINT a = iconCentre("a.txt"), b = iconCentre("b.txt"), c = iconCentre("c.txt");
  // Top to bottom in the first column, whatever order the folder listed them in.
  POINT top = a, bottom = a;
  for (POINT p : {a, b, c}) {
    if (p.y < top.y) top = p;
    if (p.y > bottom.y) bottom = p;
  }
  clearRuns();
  click(a);
  waitForSelected(1);
  click(b, MK_CONTROL);
  waitForSelected(2);
  click(a, MK_CONTROL);
  waitForSelected(1);
  click(top);
  click(bottom, MK_SHIFT);
  waitForSelected(3);
  pumpFor(200);  // longer than the double-click time: a click binding would have run
  EXPECT_EQ(std::vector<std::string>{}, ran()) << "a click on an icon ran a binding";

  // The empty desktop: its press and click bindings as ever, the selection cleared.
  POINT empty = {600, 500};
  click(empty);
  waitForSelected(0);
  EXPECT_TRUE(pumpUntil([&] { return ran().size() >= 2; }));
  EXPECT_EQ((std::vector<std::string>{"b1-press", "b1-click"}), ran());

  // A drag from the empty desktop draws the rectangle: it selects what it touches, the press
  // binding ran and the click binding does not.
  clearRuns();
  POINT from = {Cell + 30, 3 * Cell - 10}, to = {10, 10};
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
  mouse(WM_MOUSEMOVE, MK_LBUTTON, {Cell / 2, Cell});
  mouse(WM_MOUSEMOVE, MK_LBUTTON, to);
  mouse(WM_LBUTTONUP, 0, to);
  waitForSelected(3);
  pumpFor(200);
  EXPECT_EQ(std::vector<std::string>{"b1-press"}, ran());
}

TEST_F(IconsTest, ADoubleClickOpensTheItemByItsIdListAndRunsNoBinding) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons(ButtonOne);
  waitForIcons(2, 0);
  POINT a = iconCentre("a.txt");
  hooks::script("ShellExecuteExW", TRUE);  // nothing is started for real
  clearRuns();
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, a);
  mouse(WM_LBUTTONUP, 0, a);
  mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, a);
  mouse(WM_LBUTTONUP, 0, a);
  std::string opened = "ShellExecuteExW(<*>, " + fmt::wstr(wideText(in("a.txt")).c_str()) + ", <*>";
  EXPECT_TRUE(pumpUntil([&] { return trace::read().matching(opened.c_str()).size() == 1; }))
      << trace::read().matching("ShellExecuteExW(<*>").dump();
  // The item's ID list, its default verb, from the icons' thread.
  EXPECT_EQ(1u, trace::read().matching("ShellExecuteExW(0xc, <*>, NULL, 1) = 1").size())
      << trace::read().matching("ShellExecuteExW(<*>").dump();
  EXPECT_EQ(std::vector<std::string>{}, hooks::shellCallsOnThread(GetCurrentThreadId()));
  pumpFor(200);
  EXPECT_EQ(std::vector<std::string>{}, ran());
}

TEST_F(IconsTest, ADraggedIconSnapsToItsNewCellAndIsThereAfterARestart) {
  std::string layout = root_ + "\\layout\\icons.txt";
  std::string keys = "kValeIconsLayoutFile \"" + layout + "\"\n";
  ASSERT_TRUE(writeShortcut(in("red.lnk"), root_, redIcon_));
  startIcons(keys);
  waitForIcons(1, 1);
  POINT from = iconCentre("red");
  ASSERT_EQ(0, from.x - Cell / 2);  // the first cell
  POINT to = {from.x + 3 * Cell + 20, from.y + 2 * Cell - 15};
  drag(from, to);
  Census last;
  auto redAt = [&](int column, int row) {
    Screen s = painted();
    return s.look(column, row).red && !s.look(0, 0).icon;
  };
  EXPECT_TRUE(pumpUntil([&] { return redAt(3, 2); })) << "the icon is not at cell 3, 2";
  // Written within a second of the change, as the layout file's format has it.
  std::string text;
  EXPECT_TRUE(pumpUntil([&] {
    text = readFile(layout, "");
    return text.find(" 3 2 0 0 red\n") != std::string::npos;
  }, 3000)) << text;
  EXPECT_FALSE(pathExists(layout + ".new"));
  stop();
  startIcons(keys);
  EXPECT_TRUE(pumpUntil([&] { return redAt(3, 2); })) << "the icon did not come back to cell 3, 2";
}

// The layout file held open for a moment elsewhere (a virus scanner, a backup) when a drag is
// written, its rename of "FILE.new" over it scripted to fail as a held file fails: by the save
// timer and by the stop, both on the host's thread, which tries three times 20 ms apart. Held
// for two tries, the third puts the new cell in; held for all three, the file stays as it was
// and no ".new" is left. The stop, its tries slowed to 300 ms each, still ends within 2 s.
TEST_F(IconsTest, AHeldLayoutFileIsWrittenOnALaterTryOrLeftAsItWas) {
  struct Case {
    const char* what;
    int held;  // failing tries
    bool atTheStop;
  } cases[] = {
      {"held twice, by the timer", 2, false},
      {"held throughout, by the timer", 3, false},
      {"held twice, at the stop", 2, true},
      {"held throughout, at the stop", 3, true},
  };
  const int Tries = 3;
  std::string layout = root_ + "\\held\\icons.txt";
  std::string keys = "kValeIconsLayoutFile \"" + layout + "\"\n";
  std::string move = "MoveFileExW(" + fmt::wstr(wideText(layout + ".new").c_str()) + ", " +
                     fmt::wstr(wideText(layout).c_str()) + ", 0x9) = ";
  ASSERT_TRUE(writeShortcut(in("red.lnk"), root_, redIcon_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeTree(layout);
    trace::clear();
    startIcons(keys);
    waitForIcons(1, 1);
    // The first write, of the icon's first cell, comes unheld.
    std::string before;
    ASSERT_TRUE(waitFor("the first cell in the layout file", [&] {
      before = readFile(layout, "");
      return before.find("item 0 0 0 0 0 red\n") != std::string::npos &&
             trace::read().matching((move + "1").c_str()).size() == 1;
    }, 5000, [&] { return before; }));
    POINT from = iconCentre("red");  // from the labels drawn
    trace::clear();
    hooks::script("MoveFileExW", 0, c.held, ERROR_SHARING_VIOLATION);
    drag(from, {from.x + 3 * Cell + 20, from.y + 2 * Cell - 15});
    if (c.atTheStop) {
      hooks::slowMoves(300);
      DWORD began = GetTickCount();
      stop();  // before the timer could run: the stop writes the change
      DWORD took = GetTickCount() - began;
      hooks::slowMoves(0);
      std::cout << "[          ] the stop took " << took << " ms\n";
      EXPECT_LT(took, 2000u) << "the stop outran its bound";
    } else {
      EXPECT_TRUE(waitFor("the timer's tries", [&] {
        return trace::read().matching("MoveFileExW(<*>").size() >= (size_t)Tries;
      }, 5000, [] { return trace::read().matching("MoveFileExW(<*>").dump(); }));
      pumpFor(200);  // no further try
    }
    std::vector<std::string> expected((size_t)c.held, move + "0");
    if (c.held < Tries) expected.push_back(move + "1");
    EXPECT_TRACE(trace::read().only({"MoveFileExW"}), expected);
    std::string after = readFile(layout, "<no layout file>");
    if (c.held < Tries) {
      EXPECT_NE(std::string::npos, after.find("item 0 3 2 0 0 red\n")) << after;
    } else {
      EXPECT_EQ(before, after);
    }
    EXPECT_FALSE(pathExists(layout + ".new"));
    EXPECT_EQ(0, hooks::pendingScripts());
    hooks::clearScripts();  // none for the next case, even after a failure
    stop();
  }
}

TEST_F(IconsTest, ARightClickShowsTheShellsMenuOnTheIconsThread) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  startIcons(ButtonOne);
  waitForIcons(1, 0);
  POINT a = iconCentre("a.txt");
  clearRuns();
  mouse(WM_RBUTTONDOWN, MK_RBUTTON, a);
  mouse(WM_RBUTTONUP, 0, a);
  HWND menu = NULL;
  EXPECT_TRUE(pumpUntil([&] {
    menu = FindWindowA("#32768", NULL);
    return menu != NULL && IsWindowVisible(menu);
  })) << trace::read().matching("TrackPopupMenuEx(<*>").dump();
  ASSERT_NE(nullptr, menu);
  EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(menu, NULL));
  HMENU items = (HMENU)SendMessageA(menu, MN_GETHMENU, 0, 0);
  std::string texts;
  for (int i = 0; i < GetMenuItemCount(items); ++i) {
    char text[64] = "";
    GetMenuStringA(items, i, text, sizeof text, MF_BYPOSITION);
    texts += std::string(text) + "|";
  }
  EXPECT_NE(std::string::npos, texts.find("Delete")) << texts;
  EXPECT_NE(std::string::npos, texts.find("Open")) << texts;
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().matching("TrackPopupMenuEx(<*>) = 0").size() == 1;
  })) << trace::read().matching("TrackPopupMenuEx(<*>").dump();
  EXPECT_EQ(std::vector<std::string>{}, ran());
  EXPECT_EQ(std::vector<std::string>{}, hooks::shellCallsOnThread(GetCurrentThreadId()));
}

// The menu is the icons' thread's own modal loop: a stop while it is open ends it, chooses
// nothing, and the thread ends with the stop.
TEST_F(IconsTest, AStopWithTheShellsMenuOpenClosesItAndEndsTheIconsThread) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  startIcons();
  waitForIcons(1, 0);
  POINT a = iconCentre("a.txt");
  mouse(WM_RBUTTONDOWN, MK_RBUTTON, a);
  mouse(WM_RBUTTONUP, 0, a);
  HWND menu = NULL;
  ASSERT_TRUE(pumpUntil([&] {
    menu = FindWindowA("#32768", NULL);
    return menu != NULL && IsWindowVisible(menu);
  })) << trace::read().matching("TrackPopupMenuEx(<*>").dump();
  stop();
  std::string seen;
  EXPECT_TRUE(hooks::moduleThreadsIdle(&seen))
      << "every thread of the module ended by the stop's return; saw:\n" << seen;
  EXPECT_EQ(1u, trace::read().matching("TrackPopupMenuEx(<*>) = 0").size())
      << trace::read().matching("TrackPopupMenuEx(<*>").dump();
  EXPECT_FALSE(IsWindowVisible(menu));
}

}  // namespace

namespace {

TEST_F(IconKeysTest, TheKeyboardComesWithAClickAndSelectsMovesAndTypesAhead) {
  for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
    ASSERT_TRUE(writeFile(in(name), name));
  }
  startIcons();
  waitForIcons(3, 0);
  EXPECT_NE(desktop(), GetFocus()) << "the desktop took the focus before any icon was clicked";
  POINT alpha = iconCentre("alpha.txt");
  click(alpha);
  EXPECT_EQ(desktop(), GetFocus());
  waitForSelected(1);
  holdKeys({VK_CONTROL});
  key('A');
  holdKeys({});
  waitForSelected(3);
  key(VK_ESCAPE);
  waitForSelected(0);
  // Down from alpha: the next icon of its column, alone.
  key(VK_DOWN);
  waitForSelected(1);
  EXPECT_FALSE(selectedCell("alpha.txt"));
  // Typing the first letters selects the first match.
  typed('g');
  typed('A');
  EXPECT_TRUE(pumpUntil([&] { return selectedCell("gamma.txt"); }));
  waitForSelected(1);
  typed('x');  // no name starts with "gax": the selection stays
  waitForSelected(1);
  // F5 reads the folder again.
  int before = folderReads();
  key(VK_F5);
  EXPECT_TRUE(pumpUntil([&] { return folderReads() == before + 1; }));
  waitForIcons(3, 0);
}

TEST_F(IconKeysTest, F2RenamesInPlaceAndATakenNameChangesNothing) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons();
  waitForIcons(2, 0);
  auto renameTo = [&](const std::string& name, WPARAM end) {
    key(VK_F2);
    HWND edit = FindWindowExA(desktop(), NULL, "Edit", NULL);
    EXPECT_NE(nullptr, edit) << "no edit box over the label";
    if (edit == nullptr) return;
    EXPECT_EQ(edit, GetFocus());
    SetWindowTextW(edit, wideText(name).c_str());
    SendMessageA(edit, WM_KEYDOWN, end, 0);
    EXPECT_EQ(nullptr, FindWindowExA(desktop(), NULL, "Edit", NULL));
  };
  click(iconCentre("a.txt"));
  renameTo("c.txt", VK_RETURN);
  EXPECT_TRUE(pumpUntil([&] { return pathExists(in("c.txt")) && !pathExists(in("a.txt")); }))
      << trace::read().matching("SHFileOperationW(<*>").dump();
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().only({"DrawTextW(", "ExtTextOutW("}).matching("<*>(L\"c.txt\"<*>").size() > 0;
  }));
  // Esc keeps the name.
  click(iconCentre("c.txt"));
  renameTo("z.txt", VK_ESCAPE);
  pumpFor(300);
  EXPECT_TRUE(pathExists(in("c.txt")));
  EXPECT_FALSE(pathExists(in("z.txt")));
  // A name that is taken: a message, and both files as they were.
  renameTo("b.txt", VK_RETURN);
  EXPECT_TRUE(pumpUntil([&] { return trace::read().matching("MessageBoxW(<*>").size() == 1; }))
      << trace::read().only({"MessageBox", "SHFileOperationW"}).dump();
  EXPECT_EQ("a", readFile(in("c.txt"), "missing"));
  EXPECT_EQ("b", readFile(in("b.txt"), "missing"));
}

// A box up on the icons' thread at the stop, a real one each: the shell's message for a rename
// to a name that is taken, and the shell's own question before a Shift+Delete. The thread closes
// it itself as a Cancel (OK where it has only that), the stop returns within its 2 s, the thread
// ends, and the files are as they were.
TEST_F(IconKeysTest, AStopWithABoxUpOnTheIconsThreadClosesItAndEndsTheThread) {
  struct Case {
    const char* what;
    bool rename;  // else Shift+Delete
    const char* returned;  // the call of the icons' thread that showed the box, as it returned
  } cases[] = {
      {"the rename's message", true, "MessageBoxW(<*>) = 1"},
      {"the shell's question before a delete", false, "SHFileOperationW(3, <*>, NULL, 0x0) = <*>"},
  };
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startIcons();
    waitForIcons(2, 0);
    hooks::allowRealMessageBoxes(true);
    click(iconCentre("a.txt"));
    if (c.rename) {
      key(VK_F2);
      HWND edit = FindWindowExA(desktop(), NULL, "Edit", NULL);
      ASSERT_NE(nullptr, edit) << "no edit box over the label";
      SetWindowTextW(edit, L"b.txt");
      SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    } else {
      holdKeys({VK_SHIFT});
      key(VK_DELETE);
      holdKeys({});
    }
    HWND box = NULL;
    ASSERT_TRUE(waitFor("a box of the icons' thread", [&] {
      box = FindWindowW(L"#32770", NULL);
      return box != NULL && IsWindowVisible(box) &&
             GetWindowThreadProcessId(box, NULL) != GetCurrentThreadId();
    }, 10000, [] { return trace::read().only({"MessageBox", "SHFileOperationW"}).dump(); }));
    DWORD began = GetTickCount();
    stop();
    DWORD took = GetTickCount() - began;
    std::cout << "[          ] " << c.what << ": the stop took " << took << " ms\n";
    EXPECT_LT(took, 2250u);
    std::string seen;
    EXPECT_TRUE(hooks::moduleThreadsIdle(&seen))
        << "every thread of the module ended by the stop's return; saw:\n" << seen;
    EXPECT_FALSE(IsWindow(box)) << "the box is still up";
    EXPECT_EQ(1u, trace::read().matching(c.returned).size())
        << trace::read().only({"MessageBox", "SHFileOperationW"}).dump();
    EXPECT_EQ("a", readFile(in("a.txt"), "missing"));
    EXPECT_EQ("b", readFile(in("b.txt"), "missing"));
    hooks::allowRealMessageBoxes(false);
  }
}

TEST_F(IconKeysTest, DeleteRecyclesShiftDeleteDeletesAndCtrlCPutsTheShellsFormats) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons();
  waitForIcons(2, 0);
  // The shell's own operation is what the module asks for; it is answered here, so that no
  // confirmation comes up and nothing of the user's Recycle Bin is touched.
  hooks::script("SHFileOperationW", 0, 2);
  click(iconCentre("a.txt"));
  key(VK_DELETE);
  std::string a = fmt::wstr(wideText(in("a.txt")).c_str());
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().matching(("SHFileOperationW(3, {" + a + "}, NULL, 0x40) = 0").c_str()).size() == 1;
  })) << trace::read().matching("SHFileOperationW(<*>").dump();
  holdKeys({VK_SHIFT});
  key(VK_DELETE);
  holdKeys({});
  EXPECT_TRUE(pumpUntil([&] {
    return trace::read().matching(("SHFileOperationW(3, {" + a + "}, NULL, 0x0) = 0").c_str()).size() == 1;
  })) << trace::read().matching("SHFileOperationW(<*>").dump();

  holdKeys({VK_CONTROL});
  key('A');
  key('C');
  holdKeys({});
  std::vector<std::string> onClipboard;
  EXPECT_TRUE(pumpUntil([&] {
    onClipboard.clear();
    if (!openClipboardSoon()) return false;
    HDROP drop = (HDROP)GetClipboardData(CF_HDROP);
    UINT count = drop != NULL ? DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0) : 0;
    for (UINT i = 0; i < count; ++i) {
      WCHAR path[MAX_PATH];
      DragQueryFileW(drop, i, path, MAX_PATH);
      onClipboard.push_back(utf8Text(path));
    }
    bool effect = GetClipboardData(RegisterClipboardFormatA("Preferred DropEffect")) != NULL;
    CloseClipboard();
    return onClipboard.size() == 2 && effect;
  }));
  std::sort(onClipboard.begin(), onClipboard.end());
  EXPECT_EQ((std::vector<std::string>{in("a.txt"), in("b.txt")}), onClipboard);
}

TEST_F(IconKeysTest, CtrlVCopiesTheClipboardsFilesIntoTheFolder) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  std::string outside = root_ + "\\pasted.txt";
  ASSERT_TRUE(writeFile(outside, "pasted"));
  startIcons();
  waitForIcons(1, 0);
  click(iconCentre("a.txt"));
  ASSERT_TRUE(openClipboardSoon());
  EmptyClipboard();
  SetClipboardData(CF_HDROP, makeDrop({outside}));
  CloseClipboard();
  holdKeys({VK_CONTROL});
  key('V');
  holdKeys({});
  EXPECT_TRUE(pumpUntil([&] { return readFile(in("pasted.txt"), "") == "pasted"; }));
  waitForIcons(2, 0);
  EXPECT_TRUE(pathExists(outside));
}

}  // namespace

namespace {

using hooks::FakeMonitor;

class IconMonitorsTest : public IconsTest {
 protected:
  void TearDown() override {
    IconsTest::TearDown();
    hooks::fakeMonitors({});
  }
};

// Two monitors side by side within the display, so that every pixel of the window is painted.
const RECT Primary = {0, 0, 512, 768}, Second = {512, 0, 1024, 768};

TEST_F(IconMonitorsTest, AnIconKeptOnMonitorTwoGoesToThePrimaryWhileItIsGoneAndBackAfter) {
  if (screenWidth() != 1024 || screenHeight() != 768) GTEST_SKIP() << "written for 1024 x 768";
  std::string layout = root_ + "\\icons.txt";
  ASSERT_TRUE(writeFile(layout,
                        "kvale-icon-layout 1\n"
                        "layout 0,0,512,768 512,0,1024,768\n"
                        "item 1 2 1 0 0 a.txt\n"
                        "end 1 1\n"));
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  hooks::fakeMonitors({FakeMonitor{Primary, Primary, true}, FakeMonitor{Second, Second, false}});
  startIcons("kValeAllMonitors\nkValeIconsLayoutFile \"" + layout + "\"\n");
  auto drawnAt = [&](const std::string& name, int x, int y) {
    return pumpUntil([&] {
      RedrawWindow(desktop(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      POINT box = boxOf(name);
      return box.x == x && box.y == y;
    });
  };
  // Cell 2, 1 of monitor 2; b takes the primary's first.
  EXPECT_TRUE(drawnAt("a.txt", 512 + 2 * Cell, Cell)) << boxOf("a.txt").x << "," << boxOf("a.txt").y;
  EXPECT_TRUE(drawnAt("b.txt", 0, 0)) << boxOf("b.txt").x << "," << boxOf("b.txt").y;
  // Monitor 2 unplugged: the window is the primary's alone, a goes to a free cell there.
  hooks::fakeMonitors({FakeMonitor{Primary, Primary, true}});
  SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(512, 768));
  EXPECT_TRUE(drawnAt("a.txt", 0, Cell)) << boxOf("a.txt").x << "," << boxOf("a.txt").y;
  EXPECT_TRUE(drawnAt("b.txt", 0, 0)) << boxOf("b.txt").x << "," << boxOf("b.txt").y;
  // Plugged again: back where it was.
  hooks::fakeMonitors({FakeMonitor{Primary, Primary, true}, FakeMonitor{Second, Second, false}});
  SendMessageA(desktop(), WM_DISPLAYCHANGE, 32, MAKELPARAM(512, 768));
  EXPECT_TRUE(drawnAt("a.txt", 512 + 2 * Cell, Cell)) << boxOf("a.txt").x << "," << boxOf("a.txt").y;
  EXPECT_TRUE(drawnAt("b.txt", 0, 0)) << boxOf("b.txt").x << "," << boxOf("b.txt").y;
}

}  // namespace
