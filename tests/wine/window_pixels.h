// A window's pixels as its paint draws them now: for the tests' pixel checks.
#ifndef KVALE_TESTS_WINE_WINDOW_PIXELS_H
#define KVALE_TESTS_WINE_WINDOW_PIXELS_H

#include <windows.h>

#include <stdint.h>

#include <vector>

// Repaints the window's client area at once, then reads it back as 0xRRGGBB, top row first.
inline std::vector<uint32_t> paintedPixels(HWND window, int* width, int* height) {
  RECT client;
  GetClientRect(window, &client);
  *width = client.right;
  *height = client.bottom;
  RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(window);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = *width;
  info.bmiHeader.biHeight = -*height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  HDC copy = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, *width, *height, dc, 0, 0, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> pixels;
  if (bits != NULL) {
    pixels.assign((const uint32_t*)bits, (const uint32_t*)bits + (size_t)*width * *height);
  }
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  SelectObject(copy, old);
  DeleteDC(copy);
  DeleteObject(bitmap);
  ReleaseDC(window, dc);
  return pixels;
}

#endif
