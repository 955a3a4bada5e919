// The names of OLE drops: a virtual file's descriptor name (never out of the desktop folder,
// never a device, never past the path limit), a link's address, the title its shortcut is named
// after and the shortcut's text; and the effect chosen from the keys and the source's effects.
#include "drop/ole_effect.h"
#include "drop/ole_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text built from a char16_t buffer reads up to the first terminator, so comparing Text(dest) or
// Text(out) with the expected value also checks where the function ended its output.
typedef std::u16string Text;

std::string shown(const Text& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? (char)c : '?';
  return out;
}

// For a refused name dest is expected to be the empty string, since the test reads the buffer back
// whatever the result was.
struct NameCase {
  Text name;
  VirtualNameResult result;
  Text dest;  // when built
};

// The folder has no backslash at its end, so the builder has to supply the one between folder and
// name. Forward slashes in a name count as separators and come out as backslashes.
TEST(VirtualName, PartsAreCheckedAndJoinedUnderTheFolder) {
  const Text folder = u"C:\\desk";
  // The rows also fix which answer wins. A leading, doubled or final separator makes an empty
  // part. ".." and ". ." are traversal although they end in a dot, which alone would be a bad unit
  // as in "trailing.". A device is recognised in any part, in either case, and before an
  // extension, even with a space between as in "com1 .txt"; "CONSOLE.txt" and "COM0" only resemble
  // one and pass.
  const NameCase cases[] = {
      {u"report.pdf", VirtualNameOk, u"C:\\desk\\report.pdf"},
      {u"photos\\2024\\a.jpg", VirtualNameOk, u"C:\\desk\\photos\\2024\\a.jpg"},
      {u"photos/a.jpg", VirtualNameOk, u"C:\\desk\\photos\\a.jpg"},
      {u"\x0444\x0430\x0439\x043b.txt", VirtualNameOk, u"C:\\desk\\\x0444\x0430\x0439\x043b.txt"},
      {u"a..b.txt", VirtualNameOk, u"C:\\desk\\a..b.txt"},
      {u"CONSOLE.txt", VirtualNameOk, u"C:\\desk\\CONSOLE.txt"},
      {u"COM0", VirtualNameOk, u"C:\\desk\\COM0"},
      {u"", VirtualNameEmpty, u""},
      {u"\\etc\\passwd", VirtualNameEmpty, u""},
      {u"a\\\\b", VirtualNameEmpty, u""},
      {u"folder\\", VirtualNameEmpty, u""},
      {u"..", VirtualNameTraversal, u""},
      {u"..\\..\\evil.exe", VirtualNameTraversal, u""},
      {u"ok\\..\\..\\evil.exe", VirtualNameTraversal, u""},
      {u"../evil.exe", VirtualNameTraversal, u""},
      {u". .", VirtualNameTraversal, u""},
      {u"C:\\Windows\\evil.dll", VirtualNameBadUnit, u""},
      {u"file.txt:Zone.Identifier", VirtualNameBadUnit, u""},
      {u"a*b", VirtualNameBadUnit, u""},
      {u"tab\there", VirtualNameBadUnit, u""},
      {u"trailing.", VirtualNameBadUnit, u""},
      {u"trailing ", VirtualNameBadUnit, u""},
      {u"CON", VirtualNameDevice, u""},
      {u"nul.txt", VirtualNameDevice, u""},
      {u"docs\\Lpt9.log", VirtualNameDevice, u""},
      {u"com1 .txt", VirtualNameDevice, u""},
      {u"COM\xB9", VirtualNameDevice, u""},
      {u"conout$", VirtualNameDevice, u""},
      {Text(300, u'a'), VirtualNameTooLong, u""},
      {Text(252, u'a'), VirtualNameTooLong, u""},  // 7 + 1 + 252 units and a terminator
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(shown(c.name));
    char16_t dest[DropPathSize];
    // A refusal that left the buffer alone would still show this x and fail the comparison with
    // the empty dest below.
    dest[0] = u'x';
    EXPECT_EQ(c.result, buildVirtualDestination(folder.c_str(), c.name.c_str(), dest, DropPathSize));
    EXPECT_EQ(c.dest, Text(dest));
  }
}

// The limit counts the folder, the separator, the name and the terminator together, so the longest
// name depends on the folder it goes into.
TEST(VirtualName, TheLongestNameThatFitsIsBuiltAndOneMoreIsRefused) {
  const Text folder = u"C:\\desk\\";  // 8 units, its own backslash
  // 8 units of folder and DropPathSize - 9 of name make DropPathSize - 1, leaving the last place
  // for the terminator. A second backslash added after the folder's own would push this name over
  // the limit.
  Text longest(DropPathSize - 1 - 8, u'n');
  char16_t dest[DropPathSize];
  ASSERT_EQ(VirtualNameOk, buildVirtualDestination(folder.c_str(), longest.c_str(), dest,
                                                   DropPathSize));
  EXPECT_EQ(folder + longest, Text(dest));
  Text over = longest + u"n";
  EXPECT_EQ(VirtualNameTooLong,
            buildVirtualDestination(folder.c_str(), over.c_str(), dest, DropPathSize));
  // A smaller buffer is never written past.
  std::vector<char16_t> small(20, u'#');
  // The mark sits at index 20, the first unit past the 20 the builder is told of. The full path
  // would need 8 + 18 units and a terminator, 27 in all.
  small.push_back(u'!');
  EXPECT_EQ(VirtualNameTooLong,
            buildVirtualDestination(folder.c_str(), u"abcdefghijklmn.txt", small.data(), 20));
  EXPECT_EQ(u'!', small[20]);
}

// The address is the expected slice of the text: checkLinkAddress reports a start and a count
// inside its input and takes that input as a pointer and a length.
struct AddressCase {
  Text text;
  LinkAddressResult result;
  Text address;
};

TEST(LinkAddress, OneAddressAloneIsTakenAndAnythingElseRefused) {
  const AddressCase cases[] = {
      {u"https://example.com/a?b=1#c", LinkAddressOk, u"https://example.com/a?b=1#c"},
      {u"  http://example.com/\r\n", LinkAddressOk, u"http://example.com/"},
      {Text(u"HTTPS://EXAMPLE.COM") + u'\0', LinkAddressOk, u"HTTPS://EXAMPLE.COM"},
      {u"ftp://files.example.org/x.iso", LinkAddressOk, u"ftp://files.example.org/x.iso"},
      {u"mailto:someone@example.com", LinkAddressOk, u"mailto:someone@example.com"},
      {u"", LinkAddressEmpty, u""},
      {u" \r\n ", LinkAddressEmpty, u""},
      {u"http://a.example/ http://b.example/", LinkAddressBadUnit, u""},
      {u"some plain text", LinkAddressBadUnit, u""},
      {u"http://a.example/\x01x", LinkAddressBadUnit, u""},
      {u"http://a.example/\x7f", LinkAddressBadUnit, u""},
      {u"http://a\nb.example/", LinkAddressBadUnit, u""},
      {u"javascript:alert(1)", LinkAddressNoScheme, u""},
      {u"file:///C:/Windows/evil.exe", LinkAddressNoScheme, u""},
      {u"http://", LinkAddressNoScheme, u""},
      {u"example.com", LinkAddressNoScheme, u""},
      {u"http://x/" + Text(LinkAddressMax, u'a'), LinkAddressTooLong, u""},
      {u"http://x/" + Text(100 * 1024, u'a'), LinkAddressTooLong, u""},
  };
  for (const AddressCase& c : cases) {
    // Cut to 60 units because one row is over a hundred thousand units long and would flood the
    // trace.
    SCOPED_TRACE(shown(c.text.substr(0, 60)));
    // 99 lies past the end of each accepted text here, so a success that forgot to set start could
    // not pass unnoticed: substr would throw.
    size_t start = 99, count = 99;
    ASSERT_EQ(c.result, checkLinkAddress(c.text.data(), c.text.size(), &start, &count));
    if (c.result == LinkAddressOk) EXPECT_EQ(c.address, c.text.substr(start, count));
  }
  Text longest = u"http://x/" + Text(LinkAddressMax - 9, u'a');
  size_t start, count;
  EXPECT_EQ(LinkAddressOk, checkLinkAddress(longest.data(), longest.size(), &start, &count));
}

// Used by both title tests; in the second one the title field holds the address the name is made
// from.
struct TitleCase {
  Text title;
  Text safe;
};

// Characters a file name cannot hold become one underscore each, while control characters vanish.
// Dots and spaces are stripped from both ends, and "Link" stands in when nothing is left. In the
// last row only one unit of room remains for a surrogate pair, so the whole pair goes rather than
// leaving half of it.
TEST(LinkTitle, TitlesBecomeSafeFileNames) {
  const TitleCase cases[] = {
      {u"Example Domain", u"Example Domain"},
      {u"a/b\\c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j"},
      {u"  ..hidden..  ", u"hidden"},
      {u"line\r\nbreak\t", u"linebreak"},
      {u"", u"Link"},
      {u" . ", u"Link"},
      {u"CON", u"CON_"},
      {u"nul.txt", u"nul.txt_"},
      {Text(200, u'x'), Text(LinkTitleMax, u'x')},
      {Text(LinkTitleMax - 1, u'x') + u"\xD83D\xDE00", Text(LinkTitleMax - 1, u'x')},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(shown(c.title));
    char16_t out[LinkTitleMax + 1];
    makeSafeTitle(c.title.data(), c.title.size(), out, LinkTitleMax + 1);
    EXPECT_EQ(c.safe, Text(out));
  }
}

TEST(LinkTitle, AnAddressWithoutTitleIsNamedByItsHostAndPath) {
  const TitleCase cases[] = {
      {u"https://example.com/", u"example.com"},
      {u"https://example.com/docs/page.html?x=1#top", u"example.com_docs_page.html"},
      {u"http://user:pw@example.com:8080/a", u"user_pw@example.com_8080_a"},
      {u"mailto:someone@example.com", u"someone@example.com"},
      {u"http://CON/", u"CON_"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(shown(c.title));
    char16_t out[LinkTitleMax + 1];
    titleFromAddress(c.title.data(), c.title.size(), out, LinkTitleMax + 1);
    EXPECT_EQ(c.safe, Text(out));
  }
}

// Units outside ASCII are written as percent-encoded UTF-8. U+00E9 gives C3 A9; the pair D83D DE00
// has to be joined into U+1F600 first, which gives the four bytes F0 9F 98 80.
TEST(ShortcutText, TheAddressIsWrittenInAsciiWithItsLines) {
  char out[256];
  Text address = u"https://example.com/\x00e9t\x00e9/\xD83D\xDE00";
  size_t size = buildShortcutText(address.data(), address.size(), out, sizeof out);
  std::string expected =
      "[InternetShortcut]\r\nURL=https://example.com/%C3%A9t%C3%A9/%F0%9F%98%80\r\n";
  EXPECT_EQ(expected, std::string(out, size));
  // Exactly its size plus the terminator fits; one byte less does not, and nothing is written
  // past the buffer.
  std::vector<char> exact(expected.size() + 2, '#');
  EXPECT_EQ(expected.size(),
            buildShortcutText(address.data(), address.size(), exact.data(), expected.size() + 1));
  EXPECT_EQ('#', exact[expected.size() + 1]);
  // With no room for the terminator the answer is 0, not a shortened length, so a caller can tell
  // failure from the size alone.
  EXPECT_EQ(0u, buildShortcutText(address.data(), address.size(), exact.data(), expected.size()));
  EXPECT_EQ('#', exact[expected.size() + 1]);
}

struct EffectCase {
  DropKind kind;
  uint32_t keys;
  uint32_t allowed;
  uint32_t effect;
};

// For files, held keys ask for one effect, and if the source does not allow it the answer is none
// rather than a substitute. Without such keys copy is tried first, then move, then link. Alt
// outranks Shift, and mouse buttons change nothing. Virtual files can only be copied, whatever the
// keys; a link is linked if allowed, else copied, never moved.
TEST(DropEffect, KeysChooseAmongTheEffectsTheSourceAllows) {
  const uint32_t all = EffectCopy | EffectMove | EffectLink;
  const EffectCase cases[] = {
      {KindFiles, 0, all, EffectCopy},
      {KindFiles, KeyLeftButton, all, EffectCopy},
      {KindFiles, KeyShift, all, EffectMove},
      {KindFiles, KeyControl, all, EffectCopy},
      {KindFiles, KeyAlt, all, EffectLink},
      {KindFiles, KeyShift | KeyControl, all, EffectLink},
      {KindFiles, KeyAlt | KeyShift, all, EffectLink},
      {KindFiles, KeyRightButton, all, EffectCopy},
      {KindFiles, 0, EffectMove, EffectMove},
      {KindFiles, 0, EffectLink, EffectLink},
      {KindFiles, 0, EffectMove | EffectLink, EffectMove},
      {KindFiles, KeyShift, EffectCopy | EffectLink, EffectNone},
      {KindFiles, KeyAlt, EffectCopy | EffectMove, EffectNone},
      {KindFiles, KeyControl, EffectMove, EffectNone},
      {KindFiles, 0, EffectNone, EffectNone},
      {KindVirtual, 0, all, EffectCopy},
      {KindVirtual, KeyShift, all, EffectCopy},
      {KindVirtual, KeyAlt, all, EffectCopy},
      {KindVirtual, 0, EffectMove, EffectNone},
      {KindLink, 0, all, EffectLink},
      {KindLink, KeyShift, EffectCopy, EffectCopy},
      {KindLink, 0, EffectMove, EffectNone},
      {KindNone, 0, all, EffectNone},
      {KindNone, KeyControl, all, EffectNone},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " keys 0x" << std::hex << c.keys
                                    << " allowed 0x" << c.allowed);
    EXPECT_EQ(c.effect, chooseDropEffect(c.kind, c.keys, c.allowed));
  }
}

// The menu takes no key state, so it gives a set of effects where chooseDropEffect gives a single
// one.
TEST(DropEffect, TheMenuOffersWhatTheSourceAllows) {
  const uint32_t all = EffectCopy | EffectMove | EffectLink;
  EXPECT_EQ(all, menuEffects(KindFiles, all));
  EXPECT_EQ(EffectCopy | EffectLink, menuEffects(KindFiles, EffectCopy | EffectLink));
  EXPECT_EQ(EffectCopy, menuEffects(KindVirtual, all));
  EXPECT_EQ(EffectNone, menuEffects(KindVirtual, EffectMove));
  // A link is the exception to the plain intersection: the source allows linking only, yet copy is
  // offered as well.
  EXPECT_EQ(EffectCopy | EffectLink, menuEffects(KindLink, EffectLink));
  EXPECT_EQ(EffectNone, menuEffects(KindNone, all));
}

}  // namespace
