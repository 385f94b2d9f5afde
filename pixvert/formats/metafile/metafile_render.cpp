// Drawing a metafile into 24-bit rows: a DIB section on a memory device context, cleared to
// white (what the metafile does not draw is paper, never stale memory), the metafile played
// into it from the file's bytes, and the rows copied out. No temporary file is involved.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixvert/formats/metafile/metafile_format.h"
#include "win/gdi.h"
#include "win/gdi_metafile.h"

namespace pixvert {
namespace {

struct DeviceContext {
  HDC dc = CreateCompatibleDC(nullptr);
  ~DeviceContext() {
    if (dc != nullptr) DeleteDC(dc);
  }
};

struct Section {
  HBITMAP bitmap = nullptr;
  ~Section() {
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
};

struct Selection {
  HDC dc;
  HGDIOBJ previous;
  ~Selection() {
    if (previous != nullptr) SelectObject(dc, previous);
  }
};

struct WindowsMetafile {
  HMETAFILE handle = nullptr;
  ~WindowsMetafile() {
    if (handle != nullptr) DeleteMetaFile(handle);
  }
};

// The placeable header's box is the part of the metafile's space that makes the picture; a
// metafile that sets its own window still has the last word. Without a usable box the window
// is the screen's size in metafile units.
bool play_placeable(HDC dc, std::span<const std::uint8_t> file, const PlaceableHeader& box, const PictureSize& size) {
  WindowsMetafile metafile{SetMetaFileBitsEx(static_cast<UINT>(file.size()), file.data())};
  if (metafile.handle == nullptr) return false;
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, width, height, nullptr);
  const std::int32_t boxWidth = std::abs(box.box_width()), boxHeight = std::abs(box.box_height());
  if (boxWidth != 0 && boxHeight != 0) {
    SetWindowOrgEx(dc, std::min(box.left, box.right), std::min(box.top, box.bottom), nullptr);
    SetWindowExtEx(dc, boxWidth, boxHeight, nullptr);
  } else {
    const double unitsPerMillimetre = box.units_per_inch() / 25.4;
    SetWindowExtEx(dc, static_cast<int>(std::lround(GetDeviceCaps(dc, HORZSIZE) * unitsPerMillimetre)),
                   static_cast<int>(std::lround(GetDeviceCaps(dc, VERTSIZE) * unitsPerMillimetre)), nullptr);
  }
  return PlayMetaFile(dc, metafile.handle) != FALSE;
}

struct EnhancedMetafile {
  HENHMETAFILE handle = nullptr;
  ~EnhancedMetafile() {
    if (handle != nullptr) DeleteEnhMetaFile(handle);
  }
};

// The frame of an enhanced metafile fills the picture.
bool play_enhanced(HDC dc, std::span<const std::uint8_t> file, const PictureSize& size) {
  EnhancedMetafile metafile{SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data())};
  if (metafile.handle == nullptr) return false;
  const RECT picture{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
  return PlayEnhMetaFile(dc, metafile.handle, &picture) != FALSE;
}

}  // namespace

HRESULT render_metafile(std::span<const std::uint8_t> file, const MetafileHead& head, BYTE* bits, std::size_t pitch) {
  const LONG width = static_cast<LONG>(head.size.width), height = static_cast<LONG>(head.size.height);
  DeviceContext context;
  if (context.dc == nullptr) return E_FAIL;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* sectionBits = nullptr;
  Section section{CreateDIBSection(context.dc, &info, DIB_RGB_COLORS, &sectionBits, nullptr, 0)};
  if (section.bitmap == nullptr || sectionBits == nullptr) return E_FAIL;
  const std::size_t sectionPitch = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  std::memset(sectionBits, 0xFF, sectionPitch * static_cast<std::size_t>(height));
  bool drawn = false;
  {
    Selection selection{context.dc, SelectObject(context.dc, section.bitmap)};
    if (selection.previous == nullptr) return E_FAIL;
    drawn = head.enhanced ? play_enhanced(context.dc, file, head.size)
                          : play_placeable(context.dc, file, head.placeable, head.size);
  }
  if (!drawn) return E_FAIL;
  GdiFlush();
  const auto* rows = static_cast<const BYTE*>(sectionBits);
  const std::size_t rowBytes = std::min(pitch, sectionPitch);
  for (LONG y = 0; y < height; ++y)
    std::memcpy(bits + static_cast<std::size_t>(y) * pitch, rows + static_cast<std::size_t>(y) * sectionPitch, rowBytes);
  return S_OK;
}

}  // namespace pixvert
