// The image header reader on files made here byte by byte: each format's size, the JPEG walk to
// its frame header past other segments, the EXIF orientations that swap the sides, and every
// truncation and corruption answered as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wallpaper/image_header.h"

namespace {

// Builds small PNG, GIF, BMP and JPEG files in memory and checks what readImageHeaderBytes answers
// for them, whole, damaged or cut short, and which names isImageFileName accepts. The builders
// append fields in file order through put16 and put32, which take the byte order on every call
// because the formats differ in it. A JPEG is nested: exif and frame make segment bodies, segment
// adds marker and length, and jpeg strings the segments together. The cut test relies on the
// builders' exact offsets, so a field added ahead of a size moves its limits too.
typedef std::vector<unsigned char> Bytes;

void put16(Bytes& b, unsigned v, bool big) {
  if (big) {
    b.push_back((unsigned char)(v >> 8));
    b.push_back((unsigned char)v);
  } else {
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
  }
}

// The halves go out in the order asked for, and put16 orders the bytes within each: 13 becomes 00
// 00 00 0D when big and 0D 00 00 00 otherwise.
void put32(Bytes& b, uint32_t v, bool big) {
  if (big) {
    put16(b, v >> 16, true);
    put16(b, v & 0xFFFF, true);
  } else {
    put16(b, v & 0xFFFF, false);
    put16(b, v >> 16, false);
  }
}

void append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

Bytes png(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The chunk length counts only the data after the type: 4 bytes of width, 4 of height and the 5
  // appended below.
  put32(b, 13, true);
  append(b, "IHDR");
  put32(b, width, true);
  put32(b, height, true);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  append(b, std::string("\x08\x06\x00\x00\x00", 5));
  put32(b, 0, true);  // the checksum: not read
  return b;
}

Bytes gif(unsigned width, unsigned height, const char* version = "GIF89a") {
  Bytes b;
  append(b, version);
  put16(b, width, false);
  put16(b, height, false);
  append(b, std::string("\x80\x00\x00", 3));
  return b;
}

// Negative sizes go in as their two's complement bits, which is how a top-down height of -600 is
// stored.
Bytes bmp(int32_t width, int32_t height, uint32_t dibSize = 40) {
  Bytes b = {'B', 'M'};
  put32(b, 0, false);
  put32(b, 0, false);
  put32(b, 14 + dibSize, false);
  put32(b, dibSize, false);
  // The 12-byte core header has 16-bit sizes, so its height ends at byte 22 rather than 26.
  if (dibSize == 12) {
    put16(b, (unsigned)width, false);
    put16(b, (unsigned)height, false);
  } else {
    put32(b, (uint32_t)width, false);
    put32(b, (uint32_t)height, false);
  }
  // Pads the rest of the header and 4 bytes more with zeros. Even for dibSize 8 nothing written is
  // cut off: 14 + 8 + 4 is exactly the 26 bytes already there.
  b.resize(14 + dibSize + 4, 0);
  return b;
}

// The length counts its own two bytes but not the marker, so a body of 65 bytes is written with
// length 67. It has 16 bits, so a body may hold at most 65533 bytes.
void segment(Bytes& b, unsigned marker, const Bytes& body) {
  b.push_back(0xFF);
  b.push_back((unsigned char)marker);
  put16(b, (unsigned)body.size() + 2, true);
  b.insert(b.end(), body.begin(), body.end());
}

// An EXIF APP1 body with IFD0 holding `before` other entries and then the orientation (type 3).
Bytes exif(unsigned orientation, bool big, int before = 1, unsigned type = 3) {
  Bytes b;
  append(b, std::string("Exif\0\0", 6));
  append(b, big ? "MM" : "II");
  put16(b, 42, big);
  // The offset counts from the byte order mark, not from "Exif", so IFD0 starts at byte 14 of the
  // body.
  put32(b, 8, big);
  put16(b, (unsigned)before + 1, big);
  for (int i = 0; i < before; ++i) {
    put16(b, 0x010F, big);  // the maker's name: any other tag
    put16(b, 2, big);
    put32(b, 4, big);
    put32(b, 0, big);
  }
  put16(b, 0x0112, big);
  put16(b, type, big);
  put32(b, 1, big);
  // A SHORT fills the first two of the four value bytes, in either byte order. A big-endian LONG 6
  // is 00 00 00 06, whose first two bytes read as 0; in little-endian they would still read as 6,
  // which is why the LONG case below is big-endian.
  if (type == 3) {
    put16(b, orientation, big);
    put16(b, 0, big);
  } else {
    put32(b, orientation, big);
  }
  put32(b, 0, big);  // no next IFD
  return b;
}

// Height comes before width. The body is 15 bytes: precision, two 16-bit sizes, the component
// count and three bytes for each of 3 components.
Bytes frame(unsigned width, unsigned height) {
  Bytes body = {8};
  put16(body, height, true);
  put16(body, width, true);
  body.push_back(3);
  for (int i = 0; i < 9; ++i) body.push_back(0x11);
  return body;
}

// SOI, APP0, an optional APP1, a quantisation table, the frame (SOF0 or another), a scan.
Bytes jpeg(unsigned width, unsigned height, const Bytes& app1 = Bytes(), unsigned sof = 0xC0) {
  Bytes b = {0xFF, 0xD8};
  Bytes jfif;
  append(jfif, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14));
  segment(b, 0xE0, jfif);
  if (!app1.empty()) segment(b, 0xE1, app1);
  segment(b, 0xDB, Bytes(65, 1));
  segment(b, sof, frame(width, height));
  segment(b, 0xDA, Bytes(10, 0));
  b.insert(b.end(), 40, 0x55);
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

struct HeaderCase {
  const char* what;
  Bytes bytes;
  int result;
  int format;
  // The size expected after orientation is applied: 400x300 stored with orientation 6 is listed as
  // 300x400.
  int32_t width, height;
  int orientation;
};


std::vector<HeaderCase> cases() {
  Bytes fills = jpeg(640, 480);
  fills.insert(fills.begin() + 2, {0xFF, 0xFF, 0xFF});  // fill bytes before APP0's marker
  // Erasing one of the four 0xFF now in a row leaves FF D8 FF FF FF E0: two fill bytes, then the
  // marker's own 0xFF.
  fills.erase(fills.begin() + 5);
  Bytes restart = {0xFF, 0xD8, 0xFF, 0xD0};  // a marker without a length
  Bytes restartTail = jpeg(10, 20);
  restart.insert(restart.end(), restartTail.begin() + 2, restartTail.end());
  Bytes noFrame = {0xFF, 0xD8};
  segment(noFrame, 0xE0, Bytes(14, 0));
  noFrame.push_back(0xFF);
  noFrame.push_back(0xD9);
  Bytes scanFirst = {0xFF, 0xD8};
  segment(scanFirst, 0xDA, Bytes(10, 0));
  Bytes badMarker = {0xFF, 0xD8, 0x12, 0x34, 0, 4};
  // A length of 1 can't even cover the length field itself.
  Bytes shortLength = {0xFF, 0xD8, 0xFF, 0xE0, 0, 1};
  Bytes shortFrame = {0xFF, 0xD8};
  // Four bytes hold the precision, the height and only half of the width.
  segment(shortFrame, 0xC0, Bytes(4, 1));
  Bytes exifPastSegment = exif(6, false, 3);
  // Byte 20 falls inside the first 12-byte entry, which starts at 16, while the count still
  // promises four entries.
  exifPastSegment.resize(20);  // the IFD's entries run past the segment: not read
  // Corrupt rows still expect the recognised format; only empty input and non-images expect
  // ImageUnknown.
  return {
      {"PNG", png(4000, 3000), ImageHeaderOk, ImagePng, 4000, 3000, 1},
      {"PNG of 65535x1", png(65535, 1), ImageHeaderOk, ImagePng, 65535, 1, 1},
      {"PNG of width 0", png(0, 10), ImageHeaderCorrupt, ImagePng, 0, 0, 1},
      {"PNG past 31 bits", png(0x80000000u, 10), ImageHeaderCorrupt, ImagePng, 0, 0, 1},
      {"PNG without IHDR first", [] { Bytes b = png(5, 5); b[12] = 'X'; return b; }(),
       ImageHeaderCorrupt, ImagePng, 0, 0, 1},
      {"GIF89a", gif(320, 200), ImageHeaderOk, ImageGif, 320, 200, 1},
      {"GIF87a", gif(1, 1, "GIF87a"), ImageHeaderOk, ImageGif, 1, 1, 1},
      {"GIF of another version", gif(1, 1, "GIF88a"), ImageHeaderCorrupt, ImageGif, 0, 0, 1},
      {"GIF of height 0", gif(5, 0), ImageHeaderCorrupt, ImageGif, 0, 0, 1},
      {"BMP", bmp(1920, 1080), ImageHeaderOk, ImageBmp, 1920, 1080, 1},
      {"BMP top-down", bmp(800, -600), ImageHeaderOk, ImageBmp, 800, 600, 1},
      {"BMP with a V5 header", bmp(3, 7, 124), ImageHeaderOk, ImageBmp, 3, 7, 1},
      {"BMP with a core header", bmp(64, 32, 12), ImageHeaderOk, ImageBmp, 64, 32, 1},
      {"BMP of negative width", bmp(-5, 5), ImageHeaderCorrupt, ImageBmp, 0, 0, 1},
      {"BMP of height INT32_MIN", bmp(5, INT32_MIN), ImageHeaderCorrupt, ImageBmp, 0, 0, 1},
      {"BMP with an unknown header size", bmp(5, 5, 8), ImageHeaderCorrupt, ImageBmp, 0, 0, 1},
      {"JPEG", jpeg(4000, 3000), ImageHeaderOk, ImageJpeg, 4000, 3000, 1},
      {"JPEG progressive", jpeg(123, 45, Bytes(), 0xC2), ImageHeaderOk, ImageJpeg, 123, 45, 1},
      {"JPEG with fill bytes", fills, ImageHeaderOk, ImageJpeg, 640, 480, 1},
      {"JPEG with a restart marker", restart, ImageHeaderOk, ImageJpeg, 10, 20, 1},
      {"JPEG with orientation 3", jpeg(400, 300, exif(3, false)), ImageHeaderOk, ImageJpeg, 400,
       300, 3},
      {"JPEG with orientation 6 (II)", jpeg(400, 300, exif(6, false)), ImageHeaderOk, ImageJpeg,
       300, 400, 6},
      {"JPEG with orientation 8 (MM)", jpeg(400, 300, exif(8, true, 4)), ImageHeaderOk, ImageJpeg,
       300, 400, 8},
      {"JPEG with orientation 5 (MM, alone)", jpeg(400, 300, exif(5, true, 0)), ImageHeaderOk,
       ImageJpeg, 300, 400, 5},
      {"JPEG with orientation 6 as LONG (the module reads SHORT)",
       jpeg(400, 300, exif(6, true, 0, 4)), ImageHeaderOk, ImageJpeg, 400, 300, 1},
      {"JPEG with orientation 9 (none)", jpeg(400, 300, exif(9, false)), ImageHeaderOk, ImageJpeg,
       400, 300, 1},
      {"JPEG whose IFD runs past its segment", jpeg(400, 300, exifPastSegment), ImageHeaderOk,
       ImageJpeg, 400, 300, 1},
      {"JPEG without a frame", noFrame, ImageHeaderCorrupt, ImageJpeg, 0, 0, 1},
      {"JPEG with the scan first", scanFirst, ImageHeaderCorrupt, ImageJpeg, 0, 0, 1},
      {"JPEG with a byte where a marker belongs", badMarker, ImageHeaderCorrupt, ImageJpeg, 0, 0, 1},
      {"JPEG with a length below 2", shortLength, ImageHeaderCorrupt, ImageJpeg, 0, 0, 1},
      {"JPEG with a frame header too short", shortFrame, ImageHeaderCorrupt, ImageJpeg, 0, 0, 1},
      {"JPEG of height 0 (given later)", jpeg(10, 0), ImageHeaderCorrupt, ImageJpeg, 0, 0, 1},
      {"zero bytes", Bytes(), ImageHeaderEmpty, ImageUnknown, 0, 0, 1},
      {"a text file", [] { Bytes b; append(b, "kValeWallpaper x.png\n"); return b; }(),
       ImageHeaderNotImage, ImageUnknown, 0, 0, 1},
      {"one byte", Bytes(1, 0xFF), ImageHeaderNotImage, ImageUnknown, 0, 0, 1},
  };
}

TEST(ImageHeader, ReadsEachFormatsSizeAndRefusesBrokenOnes) {
  for (const HeaderCase& c : cases()) {
    ImageHeader header;
    // For the empty row data() may be null, with a size of 0.
    int result = readImageHeaderBytes(c.bytes.data(), c.bytes.size(), &header);
    EXPECT_EQ(c.result, result) << c.what;
    EXPECT_EQ(c.format, header.format) << c.what;
    // Sizes and orientation are compared only on success, so those columns in the refused rows are
    // not checked.
    if (c.result == ImageHeaderOk) {
      EXPECT_EQ(c.width, header.width) << c.what;
      EXPECT_EQ(c.height, header.height) << c.what;
      EXPECT_EQ(c.orientation, header.orientation) << c.what;
    }
  }
}

// Every file cut short before the end of the bytes that hold its size reads as truncated, and
// never as a size: for each format, each cut.
TEST(ImageHeader, EveryCutBeforeTheSizeIsTruncated) {
  struct Whole {
    const char* what;
    Bytes bytes;
    size_t sizeEnd;  // the first length at which the size can be read
  };
  Bytes exifJpeg = jpeg(400, 300, exif(6, true, 3));
  size_t frameAt = 0;
  // Starts past the SOI, so 0 can stand for "not found". The last match wins, and nothing jpeg
  // writes after the frame contains FF C0.
  for (size_t i = 2; i + 1 < exifJpeg.size(); ++i) {
    if (exifJpeg[i] == 0xFF && exifJpeg[i + 1] == 0xC0) frameAt = i;
  }
  ASSERT_NE(0u, frameAt);
  // Each limit is the offset just past the later of the two size fields: PNG 8 + 4 + 4 + 8 = 24,
  // GIF 6 + 4 = 10. For JPEG, the marker, length, precision, height and width take 2 + 2 + 1 + 2 +
  // 2 = 9 bytes, so the size must be readable before the frame segment is complete.
  const Whole wholes[] = {{"PNG", png(10, 10), 24},
                          {"GIF", gif(10, 10), 10},
                          {"BMP", bmp(10, 10), 26},
                          {"BMP core", bmp(10, 10, 12), 22},
                          {"JPEG with EXIF", exifJpeg, frameAt + 9}};
  for (const Whole& whole : wholes) {
    // Starts at 4 because a shorter start may not identify a format: the single byte 0xFF is
    // expected to be no image at all.
    for (size_t cut = 4; cut < whole.sizeEnd; ++cut) {
      ImageHeader header;
      EXPECT_EQ(ImageHeaderTruncated, readImageHeaderBytes(whole.bytes.data(), cut, &header))
          << whole.what << " cut at " << cut;
    }
    ImageHeader header;
    EXPECT_EQ(ImageHeaderOk, readImageHeaderBytes(whole.bytes.data(), whole.sizeEnd, &header))
        << whole.what;
  }
}

// A JPEG of many segments, each of them skipped by its length, is walked to its frame; one of
// more segments than the walk allows is refused rather than read on without end.
TEST(ImageHeader, TheJpegWalkIsBounded) {
  Bytes many = {0xFF, 0xD8};
  for (int i = 0; i < 4000; ++i) segment(many, 0xFE, Bytes(1, 'c'));  // comments
  segment(many, 0xC0, frame(7, 9));
  ImageHeader header;
  ASSERT_EQ(ImageHeaderOk, readImageHeaderBytes(many.data(), many.size(), &header));
  EXPECT_EQ(7, header.width);
  Bytes endless = {0xFF, 0xD8};
  for (int i = 0; i < 5000; ++i) segment(endless, 0xFE, Bytes());
  // A valid frame ends this file too, so only the number of segments can make it corrupt. The two
  // loops place the walk's limit between 4000 and 5000 skipped segments.
  segment(endless, 0xC0, frame(7, 9));
  EXPECT_EQ(ImageHeaderCorrupt, readImageHeaderBytes(endless.data(), endless.size(), &header));
}

TEST(ImageHeader, TellsImagesByTheirExtension) {
  for (const char* name : {"a.png", "B.JPG", "c.d.jpeg", "x.Bmp", "y.gif", "z.webp", "h.HEIC",
                           "t.tiff", "p.jfif"}) {
    EXPECT_TRUE(isImageFileName(name)) << name;
  }
  // The last name has byte 0x0E where the dot belongs. It differs from '.' (0x2E) only in bit
  // 0x20, the bit that separates upper from lower case letters, so folding case over the dot as
  // well would wrongly accept it.
  for (const char* name : {"png", ".png.txt", "notes.txt", "a.pn", "", "a.jpeg~", "a\x0ejpg"}) {
    EXPECT_FALSE(isImageFileName(name)) << name;
  }
}

}  // namespace
