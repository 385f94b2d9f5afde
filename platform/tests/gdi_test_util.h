// Small helpers shared by the GDI tests: DIB sections with a known layout and pixel access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "win/gdi.h"

namespace gdi_test {

// A BITMAPINFO with room for a full colour table.
struct Info {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

inline Info info(int width, int height, int bits) {
  Info i;
  i.header.biSize = sizeof(BITMAPINFOHEADER);
  i.header.biWidth = width;
  i.header.biHeight = height;
  i.header.biPlanes = 1;
  i.header.biBitCount = static_cast<WORD>(bits);
  i.header.biCompression = BI_RGB;
  return i;
}

// A memory DC holding a 32-bit top-down DIB section.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;

  Canvas(int w, int h, std::uint32_t fill = 0x00FFFFFF) : width(w), height(h) {
    Info i = info(w, -h, 32);
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, i.get(), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    for (int k = 0; k < w * h; ++k) bits[k] = fill;
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  std::uint32_t at(int x, int y) const { return bits[y * width + x] & 0x00FFFFFF; }
  // Rows as text, one character per pixel, from a map of pixel value to character.
  std::string row(int y, std::uint32_t ink, char on = '#', char off = '.') const {
    std::string s;
    for (int x = 0; x < width; ++x) s.push_back(at(x, y) == ink ? on : off);
    return s;
  }
};

// Checks that a canvas shows ink (anything but white) only inside `box`, all of one colour
// channel (`others_mask` of each inked pixel is zero), and more than `at_least` pixels of it.
inline void expect_ink_only_inside(const Canvas& canvas, RECT box, std::uint32_t others_mask, int at_least) {
  int inside = 0, outside = 0;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.at(x, y) == 0xFFFFFF) continue;
      bool near = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      (near ? inside : outside) += 1;
      if (near) {
        EXPECT_EQ(canvas.at(x, y) & others_mask, 0u) << "ink of one colour at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, at_least);
  EXPECT_EQ(outside, 0);
}

}  // namespace gdi_test
