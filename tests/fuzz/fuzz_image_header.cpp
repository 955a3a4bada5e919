// The image header reader on any bytes.
//
// Input: the file's bytes.
//
// Properties: the reader makes a bounded number of reads; it gives one of its results; a size it
// gives has both sides positive, an orientation of 1 to 8 (only for a JPEG other than 1), a known
// format; and bytes added after a file whose size was read change neither the format nor the
// sides (the size comes from the header alone).
#include <stdint.h>
#include <string.h>

#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "wallpaper/exif_orientation.h"
#include "wallpaper/image_header.h"

namespace {

struct Counted {
  const uint8_t* bytes;
  size_t length;
  long reads;
};

int readCounted(void* context, uint64_t offset, void* buffer, int size) {
  Counted* file = (Counted*)context;
  ++file->reads;
  FUZZ_CHECK(size > 0 && size <= ExifHeadBytes);
  if (offset >= file->length) return 0;
  size_t count = file->length - (size_t)offset < (size_t)size ? file->length - (size_t)offset
                                                               : (size_t)size;
  memcpy(buffer, file->bytes + offset, count);
  return (int)count;
}

int readFile(const uint8_t* bytes, size_t length, ImageHeader* header, long* reads) {
  Counted file = {bytes, length, 0};
  ImageSource source = {readCounted, &file};
  int result = readImageHeader(&source, header);
  *reads = file.reads;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageHeader header;
  long reads;
  int result = readFile(data, size, &header, &reads);
  FUZZ_CHECK(result >= ImageHeaderOk && result <= ImageHeaderCorrupt);
  // 4096 segments of at most three reads, the fill bytes, the lead and the EXIF head.
  FUZZ_CHECK(reads <= 4096 * 3 + 1024 + 4);
  FUZZ_CHECK((result == ImageHeaderEmpty) == (size == 0));
  if (result != ImageHeaderOk) return 0;
  FUZZ_CHECK(header.width > 0 && header.height > 0);
  FUZZ_CHECK(header.orientation >= 1 && header.orientation <= 8);
  FUZZ_CHECK(header.format >= ImagePng && header.format <= ImageGif);
  FUZZ_CHECK(header.format == ImageJpeg || header.orientation == 1);

  std::vector<uint8_t> longer(data, data + size);
  longer.insert(longer.end(), 64, 0xA5);
  ImageHeader again;
  FUZZ_CHECK(readFile(longer.data(), longer.size(), &again, &reads) == ImageHeaderOk);
  FUZZ_CHECK(again.format == header.format);
  // An EXIF segment after the frame, cut short by the file's end, can be whole now: only the
  // orientation may differ.
  FUZZ_CHECK((again.width == header.width && again.height == header.height) ||
             (again.width == header.height && again.height == header.width));
  return 0;
}
