/*
 * Tells an image's format from its first bytes, then its size from the header of that format.
 * readImageHeader reads one short lead that is enough for PNG, GIF and BMP; a JPEG's frame header
 * can lie far into the file, so readJpeg goes back to the source and hops from segment to segment.
 * The sides count only when the result is ImageHeaderOk, since a reader may stop before or after
 * setting them. File bytes come through the ImageSource callback, which readImageHeaderBytes backs
 * with memory.
 */
#include "wallpaper/image_header.h"

#include <stdlib.h>
#include <string.h>

#include "wallpaper/exif_orientation.h"

enum {
  LeadBytes = 26,        // the most any signature and size need: BMP's file and DIB headers
  MaxJpegSegments = 4096,
  MaxJpegFill = 1024,    // 0xFF fill bytes before markers, in all
};

// These four put the value together byte by byte, so neither the machine's byte order nor the
// alignment of the pointer matters.
static uint32_t be16(const unsigned char* b) { return (uint32_t)b[0] << 8 | b[1]; }
static uint32_t be32(const unsigned char* b) { return be16(b) << 16 | be16(b + 2); }
static uint32_t le16(const unsigned char* b) { return (uint32_t)b[1] << 8 | b[0]; }
static uint32_t le32(const unsigned char* b) { return le16(b + 2) << 16 | le16(b); }

// Exactly `size` bytes at `offset`, or 0.
static int readExactly(const ImageSource* source, uint64_t offset, void* buffer, int size) {
  return source->readAt(source->context, offset, buffer, size) == size;
}

// The 24 bytes are the signature (8), the chunk's length and type (4 + 4) and the two big-endian
// sides (4 + 4). Sides above 0x7FFFFFFF are refused because they would not fit the int32_t fields.
static int readPng(const unsigned char* lead, int count, ImageHeader* header) {
  static const unsigned char Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (count < 24) return ImageHeaderTruncated;
  if (memcmp(lead, Signature, 8) != 0 || memcmp(lead + 12, "IHDR", 4) != 0) {
    return ImageHeaderCorrupt;
  }
  uint32_t width = be32(lead + 16), height = be32(lead + 20);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    return ImageHeaderCorrupt;
  }
  header->width = (int32_t)width;
  header->height = (int32_t)height;
  return ImageHeaderOk;
}

// The caller has matched "GIF8" already, so just the version's last two characters are left to
// check.
static int readGif(const unsigned char* lead, int count, ImageHeader* header) {
  if (count < 10) return ImageHeaderTruncated;
  if (memcmp(lead + 4, "7a", 2) != 0 && memcmp(lead + 4, "9a", 2) != 0) return ImageHeaderCorrupt;
  header->width = (int32_t)le16(lead + 6);
  header->height = (int32_t)le16(lead + 8);
  return header->width == 0 || header->height == 0 ? ImageHeaderCorrupt : ImageHeaderOk;
}

static int readBmp(const unsigned char* lead, int count, ImageHeader* header) {
  if (count < 18) return ImageHeaderTruncated;
  uint32_t dibSize = le32(lead + 14);
  if (dibSize == 12) {  // the OS/2 core header: 16-bit sides
    if (count < 22) return ImageHeaderTruncated;
    header->width = (int32_t)le16(lead + 18);
    header->height = (int32_t)le16(lead + 20);
  } else if (dibSize >= 16) {
    if (count < 26) return ImageHeaderTruncated;
    // Read as signed, since a negative height is legal; INT32_MIN is refused because its positive
    // counterpart does not fit an int32_t.
    int64_t width = (int32_t)le32(lead + 18), height = (int32_t)le32(lead + 22);
    if (width <= 0 || height == INT32_MIN) return ImageHeaderCorrupt;
    header->width = (int32_t)width;
    header->height = (int32_t)(height < 0 ? -height : height);  // negative: stored top-down
  } else {
    return ImageHeaderCorrupt;
  }
  return header->width == 0 || header->height == 0 ? ImageHeaderCorrupt : ImageHeaderOk;
}

// The orientation as the module reads it: its own EXIF reader over the same head of the file.
static int jpegOrientation(const ImageSource* source) {
  unsigned char* head = (unsigned char*)malloc(ExifHeadBytes);
  // Without memory the image counts as unturned rather than unreadable.
  if (head == 0) return 1;
  int count = source->readAt(source->context, 0, head, ExifHeadBytes);
  int orientation = exifOrientation(head, count > 0 ? (size_t)count : 0);
  free(head);
  return orientation != 0 ? orientation : 1;
}

static int isFrameMarker(unsigned marker) {
  // 0xC4, 0xC8 and 0xCC lie in the same range but are not frame headers (Huffman tables, a
  // reserved code, arithmetic coding conditioning), so a size taken from them would be nonsense.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The markers from the start of the file up to the first frame header, each segment skipped by
// its length.
static int readJpeg(const ImageSource* source, ImageHeader* header) {
  uint64_t at = 2;
  int fill = 0;
  for (int segment = 0; segment < MaxJpegSegments; ++segment) {
    unsigned char mark[2];
    if (!readExactly(source, at, mark, 2)) return ImageHeaderTruncated;
    if (mark[0] != 0xFF) return ImageHeaderCorrupt;
    for (; mark[1] == 0xFF; ++fill) {
      if (fill == MaxJpegFill) return ImageHeaderCorrupt;
      // One byte on, not two: in FF FF C0 the second FF may itself begin the marker, and the next
      // read gives FF C0.
      ++at;
      if (!readExactly(source, at, mark, 2)) return ImageHeaderTruncated;
    }
    unsigned marker = mark[1];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length of their own
      at += 2;
      continue;
    }
    // A second start, the end or the scan before any frame header: no size to be had.
    if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
      return ImageHeaderCorrupt;
    }
    unsigned char size[2];
    if (!readExactly(source, at + 2, size, 2)) return ImageHeaderTruncated;
    uint32_t length = be16(size);
    if (length < 2) return ImageHeaderCorrupt;
    if (isFrameMarker(marker)) {
      unsigned char frame[5];
      // Eight bytes hold the length itself (2), the precision (1), the height and width (2 + 2)
      // and the component count (1).
      if (length < 8) return ImageHeaderCorrupt;
      if (!readExactly(source, at + 4, frame, 5)) return ImageHeaderTruncated;
      // Height comes before width here; frame[0] is the sample precision.
      int32_t height = (int32_t)be16(frame + 1), width = (int32_t)be16(frame + 3);
      if (width == 0 || height == 0) return ImageHeaderCorrupt;  // 0: a height given later (DNL)
      // Asked for only once a usable frame header is found, so a broken file does not cost the
      // large read.
      header->orientation = jpegOrientation(source);
      int turned = orientationSwapsSides(header->orientation);
      header->width = turned ? height : width;
      header->height = turned ? width : height;
      return ImageHeaderOk;
    }
    // The marker's two bytes are not part of the length: from 2, a length of 16 leads to 20.
    at += 2 + (uint64_t)length;
  }
  return ImageHeaderCorrupt;
}

int readImageHeader(const ImageSource* source, ImageHeader* header) {
  memset(header, 0, sizeof *header);
  header->orientation = 1;
  unsigned char lead[LeadBytes];
  int count = source->readAt(source->context, 0, lead, LeadBytes);
  // A source gives 0 on a read error too, so that also reports as empty.
  if (count <= 0) return ImageHeaderEmpty;
  if (count >= 4 && memcmp(lead, "\x89PNG", 4) == 0) {
    header->format = ImagePng;
    return readPng(lead, count, header);
  }
  if (count >= 2 && lead[0] == 0xFF && lead[1] == 0xD8) {
    header->format = ImageJpeg;
    return readJpeg(source, header);
  }
  if (count >= 2 && lead[0] == 'B' && lead[1] == 'M') {
    header->format = ImageBmp;
    return readBmp(lead, count, header);
  }
  if (count >= 4 && memcmp(lead, "GIF8", 4) == 0) {
    header->format = ImageGif;
    return readGif(lead, count, header);
  }
  return ImageHeaderNotImage;
}

struct MemoryBytes {
  const unsigned char* bytes;
  size_t length;
};

// Follows the ImageReadAt contract: a request running over the end is cut to what is left, so 26
// bytes asked at offset 0 of a 10-byte array give 10. The offset is tested before the subtraction,
// which therefore cannot wrap.
static int readMemoryAt(void* context, uint64_t offset, void* buffer, int size) {
  const MemoryBytes* memory = (const MemoryBytes*)context;
  if (size <= 0 || offset >= memory->length) return 0;
  size_t left = memory->length - (size_t)offset;
  size_t count = left < (size_t)size ? left : (size_t)size;
  memcpy(buffer, memory->bytes + offset, count);
  return (int)count;
}

int readImageHeaderBytes(const unsigned char* bytes, size_t length, ImageHeader* header) {
  MemoryBytes memory = {bytes, length};
  ImageSource source = {readMemoryAt, &memory};
  return readImageHeader(&source, header);
}

const char* imageFormatName(int format) {
  switch (format) {
    case ImagePng: return "PNG";
    case ImageJpeg: return "JPEG";
    case ImageBmp: return "BMP";
    case ImageGif: return "GIF";
    default: return "unknown";
  }
}

// Changes ASCII letters only, so the answer does not depend on the locale.
static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

int isImageFileName(const char* name) {
  static const char* const Extensions[] = {".bmp", ".dib", ".gif", ".jpg",  ".jpeg",
                                           ".jpe", ".jfif", ".png", ".tif", ".tiff",
                                           ".ico", ".heic", ".heif", ".webp", ".avif",
                                           ".jxr", ".wdp"};
  size_t length = strlen(name);
  for (const char* extension : Extensions) {
    size_t size = strlen(extension);
    // Something must stand before the extension: a file named just ".png" does not count.
    if (length <= size) continue;
    const char* tail = name + length - size;
    size_t i = 0;
    while (i < size && lowerAscii(tail[i]) == extension[i]) ++i;
    if (i == size) return 1;
  }
  return 0;
}
