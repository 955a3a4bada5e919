// Ctrl+X and Ctrl+V on the shipped DLL: a cut puts the shell's formats on the clipboard with a
// "Preferred DropEffect" of DROPEFFECT_MOVE and draws the cut icons dimmed until the clipboard
// holds something else; a paste of a cut moves the files through the drop engine (the source is
// gone, the clipboard emptied), a paste of a copy copies, and a cut of the folder's own items
// pasted there leaves them as they are.
#include <windows.h>
#include <oleidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "icons_fixture.h"

namespace {

const UINT PreferredEffect = RegisterClipboardFormatA("Preferred DropEffect");

// How far the icon square of the cell at box is from the background, summed over its pixels.
long strength(const Screen& s, POINT box) {
  long sum = 0;
  int left = box.x + (Cell - IconSize) / 2, top = box.y + IconTop;
  for (int y = top; y < top + IconSize; ++y) {
    for (int x = left; x < left + IconSize; ++x) {
      uint32_t p = s.at(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        sum += abs((int)((p >> shift) & 255) - (int)((Background >> shift) & 255));
      }
    }
  }
  return sum;
}

// The clipboard as another program leaves it: these files, with this preferred effect (none
// when 0).
void putFiles(const std::vector<std::string>& paths, DWORD effect) {
  ASSERT_TRUE(openClipboardSoon());
  EmptyClipboard();
  SetClipboardData(CF_HDROP, makeDrop(paths));
  if (effect != 0) {
    HGLOBAL value = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    *(DWORD*)GlobalLock(value) = effect;
    GlobalUnlock(value);
    SetClipboardData(PreferredEffect, value);
  }
  CloseClipboard();
}

// The clipboard's files and preferred effect (0: none).
std::vector<std::string> clipboardFiles(DWORD* effect) {
  std::vector<std::string> files;
  *effect = 0;
  if (!openClipboardSoon()) return files;
  HDROP drop = (HDROP)GetClipboardData(CF_HDROP);
  UINT count = drop != NULL ? DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0) : 0;
  for (UINT i = 0; i < count; ++i) {
    WCHAR path[MAX_PATH];
    DragQueryFileW(drop, i, path, MAX_PATH);
    files.push_back(utf8Text(path));
  }
  HGLOBAL value = GetClipboardData(PreferredEffect);
  if (value != NULL) {
    *effect = *(DWORD*)GlobalLock(value);
    GlobalUnlock(value);
  }
  CloseClipboard();
  return files;
}

class IconCutTest : public IconKeysTest {
 protected:
  void ctrl(WPARAM code) {
    holdKeys({VK_CONTROL});
    key(code);
    holdKeys({});
  }

  // Ctrl+X, then until the icons' thread has put both formats and closed the clipboard (told
  // by the trace, so that the wait does not hold the clipboard against it); what is there then.
  std::vector<std::string> cut(DWORD* effect) {
    trace::clear();
    ctrl('X');
    auto done = [] {
      int sets = 0;
      for (const trace::Line& line : trace::read().lines) {
        if (line.text.rfind("SetClipboardData", 0) == 0) ++sets;
        if (sets >= 2 && line.text.rfind("CloseClipboard", 0) == 0) return true;
      }
      return false;
    };
    EXPECT_TRUE(waitFor("the cut put on the clipboard", done, 5000, [] {
      return trace::read().only({"OpenClipboard", "SetClipboardData", "CloseClipboard"}).dump();
    }));
    return clipboardFiles(effect);
  }
};

TEST_F(IconCutTest, CtrlXPutsAMoveOnTheClipboardAndDimsTheCutIconsUntilItChanges) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  ASSERT_TRUE(writeFile(in("b.txt"), "b"));
  startIcons();
  waitForIcons(2, 0);
  POINT a = boxOf("a.txt"), b = boxOf("b.txt");
  click(iconCentre("a.txt"));
  DWORD effect = 0;
  std::vector<std::string> files = cut(&effect);
  EXPECT_EQ(std::vector<std::string>{in("a.txt")}, files);
  EXPECT_EQ((DWORD)DROPEFFECT_MOVE, effect);
  // The same picture at half strength beside the one that was not cut; the files untouched.
  Screen s = painted();
  double ratio = (double)strength(s, a) / (double)strength(s, b);
  EXPECT_GT(ratio, 0.3);
  EXPECT_LT(ratio, 0.7);
  EXPECT_EQ("a", readFile(in("a.txt"), "missing"));
  // Another program's text on the clipboard: the cut is over, the icon drawn whole again.
  ASSERT_TRUE(openClipboardSoon());
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  memcpy(GlobalLock(text), "other", 6);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  EXPECT_TRUE(waitFor("a.txt drawn whole again", [&] {
    Screen now = painted();
    ratio = (double)strength(now, a) / (double)strength(now, b);
    return ratio > 0.95 && ratio < 1.05;
  }, 5000, [&] { return "strength ratio " + std::to_string(ratio); }));
  stop();
  EXPECT_EQ(1u, trace::read().matching("AddClipboardFormatListener(DESK) = 1").size());
  EXPECT_EQ(1u, trace::read().matching("RemoveClipboardFormatListener(DESK) = 1").size());
}

// A paste by the clipboard's preferred effect: a cut moves, anything else copies.
struct PasteCase {
  const char* name;
  DWORD effect;  // 0: no "Preferred DropEffect" at all
  bool moved;
};

class IconPasteTest : public IconCutTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(IconPasteTest, PastesAFileOfAnotherFolderByThePreferredEffect) {
  const PasteCase& c = GetParam();
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  std::string outside = root_ + "\\outside\\pasted.txt";
  ASSERT_TRUE(makeFolder(root_ + "\\outside"));
  ASSERT_TRUE(writeFile(outside, "pasted"));
  startIcons();
  waitForIcons(1, 0);
  click(iconCentre("a.txt"));
  putFiles({outside}, c.effect);
  ctrl('V');
  EXPECT_TRUE(waitFor("pasted.txt in the folder", [&] {
    return readFile(in("pasted.txt"), "") == "pasted";
  }, 5000));
  waitForIcons(2, 0);
  EXPECT_EQ(!c.moved, pathExists(outside));
  DWORD effect = 0;
  // A cut is pasted once: the clipboard no longer names the moved file. A copy stays there.
  EXPECT_EQ(c.moved ? 0u : 1u, clipboardFiles(&effect).size());
}

INSTANTIATE_TEST_SUITE_P(Effects, IconPasteTest,
                         ::testing::Values(PasteCase{"None", 0, false},
                                           PasteCase{"CopyAndLink", DROPEFFECT_COPY | DROPEFFECT_LINK, false},
                                           PasteCase{"Move", DROPEFFECT_MOVE, true}),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return info.param.name; });

TEST_F(IconCutTest, ACutOfTheFoldersOwnItemPastedThereLeavesItAsItIs) {
  ASSERT_TRUE(writeFile(in("a.txt"), "a"));
  startIcons();
  waitForIcons(1, 0);
  click(iconCentre("a.txt"));
  DWORD effect = 0;
  EXPECT_EQ(1u, cut(&effect).size());
  EXPECT_EQ((DWORD)DROPEFFECT_MOVE, effect);
  trace::clear();
  ctrl('V');  // the paste is read and judged on this thread, before the key's message returns
  EXPECT_GT(trace::read().matching("GetClipboardData(<*>").size(), 0u);
  pumpFor(300);
  EXPECT_EQ("a", readFile(in("a.txt"), "missing"));
  EXPECT_EQ(0u, trace::read().matching("MessageBox<*>").size());
  // Nothing was moved, so the cut is still there to paste elsewhere.
  EXPECT_EQ(1u, clipboardFiles(&effect).size());
  waitForIcons(1, 0);
}

}  // namespace
