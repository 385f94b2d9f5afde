// Drawing a metafile into 24-bit rows: the rows are cleared to white (what the metafile does
// not draw is paper, never stale memory) and the metafile is played from the file's bytes
// straight into them, through a DIB section over the rows on a memory device context. No
// temporary file and no second picture-sized buffer are involved.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "norv/dib_over_memory.h"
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

// The placeable header's box is the part of the metafile's space that makes the picture; a
// metafile that sets its own window still has the last word. Without a usable box the window
// is the screen's size in metafile units.
bool play_placeable(HDC dc, HMETAFILE metafile, const PlaceableHeader& box, const PictureSize& size) {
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
  return PlayMetaFile(dc, metafile) != FALSE;
}

// The frame of an enhanced metafile fills the picture.
bool play_enhanced(HDC dc, HENHMETAFILE metafile, const PictureSize& size) {
  const RECT picture{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
  return PlayEnhMetaFile(dc, metafile, &picture) != FALSE;
}

}  // namespace

MetafileRecords::MetafileRecords(std::span<const std::uint8_t> file, const MetafileHead& head) : head_(head) {
  const auto size = static_cast<UINT>(file.size());
  if (head.enhanced) {
    enhanced_ = SetEnhMetaFileBits(size, file.data());
  } else {
    windows_ = SetMetaFileBitsEx(size, file.data());
  }
}

MetafileRecords::~MetafileRecords() {
  if (windows_ != nullptr) DeleteMetaFile(windows_);
  if (enhanced_ != nullptr) DeleteEnhMetaFile(enhanced_);
}

HRESULT MetafileRecords::draw(BYTE* bits, std::size_t pitch) const {
  const LONG width = static_cast<LONG>(head_.size.width), height = static_cast<LONG>(head_.size.height);
  const std::size_t sectionPitch = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  if (!loaded() || bits == nullptr || pitch != sectionPitch) return E_FAIL;
  DeviceContext context;
  if (context.dc == nullptr) return E_FAIL;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  Section section{norv::create_dib_section_over(&info, bits)};
  if (section.bitmap == nullptr) return E_FAIL;
  std::memset(bits, 0xFF, pitch * static_cast<std::size_t>(height));
  bool drawn = false;
  {
    Selection selection{context.dc, SelectObject(context.dc, section.bitmap)};
    if (selection.previous == nullptr) return E_FAIL;
    drawn = enhanced_ != nullptr ? play_enhanced(context.dc, enhanced_, head_.size)
                                 : play_placeable(context.dc, windows_, head_.placeable, head_.size);
  }
  if (!drawn) return E_FAIL;
  GdiFlush();
  return S_OK;
}

}  // namespace pixvert
