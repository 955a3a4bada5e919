/*
 * Writes the icon tests' input files byte by byte, or through the shell's link object for
 * shortcuts. Each writer returns false when a step it checks fails, and writeColourIcon is the
 * one-image case of writeSizedIcon.
 */
#include "icon_files.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "harness/test_files.h"

bool writeColourIcon(const std::string& path, uint32_t rgb) {
  return writeSizedIcon(path, {IconImage{32, rgb}});
}

bool writeSizedIcon(const std::string& path, const std::vector<IconImage>& images) {
  std::string bytes;
  auto put16 = [&](uint16_t v) { bytes.append((const char*)&v, 2); };
  auto put32 = [&](uint32_t v) { bytes.append((const char*)&v, 4); };
  // Header, 32-bit pixels, then a one-bit mask whose rows are padded to four bytes: size 32 gives
  // 40 + 4096 + 128 = 4264.
  auto imageBytes = [](int size) {
    return (uint32_t)(40 + size * size * 4 + ((size + 31) / 32) * 4 * size);
  };
  put16(0);  // the icon directory
  put16(1);
  put16((uint16_t)images.size());
  // Image data starts after the 6-byte header and one 16-byte entry per image, so at 38 for two
  // images. The second loop must write the images in the same order and sizes, or these offsets
  // point wrong.
  uint32_t offset = 6 + 16 * (uint32_t)images.size();
  for (const IconImage& image : images) {
    bytes.push_back((char)(image.size >= 256 ? 0 : image.size));  // 0 stands for 256
    bytes.push_back((char)(image.size >= 256 ? 0 : image.size));
    bytes.push_back(0);
    bytes.push_back(0);
    put16(1);
    put16(32);
    put32(imageBytes(image.size));
    put32(offset);
    offset += imageBytes(image.size);
  }
  for (const IconImage& image : images) {
    const int size = image.size;
    const uint32_t maskBytes = ((size + 31) / 32) * 4 * size;
    put32(40);  // its BITMAPINFOHEADER, twice the height for the mask
    put32(size);
    put32(size * 2);
    put16(1);
    put16(32);
    put32(0);
    put32(size * size * 4 + maskBytes);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // Alpha 255 makes each pixel opaque; the zero mask after it hides nothing.
    for (int i = 0; i < size * size; ++i) put32(0xFF000000u | image.rgb);
    bytes.append(maskBytes, '\0');
  }
  return writeFile(path, bytes);
}

bool writeShortcut(const std::string& path, const std::string& target, const std::string& iconPath) {
  HRESULT com = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  bool saved = false;
  IShellLinkW* link = NULL;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 (void**)&link))) {
    link->SetPath(wideText(target).c_str());
    if (!iconPath.empty()) link->SetIconLocation(wideText(iconPath).c_str(), 0);
    IPersistFile* file = NULL;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
      saved = SUCCEEDED(file->Save(wideText(path).c_str(), TRUE));
      file->Release();
    }
    link->Release();
  }
  // Only a successful initialisation is undone. It fails when the thread already has another
  // apartment model, and COM is then still usable.
  if (SUCCEEDED(com)) CoUninitialize();
  return saved && pathExists(path);
}

bool writeUrlFile(const std::string& path, const std::string& url, const std::string& iconPath) {
  std::string text = "[InternetShortcut]\r\nURL=" + url + "\r\n";
  if (!iconPath.empty()) text += "IconFile=" + iconPath + "\r\nIconIndex=0\r\n";
  return writeFile(path, text);
}

bool writeIconFolder(const std::string& path, const std::string& iconPath) {
  if (!makeFolder(path)) return false;
  std::string ini = path + "\\desktop.ini";
  if (!writeFile(ini, "[.ShellClassInfo]\r\nIconResource=" + iconPath + ",0\r\n")) return false;
  SetFileAttributesW(wideText(ini).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // The shell looks at desktop.ini only in folders marked read-only or system.
  SetFileAttributesW(wideText(path).c_str(), FILE_ATTRIBUTE_READONLY);
  return true;
}
