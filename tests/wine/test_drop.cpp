// Files dropped on the desktop window: what is copied where, which boxes the user sees and what
// the answers do. Real files in a temporary folder; each drop is built the way the shell builds
// one (a DROPFILES block with ANSI paths in movable global memory) and sent or posted to the
// desktop window as WM_DROPFILES.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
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

// --- files

std::string readFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return NoFile;
  std::string contents;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) contents.append(buffer, got);
  CloseHandle(file);
  return contents;
}

// --- expected trace lines; `drop` is the name the drop handle was given

std::string q(const std::string& text) { return fmt::str(text.c_str()); }

std::string countQuery(size_t count, const char* drop = "DROP") {
  return std::string("DragQueryFileA(") + drop + ", 0xffffffff, NULL, 0) = " +
         std::to_string(count);
}

std::string itemQuery(int index, const std::string& path, const char* drop = "DROP") {
  return std::string("DragQueryFileA(") + drop + ", " + std::to_string(index) + ", <*>, 260) = " +
         std::to_string(path.size()) + " " + q(path);
}

// The attributes the path has now: call it while the file is as the module saw it.
std::string attributesQuery(const std::string& path) {
  return "GetFileAttributesA(" + q(path) + ") = " + fmt::hex(GetFileAttributesA(path.c_str()));
}

std::string missingQuery(const std::string& path) {
  return "GetFileAttributesA(" + q(path) + ") = 0xffffffff";
}

std::string copyCall(const std::string& from, const std::string& to, int failIfExists,
                     int result) {
  return "CopyFileA(" + q(from) + ", " + q(to) + ", " + std::to_string(failIfExists) + ") = " +
         std::to_string(result);
}

// Unscripted boxes answer IDOK (1) without appearing.
std::string box(const std::string& text, const std::string& title, UINT style, int answer = IDOK) {
  return "MessageBoxA(NULL, " + q(text) + ", " + q(title) + ", " + fmt::hex(style) + ") = " +
         std::to_string(answer);
}

std::string errorBox(const char* text) { return box(text, ErrorTitle, ErrorStyle); }

std::string finish(const char* drop = "DROP") { return std::string("DragFinish(") + drop + ")"; }

// The lines of one successful copy of `from` into `to`.
std::vector<std::string> copiedItem(int index, const std::string& from, const std::string& to) {
  return {itemQuery(index, from), attributesQuery(from), copyCall(from, to, 1, 1)};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

trace::View dropCalls(const trace::View& view) {
  return view.only({"DragQueryFileA", "GetFileAttributesA", "CopyFileA", "MessageBoxA",
                    "DragFinish", "DragAcceptFiles"});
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
    ASSERT_TRUE(CreateDirectoryA(src_.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryA(desk_.c_str(), NULL));
  }

  void TearDown() override {
    hooks::clearScripts();
    hooks::allowRealMessageBoxes(false);
    ModuleTest::TearDown();
    removeTree(root_);
  }

  // Starts the module with `folder` as its desktop folder.
  void startWithFolder(const std::string& folder) {
    configure("kValeDesktopFolder \"" + folder + "\"\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
  }

  // A file in the source folder (or under it) with these contents; returns its path.
  std::string sourceFile(const std::string& name, const std::string& contents) {
    std::string path = src_ + "\\" + name;
    EXPECT_TRUE(writeFile(path, contents)) << path;
    return path;
  }

  std::string inDesk(const std::string& name) const { return desk_ + "\\" + name; }

  // Sends a drop of `paths` to the desktop window; the module has handled it on return. The
  // trace then holds only what the drop caused.
  void sendDrop(const std::vector<std::string>& paths) {
    HDROP drop = makeDrop(paths);
    ASSERT_NE(nullptr, drop);
    trace::nameHandle(drop, "DROP");
    trace::clear();
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)drop, 0);
  }

  // Posts it instead, as the system delivers a drop, and dispatches messages until released.
  void postDrop(const std::vector<std::string>& paths) {
    HDROP drop = makeDrop(paths);
    ASSERT_NE(nullptr, drop);
    trace::nameHandle(drop, "DROP");
    trace::clear();
    ASSERT_TRUE(PostMessageA(desktop(), WM_DROPFILES, (WPARAM)drop, 0));
    ASSERT_TRUE(pumpUntil([] {
      return trace::read().matching("DragFinish(DROP)").size() > 0;
    }, 10000)) << "the drop was not released\n" << trace::read().dump();
  }

  std::string root_, src_, desk_;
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
               std::vector<std::string>{countQuery(4)} + copiedItem(0, c, inDesk("c.txt")) +
                   std::vector<std::string>{itemQuery(1, gone), missingQuery(gone),
                                            errorBox(MissingText)} +
                   copiedItem(2, a, inDesk("a.txt")) + copiedItem(3, b, inDesk("b.txt")) +
                   std::vector<std::string>{finish()});
  EXPECT_EQ("third letter", readFile(inDesk("c.txt")));
  EXPECT_EQ("first letter", readFile(inDesk("a.txt")));
  EXPECT_EQ("second letter", readFile(inDesk("b.txt")));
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
    EXPECT_TRACE(dropCalls(trace::read()), std::vector<std::string>{countQuery(1)} +
                                               copiedItem(0, a, inDesk("a.txt")) +
                                               std::vector<std::string>{finish()});
    EXPECT_EQ("alpha", readFile(inDesk("a.txt")));
    stop();
  }
}

// The name is what follows the last separator, backslash or slash, whichever comes later, and
// the whole path when it holds neither: a slash and ".." in the dropped path cannot lead the
// copy out of the desktop folder.
TEST_F(DropCopy, NameIsWhatFollowsTheLastSeparator) {
  ASSERT_TRUE(CreateDirectoryA((src_ + "\\sub").c_str(), NULL));
  ASSERT_TRUE(CreateDirectoryA((src_ + "\\sub\\sub2").c_str(), NULL));
  sourceFile("plain.txt", "no separator");
  sourceFile("sub\\slashed.txt", "slash only");
  sourceFile("up.txt", "two levels up");
  sourceFile("sub\\sub2\\back.txt", "backslash last");
  struct Case {
    std::string dropped;  // relative paths are read against the source folder
    const char* name;
    const char* contents;
  } cases[] = {
      {"plain.txt", "plain.txt", "no separator"},
      {"sub/slashed.txt", "slashed.txt", "slash only"},
      {src_ + "\\sub\\sub2/../../up.txt", "up.txt", "two levels up"},
      {src_ + "\\sub/sub2\\back.txt", "back.txt", "backslash last"},
  };
  char previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(src_.c_str()));
  startWithFolder(desk_);
  for (const Case& c : cases) {
    SCOPED_TRACE("dropped " + c.dropped);
    sendDrop({c.dropped});
    EXPECT_TRACE(dropCalls(trace::read()), std::vector<std::string>{countQuery(1)} +
                                               copiedItem(0, c.dropped, inDesk(c.name)) +
                                               std::vector<std::string>{finish()});
    EXPECT_EQ(c.contents, readFile(inDesk(c.name)));
  }
  SetCurrentDirectoryA(previous);
  // Nothing landed beside the desktop folder or inside the source tree.
  EXPECT_EQ((std::vector<std::string>{"desk", "src"}), folderNames(root_));
  EXPECT_EQ(4u, folderNames(desk_).size());
  EXPECT_EQ(3u, folderNames(src_).size());  // plain.txt, up.txt, sub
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
      {IDYES, "dropped", {copyCall(from, to, 0, 1)}},
  };
  startWithFolder(desk_);
  for (const Case& c : cases) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    ASSERT_TRUE(writeFile(from, "dropped"));
    ASSERT_TRUE(writeFile(to, "kept"));
    hooks::script("MessageBoxA", c.answer);
    sendDrop({from});
    EXPECT_TRACE(dropCalls(trace::read()),
                 std::vector<std::string>{countQuery(1), itemQuery(0, from), attributesQuery(from),
                                          copyCall(from, to, 1, 0),
                                          box(OverwriteText, to, QuestionStyle, c.answer)} +
                     c.after + std::vector<std::string>{finish()});
    EXPECT_EQ(c.contents, readFile(to));
    EXPECT_EQ("dropped", readFile(from));
    EXPECT_EQ(0, hooks::pendingScripts());
  }
}

// A folder exists, so it passes the existence test, but it is not copied: the question comes,
// and Yes ends in the failure box. The next item still goes on.
TEST_F(DropCopy, DroppedFolderAsksThenFails) {
  std::string folder = src_ + "\\folder";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  std::string a = sourceFile("a.txt", "after the folder");
  startWithFolder(desk_);
  hooks::script("MessageBoxA", IDYES);

  sendDrop({folder, a});

  std::string to = inDesk("folder");
  EXPECT_TRACE(dropCalls(trace::read()),
               std::vector<std::string>{countQuery(2), itemQuery(0, folder),
                                        attributesQuery(folder), copyCall(folder, to, 1, 0),
                                        box(OverwriteText, to, QuestionStyle, IDYES),
                                        copyCall(folder, to, 0, 0), errorBox(FailedText)} +
                   copiedItem(1, a, inDesk("a.txt")) + std::vector<std::string>{finish()});
  EXPECT_FALSE(pathExists(to));
  EXPECT_EQ("after the folder", readFile(inDesk("a.txt")));
  EXPECT_EQ(0, hooks::pendingScripts());
}

// Drops stay accepted after the desktop folder is removed; every copy then fails, each item is
// asked about, and Yes ends in the failure box. The folder is not made again.
TEST_F(DropCopy, FolderRemovedAfterStartFailsEachItem) {
  std::string a = sourceFile("a.txt", "one");
  std::string b = sourceFile("b.txt", "two");
  startWithFolder(desk_);
  ASSERT_TRUE(RemoveDirectoryA(desk_.c_str()));
  EXPECT_NE(0, GetWindowLongA(desktop(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Each item: Yes to the question, then the failure box is acknowledged.
  for (int item = 0; item < 2; ++item) {
    hooks::script("MessageBoxA", IDYES);
    hooks::script("MessageBoxA", IDOK);
  }

  sendDrop({a, b});

  std::vector<std::string> expected{countQuery(2)};
  int index = 0;
  for (const std::string& from : {a, b}) {
    std::string to = inDesk(from.substr(src_.size() + 1));
    expected = expected + std::vector<std::string>{itemQuery(index++, from), attributesQuery(from),
                                                   copyCall(from, to, 1, 0),
                                                   box(OverwriteText, to, QuestionStyle, IDYES),
                                                   copyCall(from, to, 0, 0), errorBox(FailedText)};
  }
  expected.push_back(finish());
  EXPECT_TRACE(dropCalls(trace::read()), expected);
  EXPECT_FALSE(pathExists(desk_));
  EXPECT_EQ(0, hooks::pendingScripts());
}

TEST_F(DropCopy, DropWithoutItemsIsOnlyReleased) {
  startWithFolder(desk_);
  // Wine counts an empty list as one item (Windows counts none): the count is scripted.
  hooks::script("DragQueryFileA", 0);
  sendDrop({});
  EXPECT_TRACE(dropCalls(trace::read()), {countQuery(0), finish()});
  EXPECT_TRUE(folderNames(desk_).empty());
}

// A destination of 259 characters fits the 260-byte path and is copied; one character more is
// refused with the failure box before anything touches the file, and the next item goes on.
TEST_F(DropCopy, DestinationLongerThan259IsRefused) {
  // A long desktop folder, so that the source path stays short enough to be dropped.
  std::string longDesk = root_ + "\\" + std::string(150 - root_.size() - 1, 'd');
  ASSERT_EQ(150u, longDesk.size());
  ASSERT_TRUE(CreateDirectoryA(longDesk.c_str(), NULL));
  std::string a = sourceFile("a.txt", "short");
  struct Case {
    size_t destinationLength;
    bool copied;
  } cases[] = {{259, true}, {260, false}};
  startWithFolder(longDesk);
  for (const Case& c : cases) {
    SCOPED_TRACE("destination of " + std::to_string(c.destinationLength) + " characters");
    std::string name(c.destinationLength - longDesk.size() - 1, 'n');
    std::string from = sourceFile(name, "long name");
    std::string to = longDesk + "\\" + name;
    ASSERT_EQ(c.destinationLength, to.size());
    removeTree(longDesk + "\\a.txt");

    sendDrop({from, a});

    std::vector<std::string> first =
        c.copied ? copiedItem(0, from, to)
                 : std::vector<std::string>{itemQuery(0, from), errorBox(FailedText)};
    EXPECT_TRACE(dropCalls(trace::read()),
                 std::vector<std::string>{countQuery(2)} + first +
                     copiedItem(1, a, longDesk + "\\a.txt") + std::vector<std::string>{finish()});
    EXPECT_EQ(c.copied ? "long name" : NoFile, readFile(to));
    EXPECT_EQ("short", readFile(longDesk + "\\a.txt"));
  }
}

// A dropped path fills the 260-byte buffer at most. A path of 259 characters is copied (its
// full length is asked once more to tell it from a longer one); a longer path, cut short by the
// buffer, is refused, even where the cut text names a file that exists.
TEST_F(DropCopy, SourceCutShortByTheBufferIsRefused) {
  std::string folder = src_ + "\\" + std::string(259 - src_.size() - 1 - 6, 'd');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL)) << folder;
  std::string full = folder + "\\f.txt";
  ASSERT_EQ(259u, full.size());
  ASSERT_TRUE(writeFile(full, "the 259-character path"));
  std::string longer = full + "\\" + std::string(300 - full.size() - 1, 'x');
  ASSERT_EQ(300u, longer.size());
  startWithFolder(desk_);

  sendDrop({full});
  std::vector<std::string> copied = copiedItem(0, full, inDesk("f.txt"));
  copied.insert(copied.begin() + 1, "DragQueryFileA(DROP, 0, NULL, 0) = 259");
  EXPECT_TRACE(dropCalls(trace::read()),
               std::vector<std::string>{countQuery(1)} + copied + std::vector<std::string>{finish()});
  EXPECT_EQ("the 259-character path", readFile(inDesk("f.txt")));
  ASSERT_TRUE(DeleteFileA(inDesk("f.txt").c_str()));

  sendDrop({longer});
  EXPECT_TRACE(dropCalls(trace::read()),
               {countQuery(1), "DragQueryFileA(DROP, 0, <*>, 260) = <*>",
                "DragQueryFileA(DROP, 0, NULL, 0) = 300", errorBox(FailedText), finish()});
  EXPECT_TRUE(folderNames(desk_).empty());
}

// Items the module cannot name a destination for: a path that comes back empty, and names of
// dots and blanks only, which would stand for the folder itself or its parent. Each shows its
// box, nothing is copied for it, and the next item goes on.
TEST_F(DropCopy, UnusableItemsShowTheirBoxAndTheNextGoesOn) {
  ASSERT_TRUE(CreateDirectoryA((src_ + "\\sub").c_str(), NULL));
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
      hooks::scriptPassThrough("DragQueryFileA", 1);  // the count
      hooks::script("DragQueryFileA", 0);             // item 0
    }

    sendDrop({c.dropped, a});

    std::string firstQuery = c.comesBackEmpty ? "DragQueryFileA(DROP, 0, <*>, 260) = 0"
                                              : itemQuery(0, c.dropped);
    EXPECT_TRACE(dropCalls(trace::read()),
                 std::vector<std::string>{countQuery(2), firstQuery, errorBox(c.text)} +
                     copiedItem(1, a, inDesk("a.txt")) + std::vector<std::string>{finish()});
    EXPECT_EQ((std::vector<std::string>{"a.txt"}), folderNames(desk_));
    EXPECT_EQ((std::vector<std::string>{"desk", "src"}), folderNames(root_));
    EXPECT_EQ(0, hooks::pendingScripts());
  }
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
    std::string attributes = attributesQuery(c.folder);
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
  std::string text;
  bool yesShown = false, noShown = false, otherShown = false;
  HWND owner = NULL;
  bool nestedDropHandled = false;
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
  const DWORD bound = 30000;  // generous: only a hung module comes near it
  std::thread person([&] {
    DWORD begin = GetTickCount();
    HWND box = NULL;
    while (GetTickCount() - begin < bound) {
      box = FindWindowA("#32770", to.c_str());
      if (box != NULL && IsWindowVisible(box)) break;
      box = NULL;
      Sleep(20);
    }
    if (box == NULL) {
      EnumWindows(closeStrayDialog, 0);
      return;
    }
    seen.found = true;
    char text[256] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    seen.text = text;
    seen.yesShown = buttonShown(box, IDYES);
    seen.noShown = buttonShown(box, IDNO);
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE}) {
      seen.otherShown = seen.otherShown || buttonShown(box, id);
    }
    seen.owner = GetWindow(box, GW_OWNER);
    PostMessageA(desk, WM_DROPFILES, (WPARAM)second, 0);
    while (GetTickCount() - begin < bound && !seen.nestedDropHandled) {
      seen.nestedDropHandled = trace::read().matching("DragFinish(DROP2)").size() > 0;
      if (!seen.nestedDropHandled) Sleep(20);
    }
    PostMessageA(box, WM_COMMAND, IDYES, 0);
  });
  sendDrop({from});
  person.join();
  hooks::allowRealMessageBoxes(false);

  ASSERT_TRUE(seen.found) << "no box titled " << to << "\n" << trace::read().dump();
  EXPECT_EQ(OverwriteText, seen.text);
  EXPECT_TRUE(seen.yesShown);
  EXPECT_TRUE(seen.noShown);
  EXPECT_FALSE(seen.otherShown);
  EXPECT_EQ(nullptr, seen.owner);
  EXPECT_TRUE(seen.nestedDropHandled);
  EXPECT_EQ("from the drop", readFile(to));
  EXPECT_EQ("dropped meanwhile", readFile(inDesk("other.txt")));

  trace::View calls = dropCalls(trace::read());
  EXPECT_TRACE(atDepth(calls, 0),
               {countQuery(1), itemQuery(0, from), attributesQuery(from), copyCall(from, to, 1, 0),
                box(OverwriteText, to, QuestionStyle, IDYES), copyCall(from, to, 0, 1), finish()});
  EXPECT_TRACE(atDepth(calls, 1),
               {countQuery(1, "DROP2"), itemQuery(0, other, "DROP2"), attributesQuery(other),
                copyCall(other, inDesk("other.txt"), 1, 1), finish("DROP2")});
}
