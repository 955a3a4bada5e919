// kValeDragDrop: OLE drops onto the desktop window, the data objects handed to the module's
// registered drop target directly (as the platform hands them in a drag; drag_source.exe and
// tests/extra.d/ole_drag.sh do it with real X input from another process). Virtual files by
// HGLOBAL, IStream and IStorage, folders among them, links, refusals with their reasons, the
// mark of the web, the effects chosen by the keys and the right-button menu; each writing case
// on the host's thread and on the worker's (kValeCopyInBackground).
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"
#include "ole_data_object.h"

namespace {

const char NoFile[] = "<no such file>";
const char Mark[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
const DWORD AllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

std::string markOf(const std::string& path) { return readFile(path + ":Zone.Identifier", NoFile); }

std::vector<std::string> tempNames(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folderNames(folder)) {
    if (name.compare(0, 3, "kvl") == 0) found.push_back(name);
  }
  return found;
}

std::string patternText(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = (char)ole::patternByte(i);
  return text;
}

FILETIME someTime() {
  SYSTEMTIME when = {2021, 3, 0, 14, 15, 9, 26, 0};
  FILETIME time;
  SystemTimeToFileTime(&when, &time);
  return time;
}

FILETIME writeTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME none = {0, 0};
  if (!GetFileAttributesExW(wideText(path).c_str(), GetFileExInfoStandard, &data)) return none;
  return data.ftLastWriteTime;
}

ole::Offer contentsOf(LONG index, const std::string& bytes) {
  return ole::hglobalOffer(ole::formatNamed(L"FileContents"), bytes, index);
}

ole::Offer streamContents(LONG index, ULONGLONG size, ULONGLONG endsAt, int delayMs = 0,
                          volatile LONG* reads = nullptr) {
  return {ole::formatNamed(L"FileContents"), index, TYMED_ISTREAM,
          [=](STGMEDIUM* medium) {
            medium->tymed = TYMED_ISTREAM;
            medium->pstm = ole::makePatternStream(size, endsAt, delayMs, reads);
            return true;
          }};
}

ole::Offer storageContents(LONG index, const std::string& body) {
  return {ole::formatNamed(L"FileContents"), index, TYMED_ISTORAGE, [=](STGMEDIUM* medium) {
            medium->tymed = TYMED_ISTORAGE;
            medium->pstg = ole::makeStorage(body);
            return medium->pstg != nullptr;
          }};
}

ole::Offer failingContents(LONG index) {
  return {ole::formatNamed(L"FileContents"), index, TYMED_HGLOBAL,
          [](STGMEDIUM*) { return false; }};
}

ole::VirtualFile sized(const std::wstring& name, ULONGLONG size) {
  ole::VirtualFile file;
  file.name = name;
  file.flags = FD_FILESIZE;
  file.size = size;
  return file;
}

ole::VirtualFile folderItem(const std::wstring& name) {
  ole::VirtualFile file;
  file.name = name;
  file.flags = FD_ATTRIBUTES;
  file.attributes = FILE_ATTRIBUTE_DIRECTORY;
  return file;
}

// The stream of a compound file, read back.
std::string storedBody(const std::string& path) {
  IStorage* storage = nullptr;
  if (FAILED(StgOpenStorage(wideText(path).c_str(), NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, NULL,
                            0, &storage))) {
    return NoFile;
  }
  std::string body;
  IStream* stream = nullptr;
  if (SUCCEEDED(storage->OpenStream(L"body", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
    char piece[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(piece, sizeof piece, &got)) && got > 0) body.append(piece, got);
    stream->Release();
  }
  storage->Release();
  return body;
}

// The path a shortcut leads to, read through the platform's shell link.
std::string linkTarget(const std::string& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              (void**)&link))) {
    return "<no shell link>";
  }
  std::string target = NoFile;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
    if (SUCCEEDED(file->Load(wideText(path).c_str(), STGM_READ))) {
      wchar_t found[MAX_PATH] = L"";
      if (SUCCEEDED(link->GetPath(found, MAX_PATH, NULL, 0))) target = utf8Text(found);
    }
    file->Release();
  }
  link->Release();
  return target;
}

std::string boxes() {
  std::string shown;
  for (const std::string& line : trace::read().matching("MessageBox<*>").texts()) {
    shown += line + "\n";
  }
  return shown;
}

class OleDropTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvole", &root_)) << root_;
    desk_ = root_ + "\\desk";
    src_ = root_ + "\\src";
    ASSERT_TRUE(makeFolder(desk_));
    ASSERT_TRUE(makeFolder(src_));
  }
  void TearDown() override {
    hooks::clearScripts();
    ModuleTest::TearDown();
    removeTree(root_);
    if (!other_.empty()) removeTree(other_);
  }

  void startWith(bool background, const std::string& more = "") {
    if (started()) stop();
    std::string config = "kValeDesktopFolder \"" + desk_ + "\"\nkValeDragDrop true\n"
                         "kValeCopyFolders true\n" + more;
    if (background) config += "kValeCopyInBackground true\n";
    configure(config);
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, hooks::registeredDropTarget()) << trace::read().dump();
  }

  // A drag over the desktop with the keys held, then the drop; the effect the drop reported.
  // *overEffect gets DragOver's. Waits until the module has let go of the data (its worker
  // holds a reference until its last item is written).
  DWORD drag(IDataObject* data, DWORD keys, DWORD allowed, DWORD* overEffect = nullptr,
             DWORD button = MK_LBUTTON, POINTL at = {200, 150}) {
    IDropTarget* target = hooks::registeredDropTarget();
    POINTL point = at;
    DWORD effect = allowed;
    EXPECT_EQ(S_OK, target->DragEnter(data, keys | button, point, &effect));
    effect = allowed;
    point.x += 2;
    EXPECT_EQ(S_OK, target->DragOver(keys | button, point, &effect));
    if (overEffect != nullptr) *overEffect = effect;
    trace::clear();
    effect = allowed;
    EXPECT_EQ(S_OK, target->Drop(data, keys, point, &effect));
    bool released = pumpUntil([&] { return ole::references(data) == 1; }, 60000);
    EXPECT_TRUE(released) << "the module still holds the data object: "
                          << ole::references(data) << " references\n" << trace::read().dump();
    return effect;
  }

  DWORD dropOffers(const std::vector<ole::Offer>& offers, DWORD keys = 0,
                   DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    IDataObject* data = ole::makeDataObject(offers);
    DWORD effect = drag(data, keys, allowed);
    data->Release();
    return effect;
  }

  // A new folder of this test's own on another volume (the Unix /tmp, as Z:). A Windows process
  // id is only unique within its prefix's server, and test programs of other prefixes run beside
  // this one, so the folder is made only where none was: never one of theirs taken or removed.
  std::string otherVolumeFolder() {
    if (!other_.empty()) removeTree(other_);  // this test's earlier one
    other_.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[96];
      wsprintfA(name, "Z:\\tmp\\kvole-%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(), attempt);
      if (CreateDirectoryA(name, NULL)) {
        other_ = name;
        return other_;
      }
    }
    ADD_FAILURE() << "no new folder could be made in Z:\\tmp (error " << GetLastError() << ")";
    return std::string();
  }

  std::string root_, desk_, src_, other_;
};

// Another thread of the process in the multi-threaded apartment for as long as it lives, as
// the wallpaper's thread is while it decodes: a thread that never started COM is then counted
// in the implicit multi-threaded apartment, though it has none of its own.
struct OtherThreadsApartment {
  HANDLE ready = CreateEventW(NULL, TRUE, FALSE, NULL);
  HANDLE done = CreateEventW(NULL, TRUE, FALSE, NULL);
  HANDLE thread = NULL;
  HRESULT started = E_FAIL;
  static DWORD WINAPI run(LPVOID param) {
    OtherThreadsApartment* self = (OtherThreadsApartment*)param;
    self->started = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    SetEvent(self->ready);
    WaitForSingleObject(self->done, 30000);
    if (SUCCEEDED(self->started)) CoUninitialize();
    return 0;
  }
  bool start() {
    thread = CreateThread(NULL, 0, run, this, 0, NULL);
    return thread != NULL && WaitForSingleObject(ready, 10000) == WAIT_OBJECT_0 &&
           started == S_OK;
  }
  ~OtherThreadsApartment() {
    SetEvent(done);
    if (thread != NULL) {
      WaitForSingleObject(thread, 10000);
      CloseHandle(thread);
    }
    CloseHandle(ready);
    CloseHandle(done);
  }
};

struct ApartmentCase {
  const char* name;
  int before;  // 0 none, 1 single-threaded, 2 multi-threaded, 3 none but another thread's MTA
  const char* keys;
  std::vector<std::string> startLines;
  std::vector<std::string> stopLines;
};

// OLE on the host's thread only where it has no apartment or a single-threaded one, undone
// exactly at the stop; a multi-threaded one keeps WM_DROPFILES, with the reason in the trace;
// without the key nothing of OLE happens.
TEST_F(OleDropTest, OleStartsOnlyWhereTheHostsThreadAllowsAndTheStopUndoesIt) {
  const std::string mta = "OutputDebugStringA(\"kvale: drag and drop: the host's thread is "
                          "multi-threaded; drops stay WM_DROPFILES\")";
  const char* const dragDrop = "kValeDragDrop true\n";
  const char* const icons = "kValeIcons true\n";  // the icons drop and drag through OLE too
  const std::vector<std::string> started = {"DragAcceptFiles(DESK, 1)", "OleInitialize(NULL) = 0x0",
                                            "RegisterDragDrop(DESK, TARGET) = 0x0"};
  const std::vector<std::string> undone = {"RevokeDragDrop(DESK) = 0x0", "OleUninitialize()"};
  const ApartmentCase cases[] = {
      {"no apartment", 0, dragDrop, started, undone},
      // S_FALSE on Windows (COM was started); Wine 8 answers S_OK. Either is one start to undo,
      // and the registration after it shows it succeeded.
      {"single-threaded", 1, dragDrop,
       {"DragAcceptFiles(DESK, 1)", "OleInitialize(NULL) = 0x<*>", "RegisterDragDrop(DESK, TARGET) = 0x0"},
       undone},
      {"multi-threaded", 2, dragDrop, {"DragAcceptFiles(DESK, 1)", mta}, {}},
      {"none, while another thread is multi-threaded", 3, dragDrop, started, undone},
      {"without the key", 0, "", {"DragAcceptFiles(DESK, 1)"}, {}},
      {"the icons without the key", 0, icons, started, undone},
      {"the icons, multi-threaded", 2, icons, {"DragAcceptFiles(DESK, 1)", mta}, {}},
  };
  for (const ApartmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    OtherThreadsApartment other;
    if (c.before == 3) {
      ASSERT_TRUE(other.start()) << "no thread in the multi-threaded apartment";
    }
    if (c.before == 1 || c.before == 2) {
      DWORD kind = c.before == 1 ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
      ASSERT_EQ(S_OK, CoInitializeEx(NULL, kind));
    }
    configure("kValeDesktopFolder \"" + desk_ + "\"\n" + c.keys + "kValeIconsLayoutFile \"" +
              root_ + "\\layout.txt\"\n");
    ASSERT_EQ(0, start());
    const std::initializer_list<const char*> ole = {"OleInitialize", "OleUninitialize",
                                                    "RegisterDragDrop", "RevokeDragDrop",
                                                    "DragAcceptFiles", "OutputDebugStringA"};
    EXPECT_TRACE(trace::read().topLevel().only(ole), c.startLines);
    trace::clear();
    stop();
    EXPECT_TRACE(trace::read().topLevel().only(ole), c.stopLines);
    // The thread is as it was: a second start of COM of the same kind only counts up.
    if (c.before == 1 || c.before == 2) {
      HRESULT again = CoInitializeEx(NULL, c.before == 1 ? COINIT_APARTMENTTHREADED
                                                         : COINIT_MULTITHREADED);
      EXPECT_EQ(S_FALSE, again);
      CoUninitialize();
      CoUninitialize();
    }
    // Nothing left started: COM of the other kind can start on the thread now.
    HRESULT fresh = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    EXPECT_EQ(S_OK, fresh) << "the thread kept an apartment after the stop";
    if (SUCCEEDED(fresh)) CoUninitialize();
  }
}

class OleDrops : public OleDropTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    OleDropTest::SetUp();
    startWith(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Threads, OleDrops, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Worker" : "HostThread");
                         });

// Every medium, a folder and a file inside it: each item under its descriptor's name, its bytes
// whole, the size and write time kept, marked as downloaded, no temporary file left, no box.
TEST_P(OleDrops, VirtualFilesAreWrittenUnderTheirNames) {
  const size_t big = 8 * 1024 * 1024;
  ole::VirtualFile note = sized(L"note.txt", 5);
  note.flags |= FD_WRITESTIME;
  note.written = someTime();
  std::vector<ole::VirtualFile> files = {note,
                                         sized(L"big.bin", big),
                                         {L"mail.msg"},
                                         folderItem(L"photos"),
                                         sized(L"photos\\inner\\a.txt", 3),
                                         {L"\x0444\x0430\x0439\x043b.txt"}};
  DWORD effect = dropOffers({ole::descriptorOffer(files), contentsOf(0, "hello"),
                             streamContents(1, big, big), storageContents(2, "the mail body"),
                             contentsOf(4, "abc"), streamContents(5, 700, 700)});
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
  EXPECT_EQ("hello", readFile(desk_ + "\\note.txt", NoFile));
  FILETIME kept = writeTimeOf(desk_ + "\\note.txt"), given = someTime();
  EXPECT_EQ(0, CompareFileTime(&kept, &given)) << "the descriptor's write time was not kept";
  std::string bigRead = readFile(desk_ + "\\big.bin", NoFile);
  EXPECT_EQ(big, bigRead.size());
  EXPECT_TRUE(bigRead == patternText(big)) << "big.bin differs from the stream's bytes";
  EXPECT_EQ("the mail body", storedBody(desk_ + "\\mail.msg"));
  EXPECT_EQ("abc", readFile(desk_ + "\\photos\\inner\\a.txt", NoFile));
  EXPECT_EQ(patternText(700), readFile(desk_ + "\\\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt", NoFile));
  for (const char* name : {"note.txt", "big.bin", "mail.msg", "photos\\inner\\a.txt"}) {
    EXPECT_EQ(Mark, markOf(desk_ + "\\" + name)) << name;
  }
  EXPECT_TRUE(tempNames(desk_).empty()) << ::testing::PrintToString(tempNames(desk_));
  EXPECT_TRUE(tempNames(desk_ + "\\photos\\inner").empty());
  EXPECT_EQ("", boxes()) << trace::read().dump();
}

// The descriptor of the older kind names its files in the ANSI code page.
TEST_P(OleDrops, AnAnsiDescriptorNamesItsFiles) {
  DWORD effect = dropOffers({ole::descriptorOffer({sized(L"ansi file.txt", 4)}, true),
                             contentsOf(0, "ansi")});
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
  EXPECT_EQ("ansi", readFile(desk_ + "\\ansi file.txt", NoFile));
  EXPECT_EQ("", boxes());
}

struct BadCase {
  const char* name;
  std::vector<ole::Offer> offers;
  DWORD effect;     // what the drop reports: none when refused whole, a copy when taken
  std::string box;  // the text of the one box shown
};

// Bad data: one box with a clear reason, nothing left in the folder, the host alive.
TEST_P(OleDrops, BadDataIsRefusedWithAReasonAndLeavesNothing) {
  const std::string title = "\"kVale - ERROR!\"";
  const BadCase cases[] = {
      {"a descriptor of 100000 items", {ole::countedDescriptorOffer(100000, 0)}, DROPEFFECT_NONE,
       "Too many items in the drop!"},
      {"a descriptor shorter than its count", {ole::countedDescriptorOffer(3, 1)}, DROPEFFECT_NONE,
       "Cannot take the dropped data!"},
      {"names out of the folder, devices, streams",
       {ole::descriptorOffer({{L"..\\evil.txt"}, {L"CON"}, {L"a.txt:hidden"}, {L"ok\\..\\..\\x"}}),
        contentsOf(-1, "evil")},
       DROPEFFECT_COPY, "A dropped name is not allowed on the desktop!\\n..\\\\evil.txt"},
      {"a name of 300 characters",
       {ole::descriptorOffer({{std::wstring(300, L'a')}}), contentsOf(0, "long")},
       DROPEFFECT_COPY, "The path of a dropped item is too long!\\n" + std::string(259, 'a')},
      {"contents that cannot be had",
       {ole::descriptorOffer({{L"gone.txt"}}), failingContents(0)},
       DROPEFFECT_COPY, "Cannot take the dropped data!\\ngone.txt"},
      {"a stream shorter than its size",
       {ole::descriptorOffer({sized(L"short.bin", 1024 * 1024)}),
        streamContents(0, 1024 * 1024, 100 * 1024)},
       DROPEFFECT_COPY, "The dropped data ended before its size!\\nshort.bin"},
      {"memory shorter than its size",
       {ole::descriptorOffer({sized(L"short.txt", 100000)}), contentsOf(0, "tiny")},
       DROPEFFECT_COPY, "The dropped data ended before its size!\\nshort.txt"},
      {"an address of 100 KB",
       {ole::wideTextOffer(ole::formatNamed(L"UniformResourceLocatorW"),
                           L"http://example.com/" + std::wstring(100 * 1024, L'a'))},
       DROPEFFECT_NONE, "The dropped link is too long!"},
      {"an address with a control character",
       {ole::wideTextOffer(ole::formatNamed(L"UniformResourceLocatorW"),
                           L"http://example.com/\x07x")},
       DROPEFFECT_NONE, "The dropped link is not a web address!"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD effect = dropOffers(c.offers);
    EXPECT_EQ(c.effect, effect);
    std::vector<std::string> shown = trace::read().matching("MessageBox<*>").texts();
    ASSERT_EQ(1u, shown.size()) << boxes();
    EXPECT_TRUE(trace::lineMatches("MessageBoxW(NULL, L\"" + c.box + "\", L" + title + ", 0x<*>) = <*>",
                                   shown[0]))
        << shown[0];
    EXPECT_EQ(std::vector<std::string>{}, folderNames(desk_));
    EXPECT_TRUE(IsWindow(desktop()));
  }
}

// An existing file: the question, as for every drop; No keeps the old file, Yes replaces it.
TEST_P(OleDrops, AnExistingNameIsAskedAbout) {
  std::string path = desk_ + "\\report.txt";
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    ASSERT_TRUE(writeFile(path, "the old report"));
    hooks::script("MessageBoxW", answer);
    dropOffers({ole::descriptorOffer({sized(L"report.txt", 10)}), contentsOf(0, "new report")});
    std::vector<std::string> shown = trace::read().matching("MessageBoxW(<*>").texts();
    ASSERT_EQ(1u, shown.size()) << boxes();
    EXPECT_TRUE(trace::lineMatches("MessageBoxW(NULL, L\"File already exists. Overwrite?\", L\"" +
                                       fmt::wstr(wideText(path).c_str()).substr(2),
                                   shown[0].substr(0, shown[0].find("\", 0x") + 1)))
        << shown[0];
    EXPECT_EQ(answer == IDYES ? "new report" : "the old report", readFile(path, NoFile));
    EXPECT_TRUE(tempNames(desk_).empty()) << ::testing::PrintToString(tempNames(desk_));
  }
}

// The old file open elsewhere for a moment when Yes replaces it (the icons' look at it, a
// scanner): the replace is tried again and the new contents are there, with no box.
TEST_P(OleDrops, AnExistingNameHeldForAMomentIsStillReplaced) {
  std::string path = desk_ + "\\report.txt";
  ASSERT_TRUE(writeFile(path, "the old report"));
  hooks::script("MessageBoxW", IDYES);
  hooks::script("MoveFileExW", 0, 1, ERROR_ALREADY_EXISTS);  // the name is taken: the question
  hooks::script("MoveFileExW", 0, 1, ERROR_SHARING_VIOLATION);  // the replace, held once
  dropOffers({ole::descriptorOffer({sized(L"report.txt", 10)}), contentsOf(0, "new report")});
  EXPECT_EQ(1u, trace::read().matching("MessageBoxW(<*>").size()) << boxes();
  EXPECT_EQ("new report", readFile(path, NoFile));
  EXPECT_TRUE(tempNames(desk_).empty()) << ::testing::PrintToString(tempNames(desk_));
}

struct LinkCase {
  const char* name;
  std::vector<ole::Offer> offers;
  DWORD allowed;
  DWORD effect;
  std::string file;
  std::string address;
};

// A link becomes TITLE.url, its title from the descriptor or from the address, marked; the
// effect is a link where the source allows one, else a copy.
TEST_P(OleDrops, LinksBecomeInternetShortcuts) {
  CLIPFORMAT urlW = ole::formatNamed(L"UniformResourceLocatorW");
  CLIPFORMAT urlA = ole::formatNamed(L"UniformResourceLocator");
  const LinkCase cases[] = {
      {"with a title",
       {ole::wideTextOffer(urlW, L"https://example.com/"),
        ole::descriptorOffer({{L"Example: Domain.url"}})},
       DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_LINK, "Example_ Domain.url",
       "https://example.com/"},
      {"8-bit, no title",
       {ole::hglobalOffer(urlA, std::string("http://example.org/docs/a.html?x=1", 35))},
       DROPEFFECT_COPY, DROPEFFECT_COPY, "example.org_docs_a.html.url",
       "http://example.org/docs/a.html?x=1"},
      {"text that is one address",
       {ole::wideTextOffer(CF_UNICODETEXT, L"  https://example.net/x\r\n")},
       DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_LINK, "example.net_x.url",
       "https://example.net/x"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDataObject* data = ole::makeDataObject(c.offers);
    DWORD over = 0;
    DWORD effect = drag(data, 0, c.allowed, &over);
    data->Release();
    EXPECT_EQ(c.effect, over);
    EXPECT_EQ(c.effect, effect);
    std::string path = desk_ + "\\" + c.file;
    EXPECT_EQ("[InternetShortcut]\r\nURL=" + c.address + "\r\n", readFile(path, NoFile))
        << ::testing::PrintToString(folderNames(desk_));
    EXPECT_EQ(Mark, markOf(path));
    EXPECT_EQ("", boxes());
    removeTree(path);
    removeTree(path + ":Zone.Identifier");
  }
}

// Plain text, and data with no format the desktop takes: the cursor shows no drop, and a drop
// all the same does nothing.
TEST_P(OleDrops, AnythingElseIsRefused) {
  const std::vector<std::vector<ole::Offer>> offers = {
      {ole::wideTextOffer(CF_UNICODETEXT, L"just some words")},
      {ole::hglobalOffer(CF_TEXT, std::string("www.example.com", 16))},
      {ole::hglobalOffer(CF_DIB, std::string(64, '\x01'))},
  };
  for (const std::vector<ole::Offer>& offer : offers) {
    IDataObject* data = ole::makeDataObject(offer);
    DWORD over = 99;
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, drag(data, 0, AllEffects, &over));
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, over);
    data->Release();
    EXPECT_EQ(std::vector<std::string>{}, folderNames(desk_));
    EXPECT_EQ("", boxes());
  }
}

struct EffectCase {
  const char* name;
  DWORD keys;
  DWORD button;
  int menuChoice;  // TrackPopupMenu's answer for a right-button drag
  bool otherVolume;
  DWORD allowed;
  DWORD over;    // DragOver's effect
  DWORD effect;  // Drop's
  bool sourceStays;
  const char* made;  // "copy", "link" or "" (nothing)
};

// Files by the keys: no key and Ctrl copy, Shift moves (a rename on one volume, a copy, flush and
// removal across volumes), Alt and Ctrl+Shift make shortcuts, a key the source does not allow
// shows no drop; the right-button menu's every choice. DROPEFFECT_MOVE only for a move the
// module finished itself (the worker's moves come later and are reported as copies).
TEST_P(OleDrops, TheKeysChooseTheEffect) {
  const bool worker = GetParam();
  const DWORD workerMove = worker ? (DWORD)DROPEFFECT_COPY : (DWORD)DROPEFFECT_MOVE;
  const EffectCase cases[] = {
      {"no key", 0, MK_LBUTTON, 0, false, AllEffects, DROPEFFECT_COPY, DROPEFFECT_COPY, true, "copy"},
      {"Ctrl", MK_CONTROL, MK_LBUTTON, 0, false, AllEffects, DROPEFFECT_COPY, DROPEFFECT_COPY, true, "copy"},
      {"Shift, one volume", MK_SHIFT, MK_LBUTTON, 0, false, AllEffects, DROPEFFECT_MOVE,
       workerMove, false, "copy"},
      {"Shift, another volume", MK_SHIFT, MK_LBUTTON, 0, true, AllEffects, DROPEFFECT_MOVE,
       workerMove, false, "copy"},
      {"Alt", MK_ALT, MK_LBUTTON, 0, false, AllEffects, DROPEFFECT_LINK, DROPEFFECT_LINK, true, "link"},
      {"Ctrl+Shift", MK_CONTROL | MK_SHIFT, MK_LBUTTON, 0, false, AllEffects, DROPEFFECT_LINK,
       DROPEFFECT_LINK, true, "link"},
      {"Shift, the source allows a copy only", MK_SHIFT, MK_LBUTTON, 0, false, DROPEFFECT_COPY,
       DROPEFFECT_NONE, DROPEFFECT_NONE, true, ""},
      {"menu: Copy here", 0, MK_RBUTTON, 1, false, AllEffects, DROPEFFECT_COPY, DROPEFFECT_COPY, true, "copy"},
      {"menu: Move here", 0, MK_RBUTTON, 2, true, AllEffects, DROPEFFECT_COPY, workerMove, false, "copy"},
      {"menu: Create shortcuts here", 0, MK_RBUTTON, 3, false, AllEffects, DROPEFFECT_COPY,
       DROPEFFECT_LINK, true, "link"},
      {"menu: Cancel", 0, MK_RBUTTON, 4, false, AllEffects, DROPEFFECT_COPY, DROPEFFECT_NONE, true, ""},
      {"menu closed", 0, MK_RBUTTON, 0, false, AllEffects, DROPEFFECT_COPY, DROPEFFECT_NONE, true, ""},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = c.otherVolume ? otherVolumeFolder() : src_;
    std::string source = folder + "\\photo.jpg";
    ASSERT_TRUE(writeFile(source, "the photo"));
    if (c.button == MK_RBUTTON) hooks::script("TrackPopupMenu", c.menuChoice);
    HDROP paths = makeDrop({source});
    ole::Offer hdrop = {CF_HDROP, -1, TYMED_HGLOBAL, [paths](STGMEDIUM* medium) {
                          medium->tymed = TYMED_HGLOBAL;
                          SIZE_T size = GlobalSize((HGLOBAL)paths);
                          medium->hGlobal = ole::globalOf(GlobalLock((HGLOBAL)paths), size);
                          GlobalUnlock((HGLOBAL)paths);
                          return true;
                        }};
    IDataObject* data = ole::makeDataObject({hdrop});
    DWORD over = 99;
    DWORD effect = drag(data, c.keys, c.allowed, &over, c.button);
    data->Release();
    GlobalFree((HGLOBAL)paths);
    EXPECT_EQ(c.over, over);
    EXPECT_EQ(c.effect, effect);
    std::string copy = desk_ + "\\photo.jpg", link = desk_ + "\\photo.jpg.lnk";
    // The worker's copy (and move) is done once it waits again; the drop itself waited only for
    // the data object, which a drop of files lets go of at once.
    // (A copy's bytes can be there while the worker still writes the rest of the item.)
    if (worker) {
      ASSERT_TRUE(waitForModuleThreadsIdle(30000)) << "the worker's copy of " << source << ": "
                                                   << ::testing::PrintToString(folderNames(desk_));
    }
    EXPECT_EQ(c.sourceStays, pathExists(source));
    EXPECT_EQ(std::string(c.made) == "copy" ? "the photo" : NoFile, readFile(copy, NoFile));
    EXPECT_EQ(NoFile, markOf(copy)) << "a file from a disk was marked";
    EXPECT_EQ(std::string(c.made) == "link" ? source : NoFile, linkTarget(link));
    EXPECT_EQ(0, hooks::pendingScripts());
    EXPECT_EQ("", boxes());
    if (c.name == std::string("Shift, one volume")) {
      EXPECT_EQ(0u, trace::read().matching("CopyFileW(<*>").size() +
                        trace::read().matching("ReadFile(<*>").size())
          << "a move within one volume copied the file\n" << trace::read().dump();
    }
    if (c.otherVolume && !c.sourceStays) {
      EXPECT_TRUE(trace::containsInOrder(trace::read(), {"FlushFileBuffers(<*>) = 1",
                                                         "DeleteFileW(" + fmt::wstr(wideText(source).c_str()) + ") = 1"}))
          << trace::read().dump();
    }
    removeTree(copy);
    removeTree(link);
    removeTree(source);
  }
}

// The megabytes the progress window's amount line showed last ("N of 700 MB"), -1 before.
int shownMegabytes() {
  int last = -1;
  for (const std::string& line :
       trace::read().matching("SetDlgItemTextW(<*>, 102, L\"<*> of 700 MB\") = 1").texts()) {
    size_t at = line.find("L\"");
    if (at != std::string::npos) last = atoi(line.c_str() + at + 2);
  }
  return last;
}

// Shift with kValeCopyInBackground, a 700 MB file from another volume: Cancel halfway ends the
// move as a failed copy does. The source is whole, nothing is left in the folder, and the
// drop's next file is moved.
TEST_F(OleDropTest, AMoveCancelledHalfwayKeepsTheSourceWhole) {
  const LONGLONG size = 700LL * 1024 * 1024;
  startWith(true);
  std::string folder = otherVolumeFolder();
  std::string big = folder + "\\film.mkv", after = folder + "\\after.txt";
  HANDLE file = CreateFileW(wideText(big).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << big << ": error " << GetLastError() << ", folder "
                                        << pathExists(folder);
  LARGE_INTEGER end;
  end.QuadPart = size;
  ASSERT_TRUE(SetFilePointerEx(file, end, NULL, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);
  ASSERT_TRUE(writeFile(after, "after"));
  hooks::slowReads(5);  // 700 pieces of 1 MiB: over 3.5 s
  HDROP paths = makeDrop({big, after});
  ole::Offer hdrop = {CF_HDROP, -1, TYMED_HGLOBAL, [paths](STGMEDIUM* medium) {
                        medium->tymed = TYMED_HGLOBAL;
                        medium->hGlobal = ole::globalOf(GlobalLock((HGLOBAL)paths),
                                                        GlobalSize((HGLOBAL)paths));
                        GlobalUnlock((HGLOBAL)paths);
                        return true;
                      }};
  IDataObject* data = ole::makeDataObject({hdrop});
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, drag(data, MK_SHIFT, AllEffects));  // the worker moves later
  data->Release();
  GlobalFree((HGLOBAL)paths);
  ASSERT_TRUE(pumpUntil([] { return shownMegabytes() >= 350; }, 60000))
      << "the progress window never showed half of the file: " << shownMegabytes() << " MB";
  HWND progress = FindWindowW(L"#32770", L"kVale");
  ASSERT_NE(nullptr, progress);
  PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
  bool moved = pumpUntil([&] { return readFile(desk_ + "\\after.txt", NoFile) == "after" &&
                                      !pathExists(after); }, 60000);
  hooks::slowReads(0);
  ASSERT_TRUE(moved) << "the next file was not moved: "
                     << ::testing::PrintToString(folderNames(desk_)) << ", boxes: [" << boxes()
                     << "], the source " << (pathExists(after) ? "still there" : "gone") << "\n"
                     << trace::read()
                            .only({"PostMessageA", "MessageBoxA", "MessageBoxW", "CreateFileW",
                                   "MoveFileExW", "DeleteFileW", "CopyFileW",
                                   "DestroyWindow", "WaitForSingleObject", "SetEvent"})
                            .dump();
  WIN32_FILE_ATTRIBUTE_DATA facts;
  ASSERT_TRUE(GetFileAttributesExW(wideText(big).c_str(), GetFileExInfoStandard, &facts));
  EXPECT_EQ(size, ((LONGLONG)facts.nFileSizeHigh << 32) | facts.nFileSizeLow);
  EXPECT_EQ(std::vector<std::string>{"after.txt"}, folderNames(desk_));
  EXPECT_EQ("", boxes());
}

// A shell ID list (a parent folder and its items) as the shell offers it, built from paths.
ole::Offer idListOffer(const std::string& folder, const std::vector<std::string>& names) {
  std::string bytes;
  PIDLIST_ABSOLUTE parent = ILCreateFromPathW(wideText(folder).c_str());
  std::vector<std::string> lists = {std::string((const char*)parent, ILGetSize(parent))};
  for (const std::string& name : names) {
    PIDLIST_ABSOLUTE whole = ILCreateFromPathW(wideText(folder + "\\" + name).c_str());
    PCUITEMID_CHILD last = ILFindLastID(whole);
    lists.push_back(std::string((const char*)last, ILGetSize(last)));
    ILFree(whole);
  }
  ILFree(parent);
  UINT count = (UINT)names.size();
  bytes.append((const char*)&count, sizeof count);
  UINT offset = (UINT)(sizeof(UINT) * (lists.size() + 1));
  for (const std::string& list : lists) {
    bytes.append((const char*)&offset, sizeof offset);
    offset += (UINT)list.size();
  }
  for (const std::string& list : lists) bytes += list;
  return ole::hglobalOffer(ole::formatNamed(L"Shell IDList Array"), bytes);
}

// The shell's ID list alone (no CF_HDROP) names files as well; one that points outside its
// block is refused without a box and writes nothing.
TEST_P(OleDrops, AShellIdListIsTakenAsFiles) {
  ASSERT_TRUE(writeFile(src_ + "\\one.txt", "one"));
  ASSERT_TRUE(writeFile(src_ + "\\two.txt", "two"));
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, dropOffers({idListOffer(src_, {"one.txt", "two.txt"})}));
  // The files' bytes can be there while the worker still writes the rest of the item, which
  // would keep the second file from being removed below.
  if (GetParam()) {
    ASSERT_TRUE(waitForModuleThreadsIdle(30000));
  }
  EXPECT_EQ("one", readFile(desk_ + "\\one.txt", NoFile));
  EXPECT_EQ("two", readFile(desk_ + "\\two.txt", NoFile));
  removeTree(desk_ + "\\one.txt");
  removeTree(desk_ + "\\two.txt");
  UINT broken[] = {1, 12, 4000};  // one item, its parent at 12, the child far past the end
  std::string bytes((const char*)broken, sizeof broken);
  bytes += std::string(4, '\0');
  EXPECT_EQ((DWORD)DROPEFFECT_NONE,
            dropOffers({ole::hglobalOffer(ole::formatNamed(L"Shell IDList Array"), bytes)}));
  EXPECT_EQ(std::vector<std::string>{}, folderNames(desk_));
  EXPECT_EQ("", boxes());
}

// A stop while the worker reads a slow stream: ended within the bound, nothing of the item left.
TEST_F(OleDropTest, AStopDuringAVirtualFileLeavesNothing) {
  startWith(true);
  volatile LONG reads = 0;
  const ULONGLONG size = 64 * 1024 * 1024;
  IDataObject* data = ole::makeDataObject(
      {ole::descriptorOffer({sized(L"slow.bin", size)}), streamContents(0, size, size, 200, &reads)});
  IDropTarget* target = hooks::registeredDropTarget();
  POINTL point = {100, 100};
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(S_OK, target->DragEnter(data, MK_LBUTTON, point, &effect));
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(S_OK, target->Drop(data, 0, point, &effect));
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
  ASSERT_TRUE(pumpUntil([&] { return reads >= 2; }, 20000)) << "reads: " << reads;
  DWORD began = GetTickCount();
  stop();
  DWORD took = GetTickCount() - began;
  EXPECT_LT(took, 2500u) << "the stop took " << took << " ms";
  bool released = pumpUntil([&] { return ole::references(data) == 1; }, 10000);
  EXPECT_TRUE(released) << ole::references(data) << " references left";
  data->Release();
  EXPECT_EQ(std::vector<std::string>{}, folderNames(desk_));
}

// With the icons on, a drop onto a folder's icon goes into that folder, through the module's
// own copy engine (a program's file as well as a real one); beside the icon it goes to the
// desktop folder as ever. The folder's icon stands in the first cell (100 x 100) by the layout
// file, its picture 48 pixels wide at the cell's top centre.
TEST_F(OleDropTest, ADropOntoAFoldersIconGoesIntoThatFolder) {
  ASSERT_TRUE(makeFolder(desk_ + "\\inbox"));
  std::string layout = root_ + "\\layout.txt";
  ASSERT_TRUE(writeFile(layout, "kvale-icon-layout 1\nlayout 0,0,1024,768\nitem 0 0 0 0 0 inbox\n"
                                "end 1 1\n"));
  startWith(false, "kValeIcons\nkValeIconSpacing 100 100\nkValeWallpaper \"" + root_ +
                       "\\none.png\"\nkValeWallpaperColor 203040\nkValeIconsLayoutFile \"" +
                       layout + "\"\n");
  const POINTL onIcon = {50, 26}, beside = {500, 400};
  // The folder's picture painted at its cell: the icon is placed and hit there.
  COLORREF seen = 0;
  bool shown = pumpUntil([&] {
    RedrawWindow(desktop(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(desktop());
    seen = GetPixel(dc, onIcon.x, onIcon.y);
    ReleaseDC(desktop(), dc);
    return seen != CLR_INVALID && seen != RGB(0x20, 0x30, 0x40);
  }, 10000);
  ASSERT_TRUE(shown) << "the folder's icon was never painted at its cell; its centre is 0x"
                     << std::hex << seen;
  // While the pointer is over it, the icon that takes the drop is marked: its frame in the
  // highlight colour; gone when the pointer leaves.
  auto framed = [&] {
    RedrawWindow(desktop(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(desktop());
    COLORREF corner = GetPixel(dc, 0, 0);
    ReleaseDC(desktop(), dc);
    return corner == GetSysColor(COLOR_HIGHLIGHT);
  };
  {
    IDataObject* data = ole::makeDataObject({ole::descriptorOffer({{L"x.txt"}}), contentsOf(0, "x")});
    IDropTarget* target = hooks::registeredDropTarget();
    DWORD effect = AllEffects;
    EXPECT_FALSE(framed());
    EXPECT_EQ(S_OK, target->DragEnter(data, MK_LBUTTON, onIcon, &effect));
    EXPECT_TRUE(framed()) << "the icon under the pointer is not marked";
    effect = AllEffects;
    EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, beside, &effect));
    EXPECT_FALSE(framed()) << "the mark stayed after the pointer left the icon";
    effect = AllEffects;
    EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, onIcon, &effect));
    EXPECT_TRUE(framed());
    EXPECT_EQ(S_OK, target->DragLeave());
    EXPECT_FALSE(framed()) << "the mark stayed after the drag left";
    EXPECT_EQ(1, ole::references(data)) << "the module still holds the data after the leave";
    data->Release();
  }
  struct Case {
    const char* name;
    POINTL at;
    bool virtualFile;
    const char* lands;  // under the desktop folder
  };
  const Case cases[] = {
      {"a file onto the icon", onIcon, false, "inbox\\photo.jpg"},
      {"a program's file onto the icon", onIcon, true, "inbox\\note.txt"},
      {"a file beside it", beside, false, "photo.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = src_ + "\\photo.jpg";
    ASSERT_TRUE(writeFile(source, "the photo"));
    HDROP paths = makeDrop({source});
    ole::Offer hdrop = {CF_HDROP, -1, TYMED_HGLOBAL, [paths](STGMEDIUM* medium) {
                          medium->tymed = TYMED_HGLOBAL;
                          SIZE_T size = GlobalSize((HGLOBAL)paths);
                          medium->hGlobal = ole::globalOf(GlobalLock((HGLOBAL)paths), size);
                          GlobalUnlock((HGLOBAL)paths);
                          return true;
                        }};
    std::vector<ole::Offer> offers = {hdrop};
    if (c.virtualFile) offers = {ole::descriptorOffer({{L"note.txt"}}), contentsOf(0, "a note")};
    IDataObject* data = ole::makeDataObject(offers);
    DWORD over = 99;
    DWORD effect = drag(data, 0, AllEffects, &over, MK_LBUTTON, c.at);
    data->Release();
    GlobalFree((HGLOBAL)paths);
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, over);
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
    EXPECT_EQ(c.virtualFile ? "a note" : "the photo", readFile(desk_ + "\\" + c.lands, NoFile));
    EXPECT_EQ(std::vector<std::string>(), tempNames(desk_ + "\\inbox"));
    EXPECT_EQ("the photo", readFile(source, NoFile)) << "a copy took the source away";
    EXPECT_EQ(c.virtualFile ? Mark : NoFile, markOf(desk_ + "\\" + c.lands));
    removeTree(desk_ + "\\" + c.lands);
    removeTree(desk_ + "\\" + c.lands + ":Zone.Identifier");  // Wine keeps it as a file beside
  }
  // Nothing else was written anywhere: the folder holds only what each case removed again.
  EXPECT_EQ(std::vector<std::string>{"inbox"}, folderNames(desk_));
  EXPECT_EQ(std::vector<std::string>(), folderNames(desk_ + "\\inbox"));
  EXPECT_EQ("", boxes());
}

}  // namespace
