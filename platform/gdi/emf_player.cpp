/*
 * Plays the records of a loaded enhanced metafile into a device context. play() works out the
 * transform from the picture's reference pixels to the caller's rectangle, saves the DC, and hands
 * each record the budget admits to a Player, which tries state_record() first and draw_record()
 * second. The Player keeps the mapping, the object table and the stack of saved states itself,
 * while the DC stays in MM_TEXT, so coordinates, pen widths and font sizes have to be converted
 * before they reach a GDI call. Records that cannot be honoured are reported through skip() and
 * playback goes on.
 */
#include "gdi/emf_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gdi/playback_budget.h"

namespace gdi::emf {
namespace {

// Set in an object index that names a stock object; the remaining bits are then the stock number,
// not a table slot.
constexpr DWORD kStockFlag = 0x80000000;
constexpr int kMaxStockObject = DEFAULT_GUI_FONT;
constexpr UINT kPenTypeMask = 0x000F0000;  // cosmetic (0) or geometric
constexpr UINT kUserStyle = 7;
constexpr int kClockwise = 2;
// Pens wider than any surface draw as this.
constexpr double kMaxPenWidth = 4096;

// Cuts the fraction off instead of rounding; the bound keeps the cast within LONG.
LONG clamp_long(double v) { return static_cast<LONG>(std::clamp(v, -1e8, 1e8)); }

}  // namespace

// Changes the DC's mapping, objects and modes without putting them back, so the DC must be saved
// before construction and restored afterwards, as play() does.
Player::Player(HDC dc, const Loaded& metafile, const Affine& frame, double ppmm_x, double ppmm_y)
    : dc_(dc), objects_(metafile.handles), saves_(dc), map_(ppmm_x, ppmm_y, frame) {
  // The records draw in device pixels of the target; its own mapping only placed the frame.
  SetMapMode(dc_, MM_TEXT);
  SetWindowOrgEx(dc_, 0, 0, nullptr);
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  // GetClipRgn copies into a region that must already exist, and answers 1 only if the DC has a
  // clip. The copy is kept for the player's lifetime because later clip records are held within it
  // or return to it.
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  if (clip && GetClipRgn(dc_, clip) == 1) {
    caller_clip_ = clip;
  } else if (clip) {
    DeleteObject(clip);
  }
  // A picture starts from the default objects and modes, whatever the target had selected.
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  SetBkColor(dc_, RGB(255, 255, 255));
  SetTextColor(dc_, RGB(0, 0, 0));
  SetBkMode(dc_, OPAQUE);
  SetROP2(dc_, R2_COPYPEN);
  SetPolyFillMode(dc_, ALTERNATE);
  SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  MoveToEx(dc_, 0, 0, nullptr);
}

Player::~Player() {
  if (caller_clip_) DeleteObject(caller_clip_);
}

// Logs only when the entry is new to logged_, and stops for good at 64 entries, so a file that
// repeats one bad record thousands of times does not flood the log.
void Player::skip(const Record& r, const char* why) {
  if (logged_.size() < 64 && logged_.emplace(r.type(), why).second)
    metafile::log_skipped("enhanced metafile", r.type(), why);
}

void Player::record(const Record& r) {
  if (state_record(r) || draw_record(r)) return;
  skip(r, "not drawn");
}

// Answers whether the type belongs here, not whether the record took effect: a short or refused
// one still gives true, which keeps record() from passing it to draw_record() or reporting it as
// not drawn.
bool Player::state_record(const Record& r) {
  const std::uint32_t type = r.type();
  // Records of one or two 32-bit values after the record header.
  const bool one = r.size() >= 12, two = r.size() >= 16;
  switch (type) {
    case kSetMapMode:
      if (one) map_.set_map_mode(r.i32(8));
      break;
    case kSetWindowExt:
      if (two) map_.set_window_ext(r.i32(8), r.i32(12));
      break;
    case kSetViewportExt:
      if (two) map_.set_viewport_ext(r.i32(8), r.i32(12));
      break;
    case kSetWindowOrg:
      if (two) map_.state.window_org = {r.i32(8), r.i32(12)};
      break;
    case kSetViewportOrg:
      if (two) map_.state.viewport_org = {r.i32(8), r.i32(12)};
      break;
    case kScaleViewportExt:
    case kScaleWindowExt: {
      if (!need(r, 24)) return true;
      double xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
      if (xd == 0 || yd == 0) {
        skip(r, "zero scale");
        return true;
      }
      // Goes through the setters so that their rules hold: 100 scaled by 3/2 becomes 150, while 1
      // scaled by 1/2 is cut to 0, which the setter refuses, leaving the old extents.
      SIZE ext = type == kScaleViewportExt ? map_.state.viewport_ext : map_.state.window_ext;
      auto x = clamp_long(ext.cx * xn / xd), y = clamp_long(ext.cy * yn / yd);
      if (type == kScaleViewportExt) map_.set_viewport_ext(x, y);
      else map_.set_window_ext(x, y);
      break;
    }
    case kSetWorldTransform: world_transform(r, false); break;
    case kModifyWorldTransform: world_transform(r, true); break;
    case kSaveDc: save(); break;
    case kRestoreDc: restore(r); break;
    case kSetBkMode: if (one) SetBkMode(dc_, r.i32(8)); break;
    case kSetPolyFillMode: if (one) SetPolyFillMode(dc_, r.i32(8)); break;
    case kSetRop2: if (one) SetROP2(dc_, r.i32(8)); break;
    case kSetStretchBltMode: if (one) SetStretchBltMode(dc_, r.i32(8)); break;
    case kSetTextAlign: if (one) SetTextAlign(dc_, r.u32(8)); break;
    // The top byte of a COLORREF can select palette forms of colour; clearing it leaves plain RGB.
    case kSetTextColor: if (one) SetTextColor(dc_, r.u32(8) & 0x00FFFFFF); break;
    case kSetBkColor: if (one) SetBkColor(dc_, r.u32(8) & 0x00FFFFFF); break;
    // The direction is not passed to the DC but kept in the player, which is why save() and
    // restore() carry it along with the page state.
    case kSetArcDirection: if (one) clockwise_ = r.i32(8) == kClockwise; break;
    case kSetBrushOrg:
      if (two) {
        POINT at = map_.device(r.i32(8), r.i32(12));
        SetBrushOrgEx(dc_, at.x, at.y, nullptr);
      }
      break;
    case kSelectObject: select(r); break;
    case kDeleteObject:
      if (one && (r.u32(8) == 0 || !objects_.remove(r.u32(8)))) skip(r, "no such object");
      break;
    // A creation that fails still reaches create_object() with null, so the slot is handled the
    // same way whether or not there is an object to put in it.
    case kCreatePen: create_object(r, need(r, 28) ? create_pen(r) : nullptr); break;
    case kExtCreatePen: create_object(r, need(r, 52) ? create_ext_pen(r) : nullptr); break;
    case kCreateBrush: create_object(r, need(r, 24) ? create_brush(r) : nullptr); break;
    case kCreateDibPatternBrush:
    case kCreateMonoBrush: create_object(r, need(r, 32) ? create_pattern_brush(r) : nullptr); break;
    case kCreateFont: create_object(r, need(r, 104) ? create_font(r) : nullptr); break;
    case kCreatePalette:
      // The player draws in true colour; the palette only keeps its slot.
      create_object(r, nullptr);
      break;
    case kIntersectClipRect: clip_rect(r, false); break;
    case kExcludeClipRect: clip_rect(r, true); break;
    case kExtSelectClipRgn: select_clip_region(r); break;
    case kOffsetClipRgn:
      if (two) {
        // An offset is a distance, so the transform's shift must drop out: at scale 2 with a shift
        // of 10, an offset of 5 maps to 20, the origin to 10, and the clip moves by 10.
        POINT o = map_.device(0, 0), p = map_.device(r.i32(8), r.i32(12));
        OffsetClipRgn(dc_, p.x - o.x, p.y - o.y);
      }
      break;
    case kFillRgn:
    case kPaintRgn:
    case kInvertRgn: region_record(r); break;
    case kSelectPalette:
    case kRealizePalette:
    case kSetMiterLimit:
    case kSetIcmMode:
    case kComment:
      // Nothing a true-colour software picture needs.
      break;
    default: return false;
  }
  // The two origin records write into the state directly, without a setter that would rebuild the
  // transform.
  if (type == kSetWindowOrg || type == kSetViewportOrg) map_.update();
  return true;
}

// saved_pages_ must grow exactly when saves_ does, since restore() uses one count of levels for
// both; a save that fails therefore adds nothing.
void Player::save() {
  if (!saves_.save()) return;
  saved_pages_.push_back({map_.state, clockwise_});
}

void Player::restore(const Record& r) {
  int popped = r.size() >= 12 ? saves_.restore(r.i32(8)) : 0;
  if (popped == 0) return skip(r, "no such saved state");
  // The state wanted is the oldest of those popped, and it is copied out before the resize
  // destroys it: with 3 saved and 2 popped, entry 1 comes back and only entry 0 remains.
  Saved back = saved_pages_[saved_pages_.size() - static_cast<std::size_t>(popped)];
  saved_pages_.resize(saved_pages_.size() - static_cast<std::size_t>(popped));
  map_.state = back.page;
  clockwise_ = back.clockwise;
  map_.update();
}

void Player::world_transform(const Record& r, bool modify) {
  // The modify form carries its mode at offset 32, after the six floats, hence the four extra
  // bytes.
  if (!need(r, modify ? 36 : 32)) return;
  XFORM x{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
  Affine given = Affine::of(x);
  Affine world = given;
  if (modify) {
    // Left-multiplying applies the given transform first, before the current one.
    switch (r.u32(32)) {
      case MWT_IDENTITY: world = Affine{}; break;
      // With a current shift of 10 and a given scale of 2, x = 1 becomes 2 and then 12 here;
      // right-multiplying makes it 11 and then 22.
      case MWT_LEFTMULTIPLY: world = map_.state.world.after(given); break;
      case MWT_RIGHTMULTIPLY: world = given.after(map_.state.world); break;
      default: return skip(r, "transform mode");
    }
  }
  // A transform that collapses the picture cannot be drawn, nor undone by later records.
  if (!world.invertible()) return skip(r, "degenerate transform");
  map_.set_world(world);
  map_.update();
}

void Player::select(const Record& r) {
  if (!need(r, 12)) return;
  DWORD index = r.u32(8);
  if (index & kStockFlag) {
    // An index of 0x80000005, for example, asks for stock object 5. GetStockObject is tried before
    // selecting because a number within the range need not have an object.
    DWORD stock = index & ~kStockFlag;
    if (stock <= static_cast<DWORD>(kMaxStockObject) && GetStockObject(static_cast<int>(stock)))
      SelectObject(dc_, GetStockObject(static_cast<int>(stock)));
    else
      skip(r, "no such stock object");
    return;
  }
  if (index == 0 || !objects_.select(dc_, index)) skip(r, "no such object");
}

void Player::create_object(const Record& r, HGDIOBJ object) {
  // Slot 0 stands for the picture itself.
  std::uint32_t index = r.size() >= 12 ? r.u32(8) : 0;
  // With index 0 the object was never offered to the table, so it must be deleted here. Once put()
  // has been called, nothing here deletes the object, even if put() refuses it.
  if (index == 0 || !objects_.put(index, object)) {
    if (index == 0 && object) DeleteObject(object);
    skip(r, "object index outside the table");
  }
}

// The width is fixed by the transform in force at creation; later mapping changes do not alter the
// pen.
HGDIOBJ Player::create_pen(const Record& r) {
  UINT style = r.u32(12) & PS_STYLE_MASK;
  double width = r.i32(16);
  const Affine& t = map_.to_device();
  // A pen has one width, so the two axis scales are averaged: width 3 under scales 2 and 4 gives 3
  // * 6 / 2 = 9 pixels.
  double scaled = width * (t.x_scale() + t.y_scale()) / 2;
  // The negated test also sends a NaN to width 1, before it could reach the integer cast.
  int device_width = width <= 0 || !(scaled >= 1) ? 1 : static_cast<int>(std::min(std::round(scaled), kMaxPenWidth));
  if (style > PS_INSIDEFRAME) style = PS_SOLID;
  return CreatePen(static_cast<int>(style), device_width, r.u32(24) & 0x00FFFFFF);
}

HGDIOBJ Player::create_ext_pen(const Record& r) {
  UINT pen_style = r.u32(28);
  UINT style = pen_style & PS_STYLE_MASK;
  UINT brush_style = r.u32(36);
  // A null brush means the pen leaves no mark, whatever line style the record names, so this comes
  // before the style checks.
  if (brush_style == BS_NULL) style = PS_NULL;
  if (style == kUserStyle || style > PS_INSIDEFRAME) style = PS_SOLID;
  int device_width = 1;
  // A cosmetic pen ignores the record's width and stays one pixel wide.
  if ((pen_style & kPenTypeMask) != 0) {  // geometric: the width is in logical units
    const Affine& t = map_.to_device();
    double w = static_cast<double>(r.u32(32)) * (t.x_scale() + t.y_scale()) / 2;
    device_width = w >= 1 ? static_cast<int>(std::min(std::round(w), kMaxPenWidth)) : 1;
  }
  if (brush_style != BS_SOLID && brush_style != BS_NULL && brush_style != BS_HATCHED)
    skip(r, "pen brush drawn solid");
  return CreatePen(static_cast<int>(style), device_width, r.u32(40) & 0x00FFFFFF);
}

HGDIOBJ Player::create_brush(const Record& r) {
  UINT style = r.u32(12);
  COLORREF colour = r.u32(16) & 0x00FFFFFF;
  UINT hatch = r.u32(20);
  if (style == BS_SOLID) return CreateSolidBrush(colour);
  if (style == BS_NULL) return GetStockObject(NULL_BRUSH);
  if (style == BS_HATCHED && hatch <= static_cast<UINT>(HS_DIAGCROSS)) return CreateHatchBrush(static_cast<int>(hatch), colour);
  skip(r, "brush style");
  return nullptr;
}

HGDIOBJ Player::create_pattern_brush(const Record& r) {
  // Other usages hold palette indices instead of colours, and the player keeps no palette to look
  // them up in.
  if (r.u32(12) != DIB_RGB_COLORS) {
    skip(r, "palette colours");
    return nullptr;
  }
  // Two offset and size pairs locate the bitmap's header and its pixels. A pair that does not fit
  // the record yields an empty slice, so read_dib() cannot see past the record.
  auto dib = metafile::read_dib(r.slice(r.u32(16), r.u32(20)), r.slice(r.u32(24), r.u32(28)));
  if (!dib) {
    skip(r, "bad bitmap");
    return nullptr;
  }
  void* bits = nullptr;
  HBITMAP pattern = CreateDIBSection(nullptr, dib->header(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!pattern || !bits) {
    if (pattern) DeleteObject(pattern);
    return nullptr;
  }
  // The length comes from dib->bits, so this relies on read_dib() returning no more bytes than a
  // section made from the same header holds.
  std::memcpy(bits, dib->bits.data(), dib->bits.size());
  HBRUSH brush = CreatePatternBrush(pattern);  // the brush keeps its own copy
  DeleteObject(pattern);
  return brush;
}

HGDIOBJ Player::create_font(const Record& r) {
  // LOGFONTW: five 32-bit values, eight flag bytes, then 32 UTF-16 units of face name.
  const Affine& t = map_.to_device();
  LOGFONTA font{};
  // Glyphs bigger than any device are not rendered at their size.
  constexpr double kMaxGlyph = 4096;
  // The sign survives the scaling because it carries meaning: a negative height measures the
  // character, a positive one the cell. A height of -12 at scale 2 becomes -24.
  font.lfHeight = clamp_long(std::clamp(std::round(r.i32(12) * t.y_scale()), -kMaxGlyph, kMaxGlyph));
  font.lfWidth = clamp_long(std::min(std::round(std::abs(r.i32(16) * t.x_scale())), kMaxGlyph));
  font.lfEscapement = r.i32(20);
  font.lfOrientation = r.i32(24);
  font.lfWeight = std::clamp(r.i32(28), 0, 1000);
  auto flags = r.slice(32, 8);
  // The order must match the byte order of the flags in the record, since byte k is stored through
  // pointer k.
  BYTE* fields[] = {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                    &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality, &font.lfPitchAndFamily};
  for (std::size_t k = 0; k < flags.size(); ++k) *fields[k] = flags[k];
  // A y axis that points up on the device turns the text's angle the other way.
  if (t.a * t.d - t.b * t.c < 0) {
    // The determinant is negative when exactly one axis is mirrored and stays positive under
    // rotation alone, so a plainly rotated picture keeps its text angles.
    font.lfEscapement = -font.lfEscapement;
    font.lfOrientation = -font.lfOrientation;
  }
  std::size_t n = 0;
  // Stopping one short of LF_FACESIZE leaves the last byte of the zeroed name as its terminator.
  // The units start at 40: 12 for the record fields, 20 for the five values and 8 for the flags.
  for (std::size_t k = 0; k < 32 && n + 1 < LF_FACESIZE; ++k) {
    std::uint16_t unit = static_cast<std::uint16_t>(r.i16(40 + 2 * k));
    if (unit == 0) break;
    // Face names are matched by their ASCII form; other letters cannot name a known face.
    font.lfFaceName[n++] = unit < 0x80 ? static_cast<CHAR>(unit) : '?';
  }
  return CreateFontIndirectA(&font);
}

void Player::clip_rect(const Record& r, bool exclude) {
  if (!need(r, 24)) return;
  RECT box = r.rect(8);
  auto corners = box_outline(box);
  // Taking the least and greatest corner keeps the box in order when the mapping flips an axis and
  // left lands to the right.
  LONG l = corners[0].x, t = corners[0].y, rr = l, b = t;
  for (const POINT& p : corners) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    rr = std::max(rr, p.x);
    b = std::max(b, p.y);
  }
  if (!map_.to_device().axis_aligned()) skip(r, "rotated clip as its bounding box");
  if (exclude)
    ExcludeClipRect(dc_, l, t, rr, b);
  else
    IntersectClipRect(dc_, l, t, rr, b);
}

void Player::select_clip_region(const Record& r) {
  if (!need(r, 16)) return;
  std::uint32_t data_size = r.u32(8);
  int mode = r.i32(12);
  if (mode < RGN_AND || mode > RGN_COPY) return skip(r, "clip mode");
  auto data = r.slice(16, data_size);
  // A size that overruns the record gives an empty slice and is treated like no data at all. In
  // copy mode that resets the clip to the caller's, or to none if the caller had none.
  if (data_size == 0 || data.empty()) {
    if (mode != RGN_COPY) return skip(r, "no region");
    SelectClipRgn(dc_, caller_clip_);
    return;
  }
  // Clip regions are in the reference device's pixels.
  HRGN region = region_of(r, data, false);
  if (region) combine_clip(region, mode);
}

// Turns the record's rectangles into one region in target pixels, which the caller owns and must
// delete. Null means the data was refused and already reported. A count of 0 gives an empty
// region, not null, so copying it as a clip hides everything.
HRGN Player::region_of(const Record& r, std::span<const std::uint8_t> data, bool logical) {
  if (data.size() < sizeof(RGNDATAHEADER)) {
    skip(r, "region too short");
    return nullptr;
  }
  RGNDATAHEADER h;
  std::memcpy(&h, data.data(), sizeof h);
  // The order matters: dwSize is known to fit before it is subtracted, and dividing avoids a
  // product that could overflow. With 64 bytes and a header of 32, (64 - 32) / 16 allows 2
  // rectangles.
  if (h.dwSize < sizeof h || h.dwSize > data.size() || h.nCount > (data.size() - h.dwSize) / sizeof(RECT)) {
    skip(r, "region counts past the record");
    return nullptr;
  }
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (std::uint32_t k = 0; k < h.nCount; ++k) {
    RECT rect;
    std::memcpy(&rect, data.data() + h.dwSize + k * sizeof(RECT), sizeof rect);
    POINT a = logical ? map_.device(rect.left, rect.top) : map_.from_reference(rect.left, rect.top);
    POINT b = logical ? map_.device(rect.right, rect.bottom) : map_.from_reference(rect.right, rect.bottom);
    // The corners are sorted because a flipped axis swaps them.
    HRGN part = CreateRectRgn(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  return region;
}

void Player::region_record(const Record& r) {
  // Filling names its brush; painting and inverting use the DC's. Their rectangles are in
  // logical units.
  const bool fill = r.type() == kFillRgn;
  // Bounds take offsets 8 to 23 and the data size sits at 24; a fill then has its brush index at
  // 28, which pushes the region data to 32.
  if (!need(r, fill ? 32 : 28)) return;
  HRGN region = region_of(r, r.slice(fill ? 32 : 28, r.u32(24)), true);
  if (!region) return;
  if (fill) {
    DWORD index = r.u32(28);
    // The stock number is capped before the cast so that a huge one cannot turn negative.
    HGDIOBJ brush = index & kStockFlag ? GetStockObject(static_cast<int>(std::min<DWORD>(index & ~kStockFlag, 0xFFFF)))
                                       : objects_.get(index);
    // A slot may hold a pen or a font, so the type is checked before the handle is cast to a
    // brush.
    if (brush && GetObjectType(brush) == OBJ_BRUSH) {
      FillRgn(dc_, region, static_cast<HBRUSH>(brush));
    } else {
      skip(r, "no such brush");
    }
  } else if (r.type() == kPaintRgn) {
    PaintRgn(dc_, region);
  } else {
    InvertRgn(dc_, region);
  }
  DeleteObject(region);
}

// Takes over the region and deletes it on both paths; selecting a clip copies the region, so the
// DC does not depend on the handle.
void Player::combine_clip(HRGN region, int mode) {
  // A copied region still stays within the caller's own clip.
  if (mode == RGN_COPY) {
    if (caller_clip_) CombineRgn(region, region, caller_clip_, RGN_AND);
    SelectClipRgn(dc_, region);
  } else {
    ExtSelectClipRgn(dc_, region, mode);
  }
  DeleteObject(region);
}

// Returns false only if the picture has no usable size or the DC cannot be saved; skipped records
// do not count as failure.
bool play(HDC dc, const Loaded& metafile, const RECT& device_rect) {
  const ENHMETAHEADER& h = metafile.header;
  // Reference pixels per millimetre, from the finer measure when the file has it.
  double ppmm_x = h.szlMillimeters.cx > 0 ? static_cast<double>(h.szlDevice.cx) / h.szlMillimeters.cx : 0;
  double ppmm_y = h.szlMillimeters.cy > 0 ? static_cast<double>(h.szlDevice.cy) / h.szlMillimeters.cy : 0;
  // Headers too short for this field have it as 0 after loading, which leaves the millimetre
  // result in place.
  if (h.szlMicrometers.cx > 0 && h.szlMicrometers.cy > 0) {
    ppmm_x = h.szlDevice.cx * 1000.0 / h.szlMicrometers.cx;
    ppmm_y = h.szlDevice.cy * 1000.0 / h.szlMicrometers.cy;
  }
  if (!(ppmm_x > 0) || !(ppmm_y > 0)) ppmm_x = ppmm_y = 96 / 25.4;
  // The frame in reference pixels; a file without a usable one is placed by its bounds.
  double fl = h.rclFrame.left * ppmm_x / 100, ft = h.rclFrame.top * ppmm_y / 100;
  // The frame is in hundredths of a millimetre: a width of 2540 at 96 / 25.4 pixels per millimetre
  // is 96 pixels. Widening to double first keeps the subtraction from overflowing.
  double fw = (static_cast<double>(h.rclFrame.right) - h.rclFrame.left) * ppmm_x / 100;
  double fh = (static_cast<double>(h.rclFrame.bottom) - h.rclFrame.top) * ppmm_y / 100;
  if (!(std::abs(fw) >= 0.5) || !(std::abs(fh) >= 0.5)) {
    fl = h.rclBounds.left;
    ft = h.rclBounds.top;
    // Bounds include their last pixel, hence the 1; bounds of 0 to -1 come out as width 0 and fail
    // the check below.
    fw = static_cast<double>(h.rclBounds.right) - h.rclBounds.left + 1;
    fh = static_cast<double>(h.rclBounds.bottom) - h.rclBounds.top + 1;
  }
  if (!(std::abs(fw) >= 0.5) || !(std::abs(fh) >= 0.5)) return false;
  // With fl = 10, fw = 100 and a target from 50 to 250, sx is 2 and the shift 50 - 20 = 30, so
  // pixel 10 lands on 50 and pixel 110 on 250.
  double sx = (static_cast<double>(device_rect.right) - device_rect.left) / fw;
  double sy = (static_cast<double>(device_rect.bottom) - device_rect.top) / fh;
  Affine frame{sx, 0, 0, sy, device_rect.left - fl * sx, device_rect.top - ft * sy};

  // Restoring to this level also discards saves that the records made and never undid.
  int base = SaveDC(dc);
  if (base == 0) return false;
  {
    // The inner scope sets the end of the player's life, which must come after RestoreDC has
    // deselected its objects.
    Player player(dc, metafile, frame, ppmm_x, ppmm_y);
    norv::gdi::PlaybackBudget budget(dc);
    for_each_record(metafile, [&](const Record& r) {
      // A refused record is dropped but the walk goes on, so the budget is asked about each one.
      if (budget.admit()) player.record(r);
    });
    budget.report("enhanced metafile");
    // Back to the caller's state before the player deletes its objects.
    RestoreDC(dc, base);
  }
  return true;
}

}  // namespace gdi::emf
