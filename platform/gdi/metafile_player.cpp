/*
 * Replays a metafile, record by record, as GDI calls on a device context. play() saves the DC and
 * hands each record the budget admits to Player::record, which treats three groups apart: state
 * and object records, records of varying length, and records of fixed length. The object table and
 * the saved states live on between records, so records must run in file order: a select names the
 * slot an earlier create took. A record that is too short or of an unknown kind is logged, and
 * playback goes on.
 */
#include "gdi/metafile_player.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/metafile_common.h"
#include "gdi/playback_budget.h"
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

void log_skipped(std::uint16_t function, const char* why) { gdi::metafile::log_skipped("metafile", function, why); }

class Player {
 public:
  Player(HDC dc, std::uint16_t object_count) : dc_(dc), objects_(object_count), saves_(dc) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void record(const Record& r);

 private:
  // Parameter words count from 0, so need(r, n) covers reads of words 0 to n - 1. A false answer
  // has already been logged.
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
  void text_out(const Record& r);
  void ext_text_out(const Record& r);
  void stretch_dib(const Record& r, std::size_t dib_word, bool has_usage);
  HGDIOBJ create_pen(const Record& r);
  HGDIOBJ create_brush(const Record& r);
  HGDIOBJ create_font(const Record& r);
  HGDIOBJ create_dib_brush(const Record& r);
  void dib_to_device(const Record& r);
  // Point arrays hold x before y, the reverse of single-point records such as kLineTo. Both
  // callers check with need() that 2 * count words follow `first` before they come here.
  std::vector<POINT> read_points(const Record& r, std::size_t first, std::size_t count) {
    std::vector<POINT> pts(count);
    for (std::size_t k = 0; k < count; ++k) pts[k] = {r.i16(first + 2 * k), r.i16(first + 2 * k + 1)};
    return pts;
  }

  HDC dc_;
  ObjectTable objects_;
  SavedStates saves_;
};

// Also called with nullptr, when a create record is too short or its object could not be made, so
// that the record still uses up its slot.
void Player::store(const Record& r, HGDIOBJ object) {
  if (!objects_.add(object)) log_skipped(r.function(), "object table full");
}

void Player::select(const Record& r) {
  if (!objects_.select(dc_, r.u16(0))) log_skipped(r.function(), "no such object");
}

void Player::remove(const Record& r) {
  if (!objects_.remove(r.u16(0))) log_skipped(r.function(), "no such object");
}

void Player::restore(const Record& r) {
  if (!saves_.restore(r.i16(0))) log_skipped(r.function(), "no such saved state");
}

HGDIOBJ Player::create_pen(const Record& r) {
  UINT style = r.u16(0);
  // Words 1 and 2 hold the width as a point, of which only x is used, so the colour starts at word
  // 3. A negative width becomes 0 below; CreatePen itself would turn -3 into 3.
  int width = r.i16(1);
  return CreatePen(static_cast<int>(style & PS_STYLE_MASK), std::max(width, 0), r.u32(3) & 0x00FFFFFF);
}

HGDIOBJ Player::create_brush(const Record& r) {
  UINT style = r.u16(0);
  // The mask clears the high byte, which in a COLORREF can mark a palette index or a
  // palette-relative colour, and leaves plain RGB.
  COLORREF colour = r.u32(1) & 0x00FFFFFF;
  if (style == BS_SOLID) return CreateSolidBrush(colour);
  // The stock brush can sit in the table beside created ones, because DeleteObject answers TRUE
  // for a stock object and leaves it alone.
  if (style == BS_NULL) return GetStockObject(NULL_BRUSH);
  if (style == BS_HATCHED && r.u16(3) <= HS_DIAGCROSS) return CreateHatchBrush(r.u16(3), colour);
  log_skipped(r.function(), "brush style");
  return nullptr;
}

HGDIOBJ Player::create_font(const Record& r) {
  // Zeroed first, so the face name is terminated however much of it the record fills.
  LOGFONTA font{};
  font.lfHeight = r.i16(0);
  font.lfWidth = r.i16(1);
  font.lfEscapement = r.i16(2);
  font.lfOrientation = r.i16(3);
  font.lfWeight = r.i16(4);
  auto bytes = r.bytes_from(5);
  // These eight one-byte fields fill words 5 to 8 in this order; the face name follows from word
  // 9.
  BYTE* flags[] = {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                   &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality, &font.lfPitchAndFamily};
  for (std::size_t k = 0; k < std::size(flags) && k < bytes.size(); ++k) *flags[k] = bytes[k];
  auto name = bytes.size() > 8 ? bytes.subspan(8) : std::span<const std::uint8_t>{};
  // Stops at the name's own zero, at the end of the record or after 31 characters, whichever comes
  // first.
  for (std::size_t k = 0; k + 1 < LF_FACESIZE && k < name.size() && name[k]; ++k)
    font.lfFaceName[k] = static_cast<CHAR>(name[k]);
  return CreateFontIndirectA(&font);
}

void Player::polygon(const Record& r, bool closed) {
  std::size_t count = r.u16(0);
  // The length depends on the count: three points need 1 + 2 * 3 = 7 words.
  if (!need(r, 1 + 2 * count)) return;
  auto pts = read_points(r, 1, count);
  if (closed)
    Polygon(dc_, pts.data(), static_cast<int>(count));
  else
    Polyline(dc_, pts.data(), static_cast<int>(count));
}

void Player::poly_polygon(const Record& r) {
  std::size_t polys = r.u16(0);
  // The length is checked twice, because the point counts must be present before they can be
  // summed. With two polygons of 3 and 4 points, total is 7 and the record needs 1 + 2 + 14 = 17
  // words.
  if (!need(r, 1 + polys)) return;
  std::size_t total = 0;
  for (std::size_t k = 0; k < polys; ++k) total += r.u16(1 + k);
  if (!need(r, 1 + polys + 2 * total)) return;
  auto pts = read_points(r, 1 + polys, total);
  std::vector<Figure> figures(polys);
  std::size_t at = 0;
  for (std::size_t k = 0; k < polys; ++k) {
    std::size_t n = r.u16(1 + k);
    // The points of all polygons lie in one run, cut here by the counts: with 3 and 4, the first
    // figure gets points 0 to 2 and the second points 3 to 6.
    figures[k].points.assign(pts.begin() + static_cast<std::ptrdiff_t>(at),
                             pts.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  draw_figures(dc_, figures, true, true);
}

// Arc, pie and chord share one layout, stored last argument first: two points, then bottom, right,
// top and left.
void Player::curve(const Record& r) {
  if (!need(r, 8)) return;
  POINT to{r.i16(1), r.i16(0)}, from{r.i16(3), r.i16(2)};
  // Right and bottom go in one less than recorded: 0, 0, 100, 50 becomes 0, 0, 99, 49.
  RECT box{r.i16(7), r.i16(6), r.i16(5) - 1, r.i16(4) - 1};
  Curve kind = r.function() == kArc ? Curve::arc : r.function() == kPie ? Curve::pie : Curve::chord;
  draw_curve(dc_, kind, box, from, to);
}

void Player::text_out(const Record& r) {
  std::size_t length = r.u16(0);
  // Text is padded to whole words and the position follows it. Five characters take (5 + 1) / 2 =
  // 3 words, so y is word 4, x is word 5 and the record needs 6 words.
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
  // The rectangle takes words 4 to 7 only when one of these options is set; otherwise the text
  // itself starts at word 4.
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
  // Character advances are optional and used only when there is one for each character. Five
  // characters without a rectangle have text in words 4 to 6 and advances in 7 to 11, so 12 words
  // are needed; with fewer, dx stays empty and a null pointer is passed.
  if (r.words() >= at + string_words + length) {
    for (std::size_t k = 0; k < length; ++k) dx.push_back(r.i16(at + string_words + k));
  }
  ExtTextOutA(dc_, r.i16(1), r.i16(0), options & (ETO_OPAQUE | ETO_CLIPPED), has_rect ? &rect : nullptr,
              s.data(), static_cast<UINT>(length), dx.empty() ? nullptr : dx.data());
}

// Serves two layouts. kStretchDib has a colour usage word at 2 and its bitmap at word 11;
// kDibStretchBlt has no usage word and its bitmap at word 10. From p on, the eight sizes and
// positions come in the same order in both.
void Player::stretch_dib(const Record& r, std::size_t dib_word, bool has_usage) {
  if (!need(r, dib_word)) return;
  DWORD rop = r.u32(0);
  std::size_t p = has_usage ? 3 : 2;
  if (has_usage && r.u16(2) != DIB_RGB_COLORS) return log_skipped(r.function(), "palette colours");
  int src_h = r.i16(p), src_w = r.i16(p + 1), src_y = r.i16(p + 2), src_x = r.i16(p + 3);
  int dst_h = r.i16(p + 4), dst_w = r.i16(p + 5), dst_y = r.i16(p + 6), dst_x = r.i16(p + 7);
  // Must come before the bitmap is read. At exactly 11 words, word 6 is the spare and the
  // destination lies in words 7 to 10, so the dst values read above do not fit and are read again.
  if (!has_usage && r.words() == dib_word + 1) {
    // The form without a bitmap has a spare word before the destination and paints with the
    // brush alone.
    PatBlt(dc_, r.i16(10), r.i16(9), r.i16(8), r.i16(7), rop);
    return;
  }
  auto dib = read_packed_dib(r.bytes_from(dib_word));
  if (!dib) return log_skipped(r.function(), "bad bitmap");
  StretchDIBits(dc_, dst_x, dst_y, dst_w, dst_h, src_x, src_y, src_w, src_h, dib->bits.data(), dib->header(),
                DIB_RGB_COLORS, rop);
}

// Word 0 is the style, word 1 the colour usage, and the packed bitmap starts at word 2. A nullptr
// result leaves an empty slot in the table.
HGDIOBJ Player::create_dib_brush(const Record& r) {
  // Style 3 carries an old device-dependent bitmap, which the player does not read.
  if (r.u16(0) == BS_PATTERN || r.u16(1) != DIB_RGB_COLORS) {
    log_skipped(r.function(), "pattern kind");
    return nullptr;
  }
  auto dib = read_packed_dib(r.bytes_from(2));
  if (!dib) {
    log_skipped(r.function(), "bad bitmap");
    return nullptr;
  }
  void* bits = nullptr;
  // CreatePatternBrush takes a bitmap handle, not packed bits, so the pixels pass through a
  // temporary DIB section.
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
  // The record holds only the scan lines it draws; the header still gives the whole height.
  UINT start = r.u16(2);
  UINT scans = r.u16(1);
  auto dib = read_packed_dib(r.bytes_from(9), scans);
  if (!dib) return log_skipped(r.function(), "bad bitmap");
  // The arguments are stored last first: words 8 and 7 are the destination, 6 and 5 the width and
  // height, 4 and 3 the source.
  SetDIBitsToDevice(dc_, r.i16(8), r.i16(7), r.u16(6), r.u16(5), r.i16(4), r.i16(3), start, scans,
                    dib->bits.data(), dib->header(), DIB_RGB_COLORS);
}

void Player::record(const Record& r) {
  switch (r.function()) {
    case kSaveDc:
      if (!saves_.save()) log_skipped(r.function(), "too many saved states");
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
  // These records vary in length, so each handler checks its own. The high-byte rule further down
  // would not hold: kTextOut is 0x0521, yet its size depends on the text.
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
  // By now kRectangle, 0x041B, is known to have 4 words and kArc, 0x0817, to have 8, so these
  // cases read without further checks.
  switch (r.function()) {
    case kSetBkMode: SetBkMode(dc_, r.u16(0)); return;
    case kSetMapMode: SetMapMode(dc_, r.u16(0)); return;
    case kSetRop2: SetROP2(dc_, r.u16(0)); return;
    case kSetPolyFillMode: SetPolyFillMode(dc_, r.u16(0)); return;
    case kSetStretchBltMode: SetStretchBltMode(dc_, r.u16(0)); return;
    case kSetTextAlign: SetTextAlign(dc_, r.u16(0)); return;
    case kSetBkColor: SetBkColor(dc_, r.u32(0) & 0x00FFFFFF); return;
    case kSetTextColor: SetTextColor(dc_, r.u32(0) & 0x00FFFFFF); return;
    // Coordinates are stored last argument first, so y is word 0 and x is word 1.
    case kSetWindowOrg: SetWindowOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kSetWindowExt: SetWindowExtEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kSetViewportOrg: SetViewportOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kSetViewportExt: SetViewportExtEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kOffsetWindowOrg: OffsetWindowOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kOffsetViewportOrg: OffsetViewportOrgEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    case kLineTo: LineTo(dc_, r.i16(1), r.i16(0)); return;
    case kMoveTo: MoveToEx(dc_, r.i16(1), r.i16(0), nullptr); return;
    // Boxes run backwards too: words 50, 100, 10, 20 give left 20, top 10, right 100 and bottom
    // 50.
    case kExcludeClipRect: ExcludeClipRect(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kIntersectClipRect: IntersectClipRect(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kEllipse: Ellipse(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    case kRectangle: Rectangle(dc_, r.i16(3), r.i16(2), r.i16(1), r.i16(0)); return;
    // The colour fills words 0 and 1, which moves y to word 2 and x to word 3.
    case kSetPixel: SetPixel(dc_, r.i16(3), r.i16(2), r.u32(0) & 0x00FFFFFF); return;
    case kRoundRect:
      return draw_round_rect(dc_, {r.i16(5), r.i16(4), r.i16(3), r.i16(2)}, r.i16(1), r.i16(0));
    case kArc:
    case kPie:
    case kChord: return curve(r);
    default: log_skipped(r.function(), "not drawn");
  }
}

}  // namespace

// False means only that the DC could not be saved, and then nothing was drawn. Skipped records do
// not change the result.
bool play(HDC dc, const Loaded& metafile) {
  int base = SaveDC(dc);
  if (base == 0) return false;
  {
    // The inner block makes the player's destructor run after RestoreDC. `base` names a level, so
    // levels the records saved and did not restore are dropped with it.
    Player player(dc, metafile.object_count);
    norv::gdi::PlaybackBudget budget(dc);
    for_each_record(metafile.bytes, [&](const Record& r) {
      if (budget.admit()) player.record(r);
    });
    budget.report("metafile");
    // Back to the caller's state before the player deletes its objects.
    RestoreDC(dc, base);
  }
  return true;
}

}  // namespace gdi::metafile
