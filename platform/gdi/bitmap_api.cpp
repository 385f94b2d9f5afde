// Bitmap creation and the transfers between bitmaps and caller memory.
#include <cstring>

#include "gdi/blit.h"
#include "gdi/dib_info.h"
#include "gdi/metafile_recorder.h"
#include "gdi/screen.h"
#include "norv/dib_over_memory.h"

using namespace norv::gdi;

namespace {

// The limit is inclusive, so a side of 32768 passes and 32769 is refused. SetDIBitsToDevice
// applies it to its extents as well, before it casts them from DWORD to int.
constexpr int kMaxSide = 32768;

bool valid_size(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// At 8 and 16 bits a bitmap takes the screen's own format when the screen has that depth, colour
// table pointer included, so copying between them needs no conversion. Otherwise 8 bits gets a
// fresh table of default colours and 16 bits gets 5-6-5 masks. The 4-bit case builds a new table
// on each call, so two such bitmaps do not share colours.
PixelFormat device_format(int bits) {
  switch (bits) {
    case 1: return PixelFormat::monochrome();
    case 8: return screen_format().bits_per_pixel == 8 ? screen_format() : [] {
        PixelFormat f;
        f.bits_per_pixel = 8;
        f.colours = std::make_shared<ColourTable>();
        f.colours->entries = default_colour_table(8);
        return f;
      }();
    case 4: {
      PixelFormat f;
      f.bits_per_pixel = 4;
      f.colours = std::make_shared<ColourTable>();
      f.colours->entries = default_colour_table(4);
      return f;
    }
    case 16: return screen_format().bits_per_pixel == 16 ? screen_format() : PixelFormat::rgb565();
    default: return PixelFormat::rgb(bits);
  }
}

// A view of caller-held DIB rows as a blit source, in top-down coordinates of the whole image.
// Rows outside [start, start + lines) (bottom-up scan numbers) are not readable.
BlitSource dib_source(const DibLayout& layout, const void* bits, UINT start, UINT lines) {
  BlitSource s;
  int h = layout.height;
  // Clamping start first keeps h - first from going negative. A start at or past the height gives
  // a count of 0 and an empty readable rectangle, so a blit from it draws nothing.
  int first = static_cast<int>(std::min<UINT>(start, static_cast<UINT>(h)));
  int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(h - first)));
  s.pixels.bits = static_cast<BYTE*>(const_cast<void*>(bits));
  s.pixels.width = layout.width;
  s.pixels.height = count;
  s.pixels.stride = layout.stride;
  s.pixels.bottom_up = layout.bottom_up;
  // This points into the caller's layout, so the layout must outlive the returned source.
  s.pixels.format = &layout.format;
  // Scan 0 of a bottom-up DIB is its lowest row, so the band is counted from the other end. With
  // height 100, start 10 and 20 lines, top is 70 and rows 70 to 89 are readable; top-down, they
  // would be rows 10 to 29. The blit adds the origin to each source coordinate, so image row 70
  // reads row 0 of the caller's memory.
  int top = layout.bottom_up ? h - first - count : first;
  s.origin = POINT{0, -top};
  s.readable = RECT{0, top, layout.width, top + count};
  return s;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
  if (!valid_size(width, height) || planes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = Bitmap::make_device(width, height, device_format(static_cast<int>(bits)));
  // This is one block copy with no step per row, so data must hold at least as many bytes as the
  // storage, laid out with the storage's stride.
  if (data) std::memcpy(bm->storage.data(), data, bm->storage.size());
  return make_handle<HBITMAP>(std::move(bm));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto ctx = dc_get(dc);
  if (!ctx) return nullptr;
  // This test has to come before valid_size, which would refuse a zero side as an error. Negative
  // sides go on to that check and fail there.
  if (width == 0 || height == 0) {
    // A zero size gives the 1x1 monochrome stock bitmap, as on Windows.
    return static_cast<HBITMAP>(stock_bitmap()->handle());
  }
  if (!valid_size(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PixelFormat format = ctx->compatible_format();
  // Copying a PixelFormat copies just the pointer to its colour table, and SetDIBColorTable writes
  // entries in place. Without a separate table, a later change to the section's colours would also
  // recolour the new bitmap.
  if (format.bits_per_pixel <= 8 && format.bits_per_pixel != 1 && ctx->is_memory() &&
      ctx->state.bitmap && ctx->state.bitmap->dib_section) {
    // A DIB section's colours are its own: the new bitmap gets a copy of the table.
    format.colours = std::make_shared<ColourTable>(*format.colours);
  }
  return make_handle<HBITMAP>(Bitmap::make_device(width, height, std::move(format)));
}

namespace {

// Common path of CreateDIBSection, which passes null for outside, and create_dib_section_over,
// which passes the caller's pixel memory. The DC may be null; it is used only while the header is
// read.
HBITMAP make_dib_section(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, BYTE* outside) {
  // Cleared before anything can fail, so the caller sees a null pointer whenever no section is
  // made.
  if (bits) *bits = nullptr;
  auto ctx = dc ? dc_get(dc) : nullptr;
  auto layout = read_dib_info(info, usage, ctx.get());
  if (!layout) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAPINFOHEADER header = info->bmiHeader;
  // The copy holds just the basic header, so its size field must say so even when the caller
  // passed a longer one.
  header.biSize = sizeof(BITMAPINFOHEADER);
  if (layout->format.indexed() && header.biClrUsed == 0) header.biClrUsed = 0;
  auto bm = Bitmap::make_dib_section(header, layout->format, outside);
  // The pointer has to be fetched here, because the next statement moves bm away.
  if (bits) *bits = bm->bits();
  return make_handle<HBITMAP>(std::move(bm));
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  return make_dib_section(dc, info, usage, bits, nullptr);
}

HBITMAP norv::create_dib_section_over(const BITMAPINFO* info, void* bits) {
  // A null pointer must be stopped here, since make_dib_section takes null to mean that no outside
  // memory was given.
  if (bits == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return make_dib_section(nullptr, info, DIB_RGB_COLORS, nullptr, static_cast<BYTE*>(bits));
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  auto bm = object_get<Bitmap>(bitmap);
  auto ctx = dc ? dc_get(dc) : nullptr;
  auto layout = read_dib_info(info, usage, ctx.get());
  if (!bm || !layout || !bits) return 0;
  // Rows outside the given band are unreadable to the blit, which leaves their destination pixels
  // as they were. A program can therefore fill a bitmap band by band with several calls.
  BlitSource source = dib_source(*layout, bits, start, lines);
  // Draw through a private memory DC so that clipping and conversion are the blit's.
  DeviceContext target(Device::display, true);
  target.state.bitmap = bm;
  int w = std::min(layout->width, bm->width);
  int h = std::min(layout->height, bm->height);
  // DIB rows are placed from the bitmap's top; a DIB of another height lines up its top row.
  blit(target, 0, 0, w, h, &source, 0, 0, w, h, SRCCOPY);
  // The result counts the scan lines of the band that lie inside the DIB, not the rows that
  // reached the bitmap. For a DIB of height 100, start 90 and 20 lines give 10, even if the bitmap
  // is just 50 rows high.
  return source.readable.bottom - source.readable.top;
}

// The header sets the size of the new bitmap and the DC sets its format, while info describes the
// layout of the initial bits. The two descriptions are read separately.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  auto ctx = dc_get(dc);
  if (!ctx || !header) return nullptr;
  int width = header->biWidth;
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if (!valid_size(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PixelFormat format = ctx->compatible_format();
  auto bm = Bitmap::make_device(width, height, std::move(format));
  // The handle is made before the pixels are filled in because SetDIBits finds the bitmap through
  // it. If info cannot be read, the bitmap is still returned, without the initial picture.
  HBITMAP handle = make_handle<HBITMAP>(bm);
  if ((init & CBM_INIT) && bits && info) {
    auto layout = read_dib_info(info, usage, ctx.get());
    if (layout) SetDIBits(dc, handle, 0, static_cast<UINT>(layout->height), bits, info, usage);
  }
  return handle;
}

// Works in three ways: a zero biBitCount asks for a description of the bitmap, null bits asks for
// the colour table and image size of the requested format, and otherwise rows are converted into
// the caller's memory. The first two return 1, the last the number of lines.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage) {
  auto bm = object_get<Bitmap>(bitmap);
  if (!bm || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {
    // Describe the bitmap itself.
    h.biWidth = bm->width;
    // A negative height marks top-down rows. It is reported just for a DIB section stored that
    // way; a device bitmap is described as bottom-up.
    h.biHeight = bm->bottom_up || !bm->dib_section ? bm->height : -bm->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bm->format.bits_per_pixel);
    // BI_RGB implies 5-5-5 at 16 bits and 8-8-8 at 32 bits, whose red masks are 0x7C00 and
    // 0xFF0000. Another red mask, such as 0xF800 of 5-6-5, needs BI_BITFIELDS and explicit masks.
    h.biCompression = bm->format.bits_per_pixel == 16 || bm->format.bits_per_pixel == 32
                          ? (bm->format.red_mask == 0x7C00 || bm->format.red_mask == 0xFF0000 ? BI_RGB : BI_BITFIELDS)
                          : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dib_stride(bm->width, bm->format.bits_per_pixel) * bm->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // The caller must have left room for three DWORDs, 12 bytes, after the header.
    if (h.biCompression == BI_BITFIELDS) {
      DWORD masks[3] = {bm->format.red_mask, bm->format.green_mask, bm->format.blue_mask};
      std::memcpy(reinterpret_cast<BYTE*>(info) + h.biSize, masks, sizeof masks);
    }
    return 1;
  }
  int out_bits = h.biBitCount;
  if (out_bits != 1 && out_bits != 4 && out_bits != 8 && out_bits != 16 && out_bits != 24 && out_bits != 32)
    return 0;
  if (h.biWidth <= 0 || h.biHeight == 0) return 0;
  // The colour table of an indexed request: the bitmap's own when it has the same depth.
  if (out_bits <= 8 && usage == DIB_RGB_COLORS) {
    std::vector<RGBQUAD> table = bm->format.bits_per_pixel == out_bits && bm->format.colours
                                     ? bm->format.colours->entries
                                     : default_colour_table(out_bits);
    // The table is brought to its full length, with zero entries added if it was short. The
    // caller's info must have room for all of it: 256 entries, or 1024 bytes, at 8 bits.
    table.resize(std::size_t{1} << out_bits);
    std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  }
  // Bit fields are kept so that the caller's masks decide the output format. Any other request,
  // run-length coding included, is answered with uncompressed rows.
  if (h.biCompression != BI_BITFIELDS) h.biCompression = BI_RGB;
  // DIB rows are padded to four bytes: 10 pixels at 24 bits take 30 bytes, stored as 32, so 5 rows
  // need 160. The absolute value allows for a top-down request.
  h.biSizeImage = static_cast<DWORD>(dib_stride(h.biWidth, out_bits) * std::abs(h.biHeight));
  if (!bits) return 1;
  auto ctx = dc ? dc_get(dc) : nullptr;
  // This must follow the writes above, since it parses the same info with the colour table and
  // compression just stored there.
  auto layout = read_dib_info(info, usage, ctx.get());
  if (!layout) return 0;
  // Copy the bitmap onto the caller's rows through a DIB-section view of them.
  int total = std::min(layout->height, bm->height);
  // Start is limited before the subtraction so that the unsigned result cannot wrap. With 100
  // rows, start 95 and 20 lines give a count of 5.
  UINT first = std::min<UINT>(start, static_cast<UINT>(total));
  UINT count = std::min<UINT>(lines, static_cast<UINT>(total) - first);
  if (count == 0) return 0;
  auto view = std::make_shared<Bitmap>();
  view->format = layout->format;
  view->width = layout->width;
  // The height is that of the band, not of the whole DIB, because the caller's memory holds just
  // the requested lines and a bottom-up buffer locates its top row from its height.
  view->height = static_cast<int>(count);
  view->stride = layout->stride;
  view->bottom_up = layout->bottom_up;
  view->dib_section = true;
  DeviceContext target(Device::display, true);
  // The caller's memory stands in for the view's storage during the copy.
  PixelBuffer out;
  out.bits = static_cast<BYTE*>(bits);
  out.width = view->width;
  out.height = view->height;
  out.stride = view->stride;
  out.bottom_up = view->bottom_up;
  // The format belongs to view, which must stay alive until the rows are written.
  out.format = &view->format;
  BlitSource src;
  src.pixels = bm->pixels();
  src.readable = RECT{0, 0, bm->width, bm->height};
  // Scan `first` is the bottom-up row number in the bitmap: top row of the copy.
  int src_top = layout->bottom_up ? layout->height - static_cast<int>(first + count) : static_cast<int>(first);
  int w = std::min(layout->width, bm->width);
  // Passing false makes a one-bit request go through colour matching against its table, rather
  // than the rule for monochrome device bitmaps that turns the background colour to 1 and the rest
  // to 0.
  PixelConverter convert(src, *out.format, false, target);
  for (int j = 0; j < static_cast<int>(count); ++j) {
    int sy = src_top + j;
    if (sy < 0 || sy >= bm->height) continue;
    BYTE* row = out.row(j);
    for (int x = 0; x < w; ++x) out.put_in_row(row, x, convert(src.pixels.get(x, sy)));
  }
  return static_cast<int>(count);
}

// With null bits this returns the size needed for the whole bitmap. Otherwise rows go out from the
// top, spaced by the device-bitmap stride whatever spacing the bitmap itself uses.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  auto bm = object_get<Bitmap>(bitmap);
  if (!bm) return 0;
  int stride = ddb_stride(bm->width, bm->format.bits_per_pixel);
  LONG total = stride * bm->height;
  if (!bits) return total;
  LONG n = std::min(size, total);
  auto* out = static_cast<BYTE*>(bits);
  PixelBuffer p = bm->pixels();
  for (LONG copied = 0, y = 0; copied < n; ++y) {
    LONG chunk = std::min<LONG>(stride, n - copied);
    // The two strides can differ, so the copy is limited to what the stored row holds while the
    // output still advances by a full chunk. With a stride of 40 and a size of 100, the chunks are
    // 40, 40 and 20 bytes.
    std::memcpy(out + copied, p.row(y), static_cast<std::size_t>(std::min(chunk, static_cast<LONG>(bm->stride))));
    copied += chunk;
  }
  return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  auto bm = object_get<Bitmap>(bitmap);
  if (!bm || !bits) return 0;
  int stride = ddb_stride(bm->width, bm->format.bits_per_pixel);
  LONG total = stride * bm->height;
  LONG n = std::min(static_cast<LONG>(size), total);
  const auto* in = static_cast<const BYTE*>(bits);
  PixelBuffer p = bm->pixels();
  // The mirror of the loop in GetBitmapBits, with the same row spacing on the caller's side. When
  // size runs out, the last row may be filled in part and the rows below it keep their pixels.
  for (LONG copied = 0, y = 0; copied < n; ++y) {
    LONG chunk = std::min<LONG>(stride, n - copied);
    std::memcpy(p.row(y), in + copied, static_cast<std::size_t>(std::min(chunk, static_cast<LONG>(bm->stride))));
    copied += chunk;
  }
  return n;
}

HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags) {
  if (type != IMAGE_BITMAP) return nullptr;
  auto bm = object_get<Bitmap>(image);
  if (!bm) return nullptr;
  if (width == 0) width = bm->width;
  if (height == 0) height = bm->height;
  if (!valid_size(width, height)) return nullptr;
  std::shared_ptr<Bitmap> copy;
  bool as_dib = bm->dib_section || (flags & LR_CREATEDIBSECTION);
  PixelFormat format = (flags & LR_MONOCHROME) ? PixelFormat::monochrome() : bm->format;
  // The copy gets its own colour table so that later changes to one bitmap's colours do not show
  // in the other. The screen's table is the exception and stays shared.
  if (format.colours && format.colours != screen_format().colours) {
    format.colours = std::make_shared<ColourTable>(*format.colours);
  }
  if (as_dib) {
    // Starting from the section's own header carries over the fields that are not set below. The
    // fields taken from format must be filled in before it is moved into the new bitmap.
    BITMAPINFOHEADER header = bm->dib_section ? bm->dib_header : BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    // Keeps the row order of the original section; a device bitmap becomes a bottom-up one.
    header.biHeight = bm->dib_section && !bm->bottom_up ? -height : height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(format.bits_per_pixel);
    header.biCompression = format.bits_per_pixel >= 16 && (format.red_mask != 0x7C00 && format.red_mask != 0xFF0000)
                               ? BI_BITFIELDS : BI_RGB;
    copy = Bitmap::make_dib_section(header, std::move(format));
  } else {
    copy = Bitmap::make_device(width, height, std::move(format));
  }
  DeviceContext target(Device::display, true);
  target.state.bitmap = copy;
  // In this mode a shrinking blit takes one source pixel for each destination pixel instead of
  // combining several. Going from 4 columns to 2 picks columns 0 and 2.
  target.state.stretch_mode = COLORONCOLOR;
  BlitSource src;
  src.pixels = bm->pixels();
  src.readable = RECT{0, 0, bm->width, bm->height};
  blit(target, 0, 0, width, height, &src, 0, 0, bm->width, bm->height, SRCCOPY);
  HANDLE result = make_handle<HBITMAP>(std::move(copy));
  // The original can go only after the blit has read its pixels. The failure returns above leave
  // it in place.
  if (flags & LR_COPYDELETEORG) DeleteObject(image);
  return result;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  auto ctx = dc_get(dc);
  if (!ctx || !ctx->state.bitmap || !ctx->state.bitmap->dib_section) return 0;
  const auto& format = ctx->state.bitmap->format;
  if (!format.colours || start >= format.colours->entries.size() || !colours) return 0;
  // The check above guarantees that start is below the table size, so the subtraction cannot wrap.
  // With 256 entries, start 250 and count 10 give 6.
  UINT n = std::min<UINT>(count, static_cast<UINT>(format.colours->entries.size()) - start);
  std::memcpy(colours, format.colours->entries.data() + start, n * sizeof(RGBQUAD));
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  auto ctx = dc_get(dc);
  if (!ctx || !ctx->state.bitmap || !ctx->state.bitmap->dib_section) return 0;
  auto& format = ctx->state.bitmap->format;
  if (!format.colours || start >= format.colours->entries.size() || !colours) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(format.colours->entries.size()) - start);
  // The entries are changed in place, so each format that holds this same table sees the new
  // colours at once. The stored pixel indices are not touched.
  std::memcpy(format.colours->entries.data() + start, colours, n * sizeof(RGBQUAD));
  return n;
}

// ---- DIBs straight to a device ---------------------------------------------------------------

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                      UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto ctx = dc_get(dc);
  if (!ctx || !bits) return 0;
  // A recording DC stores the DIB and draws nothing. The result is then the line count as passed
  // in, not clamped to the DIB's height.
  if (auto* sink = ctx->recording()) {
    // Only the lines that are drawn are stored.
    auto dib = MetafileSink::copy_dib(info, usage, bits, lines);
    if (!dib || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return 0;
    SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
    if (!sink->dib_to_device(*ctx, {x, y}, size, {src_x, src_y}, start, lines, *dib)) return 0;
    return static_cast<int>(lines);
  }
  auto layout = read_dib_info(info, usage, ctx.get());
  if (!layout) return 0;
  if (width > static_cast<DWORD>(kMaxSide) || height > static_cast<DWORD>(kMaxSide)) return 0;
  BlitSource source = dib_source(*layout, bits, start, lines);
  // The source rectangle is measured from the DIB's lower-left corner whatever its row order.
  int w = static_cast<int>(width), h = static_cast<int>(height);
  // Blit coordinates run from the top, so the lower-left measure is turned over. For a DIB of
  // height 100, src_y 10 and height 30 give top 60, covering rows 60 to 89.
  int top = layout->height - (src_y + h);
  // Only the position goes through the DC's mapping. Width and height stay in pixels, so the
  // picture is not scaled, unlike in StretchDIBits.
  POINT at = ctx->to_device(POINT{x, y});
  blit(*ctx, at.x, at.y, w, h, &source, src_x, top, w, h, SRCCOPY);
  return source.readable.bottom - source.readable.top;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                  int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto ctx = dc_get(dc);
  if (!ctx) return 0;
  if (auto* sink = ctx->recording()) {
    auto dib = MetafileSink::copy_dib(info, usage, bits);
    if (!dib || !sink->stretch_dib(*ctx, {x, y, width, height}, {src_x, src_y, src_width, src_height}, *dib, rop))
      return 0;
    return src_height < 0 ? -src_height : src_height;
  }
  auto layout = read_dib_info(info, usage, ctx.get());
  // Null bits are accepted for an operation that ignores the source, such as a pattern fill; the
  // blit then never reads the source built below.
  if (!layout || (!bits && rop_uses_source(rop))) return 0;
  BlitSource source = dib_source(*layout, bits, 0, static_cast<UINT>(layout->height));
  POINT a = ctx->to_device(POINT{x, y});
  // Mapping both corners scales the extents and keeps their signs, and the blit turns a negative
  // extent into a mirrored copy.
  POINT b = ctx->to_device(POINT{x + width, y + height});
  // This also holds for a negative source height. With a DIB of height 100, src_y 100 and
  // src_height -100 give top 100, which the blit normalises to rows 0 to 99, flipped.
  int top = layout->height - (src_y + src_height);
  if (!blit(*ctx, a.x, a.y, b.x - a.x, b.y - a.y, &source, src_x, top, src_width, src_height, rop)) return 0;
  return src_height < 0 ? -src_height : src_height;
}
