// Text output and measuring: TextOutA, ExtTextOutA, extents, metrics and glyph outlines.
#include "gdi/text.h"

#include <algorithm>
#include <cstring>

#include "gdi/raster.h"
#include "norv/glyph_outline.h"

namespace norv::gdi {

// lfHeight's sign is taken off before scaling and put back afterwards, because negative heights
// ask for a character height and positive ones for a cell height; zero passes through unchanged.
std::shared_ptr<FontInstance> dc_font(const DeviceContext& dc) {
  if (!dc.state.font) return nullptr;
  const LOGFONTA& lf = dc.state.font->logfont;
  LONG h = lf.lfHeight;
  LONG device_h = h == 0 ? 0 : (h < 0 ? -dc.height_to_device(-h) : dc.height_to_device(h));
  // A height too small to reach one pixel is held at one, sign kept: rounding it to 0 would ask
  // for the default height instead.
  if (h != 0 && device_h == 0) device_h = h < 0 ? -1 : 1;
  LONG device_w = lf.lfWidth > 0 ? std::max(1, dc.width_to_device(lf.lfWidth)) : 0;
  // Glyphs taller than any screen are drawn at this size: each one's bitmap is kept while
  // the font is in use.
  constexpr LONG kMaxPixels = 2048;
  // Height may have either sign, so it is bounded both ways; width is already zero or more and
  // needs only the upper bound.
  device_h = std::clamp(device_h, -kMaxPixels, kMaxPixels);
  device_w = std::min(device_w, kMaxPixels);
  return FontInstance::realise(lf, device_h, device_w);
}

// Advances come either from `dx` alone or from the font plus character extra and justification;
// the two are never mixed. The justification counters are local copies, so measuring a string and
// then drawing it gives the same run.
TextRun layout_text(const DeviceContext& dc, FontInstance& font, std::string_view bytes, const INT* dx) {
  TextRun run;
  std::vector<std::size_t> offsets;
  run.codes = decode_text(bytes, &offsets);
  int breaks_left = dc.state.justify_breaks;
  int extra_left = dc.state.justify_extra;
  int extra = dc.width_to_device(dc.state.char_extra) * (dc.state.char_extra < 0 ? -1 : 1);
  for (std::size_t i = 0; i < run.codes.size(); ++i) {
    int advance;
    if (dx) {
      // One advance per byte: a multi-byte character takes the sum of its bytes' advances.
      std::size_t end = i + 1 < offsets.size() ? offsets[i + 1] : bytes.size();
      int logical = 0;
      for (std::size_t b = offsets[i]; b < end; ++b) logical += dx[b];
      // The bytes' advances are summed before scaling, so rounding happens once per character. The
      // sign is reapplied so that a negative advance moves the pen back.
      advance = dc.width_to_device(logical) * (logical < 0 ? -1 : 1);
    } else {
      advance = font.advance(run.codes[i]) + extra;
      if (run.codes[i] == U' ' && breaks_left > 0) {
        // Spread the justification extra over the break characters, remainder first.
        int share = extra_left / breaks_left;
        // An extra of 7 over 3 breaks gives 3, 2, 2: 7/3 leaves a remainder, so the first share is
        // 3, then 4/2 is even. With -7 the shares are -3, -2, -2. Recomputing from what is left
        // makes the total come out exact.
        if (extra_left % breaks_left) share += extra_left > 0 ? 1 : -1;
        advance += share;
        extra_left -= share;
        --breaks_left;
      }
    }
    run.advances.push_back(advance);
    run.width += advance;
  }
  return run;
}

void draw_run(DeviceContext& dc, FontInstance& font, const TextRun& run, int x, int baseline,
              const RECT* clip_device) {
  Painter painter(dc);
  if (!painter.ready()) return;
  Region clip = painter.clip();
  if (clip_device) clip = clip.intersect(*clip_device);
  const TEXTMETRICA& tm = font.metrics();
  // Negative advances can make the run's width negative, hence the min and max when its box is
  // built.
  if (dc.device() == Device::printer && !dc.is_memory()) {
    // Only what can be seen on the page is noted.
    const RECT box{std::min(x, x + run.width), baseline - tm.tmAscent, std::max(x, x + run.width),
                   baseline + tm.tmDescent};
    if (!clip.intersect(box).empty()) dc.note_text(font, run, x, baseline);
  }
  const PixelFormat& format = painter.format();
  const PixelBuffer& out = painter.pixels();
  // Clip and pen positions are in the DC's device coordinates; adding this origin turns them into
  // positions in the pixel buffer.
  const POINT origin = painter.origin();
  const COLORREF colour = dc.resolve(dc.state.text_colour);
  const std::uint32_t value = rgb_to_pixel(format, colour);
  // Without blending every pixel of nonzero coverage is written in the full text colour, so the
  // same flag must also choose the kind of glyph fetched below.
  const bool blend = dc.state.font && dc.state.font->logfont.lfQuality == ANTIALIASED_QUALITY &&
                     format.bits_per_pixel >= 15;
  int pen = x;
  for (std::size_t i = 0; i < run.codes.size(); ++i) {
    const Glyph& g = font.glyph(run.codes[i], blend);
    for (int row = 0; row < g.height && !painter.spent(); ++row) {
      int y = baseline - g.top + row;
      // Each row is charged even if the clip hides it, so long runs drawn out of sight still use
      // up the painter's allowance and stop.
      painter.charge(1);
      clip.for_each_span(y, [&](LONG l, LONG r) {
        // When the glyph misses this span x1 falls below x0: the charge is then held at zero and
        // the pixel loop does not run.
        int x0 = std::max<int>(pen + g.left, l), x1 = std::min<int>(pen + g.left + g.width, r);
        painter.charge(std::max(x1 - x0, 0));
        BYTE* line = out.row(y + origin.y);
        for (int px = x0; px < x1; ++px) {
          std::uint8_t a = g.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width) +
                                      static_cast<std::size_t>(px - pen - g.left)];
          if (a == 0) continue;
          int bx = px + origin.x;
          // Full coverage needs no mixing, so the destination is read back only for partly covered
          // pixels.
          if (a == 255 || !blend) {
            if (a >= 128 || !blend) out.put_in_row(line, bx, value);
            continue;
          }
          COLORREF d = pixel_to_rgb(format, out.get_in_row(line, bx));
          // Adding 127 rounds to nearest: fg 200 over bg 100 at coverage 127 gives 38200/255 =
          // 149.8, stored as 150 where plain division would give 149.
          auto mix = [&](int fg, int bg) { return static_cast<BYTE>((fg * a + bg * (255 - a) + 127) / 255); };
          out.put_in_row(line, bx, rgb_to_pixel(format, RGB(mix(GetRValue(colour), GetRValue(d)),
                                                            mix(GetGValue(colour), GetGValue(d)),
                                                            mix(GetBValue(colour), GetBValue(d)))));
        }
      });
    }
    pen += run.advances[i];
  }
  // Underline and strikeout span the whole run in one piece, so gaps from spacing and
  // justification are ruled too.
  auto rule = [&](int top, int thickness) {
    for (int y = top; y < top + thickness && !painter.spent(); ++y) {
      painter.charge(1);
      clip.for_each_span(y, [&](LONG l, LONG r) {
        int x0 = std::max<int>(x, l), x1 = std::min<int>(x + run.width, r);
        if (x0 >= x1) return;
        painter.charge(x1 - x0);
        out.fill_span(y + origin.y, x0 + origin.x, x1 + origin.x, value);
      });
    }
  };
  if (tm.tmUnderlined) rule(baseline + font.underline_position(), font.underline_thickness());
  if (tm.tmStruckOut) rule(baseline - tm.tmAscent / 3, font.underline_thickness());
}

}  // namespace norv::gdi

using namespace norv::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* logfont) {
  if (!logfont) return nullptr;
  auto font = std::make_shared<Font>();
  font->logfont = *logfont;
  // A caller's name may fill the array with no terminator; GetTextFaceA later reads it as a C
  // string.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return make_handle<HFONT>(std::move(font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Flags are reduced to 0 or 1 before narrowing, since a plain cast would turn a nonzero value
  // such as 256 into 0.
  lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
  lf.lfStrikeOut = static_cast<BYTE>(strike_out ? 1 : 0);
  lf.lfCharSet = static_cast<BYTE>(char_set);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // The copy stops one short of the array, and the zeroed structure supplies the terminator; a
  // null face leaves the name empty.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

namespace {

// Device lengths back to logical units.
LONG logical_x(const DeviceContext& dc, int device) {
  // Subtracting the converted origin cancels the DC's offsets and leaves a pure length. The sign
  // is kept for ExtTextOutA, which moves the current position by it; callers that report sizes
  // take the absolute value.
  return dc.to_logical(POINT{device, 0}).x - dc.to_logical(POINT{0, 0}).x;
}
LONG logical_y(const DeviceContext& dc, int device) {
  LONG v = dc.to_logical(POINT{0, device}).y - dc.to_logical(POINT{0, 0}).y;
  return v < 0 ? -v : v;
}

}  // namespace

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
  auto ctx = dc_get(dc);
  if (!ctx || !out) return FALSE;
  auto font = dc_font(*ctx);
  if (!font) return FALSE;
  TEXTMETRICA tm = font->metrics();
  // In MM_TEXT a logical unit is one pixel, so the font's device metrics can be returned as they
  // are.
  if (ctx->state.map_mode != MM_TEXT) {
    for (LONG* v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
      *v = logical_y(*ctx, *v);
    for (LONG* v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth}) *v = std::abs(logical_x(*ctx, *v));
  }
  *out = tm;
  return TRUE;
}

// Reports the name asked for in the LOGFONT, not that of the face realised. For "Arial" a null
// buffer returns 6, terminator included; a buffer of 4 receives "Ari" and returns 3, terminator
// excluded.
int GetTextFaceA(HDC dc, int size, LPSTR out) {
  auto ctx = dc_get(dc);
  if (!ctx || !ctx->state.font) return 0;
  std::string name(ctx->state.font->logfont.lfFaceName);
  if (!out) return static_cast<int>(name.size() + 1);
  if (size <= 0) return 0;
  std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE out) {
  auto ctx = dc_get(dc);
  if (!ctx || !out || length < 0 || (!text && length > 0)) return FALSE;
  auto font = dc_font(*ctx);
  if (!font) return FALSE;
  TextRun run = layout_text(*ctx, *font, std::string_view(text ? text : "", static_cast<std::size_t>(length)));
  out->cx = std::abs(logical_x(*ctx, run.width));
  // The height comes from the font, not the text, so an empty string measures zero wide but a full
  // line high.
  out->cy = logical_y(*ctx, font->metrics().tmHeight);
  return TRUE;
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, INT* widths) {
  auto ctx = dc_get(dc);
  // `widths` must have room for last - first + 1 entries.
  if (!ctx || !widths || last < first || last > 255) return FALSE;
  auto font = dc_font(*ctx);
  if (!font) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = std::abs(logical_x(*ctx, font->advance(decode_char(c))));
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
  auto ctx = dc_get(dc);
  if (!ctx || (!text && length > 0)) return FALSE;
  auto font = dc_font(*ctx);
  if (!font) return FALSE;
  DcState& st = ctx->state;
  // Laid out before positioning, because right and centred alignment need the run's width.
  TextRun run = layout_text(*ctx, *font, std::string_view(text ? text : "", length), dx);
  POINT at = (st.text_align & TA_UPDATECP) ? st.position : POINT{x, y};
  POINT dev = ctx->to_device(at);
  const TEXTMETRICA& tm = font->metrics();
  int left = dev.x;
  // TA_CENTER contains the TA_RIGHT bit, so it serves as the mask for all horizontal choices. A
  // centred run 41 pixels wide starts 20 pixels left of the point.
  switch (st.text_align & TA_CENTER) {
    case TA_RIGHT: left -= run.width; break;
    case TA_CENTER: left -= run.width / 2; break;
    default: break;
  }
  int baseline = dev.y + tm.tmAscent;
  // TA_BASELINE includes the TA_BOTTOM bit, so the full match has to be tested first or baseline
  // text would be placed as bottom-aligned.
  if ((st.text_align & TA_BASELINE) == TA_BASELINE) baseline = dev.y;
  else if (st.text_align & TA_BOTTOM) baseline = dev.y - tm.tmDescent;

  std::optional<RECT> device_rect;
  if (rect) device_rect = ctx->rect_to_device(*rect);
  Painter painter(*ctx);
  if (painter.ready()) {
    std::uint32_t back = painter.pixel_of(st.bk_colour);
    // An opaque rectangle is filled whatever the background mode and replaces the text cell's own
    // background. Either fill must come before draw_run, or it would cover the glyphs.
    if ((options & ETO_OPAQUE) && device_rect) {
      const RECT reach = painter.reach();
      // Rows are cut to the painter's reach so that a huge rectangle does not loop over rows that
      // cannot be drawn.
      for (int row = std::max(device_rect->top, reach.top); row < std::min(device_rect->bottom, reach.bottom); ++row)
        painter.solid_span(row, device_rect->left, device_rect->right, back, R2_COPYPEN);
    } else if (st.bk_mode == OPAQUE) {
      RECT cell{left, baseline - tm.tmAscent, left + run.width, baseline + tm.tmDescent};
      if ((options & ETO_CLIPPED) && device_rect) {
        cell.left = std::max(cell.left, device_rect->left);
        cell.top = std::max(cell.top, device_rect->top);
        cell.right = std::min(cell.right, device_rect->right);
        cell.bottom = std::min(cell.bottom, device_rect->bottom);
      }
      for (int row = cell.top; row < cell.bottom; ++row) painter.solid_span(row, cell.left, cell.right, back, R2_COPYPEN);
    }
  }
  draw_run(*ctx, *font, run, left, baseline, (options & ETO_CLIPPED) && device_rect ? &*device_rect : nullptr);
  // With TA_UPDATECP, x and y were ignored in favour of the current position, which now moves past
  // the run for the next call.
  if (st.text_align & TA_UPDATECP) st.position.x += logical_x(*ctx, run.width);
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  // Checked before the cast, which would turn a negative length into a huge unsigned one.
  if (length < 0) return FALSE;
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

namespace {

// Callers usually ask twice: a null buffer or zero size returns the bytes needed, then a second
// call fills them. The metrics are written before the size is checked, so they are filled in even
// when the buffer proves too small.
DWORD glyph_outline(HDC dc, char32_t ch, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer) {
  auto ctx = dc_get(dc);
  if (!ctx || (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_GRAY8_BITMAP)) return GDI_ERROR;
  auto font = dc_font(*ctx);
  if (!font) return GDI_ERROR;
  const Glyph& g = font->glyph(ch, format == GGO_GRAY8_BITMAP);
  // An empty glyph (a space) still has a 1 x 1 black box, as Windows reports it.
  int box_w = std::max(1, g.width), box_h = std::max(1, g.height);
  GLYPHMETRICS gm{};
  gm.gmBlackBoxX = static_cast<UINT>(box_w);
  gm.gmBlackBoxY = static_cast<UINT>(box_h);
  gm.gmptGlyphOrigin = POINT{g.left, g.width ? g.top : 0};
  gm.gmCellIncX = static_cast<SHORT>(g.advance);
  gm.gmCellIncY = 0;
  if (metrics) *metrics = gm;
  if (format == GGO_METRICS) return 1;
  // Rows are padded to four bytes: a box 33 pixels wide takes 8 bytes a row at one bit per pixel
  // and 36 at one byte per pixel.
  const int stride = format == GGO_BITMAP ? ((box_w + 31) / 32) * 4 : ((box_w + 3) / 4) * 4;
  const DWORD needed = static_cast<DWORD>(stride * box_h);
  if (!buffer || size == 0) return needed;
  if (size < needed) return GDI_ERROR;
  auto* out = static_cast<BYTE*>(buffer);
  // Clears the row padding and the box of an empty glyph, neither of which the loops below touch.
  std::memset(out, 0, needed);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      std::uint8_t v = g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)];
      if (format == GGO_BITMAP) {
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in the row's second byte.
        if (v) out[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
      } else {
        // Coverage of 0 to 255 becomes the 65 grey levels of GGO_GRAY8_BITMAP: 128 gives 32 and
        // 255 gives 64.
        out[y * stride + x] = static_cast<BYTE>((v * 64 + 127) / 255);
      }
    }
  }
  return needed;
}

}  // namespace

DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2*) {
  return glyph_outline(dc, decode_char(ch), format, metrics, size, buffer);
}

DWORD GetGlyphOutlineW(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2*) {
  // Only the low 16 bits count, taken as one UTF-16 unit with no code page decoding.
  const auto unit = static_cast<char32_t>(ch & 0xFFFF);
  // A surrogate alone names no character.
  if (unit >= 0xD800 && unit < 0xE000) return GDI_ERROR;
  return glyph_outline(dc, unit, format, metrics, size, buffer);
}
