// Device contexts: the drawing state (selected objects, colours, modes, mapping, clipping)
// over a surface. Memory DCs draw on their selected bitmap; window DCs on a window's part of
// its top-level surface; printer DCs on a page raster that becomes a PDF page.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "gdi/objects.h"

namespace norv::gdi {

class Font;
class FontInstance;
class MetafileSink;
struct TextRun;

enum class Device { display, printer };

struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs only
  COLORREF bk_colour = RGB(255, 255, 255);
  COLORREF text_colour = RGB(0, 0, 0);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
  int poly_fill_mode = ALTERNATE;
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int char_extra = 0;
  int justify_extra = 0;
  int justify_breaks = 0;
  int map_mode = MM_TEXT;
  int graphics_mode = GM_COMPATIBLE;
  POINT window_org{0, 0};
  SIZE window_ext{1, 1};
  POINT viewport_org{0, 0};
  SIZE viewport_ext{1, 1};
  POINT brush_org{0, 0};
  POINT position{0, 0};
  std::optional<Region> clip;  // device coordinates; none means unclipped
  bool palette_background = false;
};

// Where a DC's drawing lands.
struct Surface {
  PixelBuffer pixels;   // not valid for a DC without pixels (an unselected printer page)
  POINT origin{0, 0};   // buffer position of device point (0, 0)
  Region visible;       // device coordinates that drawing may reach
  std::shared_ptr<void> hold;  // keeps the pixels valid (and locked) while the surface lives
  // A window's surface: its top-level window, and the buffer rectangle that drawing through this
  // surface may have written, noted as written when the hold ends. A drawing call that knows it
  // wrote within less narrows it (wrote_within); one that only reads empties it.
  HWND window = nullptr;
  std::shared_ptr<RECT> written;
  void wrote_within(const RECT& device_rect) const;
  void wrote_nothing() const {
    if (written) *written = RECT{};
  }
};

// A bound on the drawing work done through a DC, in pixel writes (a shape's scanning counts as
// writes too). Unlimited unless a metafile being played sets it, so that a small file cannot
// keep the DC busy far beyond what its surface holds; once spent, drawing writes nothing more.
class DrawingBudget {
 public:
  static constexpr long long kUnlimited = -1;
  long long left() const { return left_; }
  void set(long long units) { left_ = units; }
  void charge(long long units) {
    if (left_ != kUnlimited) left_ = units >= left_ ? 0 : left_ - units;
  }
  bool spent() const { return left_ == 0; }

 private:
  long long left_ = kUnlimited;
};

class DeviceContext : public GdiObject {
 public:
  DeviceContext(Device device, bool memory);
  DWORD object_type() const override { return memory_ ? OBJ_MEMDC : OBJ_DC; }

  virtual Surface surface();
  // Device capabilities of the device the DC belongs to.
  virtual int device_caps(int index) const;
  // Pixel format of bitmaps compatible with this DC.
  virtual PixelFormat compatible_format() const;
  // Where the calls a metafile records go, for a DC that records one.
  virtual MetafileSink* recording() { return nullptr; }
  // Each run of text drawn, with its baseline-left in device pixels: a DC whose output keeps
  // text apart from pixels (a printer's PDF page) notes it; the others draw pixels only.
  virtual void note_text(FontInstance&, const TextRun&, int /*x*/, int /*baseline*/) {}

  Device device() const { return device_; }
  bool is_memory() const { return memory_; }

  // Visible region intersected with the DC's clip region, in device coordinates.
  Region effective_clip(const Surface& surface) const;

  // Logical <-> device coordinates.
  POINT to_device(POINT p) const;
  POINT to_logical(POINT p) const;
  RECT rect_to_device(const RECT& r) const;  // normalised (left <= right, top <= bottom)
  // Lengths along x and y in device units.
  int width_to_device(int w) const;
  int height_to_device(int h) const;

  // Colour reference (RGB, PALETTEINDEX or PALETTERGB) as a colour.
  COLORREF resolve(COLORREF colour) const;

  DcState state;
  std::vector<DcState> saved;
  DrawingBudget budget;  // not part of the saved state: restoring a state does not refill it

 protected:
  Device device_;
  bool memory_;
};

// The device context behind a handle (null with ERROR_INVALID_HANDLE).
std::shared_ptr<DeviceContext> dc_get(HDC dc);
// Makes the handle of a new DC and gives it the default objects.
HDC dc_insert(std::shared_ptr<DeviceContext> dc);
// Device caps shared by display DCs (screen size, depth, 96 dpi).
int display_caps(int index);

}  // namespace norv::gdi
