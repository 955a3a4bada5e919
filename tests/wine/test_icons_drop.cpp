// Files dropped on the desktop with the icons on appear where they were let go: a WM_DROPFILES
// drop at its DragQueryPoint and an OLE drop at its point (files, a program's file), on the
// host's thread and through the worker. The drop's files take the cell under the point and the
// next free ones after it in column order; an icon there already keeps its place, and a file of
// a name shown already gets no cell (its icon stays where it is); a file that appears meanwhile
// (another program's) goes past the held cells; the cells are kept in the layout file as if the
// user had put the icons there. A drop onto a folder's icon holds no cell. Cells of 100 x 100
// from the top-left, the icon centred at the top of its cell.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "harness/format.h"
#include "harness/module_test.h"
#include "harness/test_files.h"
#include "ole_data_object.h"

namespace {

const uint32_t Background = 0x203040;  // kValeWallpaperColor
const int Cell = 100, IconSize = 48, IconTop = 2;

struct Where {
  int column, row;
};

std::string text(Where w) { return std::to_string(w.column) + "," + std::to_string(w.row); }

class IconDropTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(makeTempFolder("kvale-icondrop", &root_));
    desk_ = root_ + "\\desk";
    src_ = root_ + "\\src";
    layout_ = root_ + "\\layout.txt";
    ASSERT_TRUE(makeFolder(desk_));
    ASSERT_TRUE(makeFolder(src_));
  }

  void TearDown() override {
    hooks::clearScripts();
    ModuleTest::TearDown();
    removeTree(root_);
  }

  std::string in(const std::string& name) const { return desk_ + "\\" + name; }

  // Kept positions before the start: "name column row" each.
  void keep(const std::vector<std::pair<std::string, Where>>& items) {
    std::string file = "kvale-icon-layout 1\nlayout 0,0," + std::to_string(screenWidth()) + "," +
                       std::to_string(screenHeight()) + "\n";
    for (const auto& item : items) {
      file += "item 0 " + std::to_string(item.second.column) + " " +
              std::to_string(item.second.row) + " 0 0 " + item.first + "\n";
    }
    file += "end 1 " + std::to_string(items.size()) + "\n";
    ASSERT_TRUE(writeFile(layout_, file));
  }

  void startIcons(const std::string& extra = "") {
    configure("kValeIcons\nkValeDesktopFolder \"" + desk_ + "\\\"\nkValeIconSpacing 100 100\n" +
              "kValeWallpaper \"" + root_ + "\\none.png\"\nkValeWallpaperColor 203040\n" + extra +
              "kValeIconsLayoutFile \"" + layout_ + "\"\n");
    ASSERT_EQ(0, start());
    ASSERT_NE(nullptr, desktop());
    ASSERT_NE(nullptr, hooks::registeredDropTarget()) << "no OLE drops with the icons";
  }

  // The cell of the item's box, from the last label drawn for it (its top-left 2 pixels in and
  // below the picture); -1, -1 while it was never drawn.
  Where cellOf(const std::string& name) {
    Where at = {-1, -1};
    std::string label = fmt::wstr(wideText(name).c_str()) + ", {";
    for (const trace::Line& line : trace::read().lines) {
      size_t from = std::string::npos;
      for (const char* drawer : {"DrawTextW(", "ExtTextOutW("}) {
        if (line.text.rfind(drawer + label, 0) == 0) from = strlen(drawer) + label.size();
      }
      int left = 0, top = 0;
      if (from == std::string::npos) continue;
      if (sscanf(line.text.c_str() + from, "%d, %d", &left, &top) != 2) continue;
      left -= 2;
      top -= IconTop + IconSize + 2;
      at = {left % Cell == 0 ? left / Cell : -1, top % Cell == 0 ? top / Cell : -1};
    }
    return at;
  }

  // Some pixel of the cell's picture square is not the wallpaper's colour.
  bool iconPainted(Where w) {
    RedrawWindow(desktop(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(desktop());
    bool seen = false;
    int left = w.column * Cell + (Cell - IconSize) / 2, top = w.row * Cell + IconTop;
    for (int y = top + 4; y < top + IconSize - 4 && !seen; y += 4) {
      for (int x = left + 4; x < left + IconSize - 4 && !seen; x += 4) {
        COLORREF c = GetPixel(dc, x, y);
        seen = c != CLR_INVALID &&
               c != RGB(Background >> 16, (Background >> 8) & 255, Background & 255);
      }
    }
    ReleaseDC(desktop(), dc);
    return seen;
  }

  // Waits until each name is drawn at its cell, that cell painted, and the layout file keeps it.
  void expectAt(const std::vector<std::pair<std::string, Where>>& expected) {
    for (const auto& e : expected) {
      Where seen = {-1, -1};
      EXPECT_TRUE(pumpUntil([&] {
        RedrawWindow(desktop(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        seen = cellOf(e.first);
        return seen.column == e.second.column && seen.row == e.second.row;
      }, 10000)) << e.first << ": waited for cell " << text(e.second) << ", saw " << text(seen);
      EXPECT_TRUE(iconPainted(e.second)) << e.first << ": no picture at cell " << text(e.second);
    }
    std::string file;
    EXPECT_TRUE(pumpUntil([&] {
      file = readFile(layout_, "");
      for (const auto& e : expected) {
        std::string line = "item 0 " + std::to_string(e.second.column) + " " +
                           std::to_string(e.second.row) + " 0 0 " + e.first + "\n";
        if (file.find(line) == std::string::npos) return false;
      }
      return true;
    }, 5000)) << "the layout file does not keep every cell:\n" << file;
  }

  // An OLE drop of the data at a screen point (the desktop window covers the screen from 0, 0),
  // as the platform hands it over; waits until the module let go of the data.
  DWORD oleDrop(IDataObject* data, POINTL at) {
    IDropTarget* target = hooks::registeredDropTarget();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(S_OK, target->DragEnter(data, MK_LBUTTON, at, &effect));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, at, &effect));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(S_OK, target->Drop(data, 0, at, &effect));
    EXPECT_TRUE(pumpUntil([&] { return ole::references(data) == 1; }, 30000))
        << "the module still holds the data object";
    return effect;
  }

  IDataObject* filesData(const std::vector<std::string>& paths) {
    HDROP block = makeDrop(paths);
    SIZE_T size = GlobalSize((HGLOBAL)block);
    std::string bytes((const char*)GlobalLock((HGLOBAL)block), size);
    GlobalUnlock((HGLOBAL)block);
    GlobalFree((HGLOBAL)block);
    return ole::makeDataObject({ole::hglobalOffer(CF_HDROP, bytes)});
  }

  std::string root_, desk_, src_, layout_;
};

// A WM_DROPFILES drop whose point is (x, y) in the window's client area, as the shell sends it.
HDROP dropAt(const std::vector<std::string>& paths, int x, int y) {
  HDROP drop = makeDrop(paths);
  DROPFILES* header = (DROPFILES*)GlobalLock((HGLOBAL)drop);
  header->pt.x = x;
  header->pt.y = y;
  GlobalUnlock((HGLOBAL)drop);
  return drop;
}

TEST_F(IconDropTest, AWindowDropsFilesAppearUnderItsPointAndOnInColumnOrder) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "copied by the worker" : "copied on the host's thread");
    if (started()) stop();
    removeTree(desk_);
    ASSERT_TRUE(makeFolder(desk_));
    // An icon on the drop's column, and a file of a dropped name shown already at the first cell.
    ASSERT_TRUE(writeFile(in("standing.txt"), "s"));
    ASSERT_TRUE(writeFile(in("shown.txt"), "old"));
    keep({{"standing.txt", {4, 3}}, {"shown.txt", {0, 0}}});
    std::vector<std::string> paths;
    for (const char* name : {"one.txt", "two.txt", "shown.txt", "three.txt"}) {
      paths.push_back(src_ + "\\" + name);
      ASSERT_TRUE(writeFile(paths.back(), name));
    }
    startIcons(background ? "kValeCopyInBackground true\n" : "");
    expectAt({{"standing.txt", {4, 3}}, {"shown.txt", {0, 0}}});
    // "File already exists. Overwrite?" for shown.txt: No (the icons' thread may have the old
    // file open while it looks at it, and a replacement can then fail on its own).
    hooks::script("MessageBoxW", IDNO);
    SendMessageA(desktop(), WM_DROPFILES, (WPARAM)dropAt(paths, 450, 250), 0);
    EXPECT_EQ(1u, trace::read().matching("DragQueryPoint(<*>, {450, 250}) = 1").size())
        << trace::read().matching("Drag<*>").dump();
    ASSERT_TRUE(waitFor("every file copied", [&] {
      for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        if (readFile(in(name), "") != name) return false;
      }
      return trace::read().matching("MessageBoxW(<*>").size() == 1;
    }, 30000, [&] {
      std::string seen;
      for (const std::string& name : folderNames(desk_)) {
        seen += name + "=" + readFile(in(name), "?") + " ";
      }
      return seen + "\n" + trace::read().matching("MessageBox<*>").dump();
    }));
    EXPECT_EQ("old", readFile(in("shown.txt"), "missing"));
    // Cell 4,2 under the point, then down the column past the standing icon, then the next
    // cell: none held for the name shown already, which keeps its icon where it was.
    expectAt({{"one.txt", {4, 2}}, {"two.txt", {4, 4}}, {"three.txt", {4, 5}},
              {"shown.txt", {0, 0}}, {"standing.txt", {4, 3}}});
    // A file made by another program afterwards takes the first free cell, as ever.
    ASSERT_TRUE(writeFile(in("later.txt"), "l"));
    expectAt({{"later.txt", {0, 1}}});
  }
}

TEST_F(IconDropTest, AFileThatAppearsDuringTheDropGoesPastItsHeldCells) {
  // The drop's cell is the first one, and its file never comes (its source is not there): a
  // file another program makes meanwhile must not take that cell.
  startIcons();
  hooks::script("MessageBoxA", IDOK);  // "File does not exist!"
  SendMessageA(desktop(), WM_DROPFILES, (WPARAM)dropAt({src_ + "\\dropped.txt"}, 20, 20), 0);
  EXPECT_EQ(1u, trace::read().matching("MessageBoxA(NULL, \"File does not exist!\", <*>").size())
      << trace::read().matching("MessageBox<*>").dump();
  ASSERT_TRUE(writeFile(in("meanwhile.txt"), "m"));
  expectAt({{"meanwhile.txt", {0, 1}}});
  // The same name dropped again, the file there now: the later drop's point wins.
  ASSERT_TRUE(writeFile(src_ + "\\dropped.txt", "d"));
  ASSERT_TRUE(writeFile(src_ + "\\second.txt", "2"));
  SendMessageA(desktop(), WM_DROPFILES,
               (WPARAM)dropAt({src_ + "\\dropped.txt", src_ + "\\second.txt"}, 20, 20), 0);
  expectAt({{"dropped.txt", {0, 0}}, {"second.txt", {0, 2}}, {"meanwhile.txt", {0, 1}}});
}

TEST_F(IconDropTest, OleDropsPlaceFilesAndAProgramsFileAtTheirPoint) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "written by the worker" : "written on the host's thread");
    if (started()) stop();
    removeTree(desk_);
    ASSERT_TRUE(makeFolder(desk_));
    ASSERT_TRUE(writeFile(in("standing.txt"), "s"));
    keep({{"standing.txt", {6, 3}}});
    startIcons(background ? "kValeCopyInBackground true\n" : "");
    expectAt({{"standing.txt", {6, 3}}});
    ASSERT_TRUE(writeFile(src_ + "\\photo.jpg", "a photo"));
    ASSERT_TRUE(writeFile(src_ + "\\scan.pdf", "a scan"));
    // On the standing icon: the free cell nearest to a cell centred on the point (four are as
    // near; the first in column order), then on in column order.
    IDataObject* files = filesData({src_ + "\\photo.jpg", src_ + "\\scan.pdf"});
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, oleDrop(files, {650, 350}));
    files->Release();
    // A program's file (written under a temporary name, then renamed) and a folder of its.
    ole::VirtualFile folder;
    folder.name = L"album";
    folder.flags = FD_ATTRIBUTES;
    folder.attributes = FILE_ATTRIBUTE_DIRECTORY;
    IDataObject* memory = ole::makeDataObject(
        {ole::descriptorOffer({{L"note.txt"}, folder, {L"album\\inside.txt"}}),
         ole::hglobalOffer(ole::formatNamed(L"FileContents"), "a note", 0),
         ole::hglobalOffer(ole::formatNamed(L"FileContents"), "inside", 2)});
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, oleDrop(memory, {150, 550}));
    memory->Release();
    ASSERT_TRUE(waitFor("every file written", [&] {
      return readFile(in("photo.jpg"), "") == "a photo" &&
             readFile(in("scan.pdf"), "") == "a scan" && readFile(in("note.txt"), "") == "a note" &&
             readFile(in("album\\inside.txt"), "") == "inside";
    }, 30000));
    expectAt({{"photo.jpg", {5, 3}}, {"scan.pdf", {5, 4}}, {"standing.txt", {6, 3}},
              {"note.txt", {1, 5}}, {"album", {1, 6}}});
  }
}

TEST_F(IconDropTest, ADropOntoAFoldersIconHoldsNoCell) {
  ASSERT_TRUE(makeFolder(in("inbox")));
  ASSERT_TRUE(writeFile(in("other.txt"), "o"));
  // Were a cell held for the drop, it would be the free one nearest to the folder's: 0,1, the
  // first free one.
  keep({{"inbox", {0, 0}}, {"other.txt", {1, 0}}});
  startIcons();
  expectAt({{"inbox", {0, 0}}, {"other.txt", {1, 0}}});
  ASSERT_TRUE(writeFile(src_ + "\\x.txt", "x"));
  IDataObject* files = filesData({src_ + "\\x.txt"});
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, oleDrop(files, {50, 26}));
  files->Release();
  EXPECT_EQ("x", readFile(in("inbox\\x.txt"), "missing"));
  ASSERT_TRUE(writeFile(in("later.txt"), "l"));
  expectAt({{"later.txt", {0, 1}}});
}

}  // namespace
