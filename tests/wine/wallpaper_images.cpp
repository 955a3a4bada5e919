/*
 * Writes small image files for tests through the Windows Imaging Component and builds two headers
 * by hand. writeImage runs one chain, each step taken only when the one before it succeeded:
 * factory, stream on the file, encoder, frame, pixel format, pixels, then the two commits. GIF
 * goes through a palette of the colours found, the other formats through 24-bit rows.
 * addExifOrientation edits a JPEG already on disk, while writeHugeBmpHeader needs no file
 * beforehand.
 */
#include "wallpaper_images.h"

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "harness/test_files.h"

namespace {

// Accepts a pointer never filled and nulls it afterwards, so the cleanup in writeImage can release
// every pointer whichever step failed.
template <typename T>
void release(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

const GUID& containerOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return GUID_ContainerFormatPng;
    case ImageFormat::Jpeg: return GUID_ContainerFormatJpeg;
    case ImageFormat::Bmp: return GUID_ContainerFormatBmp;
    case ImageFormat::Gif: return GUID_ContainerFormatGif;
  }
  return GUID_ContainerFormatPng;
}

std::string hr(const char* what, HRESULT code) {
  char text[80];
  snprintf(text, sizeof text, "%s failed: 0x%08lx", what, (unsigned long)code);
  return text;
}

}  // namespace

bool writeImage(const std::string& path, ImageFormat format, int width, int height,
                const std::function<uint32_t(int x, int y)>& colourAt, std::string* error) {
  CoInitializeEx(NULL, COINIT_MULTITHREADED);
  // These stand before the first goto because C++ forbids a jump past an initialisation into its
  // scope, and start null so that the cleanup skips whatever was never created.
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  IWICPalette* palette = nullptr;
  std::wstring wide = wideText(path);
  bool ok = false;
  HRESULT h = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                               IID_IWICImagingFactory, (void**)&factory);
  if (FAILED(h)) { *error = hr("CoCreateInstance", h); goto done; }
  h = factory->CreateStream(&stream);
  if (SUCCEEDED(h)) h = stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE);
  if (FAILED(h)) { *error = hr("stream", h); goto done; }
  h = factory->CreateEncoder(containerOf(format), NULL, &encoder);
  if (SUCCEEDED(h)) h = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(h)) h = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(h)) h = frame->Initialize(options);
  if (SUCCEEDED(h)) h = frame->SetSize((UINT)width, (UINT)height);
  if (FAILED(h)) { *error = hr("encoder", h); goto done; }
  if (format == ImageFormat::Gif) {
    // Indexed: the palette is the colours met, in order (at most 256).
    std::vector<WICColor> colours;
    std::vector<BYTE> indices((size_t)width * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A WICColor carries alpha in its top byte: 0x00FF0000 from colourAt becomes opaque red,
        // 0xFFFF0000.
        WICColor c = 0xFF000000u | colourAt(x, y);
        size_t i = 0;
        while (i < colours.size() && colours[i] != c) ++i;
        if (i == colours.size()) {
          if (colours.size() == 256) { *error = "too many colours for GIF"; goto done; }
          colours.push_back(c);
        }
        indices[(size_t)y * width + x] = (BYTE)i;
      }
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat8bppIndexed;
    h = frame->SetPixelFormat(&pixelFormat);
    if (SUCCEEDED(h)) h = factory->CreatePalette(&palette);
    if (SUCCEEDED(h)) h = palette->InitializeCustom(colours.data(), (UINT)colours.size());
    if (SUCCEEDED(h)) h = frame->SetPalette(palette);
    // SetPixelFormat can succeed and yet put another format in its argument, the nearest the
    // encoder has. Indices written as that would be wrong pixels, so a substitute counts as a
    // failure.
    if (SUCCEEDED(h) && memcmp(&pixelFormat, &GUID_WICPixelFormat8bppIndexed, sizeof(GUID)) != 0)
      h = E_FAIL;
    if (SUCCEEDED(h)) h = frame->WritePixels((UINT)height, (UINT)width, (UINT)indices.size(), indices.data());
    if (FAILED(h)) { *error = hr("GIF pixels", h); goto done; }
  } else {
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
    h = frame->SetPixelFormat(&pixelFormat);
    if (SUCCEEDED(h) && memcmp(&pixelFormat, &GUID_WICPixelFormat24bppBGR, sizeof(GUID)) != 0)
      h = E_FAIL;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 + 3) &
    // ~3 = 16.
    UINT stride = (UINT)((width * 3 + 3) & ~3);
    std::vector<BYTE> rows((size_t)stride * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t c = colourAt(x, y);
        BYTE* p = &rows[(size_t)y * stride + (size_t)x * 3];
        p[0] = (BYTE)c;
        p[1] = (BYTE)(c >> 8);
        p[2] = (BYTE)(c >> 16);
      }
    if (SUCCEEDED(h)) h = frame->WritePixels((UINT)height, stride, (UINT)rows.size(), rows.data());
    if (FAILED(h)) { *error = hr("pixels", h); goto done; }
  }
  // The frame has to be committed before its encoder; the file is complete only after both.
  h = frame->Commit();
  if (SUCCEEDED(h)) h = encoder->Commit();
  if (FAILED(h)) { *error = hr("commit", h); goto done; }
  ok = true;
done:
  release(palette);
  release(options);
  release(frame);
  release(encoder);
  release(stream);
  release(factory);
  CoUninitialize();
  return ok;
}

bool addExifOrientation(const std::string& path, int orientation) {
  std::string bytes = readFile(path, "");
  if (bytes.size() < 4 || (unsigned char)bytes[0] != 0xFF || (unsigned char)bytes[1] != 0xD8)
    return false;
  // Big-endian TIFF, one IFD0 entry: 0x0112 SHORT 1 = orientation.
  const unsigned char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                0, (unsigned char)orientation, 0, 0, 0, 0, 0, 0};
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  std::string body = std::string("Exif\0\0", 6) + std::string((const char*)tiff, sizeof tiff);
  // The segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, stored high
  // byte first as 00 22.
  size_t length = body.size() + 2;
  std::string segment = std::string("\xFF\xE1", 2) + (char)(length >> 8) + (char)(length & 0xFF) + body;
  return writeFile(path, bytes.substr(0, 2) + segment + bytes.substr(2));
}

bool writeHugeBmpHeader(const std::string& path, int width, int height) {
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Worked out in 64 bits, each row rounded up to four bytes: 40000 x 40000 gives 120000 bytes a
  // row and 4800000000 in all, of which the 32-bit size fields keep the low 32 bits.
  unsigned long long size = ((unsigned long long)width * 3 + 3) / 4 * 4 * height;
  info.biSizeImage = (DWORD)size;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = (DWORD)(file.bfOffBits + size);
  std::string bytes((const char*)&file, sizeof file);
  bytes += std::string((const char*)&info, sizeof info);
  bytes += std::string(64, '\0');
  return writeFile(path, bytes);
}
