// The EXIF orientation read from a JPEG's APP1 segment, on bytes built here.
#include "wallpaper/exif_orientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The builders below nest from the inside out: tiff() makes the directory, exifBody() puts the
// Exif signature before it, segment() adds marker and length, and jpeg() joins the segments and
// closes with a scan. orientationOf() then hands the result to the reader. None of them checks its
// input, so a test can build damaged data with the same calls as sound data.
typedef std::vector<unsigned char> Bytes;

void put16(Bytes* b, unsigned v, bool big) {
  if (big) {
    b->push_back((unsigned char)(v >> 8));
    b->push_back((unsigned char)v);
  } else {
    b->push_back((unsigned char)v);
    b->push_back((unsigned char)(v >> 8));
  }
}

// The halves go out in the same order as the bytes within them: 0x01020304 becomes 01 02 03 04
// when big, 04 03 02 01 otherwise. Bits above the 32nd are dropped.
void put32(Bytes* b, unsigned long v, bool big) {
  if (big) {
    put16(b, (unsigned)(v >> 16), big);
    put16(b, (unsigned)v, big);
  } else {
    put16(b, (unsigned)v, big);
    put16(b, (unsigned)(v >> 16), big);
  }
}

// Written as 12 bytes. The value takes the first two of its four bytes in either byte order, which
// is where a SHORT belongs.
struct Entry {
  unsigned tag, type;
  unsigned long count;
  unsigned value;
};

// A TIFF structure with IFD0 holding `entries`.
Bytes tiff(bool big, const std::vector<Entry>& entries, unsigned long ifdOffset = 8,
           long countOverride = -1) {
  Bytes b;
  b.push_back(big ? 'M' : 'I');
  b.push_back(big ? 'M' : 'I');
  put16(&b, 42, big);
  // The offset is written as given, but the padding after it stops at 64 bytes, so 0xFFFFFFF0
  // points far outside without building gigabytes.
  put32(&b, ifdOffset, big);
  while (b.size() < ifdOffset && b.size() < 64) b.push_back(0);
  // An override changes only the number announced; the entries written stay those passed in.
  put16(&b, countOverride >= 0 ? (unsigned)countOverride : (unsigned)entries.size(), big);
  for (const Entry& e : entries) {
    put16(&b, e.tag, big);
    put16(&b, e.type, big);
    put32(&b, e.count, big);
    put16(&b, e.value, big);
    put16(&b, 0, big);
  }
  put32(&b, 0, big);  // no next IFD
  return b;
}

Bytes segment(unsigned char marker, const Bytes& body) {
  Bytes b = {0xFF, marker};
  // The length counts its own two bytes but not the marker: app0's 14-byte body gives 16, stored
  // as 00 10.
  size_t length = body.size() + 2;
  b.push_back((unsigned char)(length >> 8));
  b.push_back((unsigned char)length);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Offsets inside the TIFF data count from its own first byte, after these six, so the default IFD
// offset of 8 needs no adjustment.
Bytes exifBody(const Bytes& tiffBytes) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  b.insert(b.end(), tiffBytes.begin(), tiffBytes.end());
  return b;
}

// The pieces are joined unchecked, so a lone 0xFF can be passed as a fill byte between segments.
Bytes jpeg(const std::vector<Bytes>& segments) {
  Bytes b = {0xFF, 0xD8};
  for (const Bytes& s : segments) b.insert(b.end(), s.begin(), s.end());
  const unsigned char scan[] = {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xD9};
  b.insert(b.end(), scan, scan + sizeof scan);
  return b;
}

Bytes app0() { return segment(0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}); }

Bytes withOrientation(bool big, unsigned value) {
  // The orientation stands between two other tags, so the reader has to step over an entry to find
  // it.
  return jpeg({app0(), segment(0xE1, exifBody(tiff(big, {{0x010F, 2, 4, 0x4142},
                                                          {0x0112, 3, 1, value},
                                                          {0x0131, 2, 4, 0}})))});
}

// Read from a heap block of exactly the bytes' size, so a read past them is caught.
int orientationOf(const Bytes& bytes) {
  std::vector<unsigned char> exact(bytes);
  exact.shrink_to_fit();
  // Empty input goes in as a null pointer with size 0.
  return exifOrientation(exact.empty() ? nullptr : exact.data(), exact.size());
}

TEST(ExifOrientation, ReadsEveryValueInBothByteOrders) {
  for (bool big : {false, true})
    for (unsigned v = 1; v <= 8; ++v)
      EXPECT_EQ((int)v, orientationOf(withOrientation(big, v))) << big << " " << v;
}

// An expected 0 means no orientation was found; the last two rows expect a real one.
struct BadCase {
  const char* name;
  Bytes bytes;
  int expected;
};

TEST(ExifOrientation, GivesNoneForWhatIsNotAnOrientation) {
  Bytes good = withOrientation(false, 6);
  // In big-endian order these value bytes are 00 06 00 00, so a reader that ignored the type and
  // took a SHORT would answer 6.
  Bytes longEntry =
      jpeg({segment(0xE1, exifBody(tiff(true, {{0x0112, 4, 1, 6}})))});  // LONG, not SHORT
  const BadCase cases[] = {
      {"empty", {}, 0},
      {"not a jpeg", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, 0},
      {"no exif", jpeg({app0()}), 0},
      {"value 0", withOrientation(false, 0), 0},
      {"value 9", withOrientation(true, 9), 0},
      {"value 0x0100", withOrientation(false, 0x100), 0},
      {"long type", longEntry, 0},
      {"count 2", jpeg({segment(0xE1, exifBody(tiff(false, {{0x0112, 3, 2, 6}})))}), 0},
      {"no orientation tag", jpeg({segment(0xE1, exifBody(tiff(false, {{0x0110, 3, 1, 6}})))}),
       0},
      {"bad byte order", jpeg({segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'M', 42, 0, 8,
                                                    0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0,
                                                    6, 0, 0, 0})}),
       0},
      {"bad magic", jpeg({segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 43, 0, 8, 0, 0,
                                               0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0})}),
       0},
      {"ifd offset past the segment",
       jpeg({segment(0xE1, exifBody(tiff(false, {{0x0112, 3, 1, 6}}, 0xFFFFFFF0)))}), 0},
      // 500 entries announced, one present: the reader stops at the segment's end.
      {"entry count past the segment",
       jpeg({segment(0xE1, exifBody(tiff(false, {{0x0110, 3, 1, 6}}, 8, 500)))}), 0},
      // The scan comes before the Exif segment: never looked at.
      {"exif after the scan",
       Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xE1, 0x00, 0x02, 0xFF, 0xD9}, 0},
      {"segment length past the data", Bytes(good.begin(), good.begin() + 30), 0},
      {"segment length below 2", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}, 0},
      {"junk where a marker must be", Bytes{0xFF, 0xD8, 0x00, 0xFF, 0xE1, 0x00, 0x02}, 0},
      {"only fill bytes", Bytes{0xFF, 0xD8, 0xFF, 0xFF, 0xFF}, 0},
      // An XMP APP1 first, then the Exif one; fill bytes before a marker.
      {"exif after another app1",
       jpeg({segment(0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/', 0}), Bytes{0xFF},
             segment(0xE1, exifBody(tiff(true, {{0x0112, 3, 1, 8}})))}),
       8},
      // Only the first Exif segment counts.
      {"two exif segments",
       jpeg({segment(0xE1, exifBody(tiff(false, {{0x0112, 3, 1, 3}}))),
             segment(0xE1, exifBody(tiff(false, {{0x0112, 3, 1, 6}})))}),
       3},
  };
  for (const BadCase& c : cases) EXPECT_EQ(c.expected, orientationOf(c.bytes)) << c.name;
}

// The IFD0's next pointer pointing at itself is never followed.
TEST(ExifOrientation, IgnoresALoopingIfdChain) {
  Bytes t = tiff(false, {{0x0110, 3, 1, 6}});
  // The next-IFD offset is the last four bytes, low byte first here, so this makes it 8, where
  // IFD0 starts.
  t[t.size() - 4] = 8;  // next IFD = IFD0 itself
  EXPECT_EQ(0, orientationOf(jpeg({segment(0xE1, exifBody(t))})));
}

TEST(ExifOrientation, EveryTruncationStaysInsideTheData) {
  for (bool big : {false, true}) {
    Bytes whole = withOrientation(big, 6);
    // Start marker 2, APP0 18, marker and length 4, signature 6, TIFF 50: the Exif segment ends at
    // byte 80 of 88. The three blank entries only give the TIFF its size.
    size_t exifEnd = 2 + app0().size() + 4 + 6 + tiff(big, {{0, 0, 0, 0}, {0, 0, 0, 0},
                                                            {0, 0, 0, 0}}).size();
    for (size_t n = 0; n < whole.size(); ++n) {
      int got = orientationOf(Bytes(whole.begin(), whole.begin() + n));
      // A cut inside the segment gives 0 even when the orientation entry is already complete,
      // because the announced length runs past the data. From 80 bytes on, only the scan is cut.
      EXPECT_EQ(n >= exifEnd ? 6 : 0, got) << n;
    }
  }
}

TEST(ExifOrientation, SaysWhichOrientationsTurnByAQuarter) {
  // 0 and 9 lie just outside the valid range and must not count as turned.
  for (int v = 0; v <= 9; ++v) EXPECT_EQ(v >= 5 && v <= 8, orientationSwapsSides(v)) << v;
}

}  // namespace
