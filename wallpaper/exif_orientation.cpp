/*
 * Finds the orientation in a JPEG's bytes in two stages. exifOrientation walks the marker segments
 * to the first APP1 that starts with the Exif signature, then tiffOrientation reads the TIFF
 * structure inside it, with offsets counted from that structure's own start. Both answer 0 for
 * whatever does not fit, and read16 and read32 check each offset they are given against the view's
 * size.
 */
#include "wallpaper/exif_orientation.h"

namespace {

const unsigned OrientationTag = 0x0112;
const unsigned TypeShort = 3;

struct TiffView {
  const unsigned char* data;
  size_t size;
  int bigEndian;
};

int read16(const TiffView& t, size_t at, unsigned* value) {
  // The first test keeps size - at from wrapping round when the offset lies past the end.
  if (at > t.size || t.size - at < 2) return 0;
  const unsigned char* p = t.data + at;
  *value = t.bigEndian ? (unsigned)(p[0] << 8 | p[1]) : (unsigned)(p[1] << 8 | p[0]);
  return 1;
}

int read32(const TiffView& t, size_t at, unsigned long* value) {
  if (at > t.size || t.size - at < 4) return 0;
  const unsigned char* p = t.data + at;
  unsigned long v = t.bigEndian
                        ? ((unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 |
                           (unsigned long)p[2] << 8 | p[3])
                        : ((unsigned long)p[3] << 24 | (unsigned long)p[2] << 16 |
                           (unsigned long)p[1] << 8 | p[0]);
  *value = v;
  return 1;
}

// The orientation in a TIFF structure (the Exif segment after its "Exif\0\0").
int tiffOrientation(const unsigned char* data, size_t size) {
  if (size < 8) return 0;
  TiffView t = {data, size, 0};
  if (data[0] == 'I' && data[1] == 'I') {
    t.bigEndian = 0;
  } else if (data[0] == 'M' && data[1] == 'M') {
    t.bigEndian = 1;
  } else {
    return 0;
  }
  unsigned magic;
  unsigned long ifd;
  if (!read16(t, 2, &magic) || magic != 42 || !read32(t, 4, &ifd)) return 0;
  unsigned count;
  if (ifd >= size || !read16(t, (size_t)ifd, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    // Entries of 12 bytes follow the 2-byte count: with the IFD at 8, entry 1 starts at 8 + 2 + 12
    // = 22.
    size_t entry = (size_t)ifd + 2 + (size_t)i * 12;
    unsigned tag, type;
    unsigned long values;
    if (!read16(t, entry, &tag) || !read16(t, entry + 2, &type) || !read32(t, entry + 4, &values))
      return 0;  // truncated IFD
    if (tag != OrientationTag) continue;
    unsigned orientation;
    // A single SHORT sits in the first two bytes of the entry's 4-byte value field, in the file's
    // byte order, so there is no offset to follow.
    if (type != TypeShort || values != 1 || !read16(t, entry + 8, &orientation)) return 0;
    return orientation >= 1 && orientation <= 8 ? (int)orientation : 0;
  }
  return 0;
}

}  // namespace

int exifOrientation(const unsigned char* data, size_t size) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  size_t at = 2;
  while (at < size) {
    if (data[at] != 0xFF) return 0;  // not a marker where one must be
    while (at < size && data[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return 0;
    unsigned char marker = data[at++];
    // These markers stand alone; reading a length after one would skip into unrelated bytes.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xDA || marker == 0xD9) return 0;  // the scan or the end: no Exif before it
    if (size - at < 2) return 0;
    // The length counts its own two bytes, so 34 means 32 bytes of body, and `at` plus the length
    // is where the next marker starts.
    size_t length = (size_t)(data[at] << 8 | data[at + 1]);
    if (length < 2 || length > size - at) return 0;  // truncated segment
    const unsigned char* body = data + at + 2;
    size_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= 6 && body[0] == 'E' && body[1] == 'x' && body[2] == 'i' &&
        body[3] == 'f' && body[4] == 0 && body[5] == 0)
      return tiffOrientation(body + 6, bodySize - 6);
    at += length;
  }
  return 0;
}

int orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
