// DrawIcon and DrawIconEx: an icon's picture put on a DC, pixel by pixel through the DC's
// mapping and clip, in whatever format the DC's surface has.
#include <algorithm>

#include "gdi/raster.h"
#include "user/images/icon_objects.h"
#include "win/gdi.h"
#include "win/user.h"

namespace norv::platform::images {
namespace {

// The picture keeps blue in its low byte and a COLORREF keeps red there, so the channels swap
// places: 0x00FF8000 becomes RGB(255, 128, 0). The alpha byte is dropped.
COLORREF colorref_of(std::uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

COLORREF blend(COLORREF under, std::uint32_t argb) {
  std::uint32_t alpha = argb >> 24;
  // Adding 127 before dividing rounds to the nearest value. Over 200, back 100 and alpha 128 give
  // (25600 + 12700 + 127) / 255 = 150, while alpha 255 gives exactly `over` and alpha 0 exactly
  // `back`.
  auto channel = [&](std::uint32_t over, std::uint32_t back) { return (over * alpha + back * (255 - alpha) + 127) / 255; };
  return RGB(channel((argb >> 16) & 0xFF, GetRValue(under)), channel((argb >> 8) & 0xFF, GetGValue(under)),
             channel(argb & 0xFF, GetBValue(under)));
}

// What one pixel of the picture makes of the colour under it.
COLORREF combine(const IconImage& image, std::size_t at, COLORREF under, UINT flags) {
  std::uint32_t colour = image.colour[at];
  // The mask is skipped only when the image part is asked for; with DI_MASK alone even an alpha
  // picture shows its mask.
  if (image.has_alpha && (flags & DI_IMAGE)) return blend(under, colour);
  bool keep = image.mask[at] != 0;
  COLORREF out = under;
  // With both flags the mask step leaves either the old colour or black for the XOR below. Black ^
  // colour puts the colour, old ^ black keeps the background, and old ^ white inverts it. With one
  // flag the mask shows as white and black, or the colour is copied as it is.
  if (flags & DI_MASK) out = (flags & DI_IMAGE) ? (keep ? under : 0) : (keep ? RGB(255, 255, 255) : 0);
  if (flags & DI_IMAGE) out = (flags & DI_MASK) ? (out ^ colorref_of(colour)) : colorref_of(colour);
  return out;
}

// The picture's column (or row) for device offset `d` from the rectangle's start edge `start`
// when `extent` device pixels (negative: mirrored) show `count` picture pixels.
int source_index(int d, int start, int extent, int count) {
  // Mirrored rectangles count back from the pixel before `start`: start 10 and extent -4 cover 9
  // down to 6, giving offsets 0 to 3. `extent` must not be zero.
  std::int64_t offset = extent > 0 ? d - start : start - 1 - d;
  return int(std::clamp<std::int64_t>(offset * count / std::abs(extent), 0, count - 1));
}

}  // namespace
}  // namespace norv::platform::images

using namespace norv::platform::images;
namespace gdi = norv::gdi;

// Picture pixels are picked, not averaged, when the size differs. Holding the shared image keeps
// it alive for the whole drawing even if the handle is destroyed meanwhile.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flicker_free, UINT flags) {
  auto image = icon_lookup(icon);
  if (!image) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  auto context = gdi::dc_get(dc);
  if (!context) return FALSE;
  if (!(flags & DI_NORMAL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (width == 0) width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(image->is_icon ? SM_CXICON : SM_CXCURSOR) : image->width;
  if (height == 0)
    height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(image->is_icon ? SM_CYICON : SM_CYCURSOR) : image->height;
  // Filled before the picture, so kept and half-transparent pixels show the brush instead of what
  // the DC held.
  if (flicker_free) {
    RECT area{x, y, x + width, y + height};
    FillRect(dc, &area, flicker_free);
  }
  // Both corners are mapped, not the size, so a mapping that flips an axis shows up as a negative
  // extent.
  POINT start = context->to_device(POINT{x, y}), end = context->to_device(POINT{x + width, y + height});
  int extent_x = end.x - start.x, extent_y = end.y - start.y;
  if (extent_x == 0 || extent_y == 0) return TRUE;
  gdi::Painter painter(*context);
  if (!painter.ready()) return TRUE;
  const gdi::PixelBuffer& pixels = painter.pixels();
  const gdi::PixelFormat& format = painter.format();
  // 32-bit surfaces keep the byte outside their colour.
  std::uint32_t keep = format.bits_per_pixel == 32 ? ~gdi::colour_bits(format) : 0;
  POINT origin = painter.origin();
  RECT reach = painter.reach();
  // Rows are limited here, columns by painter.clipped; min and max put mirrored edges in order.
  int top = std::max<int>(std::min(start.y, end.y), reach.top), bottom = std::min<int>(std::max(start.y, end.y), reach.bottom);
  int left = std::min(start.x, end.x), right = std::max(start.x, end.x);
  for (int row = top; row < bottom; ++row) {
    int source_row = source_index(row, start.y, extent_y, image->height);
    painter.clipped(row, left, right, [&](int buffer_row, int from, int to) {
      BYTE* bits = pixels.row(buffer_row);
      for (int column = from; column < to; ++column) {
        // The painter hands out buffer columns, while the rectangle is in device coordinates, so
        // the origin is taken off first.
        int source_column = source_index(column - origin.x, start.x, extent_x, image->width);
        std::size_t at = std::size_t(source_row) * std::size_t(image->width) + std::size_t(source_column);
        std::uint32_t value = pixels.get_in_row(bits, column);
        COLORREF under = gdi::pixel_to_rgb(format, value);
        COLORREF out = combine(*image, at, under, flags);
        if (out == under) continue;
        pixels.put_in_row(bits, column, (gdi::rgb_to_pixel(format, out) & ~keep) | (value & keep));
      }
    });
  }
  return TRUE;
}

// Zero sizes with DI_DEFAULTSIZE select the system's icon or cursor size, not the picture's own.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}
