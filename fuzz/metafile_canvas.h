// The picture the metafile fuzz targets play into: a 64x64 32-bit DIB section selected into
// a memory DC, all freed when it goes.
#pragma once

#include "win/gdi.h"

struct MetafileCanvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = nullptr;
  HGDIOBJ old = nullptr;
  MetafileCanvas() {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 64;
    header.biHeight = -64;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    section = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, section);
  }
  ~MetafileCanvas() {
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
  }
  MetafileCanvas(const MetafileCanvas&) = delete;
  MetafileCanvas& operator=(const MetafileCanvas&) = delete;
  // The mapping picture loaders set before playing a metafile scaled.
  void scale_from_inches() {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 64, 64, nullptr);
    SetWindowExtEx(dc, 1440, 1440, nullptr);
  }
};
