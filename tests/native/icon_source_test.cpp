// The network rule: where an icon would come from, and the INI texts that name it.
#include <gtest/gtest.h>

#include <string>

#include "icons/icon_ini.h"
#include "icons/icon_source.h"
#include "tests/native/exact_text.h"

namespace {

// Drives M: and N: are mapped shares; every call is counted.
int remoteDrives(void* context, IconChar letter) {
  // The context is the caller's int counter. Only capitals match here, so the expected remote
  // result for "n:\a.ico" also shows that the letter is raised to upper case before the call.
  ++*static_cast<int*>(context);
  return letter == u'M' || letter == u'N';
}

// For tests that need only the kind: the path goes with its explicit length, so null characters
// inside it reach the classifier, and the call count is dropped.
IconSourceKind classify(const std::u16string& path) {
  int calls = 0;
  return classifyIconSource(path.data(), static_cast<int>(path.size()), remoteDrives, &calls);
}

TEST(ClassifyIconSource, TellsEverySpellingOfTheNetworkFromALocalFile) {
  const struct {
    const char16_t* path;
    IconSourceKind kind;
  } cases[] = {
      {u"", IconSourceNone},
      {u"   ", IconSourceNone},
      {u"\"\"", IconSourceNone},
      {u"C:\\Windows\\system32\\shell32.dll", IconSourceLocalDrive},
      {u"c:/icons/a.ico", IconSourceLocalDrive},
      {u"C:a.ico", IconSourceLocalDrive},
      {u"  \"C:\\Program Files\\x.exe\"  ", IconSourceLocalDrive},
      {u"M:\\icons\\a.ico", IconSourceRemoteDrive},
      {u"n:\\a.ico", IconSourceRemoteDrive},
      {u"icons\\a.ico", IconSourceRelative},
      {u"..\\a.ico", IconSourceRelative},
      {u"a.ico", IconSourceRelative},
      {u"\\icons\\a.ico", IconSourceRooted},
      {u"\\\\unreachable-host\\share\\x.ico", IconSourceUnc},
      {u"//unreachable-host/share/x.ico", IconSourceUnc},
      {u"\\/host\\share", IconSourceUnc},
      {u"\\\\host", IconSourceUnc},
      {u"\\\\\\host\\share", IconSourceUnc},
      {u"\"\\\\host\\share\\x.ico\"", IconSourceUnc},
      {u" \\\\host\\share\\x.ico", IconSourceUnc},
      {u"\\\\10.0.0.1\\c$\\x.ico", IconSourceUnc},
      {u"\\\\localhost\\c$\\x.ico", IconSourceUnc},
      {u"\\\\?\\UNC\\host\\share\\x.ico", IconSourceUnc},
      {u"\\\\?\\unc\\host\\share", IconSourceUnc},
      {u"//?/UNC/host/share", IconSourceUnc},
      {u"\\\\.\\UNC\\host\\share", IconSourceUnc},
      {u"\\??\\UNC\\host\\share", IconSourceUnc},
      {u"\\\\?\\UNC", IconSourceUnc},
      {u"\\\\?\\C:\\icons\\a.ico", IconSourceLocalDrive},
      {u"\\\\?\\M:\\a.ico", IconSourceRemoteDrive},
      {u"\\\\.\\C:\\a.ico", IconSourceLocalDrive},
      {u"\\??\\C:\\a.ico", IconSourceLocalDrive},
      {u"\\\\?\\UNCX\\host", IconSourceDevice},
      {u"\\\\?\\GLOBALROOT\\Device\\Mup\\host\\share", IconSourceDevice},
      {u"\\\\.\\pipe\\x", IconSourceDevice},
      {u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\a.ico", IconSourceDevice},
      {u"\\\\?", IconSourceDevice},
      {u"\\\\.host\\share", IconSourceUnc},
      {u"\\\\host@SSL\\DavWWWRoot\\x.ico", IconSourceWebDav},
      {u"\\\\host@8080\\share\\x.ico", IconSourceWebDav},
      {u"//host@SSL@443/x.ico", IconSourceWebDav},
      {u"http://host/x.ico", IconSourceUrl},
      {u"HTTPS://host/x.ico", IconSourceUrl},
      {u"ftp://host/x.ico", IconSourceUrl},
      {u"webdav:host", IconSourceUrl},
      {u"file://host/share/x.ico", IconSourceUrl},
      {u"FILE://Host/x.ico", IconSourceUrl},
      {u"file:///C:/icons/a.ico", IconSourceLocalDrive},
      {u"file://localhost/C:/a.ico", IconSourceLocalDrive},
      {u"file:///M:/a.ico", IconSourceRemoteDrive},
      {u"file:C:/a.ico", IconSourceLocalDrive},
      {u"file:////host/share/x.ico", IconSourceUnc},
      {u"file://///host/share/x.ico", IconSourceUnc},
      {u"file:///\\\\host\\share", IconSourceUnc},
      {u"file:///icons/a.ico", IconSourceRooted},
      {u"file://", IconSourceNone},
      {u"file:file:file:file:file:file://h/x", IconSourceDevice},
      {u"%USERPROFILE%\\a.ico", IconSourceUnexpanded},
      {u"C:\\100%\\a.ico", IconSourceLocalDrive},
      {u"C:\\a%%b.ico", IconSourceLocalDrive},
  };
  for (const auto& c : cases) {
    std::u16string path(c.path);
    // The path is narrowed one unit at a time for the message, which loses nothing as long as the
    // table stays ASCII.
    EXPECT_EQ(c.kind, classify(path)) << std::string(path.begin(), path.end()) << " -> "
                                      << iconSourceKindName(classify(path));
  }
}

TEST(ClassifyIconSource, StopsAtATerminatorAndReadsNoFurtherThanItsLength) {
  // The platform's calls end a path at a terminator: what follows cannot send it anywhere.
  std::u16string withNull(u"C:\\a.ico");
  // The terminator is appended on its own, because a literal with a null inside would be cut there
  // when made into a string.
  withNull += u'\0';
  withNull += u"\\\\host\\share";
  EXPECT_EQ(IconSourceLocalDrive, classify(withNull));
  std::u16string unc(u"\\\\host\\share");
  // With the terminator in front, nothing remains to classify, so the result is the same as for an
  // empty path.
  unc.insert(0, 1, u'\0');
  EXPECT_EQ(IconSourceNone, classify(unc));
  // Within the length only: "\\" of a longer text is a UNC start, "\" alone is rooted.
  const IconChar text[] = {u'\\', u'\\', u'h'};
  EXPECT_EQ(IconSourceRooted, classifyIconSource(text, 1, nullptr, nullptr));
  EXPECT_EQ(IconSourceUnc, classifyIconSource(text, 2, nullptr, nullptr));
  EXPECT_EQ(IconSourceNone, classifyIconSource(nullptr, 5, nullptr, nullptr));
  // Without a callback no drive is remote; the callback is asked for drive letters only.
  EXPECT_EQ(IconSourceLocalDrive, classifyIconSource(u"M:\\a", 4, nullptr, nullptr));
  // A UNC path and a relative one must leave the counter at 0; the drive path then asks exactly
  // once.
  int calls = 0;
  classifyIconSource(u"\\\\host\\s", 8, remoteDrives, &calls);
  classifyIconSource(u"a.ico", 5, remoteDrives, &calls);
  EXPECT_EQ(0, calls);
  classifyIconSource(u"m:\\a", 4, remoteDrives, &calls);
  EXPECT_EQ(1, calls);
}

// Only none, local and relative answer 0. The other seven kinds answer 1, including rooted, device
// and unexpanded, whose text alone does not tell where they lead. A new kind needs a row here for
// both its answer and its name.
TEST(IconSourceReachesNetwork, OnlyALocalOrRelativePlaceIsAskedFor) {
  const struct {
    IconSourceKind kind;
    int network;
    const char* name;
  } cases[] = {
      {IconSourceNone, 0, "none"},           {IconSourceLocalDrive, 0, "local"},
      {IconSourceRelative, 0, "relative"},   {IconSourceRooted, 1, "rooted"},
      {IconSourceUnc, 1, "unc"},             {IconSourceWebDav, 1, "webdav"},
      {IconSourceUrl, 1, "url"},             {IconSourceDevice, 1, "device"},
      {IconSourceRemoteDrive, 1, "remote drive"}, {IconSourceUnexpanded, 1, "unexpanded"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.network, iconSourceReachesNetwork(c.kind)) << c.name;
    EXPECT_STREQ(c.name, iconSourceKindName(c.kind));
  }
}

// Copies by length rather than up to a terminator, so a wrong length shows up in the comparison.
std::u16string value(const IconIniValue& v) { return std::u16string(v.text, v.length); }

// Puts the byte order mark FF FE in front, then each unit low byte first; the mark is how the
// reader can tell this text from single bytes.
std::string utf16le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The length is handed over in bytes, so UTF-16 text and texts containing nulls are passed whole.
int readUrl(const std::string& text, UrlFileIcon* out) {
  ExactText exact(text.data(), text.size(), 0);
  return readUrlFileIcon(reinterpret_cast<const unsigned char*>(exact.get()), text.size(), out);
}

int readFolder(const std::string& text, FolderIniIcon* out) {
  ExactText exact(text.data(), text.size(), 0);
  return readFolderIniIcon(reinterpret_cast<const unsigned char*>(exact.get()), text.size(), out);
}

// Section and key names match in any case, and spaces and quotes around a value are removed. The
// first of two equal keys wins, except that a value from the .W section replaces the plain one.
// There +AFwAXA- is base64 for 005C 005C, two backslashes, and +- is a plain plus. A byte order
// mark selects UTF-8 or UTF-16; without one, the byte E9 still reads as é.
TEST(ReadUrlFileIcon, ReadsIconFileAndIndexOfItsSection) {
  const struct {
    // A std::string, because one text begins with null bytes and needs its length given; the 20
    // bytes there end before the line feed.
    std::string text;
    // Says that the section was found, not that it names an icon: the text with only a comment, a
    // bad index and a key without a value still gives 1.
    int found;
    const char16_t* iconFile;  // null: not present
    const char16_t* url;
    // An index that is no number counts as absent, whereas 99999999999 is present and held at
    // 2147483647.
    int hasIndex, index;
  } cases[] = {
      {"[InternetShortcut]\r\nURL=https://example.test/\r\nIconFile=C:\\icons\\web.ico\r\n"
       "IconIndex=3\r\n",
       1, u"C:\\icons\\web.ico", u"https://example.test/", 1, 3},
      {"[internetshortcut]\nurl = http://a/ \n  iconfile =  \"\\\\unreachable-host\\share\\x.ico\" \n"
       "ICONINDEX=-12\n",
       1, u"\\\\unreachable-host\\share\\x.ico", u"http://a/", 1, -12},
      {"[Other]\nIconFile=C:\\no.ico\n[InternetShortcut]\nIconFile=C:\\yes.ico\n[Other]\n"
       "IconFile=C:\\no2.ico\n",
       1, u"C:\\yes.ico", nullptr, 0, 0},
      {"[InternetShortcut]\nIconFile=C:\\first.ico\nIconFile=C:\\second.ico\n", 1,
       u"C:\\first.ico", nullptr, 0, 0},
      {"[InternetShortcut]\n;IconFile=C:\\comment.ico\nIconIndex=x\nIconFile\n", 1, nullptr,
       nullptr, 0, 0},
      // The wide section's UTF-7 value wins: "\\host" spelt +AFwAXA-.
      {"[InternetShortcut]\nIconFile=C:\\plain.ico\n[InternetShortcut.W]\n"
       "IconFile=+AFwAXA-host\\share\\+BBcEMAQ9BE8EQgQ4BDU-.ico\nURL=+-1\n",
       1, u"\\\\host\\share\\Занятие.ico", u"+1", 0, 0},
      {"\xEF\xBB\xBF[InternetShortcut]\nIconFile=C:\\\xD0\x96.ico\n", 1, u"C:\\Ж.ico", nullptr, 0, 0},
      {"[InternetShortcut]\nIconFile=C:\\caf\xE9.ico\n", 1, u"C:\\café.ico", nullptr, 0, 0},
      {utf16le(u"[InternetShortcut]\r\nIconFile=D:\\Отчёт.ico\r\nIconIndex=99999999999\r\n"), 1,
       u"D:\\Отчёт.ico", nullptr, 1, 2147483647},
      {"IconFile=C:\\nosection.ico\n", 0, nullptr, nullptr, 0, 0},
      {"", 0, nullptr, nullptr, 0, 0},
      {std::string("\0\0\0[InternetShortcut\n", 20), 0, nullptr, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    UrlFileIcon out;
    EXPECT_EQ(c.found, readUrl(c.text, &out)) << c.text;
    // Checked for texts without the section too, so the reader must leave both values marked
    // absent when it returns 0.
    EXPECT_EQ(c.iconFile != nullptr, out.iconFile.present) << c.text;
    if (c.iconFile) EXPECT_TRUE(value(out.iconFile) == c.iconFile) << c.text;
    EXPECT_EQ(c.url != nullptr, out.url.present) << c.text;
    if (c.url) EXPECT_TRUE(value(out.url) == c.url) << c.text;
    EXPECT_EQ(c.hasIndex, out.hasIconIndex) << c.text;
    if (c.hasIndex) EXPECT_EQ(c.index, out.iconIndex) << c.text;
  }
}

TEST(ReadFolderIniIcon, ReadsIconResourceAndIconFile) {
  FolderIniIcon out;
  ASSERT_TRUE(readFolder(utf16le(u"\r\n[.ShellClassInfo]\r\nIconResource=%SystemRoot%\\system32\\"
                                 u"imageres.dll,-183\r\nIconFile=x.ico\r\nIconIndex=2\r\n"
                                 u"[ViewState]\r\nMode=\r\n"),
                         &out));
  // IconResource is handed back as written: the index stays on its end and %SystemRoot% is not
  // expanded.
  EXPECT_TRUE(value(out.iconResource) == u"%SystemRoot%\\system32\\imageres.dll,-183");
  EXPECT_TRUE(value(out.iconFile) == u"x.ico");
  EXPECT_EQ(1, out.hasIconIndex);
  EXPECT_EQ(2, out.iconIndex);
  // out still holds the values of the previous call, so the check after this one shows that a
  // failed read clears them.
  EXPECT_FALSE(readFolder("[ViewState]\nIconFile=y.ico\n", &out));
  EXPECT_FALSE(out.iconFile.present);
}

TEST(ReadIconIni, CutsAValueTooLongAndLooksAtNoMoreThanItsBound) {
  // The value is the host prefix and 3000 letters, longer than a value may be. It is kept up to
  // the limit and marked as cut, not refused.
  std::string longValue = "[.ShellClassInfo]\nIconFile=\\\\host\\" + std::string(3000, 'x') + "\n";
  FolderIniIcon out;
  ASSERT_TRUE(readFolder(longValue, &out));
  EXPECT_EQ(1, out.iconFile.cut);
  EXPECT_EQ(IconIniMaxValueUnits, out.iconFile.length);
  // The terminator comes after the last kept unit, so text needs room for one unit more than
  // IconIniMaxValueUnits.
  EXPECT_EQ(0, out.iconFile.text[IconIniMaxValueUnits]);
  // Beyond the first IconIniMaxBytes nothing is read.
  std::string late = std::string(IconIniMaxBytes, '\n') + "[.ShellClassInfo]\nIconFile=a.ico\n";
  EXPECT_FALSE(readFolder(late, &out));
  // A line that never ends.
  std::string endless = "[.ShellClassInfo]\nIconFile=" + std::string(100000, 'y');
  ASSERT_TRUE(readFolder(endless, &out));
  EXPECT_EQ(1, out.iconFile.cut);
  // UTF-16 with an odd byte at the end.
  std::string odd = utf16le(u"[.ShellClassInfo]\nIconFile=z.ico") + "\x41";
  ASSERT_TRUE(readFolder(odd, &out));
  EXPECT_TRUE(value(out.iconFile) == u"z.ico");
}

// isUrlFile chooses the rules: the .url sections and their URL key, or the desktop.ini section
// with its resource references.
int reaches(const std::string& text, int isUrlFile, IconSourceKind* kind) {
  ExactText exact(text.data(), text.size(), 0);
  int calls = 0;
  return iconIniReachesNetwork(reinterpret_cast<const unsigned char*>(exact.get()), text.size(),
                               isUrlFile, remoteDrives, &calls, kind);
}

TEST(IconIniReachesNetwork, AnyIconLocationOnTheNetworkMakesTheItemUnsafe) {
  const struct {
    std::string text;
    int isUrlFile;
    int network;
    IconSourceKind kind;
  } cases[] = {
      {"[InternetShortcut]\nURL=https://example.test/\nIconFile=C:\\web.ico\nIconIndex=1\n", 1, 0,
       IconSourceNone},
      {"[InternetShortcut]\nURL=https://example.test/\nIconFile=\\\\unreachable-host\\share\\x.ico\n",
       1, 1, IconSourceUnc},
      {"[InternetShortcut]\nIconFile=\"\\\\?\\UNC\\h\\s\\x.ico\"\n", 1, 1, IconSourceUnc},
      {"[InternetShortcut]\nIconFile=\\\\h@SSL\\DavWWWRoot\\x.ico\n", 1, 1, IconSourceWebDav},
      {"[InternetShortcut]\nIconFile=https://h/x.ico\n", 1, 1, IconSourceUrl},
      {"[InternetShortcut]\nIconFile=M:\\x.ico\n", 1, 1, IconSourceRemoteDrive},
      {"[InternetShortcut]\nIconFile=%ICONS%\\x.ico\n", 1, 1, IconSourceUnexpanded},
      // A web address is the browser's icon; a file: URL with a host, or a UNC target, is not.
      {"[InternetShortcut]\nURL=http://h/page\n", 1, 0, IconSourceNone},
      {"[InternetShortcut]\nURL=file://h/share/x.exe\n", 1, 1, IconSourceUrl},
      {"[InternetShortcut]\nURL=\\\\h\\share\\x.exe\n", 1, 1, IconSourceUnc},
      {"[InternetShortcut]\nURL=file:///C:/x.html\n", 1, 0, IconSourceNone},
      // A second section or key the platform would not use still counts.
      {"[InternetShortcut]\nIconFile=C:\\a.ico\nIconFile=\\\\h\\s\\b.ico\n", 1, 1, IconSourceUnc},
      {"[InternetShortcut]\nIconFile=C:\\a.ico\n[InternetShortcut]\nIconFile=//h/s/b.ico\n", 1, 1,
       IconSourceUnc},
      {"[InternetShortcut.W]\nIconFile=+AFwAXA-h+AFw-s+AFw-x.ico\n", 1, 1, IconSourceUnc},
      {"[Elsewhere]\nIconFile=\\\\h\\s\\x.ico\n", 1, 0, IconSourceNone},
      // desktop.ini: IconResource with its index, IconFile, and resource references.
      {"[.ShellClassInfo]\nIconResource=C:\\Windows\\system32\\imageres.dll,-183\n", 0, 0,
       IconSourceNone},
      {"[.ShellClassInfo]\nIconResource=\\\\unreachable-host\\share\\x.dll,-1\n", 0, 1, IconSourceUnc},
      {"[.ShellClassInfo]\nIconResource=x.dll,3\n", 0, 0, IconSourceNone},
      {"[.ShellClassInfo]\nIconFile=\\\\h\\s\\x.ico\nIconIndex=0\n", 0, 1, IconSourceUnc},
      {"[.ShellClassInfo]\nLocalizedResourceName=@\\\\h\\s\\names.dll,-5\n", 0, 1, IconSourceUnc},
      {"[.ShellClassInfo]\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21770\n", 0, 1,
       IconSourceUnexpanded},
      {"[.ShellClassInfo]\nLocalizedResourceName=@C:\\Windows\\system32\\shell32.dll,-21770\n", 0, 0,
       IconSourceNone},
      {"[.ShellClassInfo]\nURL=\\\\h\\s\\x\n", 0, 0, IconSourceNone},  // not a .url file
      // Its index taken off, "file://" names no host; as written, the host is ",0".
      {"[.ShellClassInfo]\nIconFile=file://,0\n", 0, 1, IconSourceUrl},
      {utf16le(u"[.ShellClassInfo]\r\nIconResource=\\\\h\\s\\x.dll,0\r\n"), 0, 1, IconSourceUnc},
      {"", 0, 0, IconSourceNone},
  };
  for (const auto& c : cases) {
    // No case expects the local kind, so a row expecting none also proves that kind is written
    // when the answer is 0.
    IconSourceKind kind = IconSourceLocalDrive;
    EXPECT_EQ(c.network, reaches(c.text, c.isUrlFile, &kind)) << c.text;
    EXPECT_EQ(c.kind, kind) << c.text << " " << iconSourceKindName(kind);
  }
  // Null data gives 0 even with a length of 10, and the callback, its context and the kind may be
  // null as well.
  EXPECT_EQ(0, iconIniReachesNetwork(nullptr, 10, 1, nullptr, nullptr, nullptr));
}

}  // namespace
