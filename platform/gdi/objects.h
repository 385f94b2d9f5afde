// The drawing objects behind GDI handles: bitmaps, pens, brushes, palettes and regions.
#pragma once

#include <memory>
#include <vector>

#include "gdi/gdi_object.h"
#include "gdi/pixel_buffer.h"
#include "gdi/region.h"

namespace norv::gdi {

class DeviceContext;

class Bitmap final : public GdiObject {
 public:
  DWORD object_type() const override { return OBJ_BITMAP; }

  // A device bitmap: top-down rows, WORD-aligned (what GetBitmapBits hands out).
  static std::shared_ptr<Bitmap> make_device(int width, int height, PixelFormat format);
  // A DIB section: DWORD-aligned rows in the orientation the header's height gives, in memory of
  // its own or, given `outside`, in the caller's memory (kept valid by the caller).
  static std::shared_ptr<Bitmap> make_dib_section(const BITMAPINFOHEADER& header,
                                                  PixelFormat format, BYTE* outside = nullptr);

  PixelBuffer pixels() const;
  BYTE* bits() const { return outside_bits != nullptr ? outside_bits : const_cast<BYTE*>(storage.data()); }
  BITMAP describe() const;

  PixelFormat format;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool bottom_up = false;
  bool dib_section = false;
  BITMAPINFOHEADER dib_header{};  // DIB sections: the header they were made from
  std::vector<BYTE> storage;
  BYTE* outside_bits = nullptr;  // a DIB section over its caller's memory: its pixels
  // The one memory DC the bitmap is selected into, if any.
  DeviceContext* selected_by = nullptr;
};

class Pen final : public GdiObject {
 public:
  DWORD object_type() const override { return OBJ_PEN; }
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
  UINT kind() const { return style & PS_STYLE_MASK; }
};

class Brush final : public GdiObject {
 public:
  DWORD object_type() const override { return OBJ_BRUSH; }
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  int hatch = 0;
  // Pattern brushes keep a copy of their bitmap, as Windows does.
  std::shared_ptr<Bitmap> pattern;
};

class Palette final : public GdiObject {
 public:
  DWORD object_type() const override { return OBJ_PAL; }
  std::vector<PALETTEENTRY> entries;
};

class RegionObject final : public GdiObject {
 public:
  DWORD object_type() const override { return OBJ_REGION; }
  Region region;
};

// Stock objects, made once per process.
std::shared_ptr<GdiObject> stock_object(int index);
std::shared_ptr<Bitmap> stock_bitmap();
// A brush handle, or a system colour index plus one as window classes give them.
std::shared_ptr<Brush> resolve_brush(HBRUSH handle);  // the 1x1 monochrome bitmap of a fresh memory DC

}  // namespace norv::gdi
