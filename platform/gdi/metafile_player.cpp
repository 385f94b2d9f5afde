#include "gdi/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "win/debug.h"
#include "win/gdi.h"

namespace gdi::metafile {
namespace {

// Record functions the player draws.
enum Function : std::uint16_t {
  kSaveDc = 0x001E,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetStretchBltMode = 0x0107,
  kRestoreDc = 0x0127,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDeleteObject = 0x01F0,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
  // Records that create an object the player does not make: they still take a table slot so
  // that later indices keep their meaning.
  kDibCreatePatternBrush = 0x0142,
  kSetDibToDev = 0x0D33,
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kCreateRegion = 0x06FF,
};

void log_skipped(std::uint16_t function, const char* why) {
  char line[96];
  std::snprintf(line, sizeof line, "metafile: record 0x%04X skipped (%s)\n", function, why);
  OutputDebugStringA(line);
}

// A DIB stored in a record, copied into aligned memory for the blit calls.
struct StoredDib {
  std::vector<std::uint32_t> info;  // BITMAPINFOHEADER and colour table
  std::vector<std::uint8_t> bits;
  const BITMAPINFO* header() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  int rows() const {
    LONG h = header()->bmiHeader.biHeight;
    return static_cast<int>(h < 0 ? -h : h);
  }
};

std::optional<StoredDib> read_dib(std::span<const std::uint8_t> data) {
  if (data.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data.data(), sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > data.size() || h.biPlanes != 1) return std::nullopt;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 || h.biHeight < -65535 || h.biHeight > 65535)
    return std::nullopt;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  std::size_t masks = 0;
  if (h.biCompression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return std::nullopt;
    masks = h.biSize == sizeof(BITMAPINFOHEADER) ? 3 : 0;
  } else if (h.biCompression != BI_RGB) {
    return std::nullopt;
  }
  std::size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : h.biClrUsed;
  if (bits <= 8 && colours > (1u << bits)) return std::nullopt;
  if (colours > 256) return std::nullopt;
  std::size_t table = h.biSize + (masks + colours) * 4;
  std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * bits + 31) / 32) * 4;
  std::size_t rows = static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  if (table > data.size() || stride * rows > data.size() - table) return std::nullopt;
  StoredDib dib;
  // Room for a full header even when the stored one is the short form.
  dib.info.assign((std::max<std::size_t>(table, sizeof(BITMAPINFOHEADER) + 256 * 4) + 3) / 4, 0);
  std::memcpy(dib.info.data(), data.data(), table);
  dib.bits.assign(data.begin() + static_cast<std::ptrdiff_t>(table),
                  data.begin() + static_cast<std::ptrdiff_t>(table + stride * rows));
  return dib;
}

// Takes the table slot of an object the player does not make; selecting it does nothing.
HGDIOBJ const kPlaceholder = reinterpret_cast<HGDIOBJ>(std::uintptr_t{1});

// Each saved state is a copy of the DC's; a file that only saves would otherwise grow memory
// with every record.
constexpr int kMaxSaves = 256;

class Player {
 public:
  Player(HDC dc, std::uint16_t object_count) : dc_(dc), objects_(object_count, nullptr) {}
  ~Player() {
    for (HGDIOBJ object : objects_)
      if (object && object != kPlaceholder) DeleteObject(object);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void record(const Record& r);

 private:
  bool need(const Record& r, std::size_t words) {
    if (r.words() >= words) return true;
    log_skipped(r.function(), "too short");
    return false;
  }
  void store(const Record& r, HGDIOBJ object);
  void select(const Record& r);
  void remove(const Record& r);
  void restore(const Record& r);
  void polygon(const Record& r, bool closed);
  void poly_polygon(const Record& r);
  void curve(const Record& r);
  void round_rect(const Record& r);
  void text_out(const Record& r);
  void ext_text_out(const Record& r);
  void stretch_dib(const Record& r, std::size_t dib_word, bool has_usage);
  HGDIOBJ create_pen(const Record& r);
  HGDIOBJ create_brush(const Record& r);
  HGDIOBJ create_font(const Record& r);
  HGDIOBJ create_dib_brush(const Record& r);
  void dib_to_device(const Record& r);
  std::vector<POINT> read_points(const Record& r, std::size_t first, std::size_t count) {
    std::vector<POINT> pts(count);
    for (std::size_t k = 0; k < count; ++k) pts[k] = {r.i16(first + 2 * k), r.i16(first + 2 * k + 1)};
    return pts;
  }
  // Points along the ellipse in the box from the angle of (x1, y1) counterclockwise to the
  // angle of (x2, y2), as seen on screen (y grows downwards).
  std::vector<POINT> arc_points(RECT box, POINT from, POINT to) const;

  HDC dc_;
  std::vector<HGDIOBJ> objects_;
  int saves_ = 0;  // SaveDC calls of the records that are still open
};

void Player::store(const Record& r, HGDIOBJ object) {
  auto slot = std::find(objects_.begin(), objects_.end(), nullptr);
  if (slot == objects_.end()) {
    log_skipped(r.function(), "object table full");
    if (object) DeleteObject(object);
    return;
  }
  // A placeholder keeps the slot taken when the object itself is not made.
  *slot = object ? object : kPlaceholder;
}

void Player::select(const Record& r) {
  std::size_t index = r.u16(0);
  if (index >= objects_.size() || !objects_[index]) return log_skipped(r.function(), "no such object");
  if (objects_[index] == kPlaceholder) return;
  SelectObject(dc_, objects_[index]);
}

void Player::remove(const Record& r) {
  std::size_t index = r.u16(0);
  if (index >= objects_.size() || !objects_[index]) return log_skipped(r.function(), "no such object");
  // Selected objects stay alive in the DC until they are replaced.
  if (objects_[index] != kPlaceholder) DeleteObject(objects_[index]);
  objects_[index] = nullptr;
}

void Player::restore(const Record& r) {
  int level = r.i16(0);
  int back = level < 0 ? -level : saves_ - level + 1;
  // Only the records' own saves may be restored, never the state the caller had.
  if (back < 1 || back > saves_) return log_skipped(r.function(), "no such saved state");
  if (RestoreDC(dc_, -back)) saves_ -= back;
}

HGDIOBJ Player::create_pen(const Record& r) {
  UINT style = r.u16(0);
  int width = r.i16(1);
  return CreatePen(static_cast<int>(style & PS_STYLE_MASK), std::max(width, 0), r.u32(3) & 0x00FFFFFF);
}

HGDIOBJ Player::create_brush(const Record& r) {
  UINT style = r.u16(0);
  COLORREF colour = r.u32(1) & 0x00FFFFFF;
  if (style == BS_SOLID) return CreateSolidBrush(colour);
  if (style == BS_NULL) return GetStockObject(NULL_BRUSH);
  if (style == BS_HATCHED && r.u16(3) <= HS_DIAGCROSS) return CreateHatchBrush(r.u16(3), colour);
  log_skipped(r.function(), "brush style");
  return nullptr;
}

HGDIOBJ Player::create_font(const Record& r) {
  LOGFONTA font{};
  font.lfHeight = r.i16(0);
  font.lfWidth = r.i16(1);
  font.lfEscapement = r.i16(2);
  font.lfOrientation = r.i16(3);
  font.lfWeight = r.i16(4);
  auto bytes = r.bytes_from(5);
  BYTE* flags[] = {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                   &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality, &font.lfPitchAndFamily};
  for (std::size_t k = 0; k < std::size(flags) && k < bytes.size(); ++k) *flags[k] = bytes[k];
  auto name = bytes.size() > 8 ? bytes.subspan(8) : std::span<const std::uint8_t>{};
  for (std::size_t k = 0; k + 1 < LF_FACESIZE && k < name.size() && name[k]; ++k)
    font.lfFaceName[k] = static_cast<CHAR>(name[k]);
  return CreateFontIndirectA(&font);
}

void Player::polygon(const Record& r, bool closed) {
  std::size_t count = r.u16(0);
  if (!need(r, 1 + 2 * count)) return;
  auto pts = read_points(r, 1, count);
  if (closed)
    Polygon(dc_, pts.data(), static_cast<int>(count));
  else
    Polyline(dc_, pts.data(), static_cast<int>(count));
}

void Player::poly_polygon(const Record& r) {
  std::size_t polys = r.u16(0);
  if (!need(r, 1 + polys)) return;
  std::size_t total = 0;
  for (std::size_t k = 0; k < polys; ++k) total += r.u16(1 + k);
  if (!need(r, 1 + polys + 2 * total)) return;
  auto pts = read_points(r, 1 + polys, total);
  // One fill: the polygons joined into a single outline that returns to its start after each
  // one, so the joining edges cancel and holes stay holes; then each outline is drawn alone.
  std::vector<POINT> joined;
  std::size_t at = 0;
  for (std::size_t k = 0; k < polys; ++k) {
    std::size_t n = r.u16(1 + k);
    if (n == 0) continue;
    joined.insert(joined.end(), pts.begin() + static_cast<std::ptrdiff_t>(at),
                  pts.begin() + static_cast<std::ptrdiff_t>(at + n));
    joined.push_back(pts[at]);
    if (!joined.empty() && k + 1 < polys) joined.push_back(joined.front());
    at += n;
  }
  if (joined.empty()) return;
  HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
  Polygon(dc_, joined.data(), static_cast<int>(joined.size()));
  SelectObject(dc_, pen);
  at = 0;
  for (std::size_t k = 0; k < polys; ++k) {
    std::size_t n = r.u16(1 + k);
    if (n == 0) continue;
    std::vector<POINT> outline(pts.begin() + static_cast<std::ptrdiff_t>(at),
                               pts.begin() + static_cast<std::ptrdiff_t>(at + n));
    outline.push_back(outline.front());
    Polyline(dc_, outline.data(), static_cast<int>(outline.size()));
    at += n;
  }
}

std::vector<POINT> Player::arc_points(RECT box, POINT from, POINT to) const {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double rx = std::abs(box.right - box.left) / 2.0, ry = std::abs(box.bottom - box.top) / 2.0;
  // Angles measured with y pointing up, so that increasing angle runs counterclockwise on screen.
  double a0 = std::atan2(cy - from.y, from.x - cx), a1 = std::atan2(cy - to.y, to.x - cx);
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
  LPtoDP(dc_, corners, 2);
  double device = std::abs(corners[1].x - corners[0].x) + std::abs(corners[1].y - corners[0].y);
  int steps = std::clamp(static_cast<int>(device * sweep / 4), 8, 2048);
  std::vector<POINT> pts;
  for (int k = 0; k <= steps; ++k) {
    double a = a0 + sweep * k / steps;
    pts.push_back({static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                   static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
  }
  return pts;
}

void Player::curve(const Record& r) {
  if (!need(r, 8)) return;
  POINT to{r.i16(1), r.i16(0)}, from{r.i16(3), r.i16(2)};
  RECT box{r.i16(7), r.i16(6), r.i16(5) - 1, r.i16(4) - 1};
  auto pts = arc_points(box, from, to);
  if (r.function() == kArc) {
    Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  if (r.function() == kPie) pts.push_back({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
}

void Player::round_rect(const Record& r) {
  if (!need(r, 6)) return;
  int h = std::abs(r.i16(0)), w = std::abs(r.i16(1));
  RECT box{r.i16(5), r.i16(4), r.i16(3), r.i16(2)};
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  // Like rectangles, the shape keeps inside the box's right and bottom edges.
  box.right -= 1;
  box.bottom -= 1;
  w = std::min<int>(w, box.right - box.left);
  h = std::min<int>(h, box.bottom - box.top);
  if (w < 2 || h < 2) {
    Rectangle(dc_, box.left, box.top, box.right + 1, box.bottom + 1);
    return;
  }
  // The four corner quarters of a w x h ellipse, counterclockwise from the top right.
  std::vector<POINT> pts;
  auto corner = [&](int l, int t, int from_x, int from_y, int to_x, int to_y) {
    auto q = arc_points({l, t, l + w, t + h}, {from_x, from_y}, {to_x, to_y});
    pts.insert(pts.end(), q.begin(), q.end());
  };
  int mx = w / 2, my = h / 2;
  corner(box.right - w, box.top, box.right, box.top + my, box.right - mx, box.top);
  corner(box.left, box.top, box.left + mx, box.top, box.left, box.top + my);
  corner(box.left, box.bottom - h, box.left, box.bottom - my, box.left + mx, box.bottom);
  corner(box.right - w, box.bottom - h, box.right - mx, box.bottom, box.right, box.bottom - my);
  Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
}

void Player::text_out(const Record& r) {
  std::size_t length = r.u16(0);
  std::size_t string_words = (length + 1) / 2;
  if (!need(r, 1 + string_words + 2)) return;
  auto text = r.bytes_from(1).first(length);
  std::string s(text.begin(), text.end());
  TextOutA(dc_, r.i16(2 + string_words), r.i16(1 + string_words), s.data(), static_cast<int>(length));
}

void Player::ext_text_out(const Record& r) {
  if (!need(r, 4)) return;
  std::size_t length = r.u16(2);
  UINT options = r.u16(3);
  std::size_t at = 4;
  RECT rect{};
  bool has_rect = options & (ETO_OPAQUE | ETO_CLIPPED);
  if (has_rect) {
    if (!need(r, 8)) return;
    rect = {r.i16(4), r.i16(5), r.i16(6), r.i16(7)};
    at = 8;
  }
  std::size_t string_words = (length + 1) / 2;
  if (!need(r, at + string_words)) return;
  auto text = r.bytes_from(at).first(length);
  std::string s(text.begin(), text.end());
  std::vector<INT> dx;
  if (r.words() >= at + string_words + length) {
    for (std::size_t k = 0; k < length; ++k) dx.push_back(r.i16(at + string_words + k));
  }
  ExtTextOutA(dc_, r.i16(1), r.i16(0), options & (ETO_OPAQUE | ETO_CLIPPED), has_rect ? &rect : nullptr,
              s.data(), static_cast<UINT>(length), dx.empty() ? nullptr : dx.data());
}

void Player::stretch_dib(const Record& r, std::size_t dib_word, bool has_usage) {
  if (!need(r, dib_word)) return;
  DWORD rop = r.u32(0);
  std::size_t p = has_usage ? 3 : 2;
  if (has_usage && r.u16(2) != DIB_RGB_COLORS) return log_skipped(r.function(), "palette colours");
  int src_h = r.i16(p), src_w = r.i16(p + 1), src_y = r.i16(p + 2), src_x = r.i16(p + 3);
  int dst_h = r.i16(p + 4), dst_w = r.i16(p + 5), dst_y = r.i16(p + 6), dst_x = r.i16(p + 7);
  if (!has_usage && r.words() == dib_word + 1) {
    // The form without a bitmap has a spare word before the destination and paints with the
    // brush alone.
    PatBlt(dc_, r.i16(10), r.i16(9), r.i16(8), r.i16(7), rop);
    return;
  }
  auto dib = read_dib(r.bytes_from(dib_word));
  if (!dib) return log_skipped(r.function(), "bad bitmap");
  StretchDIBits(dc_, dst_x, dst_y, dst_w, dst_h, src_x, src_y, src_w, src_h, dib->bits.data(), dib->header(),
                DIB_RGB_COLORS, rop);
}

HGDIOBJ Player::create_dib_brush(const Record& r) {
  // Style 3 carries an old device-dependent bitmap, which the player does not read.
  if (r.u16(0) == BS_PATTERN || r.u16(1) != DIB_RGB_COLORS) {
    log_skipped(r.function(), "pattern kind");
    return nullptr;
  }
  auto dib = read_dib(r.bytes_from(2));
  if (!dib) {
    log_skipped(r.function(), "bad bitmap");
    return nullptr;
  }
  void* bits = nullptr;
  HBITMAP pattern = CreateDIBSection(nullptr, dib->header(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!pattern || !bits) return nullptr;
  std::memcpy(bits, dib->bits.data(), dib->bits.size());
  HBRUSH brush = CreatePatternBrush(pattern);  // the brush keeps its own copy
  DeleteObject(pattern);
  return brush;
}

void Player::dib_to_device(const Record& r) {
  if (!need(r, 9)) return;
  if (r.u16(0) != DIB_RGB_COLORS) return log_skipped(r.function(), "palette colours");
  auto dib = read_dib(r.bytes_from(9));
  if (!dib) return log_skipped(r.function(), "bad bitmap");
  // The scan range may not reach past the rows the record holds.
  UINT start = r.u16(2);
  UINT scans = std::min<UINT>(r.u16(1), static_cast<UINT>(dib->rows()));
  SetDIBitsToDevice(dc_, r.i16(8), r.i16(7), r.u16(6), r.u16(5), r.i16(4), r.i16(3), start, scans,
                    dib->bits.data(), dib->header(), DIB_RGB_COLORS);
}

void Player::record(const Record& r) {
  switch (r.function()) {
    case kSaveDc:
      if (saves_ >= kMaxSaves) return log_skipped(r.function(), "too many saved states");
      if (SaveDC(dc_)) ++saves_;
      return;
    case kRestoreDc: return restore(r);
    case kSelectObject: return select(r);
    case kDeleteObject: return remove(r);
    case kCreatePenIndirect:
      return store(r, need(r, 5) ? create_pen(r) : nullptr);
    case kCreateBrushIndirect:
      return store(r, need(r, 4) ? create_brush(r) : nullptr);
    case kCreateFontIndirect:
      return store(r, need(r, 9) ? create_font(r) : nullptr);
    case kDibCreatePatternBrush:
      return store(r, need(r, 2) ? create_dib_brush(r) : nullptr);
    case kCreatePalette:
    case kCreatePatternBrush:
    case kCreateRegion:
      log_skipped(r.function(), "object kind not drawn");
      return store(r, nullptr);
    default: break;
  }
  switch (r.function()) {
    case kPolygon: return polygon(r, true);
    case kPolyline: return polygon(r, false);
    case kPolyPolygon: return poly_polygon(r);
    case kTextOut: return text_out(r);
    case kExtTextOut: return ext_text_out(r);
    case kDibStretchBlt: return stretch_dib(r, 10, false);
    case kStretchDib: return stretch_dib(r, 11, true);
    case kSetDibToDev: return dib_to_device(r);
    default: break;
  }
  // The other records have a fixed size: as many parameter words as the function's high byte.
  if (!need(r, (r.function() >> 8) & 0x0F)) return;
  switch (r.function()) {
    case kSetBkMode: SetBkMode(dc_, r.u16(0)); return;
    case kSetMapMode: SetMapMode(dc_, r.u16(0)); return;
    case kSetRop2: SetROP2(dc_, r.u16(0)); return;
    case kSetPolyFillMode: SetPolyFillMode(dc_, r.u16(0)); return;
    case kSetStretchBltMode: SetStretchBltMode(dc_, r.u16(0)); return;
    case kSetTextAlign: SetTextAlign(dc_, r.u16(0)); return;
    case kSetBkColor: SetBkColor(dc_, r.u32(0) & 0x00FFFFFF); return;
    case kSetTextColor: SetTextColor(dc_, r.u32(0) & 0x00FFFFFF); return;
    case kSetWindowOrg: SetWindowOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kSetWindowExt: SetWindowExtEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kSetViewportOrg: SetViewportOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kSetViewportExt: SetViewportExtEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kOffsetWindowOrg: OffsetWindowOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kOffsetViewportOrg: OffsetViewportOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kLineTo: LineTo(dc_, r.i16(1), r.i16(0)); return;
    case kMoveTo: MoveToEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kExcludeClipRect: ExcludeClipRect(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kIntersectClipRect: IntersectClipRect(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kEllipse: Ellipse(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kRectangle: Rectangle(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kSetPixel: SetPixel(dc_, r.i16(3), r.i16(2), r.u32(0) & 0x00FFFFFF); return;
    case kRoundRect: return round_rect(r);
    case kArc:
    case kPie:
    case kChord: return curve(r);
    default: log_skipped(r.function(), "not drawn");
  }
}

}  // namespace

bool play(HDC dc, const Loaded& metafile) {
  int base = SaveDC(dc);
  if (base == 0) return false;
  {
    Player player(dc, metafile.object_count);
    for_each_record(metafile.bytes, [&](const Record& r) { player.record(r); });
    // Back to the caller's state before the player deletes its objects.
    RestoreDC(dc, base);
  }
  return true;
}

}  // namespace gdi::metafile
