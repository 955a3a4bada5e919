// Files dropped on the desktop window: what is copied where, which boxes the user sees and what
// the answers do. Real files in a temporary folder; each drop is built the way the shell builds
// one (a DROPFILES block with wide paths in movable global memory), or as the older ANSI form
// where a case says so, and sent or posted to the desktop window as WM_DROPFILES. Paths in
// this file are UTF-8 text; the trace shows the module's wide calls with their exact units.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"
#include "harness/window_facts.h"

namespace {

const char ErrorTitle[] = "kVale - ERROR!";
const char OverwriteText[] = "File already exists. Overwrite?";
const char MissingText[] = "File does not exist!";
const char FailedText[] = "Operation Failed!";
const UINT ErrorStyle = MB_SYSTEMMODAL | MB_ICONERROR;                  // 0x1010
const UINT QuestionStyle = MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO;  // 0x1024
const char NoFile[] = "<no such file>";

// Names the ANSI code page of a Western system cannot all spell: Latin with umlauts, Cyrillic,
// Japanese, and an emoji outside the 16-bit range (a surrogate pair).
const char* const AnyScriptNames[] = {u8"Grüße.txt", u8"Привет мир.txt", u8"日本語.txt",
                                      u8"😀 photo.png"};

// --- files

std::string contentsOf(const std::string& path) { return readFile(path, NoFile); }

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// --- expected trace lines; `drop` is the name the drop handle was given

std::string q(const std::string& text) { return fmt::str(text.c_str()); }
std::string w(const std::string& utf8) { return fmt::wstr(wideText(utf8).c_str()); }
size_t units(const std::string& utf8) { return wideText(utf8).size(); }

std::string countQuery(size_t count, const char* drop = "DROP") {
  return std::string("DragQueryFileW(") + drop + ", 0xffffffff, NULL, 0) = " +
         std::to_string(count);
}

std::string itemQuery(int index, const std::string& path, const char* drop = "DROP") {
  return std::string("DragQueryFileW(") + drop + ", " + std::to_string(index) + ", <*>, 260) = " +
         std::to_string(units(path)) + " " + w(path);
}

// The desktop folder setting (8-bit, in the ANSI code page) read as UTF-16 for a drop.
std::string folderRead(const std::string& ansiFolder, const std::string& folder) {
  return "MultiByteToWideChar(0, 0x0, " + q(ansiFolder) + ", -1, <*>, 260) = " +
         std::to_string(units(folder) + 1) + " " + w(folder);
}

// The attributes the path has now: call it while the file is as the module saw it.
std::string attributesQuery(const std::string& path) {
  return "GetFileAttributesW(" + w(path) + ") = " +
         fmt::hex(GetFileAttributesW(wideText(path).c_str()));
}

std::string missingQuery(const std::string& path) {
  return "GetFileAttributesW(" + w(path) + ") = 0xffffffff";
}

std::string copyCall(const std::string& from, const std::string& to, int failIfExists,
                     int result) {
  return "CopyFileW(" + w(from) + ", " + w(to) + ", " + std::to_string(failIfExists) + ") = " +
         std::to_string(result);
}

// Unscripted boxes answer IDOK (1) without appearing.
std::string errorBox(const char* text) {
  return "MessageBoxA(NULL, " + q(text) + ", " + q(ErrorTitle) + ", " + fmt::hex(ErrorStyle) +
         ") = " + std::to_string(IDOK);
}

std::string question(const std::string& to, int answer) {
  return "MessageBoxW(NULL, " + w(OverwriteText) + ", " + w(to) + ", " + fmt::hex(QuestionStyle) +
         ") = " + std::to_string(answer);
}

std::string finish(const char* drop = "DROP") { return std::string("DragFinish(") + drop + ")"; }

// Before the first copy the module looks whether the destination is there, so that it knows
// whether what a failed copy left is its own.
std::string destinationCheck(const std::string& to, bool exists) {
  return "GetFileAttributesW(" + w(to) + ") = " + (exists ? "<*>" : "0xffffffff");
}

// A first copy to a new name that failed: nothing of it is left at the destination.
std::string nothingLeftAt(const std::string& to) { return destinationCheck(to, false); }

// An overwrite: the copy into a temporary file of `folder`, then the move over `to`, or the
// temporary file's removal when the copy fails.
std::vector<std::string> replaced(const std::string& folder, const std::string& from,
                                  const std::string& to, bool copied) {
  std::vector<std::string> lines = {"GetTempFileNameW(" + w(folder) + ", L\"kvl\", 0, <*>) = <*>",
                                    "CopyFileW(" + w(from) + ", <*>, 0) = " + (copied ? "1" : "0")};
  if (copied) {
    lines.push_back("MoveFileExW(<*>, " + w(to) + ", 0x9) = 1");
    // A stream kept beside the temporary file (where the platform keeps them so) follows it.
    lines.push_back("GetFileAttributesW(<*>.tmp:Zone.Identifier\") = 0xffffffff");
  } else {
    lines.push_back("DeleteFileW(<*>) = 1");
  }
  return lines;
}

// The lines of one successful copy of `from` into `to`.
std::vector<std::string> copiedItem(int index, const std::string& from, const std::string& to) {
  return {itemQuery(index, from), attributesQuery(from), destinationCheck(to, false),
          copyCall(from, to, 1, 1)};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

trace::View dropCalls(const trace::View& view) {
  return view.only({"DragQueryFileW", "MultiByteToWideChar", "GetFileAttributesW", "CopyFileW",
                    "MessageBoxW", "MessageBoxA", "DragFinish", "DragAcceptFiles",
                    "GetTempFileNameW", "MoveFileExW", "DeleteFileW"});
}

// Lines at exactly this depth (calls made inside a call of the module's that is still running).
trace::View atDepth(const trace::View& view, int depth) {
  trace::View out;
  for (const trace::Line& line : view.lines) {
    if (line.depth == depth) out.lines.push_back(line);
  }
  return out;
}

}  // namespace

// A temporary tree per test: ROOT\src holds the files to drop, ROOT\desk is the desktop folder.
class DropFixture : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvdrop", &root_)) << root_;
    src_ = root_ + "\\src";
    desk_ = root_ + "\\desk";
    ASSERT_TRUE(makeFolder(src_));
    ASSERT_TRUE(makeFolder(desk_));
  }

  void TearDown() override {
    hooks::clearScripts();
    hooks::allowRealMessageBoxes(false);
    ModuleTest::TearDown();
    removeTree(root_);
  }

  // Starts the module with `folder` as its desktop folder, written in the ANSI code page as the
  // host hands the setting over.
  void startWithFolder(const std::string& folder) {
    ASSERT_TRUE(ansiSpelling(folder, &ansiFolder_)) << "code page " << GetACP() << ": " << folder;
    folder_ = folder;
    configure("kValeDesktopFolder \"" + ansiFolder_ + "\"\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
  }

  // The first lines of a drop of `count` items: the count, then the folder read as UTF-16.
  std::vector<std::string> dropStart(size_t count, const char* drop = "DROP") const {
    return {countQuery(count, drop), folderRead(ansiFolder_, folder_)};
  }

  // A file in the source folder (or under it) with these contents; returns its path.
  std::string sourceFile(const std::string& name, const std::string& contents) {
    std::string path = src_ + "\\" + name;
    EXPECT_TRUE(writeFile(path, contents)) << path;
    return path;
  }

  std::string inDesk(const std::string& name) const { return desk_ + "\\" + name; }

  // Sends the drop to the desktop window; the module has handled it on return. The trace then
  // holds only what the drop caused.
  void sendDropHandle(HDROP drop) {
    ASSERT_NE(nullptr, drop);
    trace::nameHandle(drop, "DROP");
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)drop, 0);
  }

  void sendDrop(const std::vector<std::string>& paths) { sendDropHandle(makeDrop(paths)); }

  // Posts it instead, as the system delivers a drop, and dispatches messages until released.
  void postDropHandle(HDROP drop) {
    ASSERT_NE(nullptr, drop);
    trace::nameHandle(drop, "DROP");
    trace::clear();
    ASSERT_TRUE(PostMessageA(desktop(), WM_DROPFILES, (WPARAM)drop, 0));
    ASSERT_TRUE(pumpUntil([] {
      return trace::read().matching("DragFinish(DROP)").size() > 0;
    }, 10000)) << "the drop was not released\n" << trace::read().dump();
  }

  void postDrop(const std::vector<std::string>& paths) { postDropHandle(makeDrop(paths)); }

  std::string root_, src_, desk_;
  std::string folder_, ansiFolder_;  // the desktop folder as started with
};

class DropCopy : public DropFixture {};
class DropAccept : public DropFixture {};
class DropQuestionBox : public DropFixture {};

// Each item in the order of its index, each with its own outcome; a vanished item shows its box
// and the next item still goes on. Posted, as the system delivers it.
TEST_F(DropCopy, ItemsInIndexOrderEachWithItsOwnOutcome) {
  std::string c = sourceFile("c.txt", "third letter");
  std::string gone = src_ + "\\gone.txt";
  std::string a = sourceFile("a.txt", "first letter");
  std::string b = sourceFile("b.txt", "second letter");
  startWithFolder(desk_);

  postDrop({c, gone, a, b});

  EXPECT_TRACE(dropCalls(trace::read()),
               dropStart(4) + copiedItem(0, c, inDesk("c.txt")) +
                   std::vector<std::string>{itemQuery(1, gone), missingQuery(gone),
                                            errorBox(MissingText)} +
                   copiedItem(2, a, inDesk("a.txt")) + copiedItem(3, b, inDesk("b.txt")) +
                   std::vector<std::string>{finish()});
  EXPECT_EQ("third letter", contentsOf(inDesk("c.txt")));
  EXPECT_EQ("first letter", contentsOf(inDesk("a.txt")));
  EXPECT_EQ("second letter", contentsOf(inDesk("b.txt")));
  EXPECT_FALSE(pathExists(inDesk("gone.txt")));
  EXPECT_EQ(3u, folderNames(desk_).size());
}

// The folder gets one backslash before the name, whether or not its text ends in one.
TEST_F(DropCopy, OneBackslashBetweenFolderAndName) {
  std::string a = sourceFile("a.txt", "alpha");
  for (std::string folder : {desk_, desk_ + "\\"}) {
    SCOPED_TRACE("desktop folder " + folder);
    removeTree(inDesk("a.txt"));
    startWithFolder(folder);
    sendDrop({a});
    EXPECT_TRACE(dropCalls(trace::read()), dropStart(1) + copiedItem(0, a, inDesk("a.txt")) +
                                               std::vector<std::string>{finish()});
    EXPECT_EQ("alpha", contentsOf(inDesk("a.txt")));
    stop();
  }
}

// The name is what follows the last separator, backslash or slash, whichever comes later, and
// the whole path when it holds neither: a slash and ".." in the dropped path cannot lead the
// copy out of the desktop folder.
TEST_F(DropCopy, NameIsWhatFollowsTheLastSeparator) {
  ASSERT_TRUE(makeFolder(src_ + "\\sub"));
  ASSERT_TRUE(makeFolder(src_ + "\\sub\\sub2"));
  sourceFile("plain.txt", "no separator");
  sourceFile("sub\\slashed.txt", "slash only");
  sourceFile("up.txt", "two levels up");
  sourceFile("sub\\sub2\\back.txt", "backslash last");
  sourceFile(u8"sub\\日本語.txt", "slash before a Japanese name");
  sourceFile(u8"😀 photo.png", "emoji after a step up");
  struct Case {
    std::string dropped;  // relative paths are read against the source folder
    const char* name;
    const char* contents;
  } cases[] = {
      {"plain.txt", "plain.txt", "no separator"},
      {"sub/slashed.txt", "slashed.txt", "slash only"},
      {src_ + "\\sub\\sub2/../../up.txt", "up.txt", "two levels up"},
      {src_ + "\\sub/sub2\\back.txt", "back.txt", "backslash last"},
      {u8"sub/日本語.txt", u8"日本語.txt", "slash before a Japanese name"},
      {src_ + u8"\\sub/..\\😀 photo.png", u8"😀 photo.png", "emoji after a step up"},
  };
  wchar_t previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(wideText(src_).c_str()));
  startWithFolder(desk_);
  for (const Case& c : cases) {
    SCOPED_TRACE("dropped " + c.dropped);
    sendDrop({c.dropped});
    EXPECT_TRACE(dropCalls(trace::read()), dropStart(1) +
                                               copiedItem(0, c.dropped, inDesk(c.name)) +
                                               std::vector<std::string>{finish()});
    EXPECT_EQ(c.contents, contentsOf(inDesk(c.name)));
  }
  SetCurrentDirectoryW(previous);
  // Nothing landed beside the desktop folder or inside the source tree.
  EXPECT_EQ((std::vector<std::string>{"desk", "src"}), folderNames(root_));
  EXPECT_EQ(6u, folderNames(desk_).size());
  EXPECT_EQ(4u, folderNames(src_).size());  // plain.txt, up.txt, the emoji name, sub
}

// An existing destination brings the question titled with the destination path; No leaves it
// alone and shows nothing more, Yes copies over it.
TEST_F(DropCopy, ExistingDestinationIsOverwrittenOnlyOnYes) {
  struct Case {
    int answer;
    const char* contents;  // of the destination afterwards
    std::vector<std::string> after;
  };
  std::string from = src_ + "\\same.txt";
  std::string to = inDesk("same.txt");
  Case cases[] = {
      {IDNO, "kept", {}},
      {IDYES, "dropped", replaced(desk_, from, to, true)},
  };
  startWithFolder(desk_);
  for (const Case& c : cases) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    ASSERT_TRUE(writeFile(from, "dropped"));
    ASSERT_TRUE(writeFile(to, "kept"));
    hooks::script("MessageBoxW", c.answer);
    sendDrop({from});
    EXPECT_TRACE(dropCalls(trace::read()),
                 dropStart(1) + std::vector<std::string>{itemQuery(0, from), attributesQuery(from),
                                                         destinationCheck(to, true),
                                                         copyCall(from, to, 1, 0),
                                                         question(to, c.answer)} +
                     c.after + std::vector<std::string>{finish()});
    EXPECT_EQ((std::vector<std::string>{"same.txt"}), folderNames(desk_));
    EXPECT_EQ(c.contents, contentsOf(to));
    EXPECT_EQ("dropped", contentsOf(from));
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// A folder exists, so it passes the existence test, but it is not copied: the question comes,
// and Yes ends in the failure box. The next item still goes on.
TEST_F(DropCopy, DroppedFolderAsksThenFails) {
  std::string folder = src_ + "\\folder";
  ASSERT_TRUE(makeFolder(folder));
  std::string a = sourceFile("a.txt", "after the folder");
  startWithFolder(desk_);
  hooks::script("MessageBoxW", IDYES);

  sendDrop({folder, a});

  std::string to = inDesk("folder");
  EXPECT_TRACE(dropCalls(trace::read()),
               dropStart(2) + std::vector<std::string>{itemQuery(0, folder), attributesQuery(folder),
                                                       destinationCheck(to, false),
                                                       copyCall(folder, to, 1, 0),
                                                       nothingLeftAt(to), question(to, IDYES)} +
                   replaced(desk_, folder, to, false) +
                   std::vector<std::string>{errorBox(FailedText)} +
                   copiedItem(1, a, inDesk("a.txt")) + std::vector<std::string>{finish()});
  EXPECT_FALSE(pathExists(to));
  EXPECT_EQ("after the folder", contentsOf(inDesk("a.txt")));
  EXPECT_EQ(0, hooks::pendingScripts());
}

// Drops stay accepted after the desktop folder is removed; every copy then fails, each item is
// asked about, and Yes ends in the failure box. The folder is not made again.
TEST_F(DropCopy, FolderRemovedAfterStartFailsEachItem) {
  std::string a = sourceFile("a.txt", "one");
  std::string b = sourceFile("b.txt", "two");
  startWithFolder(desk_);
  ASSERT_TRUE(RemoveDirectoryW(wideText(desk_).c_str()));
  EXPECT_NE(0, GetWindowLongA(desktop(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Each item: Yes to the question, then the failure box is acknowledged.
  for (int item = 0; item < 2; ++item) {
    hooks::script("MessageBoxW", IDYES);
    hooks::script("MessageBoxA", IDOK);
  }

  sendDrop({a, b});

  std::vector<std::string> expected = dropStart(2);
  int index = 0;
  for (const std::string& from : {a, b}) {
    std::string to = inDesk(from.substr(src_.size() + 1));
    // No temporary file can be made in a folder that is gone.
    expected = expected + std::vector<std::string>{itemQuery(index++, from), attributesQuery(from),
                                                   destinationCheck(to, false),
                                                   copyCall(from, to, 1, 0), nothingLeftAt(to),
                                                   question(to, IDYES),
                                                   "GetTempFileNameW(" + w(desk_) +
                                                       ", L\"kvl\", 0, <*>) = 0",
                                                   errorBox(FailedText)};
  }
  expected.push_back(finish());
  EXPECT_TRACE(dropCalls(trace::read()), expected);
  EXPECT_FALSE(pathExists(desk_));
  EXPECT_EQ(0, hooks::pendingScripts());
}

TEST_F(DropCopy, DropWithoutItemsIsOnlyReleased) {
  startWithFolder(desk_);
  // Wine counts an empty list as one item (Windows counts none): the count is scripted.
  hooks::script("DragQueryFileW", 0);
  sendDrop({});
  EXPECT_TRACE(dropCalls(trace::read()), {countQuery(0), finish()});
  EXPECT_TRUE(folderNames(desk_).empty());
}

// A destination of 259 UTF-16 units fits the 260-unit path and is copied; one unit more is
// refused with the failure box before anything touches the file, and the next item goes on.
// With emoji in the name (two units each) the limit still counts units, not characters.
TEST_F(DropCopy, DestinationLongerThan259UnitsIsRefused) {
  // A long desktop folder, so that the source path stays short enough to be dropped.
  std::string longDesk = root_ + "\\" + std::string(150 - units(root_) - 1, 'd');
  ASSERT_EQ(150u, units(longDesk));
  ASSERT_TRUE(makeFolder(longDesk));
  std::string a = sourceFile("a.txt", "short");
  struct Case {
    size_t destinationUnits;
    int emoji;  // at the start of the name
    bool copied;
  } cases[] = {{259, 0, true}, {260, 0, false}, {259, 10, true}, {260, 10, false}};
  startWithFolder(longDesk);
  for (const Case& c : cases) {
    SCOPED_TRACE("destination of " + std::to_string(c.destinationUnits) + " units, " +
                 std::to_string(c.emoji) + " emoji");
    std::string name;
    for (int i = 0; i < c.emoji; ++i) name += u8"😀";
    name += std::string(c.destinationUnits - units(longDesk) - 1 - units(name), 'n');
    std::string from = sourceFile(name, "long name");
    std::string to = longDesk + "\\" + name;
    ASSERT_EQ(c.destinationUnits, units(to));
    removeTree(longDesk + "\\a.txt");

    sendDrop({from, a});

    std::vector<std::string> first =
        c.copied ? copiedItem(0, from, to)
                 : std::vector<std::string>{itemQuery(0, from), errorBox(FailedText)};
    EXPECT_TRACE(dropCalls(trace::read()),
                 dropStart(2) + first +
                     copiedItem(1, a, longDesk + "\\a.txt") + std::vector<std::string>{finish()});
    EXPECT_EQ(c.copied ? "long name" : NoFile, contentsOf(to));
    EXPECT_EQ("short", contentsOf(longDesk + "\\a.txt"));
    removeTree(to);
  }
}

// A dropped path fills the 260-unit buffer at most. A path of 259 units is copied (its
// full length is asked once more to tell it from a longer one); a longer path, cut short by the
// buffer, is refused, even where the cut text names a file that exists.
TEST_F(DropCopy, SourceCutShortByTheBufferIsRefused) {
  std::string folder = src_ + "\\" + std::string(259 - units(src_) - 1 - 6, 'd');
  ASSERT_TRUE(makeFolder(folder)) << folder;
  std::string full = folder + "\\f.txt";
  ASSERT_EQ(259u, units(full));
  ASSERT_TRUE(writeFile(full, "the 259-character path"));
  std::string longer = full + "\\" + std::string(300 - units(full) - 1, 'x');
  ASSERT_EQ(300u, units(longer));
  startWithFolder(desk_);

  sendDrop({full});
  std::vector<std::string> copied = copiedItem(0, full, inDesk("f.txt"));
  copied.insert(copied.begin() + 1, "DragQueryFileW(DROP, 0, NULL, 0) = 259");
  EXPECT_TRACE(dropCalls(trace::read()),
               dropStart(1) + copied + std::vector<std::string>{finish()});
  EXPECT_EQ("the 259-character path", contentsOf(inDesk("f.txt")));
  ASSERT_TRUE(DeleteFileW(wideText(inDesk("f.txt")).c_str()));

  sendDrop({longer});
  EXPECT_TRACE(dropCalls(trace::read()),
               dropStart(1) + std::vector<std::string>{"DragQueryFileW(DROP, 0, <*>, 260) = <*>",
                                                       "DragQueryFileW(DROP, 0, NULL, 0) = 300",
                                                       errorBox(FailedText), finish()});
  EXPECT_TRUE(folderNames(desk_).empty());
}

// Items the module cannot name a destination for: a path that comes back empty, and names of
// dots and blanks only, which would stand for the folder itself or its parent. Each shows its
// box, nothing is copied for it, and the next item goes on.
TEST_F(DropCopy, UnusableItemsShowTheirBoxAndTheNextGoesOn) {
  ASSERT_TRUE(makeFolder(src_ + "\\sub"));
  std::string a = sourceFile("a.txt", "fine");
  struct Case {
    const char* what;
    std::string dropped;
    bool comesBackEmpty;  // the system reports no path for the item
    const char* text;
  } cases[] = {
      {"empty path", a, true, MissingText},
      {"dot dot", src_ + "\\sub\\..", false, FailedText},
      {"three dots", src_ + "\\...", false, FailedText},
      {"dots and blanks after a slash", src_ + "\\sub/. .", false, FailedText},
  };
  startWithFolder(desk_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeTree(inDesk("a.txt"));
    if (c.comesBackEmpty) {
      hooks::scriptPassThrough("DragQueryFileW", 1);  // the count
      hooks::script("DragQueryFileW", 0);             // item 0
    }

    sendDrop({c.dropped, a});

    std::string firstQuery = c.comesBackEmpty ? "DragQueryFileW(DROP, 0, <*>, 260) = 0"
                                              : itemQuery(0, c.dropped);
    EXPECT_TRACE(dropCalls(trace::read()),
                 dropStart(2) + std::vector<std::string>{firstQuery, errorBox(c.text)} +
                     copiedItem(1, a, inDesk("a.txt")) + std::vector<std::string>{finish()});
    EXPECT_EQ((std::vector<std::string>{"a.txt"}), folderNames(desk_));
    EXPECT_EQ((std::vector<std::string>{"desk", "src"}), folderNames(root_));
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// Should the folder setting not convert to UTF-16, no destination can be named: each item
// shows the failure box and nothing is copied anywhere.
TEST_F(DropCopy, FolderThatDoesNotConvertFailsEachItem) {
  std::string a = sourceFile("a.txt", "one");
  std::string b = sourceFile(u8"😀 photo.png", "two");
  startWithFolder(desk_);
  hooks::script("MultiByteToWideChar", 0, 1, ERROR_NO_UNICODE_TRANSLATION);

  sendDrop({a, b});

  EXPECT_TRACE(dropCalls(trace::read()),
               {countQuery(2),
                "MultiByteToWideChar(0, 0x0, " + q(ansiFolder_) + ", -1, <*>, 260) = 0",
                itemQuery(0, a), errorBox(FailedText), itemQuery(1, b), errorBox(FailedText),
                finish()});
  EXPECT_TRUE(folderNames(desk_).empty());
  EXPECT_EQ((std::vector<std::string>{"desk", "src"}), folderNames(root_));
  EXPECT_EQ(0, hooks::pendingScripts());
}

class DropAnyName : public DropFixture {
 protected:
  // One file per name of AnyScriptNames, each with bytes of its own (a zero byte and high bytes
  // among them); returns their paths.
  std::vector<std::string> anyScriptFiles() {
    std::vector<std::string> paths;
    for (const char* name : AnyScriptNames) {
      paths.push_back(sourceFile(name, contentsFor(name)));
    }
    return paths;
  }

  static std::string contentsFor(const std::string& name) {
    return name + std::string("\0\xff\xfe\r\n", 5) + name;
  }

  // Each path was copied into the desktop folder under its own name, byte for byte, and the
  // folder holds nothing else.
  void expectCopiesOf(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) {
      std::string name = path.substr(path.find_last_of('\\') + 1);
      names.push_back(name);
      EXPECT_EQ(contentsFor(name), contentsOf(inDesk(name))) << name;
    }
    EXPECT_EQ(sorted(names), sorted(folderNames(desk_)));
  }
};

// Dropped as the shell drops them, names of any script are read, checked and copied as they
// are: each copy has exactly the name and the bytes of its source.
TEST_F(DropAnyName, WideDropCopiesEachNameAsItIs) {
  std::vector<std::string> paths = anyScriptFiles();
  startWithFolder(desk_);

  postDrop(paths);

  std::vector<std::string> expected = dropStart(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string name = AnyScriptNames[i];
    expected = expected + copiedItem((int)i, paths[i], inDesk(name));
  }
  expected.push_back(finish());
  EXPECT_TRACE(dropCalls(trace::read()), expected);
  expectCopiesOf(paths);
}

// A drop in the older 8-bit form, as a program may still build one: the system reads it out
// wide for the module, so every name the ANSI code page spells is copied as it is. Under the
// UTF-8 code page that is every name.
TEST_F(DropAnyName, AnsiDropCopiesEveryNameTheCodePageSpells) {
  std::vector<std::string> all = anyScriptFiles();
  std::vector<std::string> paths, ansiPaths;
  for (const std::string& path : all) {
    std::string ansi;
    if (ansiSpelling(path, &ansi)) {
      paths.push_back(path);
      ansiPaths.push_back(ansi);
    }
  }
  if (GetACP() == CP_UTF8) {
    ASSERT_EQ(all.size(), paths.size());
  }
  if (paths.empty()) GTEST_SKIP() << "code page " << GetACP() << " spells none of the names";
  std::cout << "[          ] code page " << GetACP() << " spells " << paths.size() << " of "
            << all.size() << " names\n";
  startWithFolder(desk_);

  postDropHandle(makeAnsiDrop(ansiPaths));

  std::vector<std::string> expected = dropStart(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    expected = expected + copiedItem((int)i, paths[i], inDesk(paths[i].substr(src_.size() + 1)));
  }
  expected.push_back(finish());
  EXPECT_TRACE(dropCalls(trace::read()), expected);
  expectCopiesOf(paths);
}

// The desktop folder setting is 8-bit text in the ANSI code page, as the host gives it; a
// folder named with characters outside ASCII is found all the same, and names of any script
// are copied into it. Each folder name the code page spells is tried (under the UTF-8 code
// page, all of them, an emoji among them).
TEST_F(DropAnyName, DesktopFolderNamedInTheCodePage) {
  const char* const folderChoices[] = {u8"Schreibtisch Grüße", u8"Рабочий стол",
                                       u8"デスクトップ", u8"😀 Desk"};
  std::vector<std::string> paths = anyScriptFiles();
  int tried = 0;
  for (const char* folderName : folderChoices) {
    std::string folder = root_ + "\\" + folderName;
    std::string ansi;
    if (!ansiSpelling(folder, &ansi)) continue;
    SCOPED_TRACE(folder);
    ++tried;
    ASSERT_TRUE(makeFolder(folder));
    startWithFolder(folder);
    EXPECT_NE(0, GetWindowLongA(desktop(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    sendDrop(paths);

    std::vector<std::string> expected = dropStart(paths.size());
    std::vector<std::string> names;
    for (size_t i = 0; i < paths.size(); ++i) {
      names.push_back(AnyScriptNames[i]);
      expected = expected + copiedItem((int)i, paths[i], folder + "\\" + AnyScriptNames[i]);
      EXPECT_EQ(contentsFor(AnyScriptNames[i]), contentsOf(folder + "\\" + AnyScriptNames[i]));
    }
    expected.push_back(finish());
    EXPECT_TRACE(dropCalls(trace::read()), expected);
    EXPECT_EQ(sorted(names), sorted(folderNames(folder)));
    stop();
  }
  if (GetACP() == CP_UTF8) {
    EXPECT_EQ(4, tried);
  }
  if (tried == 0) GTEST_SKIP() << "code page " << GetACP() << " spells none of the folder names";
}

// The window accepts drops only when something exists at the desktop folder's path at start:
// a folder or a plain file, not a missing path nor an empty setting.
TEST_F(DropAccept, OnlyWhenSomethingExistsAtTheFolderPath) {
  std::string plainFile = root_ + "\\plain-file";
  ASSERT_TRUE(writeFile(plainFile, "not a folder"));
  struct Case {
    const char* what;
    std::string folder;
    bool accepts;
  } cases[] = {
      {"folder", desk_, true},
      {"plain file", plainFile, true},
      {"missing path", root_ + "\\missing", false},
      {"empty setting", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder.empty()) {
      configure("");
      ASSERT_EQ(0, start());
    } else {
      startWithFolder(c.folder);
    }
    trace::View startCalls = trace::read();
    // The start checks the setting as the host gave it, 8-bit.
    std::string attributes = "GetFileAttributesA(" + q(c.folder) + ") = " +
                             fmt::hex(GetFileAttributesA(c.folder.c_str()));
    if (c.accepts) {
      EXPECT_TRACE(startCalls.only({"GetFileAttributesA", "DragAcceptFiles"}),
                   {attributes, "DragAcceptFiles(DESK, 1)"});
      // After the host registration, before the window is marked.
      EXPECT_TRUE(trace::containsInOrder(
          startCalls.topLevel(), {"SendMessageA(HOST, 0x242f, DESK, {9265, 0}) = <*>", attributes,
                                  "DragAcceptFiles(DESK, 1)",
                                  "SetWindowLong<*>(DESK, -21, 0x49474541) = <*>"}));
    } else {
      EXPECT_EQ("GetFileAttributesA(" + q(c.folder) + ") = 0xffffffff", attributes);
      EXPECT_TRACE(startCalls.only({"GetFileAttributesA", "DragAcceptFiles"}), {attributes});
    }
    EXPECT_EQ(c.accepts, (GetWindowLongA(desktop(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0);
    stop();
  }
}

namespace {

// What the answering thread saw of the real question box.
struct BoxSeen {
  bool found = false;
  std::string title, text;
  bool yesShown = false, noShown = false, otherShown = false;
  HWND owner = NULL;
};

bool buttonShown(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  return button != NULL && (GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Every dialog of this process: used to close a box that should not be there, so that a
// failing test ends instead of waiting for a person.
BOOL CALLBACK closeStrayDialog(HWND window, LPARAM) {
  char className[16];
  if (ownWindow(window) && GetClassNameA(window, className, sizeof className) &&
      strcmp(className, "#32770") == 0) {
    PostMessageA(window, WM_COMMAND, IDNO, 0);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

const DWORD PersonBound = 30000;  // generous: only a hung module comes near it

std::string windowText(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return utf8Text(text);
}

// Plays the user on another thread: waits for the visible box titled `title`, notes what it
// shows, runs `whileOpen` (which returns once its own work is done), then presses `answer`.
// Closes any box of this process when none with that title comes.
std::thread personAnswering(const std::string& title, int answer, BoxSeen* seen,
                            std::function<void()> whileOpen = nullptr) {
  return std::thread([=] {
    std::wstring wideTitle = wideText(title);
    DWORD begin = GetTickCount();
    HWND box = NULL;
    while (GetTickCount() - begin < PersonBound) {
      box = FindWindowW(L"#32770", wideTitle.c_str());
      if (box != NULL && IsWindowVisible(box)) break;
      box = NULL;
      Sleep(20);
    }
    if (box == NULL) {
      EnumWindows(closeStrayDialog, 0);
      return;
    }
    seen->found = true;
    seen->title = windowText(box);
    seen->text = windowText(GetDlgItem(box, 0xFFFF));
    seen->yesShown = buttonShown(box, IDYES);
    seen->noShown = buttonShown(box, IDNO);
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE}) {
      seen->otherShown = seen->otherShown || buttonShown(box, id);
    }
    seen->owner = GetWindow(box, GW_OWNER);
    if (whileOpen) whileOpen();
    PostMessageA(box, WM_COMMAND, answer, 0);
  });
}

// The question box as a person sees it: the text, Yes and No only, no owner, this title.
void expectQuestionSeen(const BoxSeen& seen, const std::string& title) {
  ASSERT_TRUE(seen.found) << "no box titled " << title << "\n" << trace::read().dump();
  EXPECT_EQ(title, seen.title);
  EXPECT_EQ(OverwriteText, seen.text);
  EXPECT_TRUE(seen.yesShown);
  EXPECT_TRUE(seen.noShown);
  EXPECT_FALSE(seen.otherShown);
  EXPECT_EQ(nullptr, seen.owner);
}

}  // namespace

// The question appears as a real box; a second thread plays the user. While the box is open a
// second drop arrives and is handled in full inside it; then the user reads the question, sees
// Yes and No, presses Yes, and the file is overwritten.
TEST_F(DropQuestionBox, PersonAnswersYesAndTheFileIsOverwritten) {
  std::string from = sourceFile("same.txt", "from the drop");
  std::string to = inDesk("same.txt");
  ASSERT_TRUE(writeFile(to, "already here"));
  std::string other = sourceFile("other.txt", "dropped meanwhile");
  startWithFolder(desk_);
  HWND desk = desktop();
  HDROP second = makeDrop({other});
  ASSERT_NE(nullptr, second);
  trace::nameHandle(second, "DROP2");
  hooks::allowRealMessageBoxes(true);

  BoxSeen seen;
  std::atomic<bool> nestedDropHandled(false);
  std::thread person = personAnswering(to, IDYES, &seen, [&] {
    PostMessageA(desk, WM_DROPFILES, (WPARAM)second, 0);
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < PersonBound && !nestedDropHandled) {
      nestedDropHandled = trace::read().matching("DragFinish(DROP2)").size() > 0;
      if (!nestedDropHandled) Sleep(20);
    }
  });
  sendDrop({from});
  person.join();
  hooks::allowRealMessageBoxes(false);

  expectQuestionSeen(seen, to);
  EXPECT_TRUE(nestedDropHandled) << "the drop posted while the box was open was not released ("
                                 << "DragFinish(DROP2)) within " << PersonBound << " ms\n"
                                 << trace::read().dump();
  EXPECT_EQ("from the drop", contentsOf(to));
  EXPECT_EQ("dropped meanwhile", contentsOf(inDesk("other.txt")));

  trace::View calls = dropCalls(trace::read());
  EXPECT_TRACE(atDepth(calls, 0),
               dropStart(1) + std::vector<std::string>{itemQuery(0, from), attributesQuery(from),
                                                       destinationCheck(to, true),
                                                       copyCall(from, to, 1, 0),
                                                       question(to, IDYES)} +
                   replaced(desk_, from, to, true) + std::vector<std::string>{finish()});
  EXPECT_TRACE(atDepth(calls, 1),
               dropStart(1, "DROP2") +
                   std::vector<std::string>{itemQuery(0, other, "DROP2"), attributesQuery(other),
                                            destinationCheck(inDesk("other.txt"), false),
                                            copyCall(other, inDesk("other.txt"), 1, 1),
                                            finish("DROP2")});
}

// For a name of any script the real box is titled with the destination exactly as it is named
// (no '?' in place of a character); No leaves the file as it was, Yes overwrites it.
TEST_F(DropQuestionBox, AnyScriptNameTitlesTheRealBoxAndTheAnswerHolds) {
  startWithFolder(desk_);
  for (const char* name : AnyScriptNames) {
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(name) + (answer == IDYES ? ", Yes" : ", No"));
      std::string from = sourceFile(name, std::string("dropped ") + name);
      std::string to = inDesk(name);
      ASSERT_TRUE(writeFile(to, "already here"));
      hooks::allowRealMessageBoxes(true);
      BoxSeen seen;
      std::thread person = personAnswering(to, answer, &seen);
      sendDrop({from});
      person.join();
      hooks::allowRealMessageBoxes(false);

      expectQuestionSeen(seen, to);
      if (HasFatalFailure()) return;  // each further case would wait for its box in vain
      std::vector<std::string> after;
      if (answer == IDYES) after = replaced(desk_, from, to, true);
      EXPECT_TRACE(dropCalls(trace::read()),
                   dropStart(1) +
                       std::vector<std::string>{itemQuery(0, from), attributesQuery(from),
                                                destinationCheck(to, true),
                                                copyCall(from, to, 1, 0), question(to, answer)} +
                       after + std::vector<std::string>{finish()});
      EXPECT_EQ(answer == IDYES ? "dropped " + std::string(name) : "already here", contentsOf(to));
      EXPECT_EQ((std::vector<std::string>{name}), folderNames(desk_));
      removeTree(to);
    }
  }
}
