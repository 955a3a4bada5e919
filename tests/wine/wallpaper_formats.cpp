/*
 * Turns a caller's pixel function into small image files in chosen formats, and reads single
 * pixels back through the Windows Imaging Component (WIC). Colours travel as 32-bit values with
 * alpha in the top byte, then red, green and blue. The PNG and BMP writers build the whole file in
 * a string and hand it to writeFile; the JPEG and GIF writers go through encode, which calls
 * writeFrame once per frame. The functions that can fail share one convention: false comes with a
 * text in the error string.
 */
#include "wallpaper_formats.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <stdio.h>

#include <vector>

#include "harness/test_files.h"

namespace {

// --- PNG, byte by byte

uint32_t crc32Of(const std::string& bytes) {
  static uint32_t table[256];
  // Entry 0 is zero even in a finished table, so entry 1, which is not, tells whether the table
  // has been built.
  if (table[1] == 0) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  // PNG's CRC starts from all ones and is inverted at the end; the bytes go through as unsigned,
  // since a negative char would spoil the table index.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 255] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string bigEndian32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = (char)(v >> (24 - 8 * i));
  return s;
}

// The length counts the data alone, while the CRC covers the four type letters and the data. An
// empty chunk such as IEND still carries its type and a CRC.
std::string chunk(const char* type, const std::string& data) {
  std::string body = std::string(type, 4) + data;
  return bigEndian32((uint32_t)data.size()) + body + bigEndian32(crc32Of(body));
}

// zlib with stored (uncompressed) blocks.
std::string zlibStored(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t at = 0;
  // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465, only
  // the second marked last. Testing at the end of the loop gives empty input the one final block
  // that zlib still requires.
  do {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool last = at + n == raw.size();
    out += (char)(last ? 1 : 0);
    out += (char)(n & 255);
    out += (char)(n >> 8);
    // The length is followed by its complement, low byte first like the length itself; a decoder
    // rejects the block when the two disagree.
    out += (char)(~n & 255);
    out += (char)((~n >> 8) & 255);
    out += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  // The Adler-32 sum of the uncompressed bytes closes the stream, high byte first, unlike the
  // block lengths above.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return out + bigEndian32(b << 16 | a);
}

// Appends `bits` (1..16) of `value` to a row packed most significant bit first.
void putBits(std::string* row, int* used, uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    // A new byte starts whenever the bit count reaches a multiple of 8. The count covers pixel
    // bits only, so a filter byte already in the row is left alone. Writing 5 in 3 bits to a fresh
    // row sets 0x80 and 0x20, giving 0xA0.
    if (*used % 8 == 0) row->push_back('\0');
    if ((value >> i) & 1) (*row)[row->size() - 1] |= (char)(0x80 >> (*used % 8));
    ++*used;
  }
}

// The first column and row of a pass, and the steps from there to its next column and row.
struct Adam7Pass {
  int x, y, dx, dy;
};

}  // namespace

bool writePng(const std::string& path, int width, int height, PngColourType type, int bitDepth,
              bool interlaced, const PixelAt& pixel, std::string* error) {
  std::vector<uint32_t> palette;
  // The palette is collected before any row is packed, in order of first appearance. Whole values
  // are compared, so the same red, green and blue with another alpha takes its own entry. More
  // than 16 entries at 4 bits, for example, fails here before a file is written.
  if (type == PngPalette) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t c = pixel(x, y);
        size_t i = 0;
        while (i < palette.size() && palette[i] != c) ++i;
        if (i == palette.size()) palette.push_back(c);
      }
    if (palette.size() > (1u << bitDepth)) {
      *error = "too many colours for a palette of " + std::to_string(bitDepth) + " bits";
      return false;
    }
  }
  auto sample = [&](int x, int y, std::string* row, int* used) {
    uint32_t c = pixel(x, y);
    uint32_t max = (1u << bitDepth) - 1;
    auto channel = [&](int shift) {
      uint32_t v = (c >> shift) & 255;
      // Scales 8 bits to the sample depth. At 16 bits, 257 repeats the byte, so 255 becomes 65535;
      // at 4 bits 128 gives 128 * 15 / 255 = 7; at 1 bit only 255 gives 1.
      putBits(row, used, bitDepth == 16 ? v * 257 : v * max / 255, bitDepth);
    };
    switch (type) {
      case PngPalette: {
        // The search has no end test: it relies on the pixel function returning the same colour
        // for a position as it did when the palette was collected.
        uint32_t i = 0;
        while (palette[i] != c) ++i;
        putBits(row, used, i, bitDepth);
        break;
      }
      case PngGrey: channel(16); break;
      case PngRgb: channel(16); channel(8); channel(0); break;
      case PngRgba: channel(16); channel(8); channel(0); channel(24); break;
    }
  };
  std::string raw;
  const Adam7Pass whole[] = {{0, 0, 1, 1}};
  // The seven passes of PNG's Adam7 interlacing, in file order. Together they visit each pixel
  // once: in a 5 x 5 image the first pass holds only (0,0) and the second only (4,0).
  const Adam7Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Adam7Pass* passes = interlaced ? adam7 : whole;
  int passCount = interlaced ? 7 : 1;
  for (int p = 0; p < passCount; ++p) {
    const Adam7Pass& pass = passes[p];
    if (pass.x >= width || pass.y >= height) continue;  // an empty pass has no rows at all
    for (int y = pass.y; y < height; y += pass.dy) {
      std::string row(1, '\0');  // filter: none
      // Each row of each pass starts on a byte boundary, so the bit count starts again with the
      // new row.
      int used = 0;
      for (int x = pass.x; x < width; x += pass.dx) sample(x, y, &row, &used);
      raw += row;
    }
  }
  std::string header = bigEndian32((uint32_t)width) + bigEndian32((uint32_t)height);
  header += (char)bitDepth;
  // The enum value is written as it stands, so PngColourType has to keep the PNG standard's own
  // colour type numbers.
  header += (char)type;
  // The compression and filter methods, both 0. The explicit length is needed because a plain
  // literal would end at its first zero byte.
  header += std::string("\0\0", 2);
  header += (char)(interlaced ? 1 : 0);
  std::string file = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header);
  if (type == PngPalette) {
    std::string plte, trns;
    bool transparent = false;
    for (uint32_t c : palette) {
      plte += (char)(c >> 16);
      plte += (char)(c >> 8);
      plte += (char)c;
      trns += (char)(c >> 24);
      transparent = transparent || (c >> 24) != 255;
    }
    file += chunk("PLTE", plte);
    // The alpha list is written only when some entry is not opaque. PNG wants it after PLTE and
    // before IDAT.
    if (transparent) file += chunk("tRNS", trns);
  }
  file += chunk("IDAT", zlibStored(raw)) + chunk("IEND", "");
  if (!writeFile(path, file)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// --- BMP, byte by byte

bool writeBmp(const std::string& path, int width, int height, int bitsPerPixel,
              const PixelAt& pixel, std::string* error) {
  std::vector<uint32_t> palette;
  bool indexed = bitsPerPixel <= 8;
  if (indexed) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Alpha is dropped before comparing, so colours that differ only in alpha share an entry.
        // The packing loop below masks the same way, or its search would not find them.
        uint32_t c = pixel(x, y) & 0xFFFFFF;
        size_t i = 0;
        while (i < palette.size() && palette[i] != c) ++i;
        if (i == palette.size()) palette.push_back(c);
      }
    if (palette.size() > (1u << bitsPerPixel)) {
      *error = "too many colours for " + std::to_string(bitsPerPixel) + " bits";
      return false;
    }
  }
  // BMP rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and get a stride of 16.
  int stride = (width * bitsPerPixel + 31) / 32 * 4;
  std::string bits;
  // A positive biHeight means the bottom row comes first in the file.
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    int used = 0;
    for (int x = 0; x < width; ++x) {
      uint32_t c = pixel(x, y) & 0xFFFFFF;
      uint32_t r = c >> 16, g = (c >> 8) & 255, b = c & 255;
      if (indexed) {
        uint32_t i = 0;
        while (palette[i] != c) ++i;
        putBits(&row, &used, i, bitsPerPixel);
      } else if (bitsPerPixel == 16) {
        // Uncompressed 16-bit BMP keeps 5 bits per channel with the top bit unused; pure red
        // becomes 31 << 10 = 0x7C00, stored low byte first.
        uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        row += (char)(v & 255);
        row += (char)(v >> 8);
      } else {
        row += (char)b;
        row += (char)g;
        row += (char)r;
        if (bitsPerPixel == 32) row += '\0';
      }
    }
    row.resize((size_t)stride, '\0');
    bits += row;
  }
  std::string colours;
  for (uint32_t c : palette) {
    colours += (char)(c & 255);
    colours += (char)((c >> 8) & 255);
    colours += (char)(c >> 16);
    colours += '\0';
  }
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = (WORD)bitsPerPixel;
  info.biCompression = BI_RGB;
  info.biSizeImage = (DWORD)bits.size();
  info.biClrUsed = (DWORD)palette.size();
  file.bfType = 0x4D42;
  // The pixels follow both headers and the colour table, which is empty above 8 bits. With two
  // palette colours the offset is 14 + 40 + 8 = 62.
  file.bfOffBits = (DWORD)(sizeof file + sizeof info + colours.size());
  file.bfSize = (DWORD)(file.bfOffBits + bits.size());
  std::string bytes((const char*)&file, sizeof file);
  bytes += std::string((const char*)&info, sizeof info) + colours + bits;
  if (!writeFile(path, bytes)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// --- through the platform's encoders

namespace {

std::string failure(const char* what, HRESULT code) {
  char text[96];
  snprintf(text, sizeof text, "%s failed: 0x%08lx", what, (unsigned long)code);
  return text;
}

// One frame's pixels in `format` (8bppGray, 32bppCMYK or 8bppIndexed with its palette).
HRESULT writeFrame(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, int width, int height,
                   const GUID& format, const PixelAt& pixel, std::string* error) {
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  IWICPalette* palette = nullptr;
  HRESULT h = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(h)) h = frame->Initialize(options);
  if (SUCCEEDED(h)) h = frame->SetSize((UINT)width, (UINT)height);
  // SetPixelFormat may replace its argument with the nearest format the encoder supports. The copy
  // is compared afterwards, since the rows below are laid out for exactly the format asked.
  WICPixelFormatGUID given = format;
  if (SUCCEEDED(h)) h = frame->SetPixelFormat(&given);
  if (SUCCEEDED(h) && !IsEqualGUID(given, format)) {
    *error = "the encoder does not take the pixel format asked";
    h = E_FAIL;
  }
  int bytes = IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK) ? 4 : 1;
  UINT stride = (UINT)((width * bytes + 3) & ~3);
  std::vector<BYTE> rows((size_t)stride * height);
  std::vector<WICColor> colours;
  for (int y = 0; y < height && SUCCEEDED(h); ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t c = pixel(x, y);
      BYTE* p = &rows[(size_t)y * stride + (size_t)x * bytes];
      if (bytes == 4) {  // the colour's inks over half black: apart whichever way read
        p[0] = (BYTE)(255 - (c >> 16 & 255));
        p[1] = (BYTE)(255 - (c >> 8 & 255));
        p[2] = (BYTE)(255 - (c & 255));
        p[3] = 128;
      } else if (IsEqualGUID(format, GUID_WICPixelFormat8bppGray)) {
        p[0] = (BYTE)(c >> 16);
      } else {
        // Alpha is forced to opaque, and the palette grows in order of first use while the indexes
        // are written.
        WICColor w = 0xFF000000u | c;
        size_t i = 0;
        while (i < colours.size() && colours[i] != w) ++i;
        if (i == colours.size()) colours.push_back(w);
        p[0] = (BYTE)i;
      }
    }
  // Only the indexed format collects colours, so the others skip this. The palette has to be on
  // the frame before its pixels are written.
  if (SUCCEEDED(h) && !colours.empty()) {
    h = factory->CreatePalette(&palette);
    if (SUCCEEDED(h)) h = palette->InitializeCustom(colours.data(), (UINT)colours.size());
    if (SUCCEEDED(h)) h = frame->SetPalette(palette);
  }
  if (SUCCEEDED(h)) h = frame->WritePixels((UINT)height, stride, (UINT)rows.size(), rows.data());
  if (SUCCEEDED(h)) h = frame->Commit();
  // A more specific message, such as the one about the pixel format, is kept; this relies on the
  // error string arriving empty.
  if (FAILED(h) && error->empty()) *error = failure("frame", h);
  if (palette != nullptr) palette->Release();
  if (options != nullptr) options->Release();
  if (frame != nullptr) frame->Release();
  return h;
}

bool encode(const std::string& path, const GUID& container, int width, int height,
            const GUID& format, const PixelAt* frames, int frameCount, std::string* error) {
  CoInitializeEx(NULL, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  std::wstring wide = wideText(path);
  HRESULT h = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                               IID_IWICImagingFactory, (void**)&factory);
  if (SUCCEEDED(h)) h = factory->CreateStream(&stream);
  if (SUCCEEDED(h)) h = stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(h)) h = factory->CreateEncoder(container, NULL, &encoder);
  if (SUCCEEDED(h)) h = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (FAILED(h)) *error = failure("encoder", h);
  // A failing frame ends the loop and leaves its own message. The encoder's commit, which
  // completes the file, comes only after each frame has been committed.
  for (int i = 0; i < frameCount && SUCCEEDED(h); ++i)
    h = writeFrame(factory, encoder, width, height, format, frames[i], error);
  if (SUCCEEDED(h)) {
    h = encoder->Commit();
    if (FAILED(h)) *error = failure("commit", h);
  }
  // The interfaces are released before CoUninitialize, which may unload the code behind them. A
  // step that failed early leaves later pointers null, hence the tests.
  if (encoder != nullptr) encoder->Release();
  if (stream != nullptr) stream->Release();
  if (factory != nullptr) factory->Release();
  CoUninitialize();
  return SUCCEEDED(h);
}

}  // namespace

bool writeJpegGrey(const std::string& path, int width, int height, const PixelAt& pixel,
                   std::string* error) {
  return encode(path, GUID_ContainerFormatJpeg, width, height, GUID_WICPixelFormat8bppGray,
                &pixel, 1, error);
}

bool writeJpegCmyk(const std::string& path, int width, int height, const PixelAt& pixel,
                   std::string* error) {
  return encode(path, GUID_ContainerFormatJpeg, width, height, GUID_WICPixelFormat32bppCMYK,
                &pixel, 1, error);
}

bool writeAnimatedGif(const std::string& path, int width, int height, const PixelAt& first,
                      const PixelAt& second, std::string* error) {
  const PixelAt frames[] = {first, second};
  return encode(path, GUID_ContainerFormatGif, width, height, GUID_WICPixelFormat8bppIndexed,
                frames, 2, error);
}

// Each point is an x, y pair and must lie inside the image. Only frame 0 is read, so an animated
// GIF shows its first picture. On failure the colours from the failing point on are left
// unwritten.
bool decodedColours(const std::string& path, const int (*points)[2], int count, uint32_t* colours,
                    std::string* error) {
  CoInitializeEx(NULL, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  std::wstring wide = wideText(path);
  HRESULT h = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                               IID_IWICImagingFactory, (void**)&factory);
  if (SUCCEEDED(h))
    h = factory->CreateDecoderFromFilename(wide.c_str(), NULL, GENERIC_READ,
                                           WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(h)) h = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(h)) h = factory->CreateFormatConverter(&converter);
  // BGRA bytes read as a little-endian 32-bit number put alpha on top and blue at the bottom, the
  // same layout the writers take from PixelAt.
  if (SUCCEEDED(h))
    h = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, NULL,
                              0.0, WICBitmapPaletteTypeCustom);
  for (int i = 0; i < count && SUCCEEDED(h); ++i) {
    // One whole row from the left edge, whatever the source's layout.
    UINT width = 0, height = 0;
    h = converter->GetSize(&width, &height);
    std::vector<uint32_t> row(width);
    WICRect line = {0, points[i][1], (INT)width, 1};
    if (SUCCEEDED(h)) h = converter->CopyPixels(&line, width * 4, width * 4, (BYTE*)row.data());
    if (SUCCEEDED(h)) colours[i] = row[(size_t)points[i][0]];
  }
  if (FAILED(h)) *error = failure("decoding", h);
  if (converter != nullptr) converter->Release();
  if (frame != nullptr) frame->Release();
  if (decoder != nullptr) decoder->Release();
  if (factory != nullptr) factory->Release();
  CoUninitialize();
  return SUCCEEDED(h);
}
