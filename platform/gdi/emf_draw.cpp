// The drawing records of enhanced metafiles: lines, polygons and Bezier curves in both point
// sizes, boxes and curved shapes, paths, bitmaps and text.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "norv/utf16.h"
#include "gdi/emf_player.h"
#include "gdi/raster.h"

namespace gdi::emf {
namespace {

constexpr UINT kGlyphIndex = 0x0010;  // the text holds glyph numbers, not characters
constexpr UINT kPairedAdvances = 0x2000;  // the advances come as (x, y) pairs

// Source rectangles of stored bitmaps (at most 65535 pixels a side) lie within this.
bool plausible_source(std::initializer_list<long long> values) {
  // The limit also lets callers narrow values computed in 64 bits to int once they have passed.
  return std::all_of(values.begin(), values.end(), [](long long v) { return v >= -(1 << 20) && v <= (1 << 20); });
}

// Clamping comes before rounding because the result must fit a 32-bit LONG; a steep transform can
// push a point far beyond that.
POINT round_point(DevicePoint p) {
  return {static_cast<LONG>(std::lround(std::clamp(p.x, -1e8, 1e8))),
          static_cast<LONG>(std::lround(std::clamp(p.y, -1e8, 1e8)))};
}

// Adds the flattened cubic Bezier from `p0` through the controls to `p3` (p0 excluded).
void flatten_bezier(DevicePoint p0, DevicePoint p1, DevicePoint p2, DevicePoint p3, std::vector<POINT>& out) {
  // The path along the control points is never shorter than the curve, so it serves as a cheap
  // upper estimate of its length.
  double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                  std::hypot(p3.x - p2.x, p3.y - p2.y);
  // One straight piece is made for about three device units: a control path 90 long gives 30. At
  // least one piece is made and at most 256.
  int steps = static_cast<int>(std::clamp(length / 3, 1.0, 256.0));
  // Counting starts at 1 since the caller already has the start point; the last step has t = 1 and
  // lands on p3.
  for (int k = 1; k <= steps; ++k) {
    double t = static_cast<double>(k) / steps, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back(round_point({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y}));
  }
}

// Converts UTF-16 to UTF-8 and notes, for each byte written, the index of the unit its character
// began at. The units 0041 D83D DE00 give five bytes with the indices 0, 1, 1, 1, 1. text_out
// needs this to hand per-unit advances to bytes.
std::string utf8_of(std::span<const std::uint16_t> units, std::vector<std::size_t>& unit_of_byte) {
  std::string out;
  for (std::size_t k = 0; k < units.size(); ++k) {
    char32_t code = units[k];
    std::size_t first = k;
    if (code >= 0xD800 && code < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] < 0xE000) {
      // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hexadecimal.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[k + 1] - 0xDC00);
      ++k;
    } else if (code >= 0xD800 && code < 0xE000) {
      // Half a pair on its own becomes the replacement character, so it still takes a place in the
      // text.
      code = 0xFFFD;
    }
    const std::size_t before = out.size();
    norv::platform::append_utf8(out, code);
    unit_of_byte.insert(unit_of_byte.end(), out.size() - before, first);
  }
  return out;
}

}  // namespace

// The result tells whether the record's type is one handled here, not whether anything was drawn:
// a record that is too short or gets skipped still returns true.
bool Player::draw_record(const Record& r) {
  switch (r.type()) {
    case kPolygon:
    case kPolyline:
    case kPolyBezier:
    case kPolylineTo:
    case kPolyBezierTo: poly(r, false); return true;
    case kPolygon16:
    case kPolyline16:
    case kPolyBezier16:
    case kPolylineTo16:
    case kPolyBezierTo16: poly(r, true); return true;
    case kPolyPolygon:
    case kPolyPolyline: poly_poly(r, false); return true;
    case kPolyPolygon16:
    case kPolyPolyline16: poly_poly(r, true); return true;
    case kRectangle:
    case kEllipse:
    case kRoundRect: box_shape(r); return true;
    case kArc:
    case kArcTo:
    case kPie:
    case kChord: curve(r); return true;
    case kMoveTo: move_to(r); return true;
    case kLineTo: line_to(r); return true;
    case kSetPixel:
      if (need(r, 20)) {
        POINT p = map_.device(r.i32(8), r.i32(12));
        // The top byte of a COLORREF selects other kinds of colour, so only the RGB part is kept.
        SetPixel(dc_, p.x, p.y, r.u32(16) & 0x00FFFFFF);
      }
      return true;
    case kBeginPath:
    case kEndPath:
    case kCloseFigure:
    case kFillPath:
    case kStrokePath:
    case kStrokeAndFillPath:
    case kFlattenPath:
    case kAbortPath: path_record(r); return true;
    case kSelectClipPath: clip_path(r); return true;
    case kStretchDiBits: stretch_dibits(r); return true;
    case kSetDiBitsToDevice: dibits_to_device(r); return true;
    case kBitBlt: blit(r, false); return true;
    case kStretchBlt: blit(r, true); return true;
    case kExtTextOutA: text_out(r, false); return true;
    case kExtTextOutW: text_out(r, true); return true;
    default: return false;
  }
}

// Reads points of two 16-bit or two 32-bit numbers and maps them to the device. The range is not
// checked here: callers must first confirm with holds() that the record contains the points, which
// also bounds the reserve.
std::vector<DevicePoint> Player::read_points(const Record& r, std::size_t offset, std::size_t count, bool small) {
  std::vector<DevicePoint> pts;
  pts.reserve(count);
  const Affine& t = map_.to_device();
  for (std::size_t k = 0; k < count; ++k) {
    double x = small ? r.i16(offset + 4 * k) : r.i32(offset + 8 * k);
    double y = small ? r.i16(offset + 4 * k + 2) : r.i32(offset + 8 * k + 4);
    DevicePoint p;
    t.apply(x, y, p.x, p.y);
    pts.push_back(p);
  }
  return pts;
}

// The position was stored after mapping by the records that move it, so it must not be transformed
// again.
DevicePoint Player::position() const {
  POINT p{};
  GetCurrentPositionEx(dc_, &p);
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// Handles the single-figure records. The "To" forms start at the current position, use all their
// points and move the position to the end; the others start at their own first point and leave the
// position alone. Curves are flattened here, so what follows sees only straight lines.
void Player::poly(const Record& r, bool small) {
  if (!need(r, 28)) return;
  std::uint32_t count = r.u32(24);
  if (!r.holds(28, count, small ? 4 : 8)) return skip(r, "point count past the record");
  auto pts = read_points(r, 28, count, small);
  const std::uint32_t type = r.type();
  const bool bezier = type == kPolyBezier || type == kPolyBezier16 || type == kPolyBezierTo || type == kPolyBezierTo16;
  const bool continues = type == kPolylineTo || type == kPolylineTo16 || type == kPolyBezierTo || type == kPolyBezierTo16;
  const bool closed = type == kPolygon || type == kPolygon16;
  std::vector<POINT> line;
  std::size_t at = 0;
  DevicePoint last = continues ? position() : (pts.empty() ? DevicePoint{0, 0} : pts[0]);
  if (!continues && !pts.empty()) at = 1;
  // With the start point pushed, the line is never empty, so taking its last point below is valid
  // even for a record without points.
  line.push_back(round_point(last));
  if (bezier) {
    // Each curve takes three points after its start: a kPolyBezier with 7 points has one start and
    // two curves, while kPolyBezierTo needs 6 for the same.
    if ((pts.size() - at) % 3 != 0) return skip(r, "Bezier point count");
    for (; at + 2 < pts.size(); at += 3) {
      flatten_bezier(last, pts[at], pts[at + 1], pts[at + 2], line);
      last = pts[at + 2];
    }
  } else {
    for (; at < pts.size(); ++at) line.push_back(round_point(pts[at]));
  }
  if (continues) {
    if (in_path_) {
      add_to_path(line, false);
    } else {
      Polyline(dc_, line.data(), static_cast<int>(line.size()));
    }
    // Polyline does not move the current position, so it is done by hand for the next continuing
    // record.
    MoveToEx(dc_, line.back().x, line.back().y, nullptr);
    return;
  }
  if (pts.empty()) return;
  draw_or_add(std::move(line), closed, closed);
}

// The record holds the counts of the figures first and then the points of all figures in one run.
// The checks go in that order, since where the points begin depends on the number of figures.
void Player::poly_poly(const Record& r, bool small) {
  if (!need(r, 32)) return;
  std::uint32_t polys = r.u32(24), total = r.u32(28);
  if (!r.holds(32, polys, 4)) return skip(r, "polygon count past the record");
  std::size_t points_at = 32 + std::size_t{polys} * 4;
  if (!r.holds(points_at, total, small ? 4 : 8)) return skip(r, "point count past the record");
  // The sum is 64 bits wide so that large counts cannot wrap around to a small total and pass the
  // check.
  std::uint64_t sum = 0;
  for (std::uint32_t k = 0; k < polys; ++k) sum += r.u32(32 + 4 * k);
  if (sum > total) return skip(r, "polygon counts past the points");
  auto pts = read_points(r, points_at, total, small);
  const bool closed = r.type() == kPolyPolygon || r.type() == kPolyPolygon16;
  std::vector<metafile::Figure> figures(polys);
  std::size_t at = 0;
  for (std::uint32_t k = 0; k < polys; ++k) {
    std::size_t n = r.u32(32 + 4 * k);
    // The index stays inside the points because the counts add up to no more than the total;
    // points left over are ignored.
    for (std::size_t j = 0; j < n; ++j) figures[k].points.push_back(round_point(pts[at + j]));
    figures[k].closed = closed;
    at += n;
  }
  if (in_path_) {
    for (auto& f : figures) add_figure(std::move(f));
    return;
  }
  metafile::draw_figures(dc_, figures, closed, true);
}

// Each corner is mapped on its own, so under rotation or shear the box becomes the right
// parallelogram, which a RECT could not hold.
std::vector<POINT> Player::box_outline(RECT box) const {
  return {map_.device(box.left, box.top), map_.device(box.right, box.top), map_.device(box.right, box.bottom),
          map_.device(box.left, box.bottom)};
}

std::vector<POINT> Player::ellipse_outline(RECT box, POINT from, POINT to, bool full) const {
  // Points in the records' own coordinates, enough for the size the shape has on the device.
  double cx = (static_cast<double>(box.left) + box.right) / 2, cy = (static_cast<double>(box.top) + box.bottom) / 2;
  double rx = std::abs(static_cast<double>(box.right) - box.left) / 2;
  double ry = std::abs(static_cast<double>(box.bottom) - box.top) / 2;
  double a0 = std::atan2(cy - from.y, from.x - cx), a1 = std::atan2(cy - to.y, to.x - cx);
  double sweep = full ? 2 * std::numbers::pi : a1 - a0;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  // A clockwise arc covers the rest of the turn in the other direction. With angles 0 and -90
  // degrees the loop above gives 270, and this turns it into -90.
  if (clockwise_ && !full) sweep -= 2 * std::numbers::pi;
  const Affine& t = map_.to_device();
  double device = (rx * t.x_scale() + ry * t.y_scale()) * std::abs(sweep);
  // The number of steps follows the size on the device. A full circle of radius 50 at scale 1
  // gives (50 + 50) x 6.28 / 2, or 314 steps, about one for each pixel of its edge.
  int steps = static_cast<int>(std::clamp(device / 2, 8.0, 2048.0));
  std::vector<POINT> pts;
  // Both ends are included, so there are steps + 1 points and a full ellipse ends where it began.
  for (int k = 0; k <= steps; ++k) {
    double a = a0 + sweep * k / steps;
    pts.push_back(map_.device(cx + rx * std::cos(a), cy - ry * std::sin(a)));
  }
  return pts;
}

// The switch between collecting and painting: while a path is open the shape is only stored, and
// `fill` plays no part because the record that later draws the path decides that.
void Player::draw_or_add(std::vector<POINT> points, bool closed, bool fill) {
  if (in_path_) {
    add_figure({std::move(points), closed});
    return;
  }
  if (fill) {
    Polygon(dc_, points.data(), static_cast<int>(points.size()));
  } else {
    Polyline(dc_, points.data(), static_cast<int>(points.size()));
  }
}

void Player::box_shape(const Record& r) {
  if (!need(r, r.type() == kRoundRect ? 32 : 24)) return;
  RECT box = r.rect(8);
  // An open path rules out the direct GDI shapes, since they would paint at once and leave nothing
  // in the path.
  const bool straight = map_.to_device().axis_aligned() && !in_path_;
  if (straight) {
    POINT a = map_.device(box.left, box.top), b = map_.device(box.right, box.bottom);
    // A transform that mirrors an axis swaps the corners, so they are put back in order.
    RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (r.type() == kRectangle) {
      Rectangle(dc_, d.left, d.top, d.right, d.bottom);
    } else if (r.type() == kEllipse) {
      Ellipse(dc_, d.left, d.top, d.right, d.bottom);
    } else {
      const Affine& t = map_.to_device();
      auto corner = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -1e8, 1e8))); };
      // The corner sizes are lengths, not positions, so they are scaled without the offset of the
      // transform.
      metafile::draw_round_rect(dc_, d, corner(r.i32(24) * t.x_scale()), corner(r.i32(28) * t.y_scale()));
    }
    return;
  }
  if (r.type() == kEllipse) {
    // The sum of two 32-bit edges may not fit 32 bits, so it is taken in a wider type before
    // halving. The point lies to the right of the centre and only sets where the outline starts.
    POINT right{box.right, static_cast<LONG>((static_cast<long long>(box.top) + box.bottom) / 2)};
    return draw_or_add(ellipse_outline(box, right, right, true), true, true);
  }
  // This skip does not end the record; the box is still drawn by the next line.
  if (r.type() == kRoundRect) skip(r, "rotated round corners drawn square");
  draw_or_add(box_outline(box), true, true);
}

void Player::curve(const Record& r) {
  if (!need(r, 40)) return;
  RECT box = r.rect(8);
  POINT from{r.i32(24), r.i32(28)}, to{r.i32(32), r.i32(36)};
  auto pts = ellipse_outline(box, from, to, false);
  const std::uint32_t type = r.type();
  if (type == kArc || type == kArcTo) {
    if (type == kArcTo) {
      // The old position must be read before MoveToEx replaces it with the end of the arc. It goes
      // in front so that a line joins it to the arc.
      pts.insert(pts.begin(), round_point(position()));
      MoveToEx(dc_, pts.back().x, pts.back().y, nullptr);
    }
    // An arc begins its own figure, while kArcTo carries on the open one.
    if (in_path_) return add_to_path(pts, type == kArc);
    Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  // A pie gets the centre as an extra corner; a chord needs nothing more, as closing the figure
  // draws its straight side.
  if (type == kPie) {
    pts.push_back(map_.device((static_cast<double>(box.left) + box.right) / 2,
                              (static_cast<double>(box.top) + box.bottom) / 2));
  }
  draw_or_add(std::move(pts), true, true);
}

void Player::move_to(const Record& r) {
  if (!need(r, 16)) return;
  POINT p = map_.device(r.i32(8), r.i32(12));
  MoveToEx(dc_, p.x, p.y, nullptr);
  // The new one-point figure makes the following lines continue from here instead of from the end
  // of the previous figure.
  if (in_path_) add_figure({{p}, false});
}

void Player::line_to(const Record& r) {
  if (!need(r, 16)) return;
  POINT p = map_.device(r.i32(8), r.i32(12));
  if (in_path_) {
    // The start is taken from the current position, so this has to come before MoveToEx. Outside a
    // path LineTo moves the position by itself.
    POINT line[2] = {round_point(position()), p};
    add_to_path(line, false);
    MoveToEx(dc_, p.x, p.y, nullptr);
    return;
  }
  LineTo(dc_, p.x, p.y);
}

// A figure that does not fit the point limit is left out whole, not shortened.
void Player::add_figure(metafile::Figure figure) {
  if (!path_room(figure.points.size())) return;
  path_.push_back(std::move(figure));
}

bool Player::path_room(std::size_t points) {
  // Every point of a path is kept until the path is drawn; a path that would hold more than
  // any picture needs is cut short.
  constexpr std::size_t kMaxPathPoints = 1 << 20;
  // A refused request is not counted, so the total never passes the limit and a smaller later
  // figure may still fit.
  if (path_points_ + points > kMaxPathPoints) return false;
  path_points_ += points;
  return true;
}

// The figures and their count are reset together; a count left behind would eat into the room of
// the next path.
void Player::clear_path() {
  path_.clear();
  path_points_ = 0;
}

void Player::add_to_path(std::span<const POINT> points, bool starts_figure) {
  if (points.empty() || !path_room(points.size())) return;
  // Lines continue the open figure from the current position; a new start begins another.
  if (starts_figure || path_.empty() || path_.back().closed) {
    path_.push_back({{points.begin(), points.end()}, false});
    return;
  }
  auto& open = path_.back().points;
  // The first point is dropped when it repeats the end of the open figure: if that ends at
  // (10,10), adding (10,10), (20,10) appends only (20,10). The comparison serves as an offset of 0
  // or 1.
  open.insert(open.end(), points.begin() + (!open.empty() && open.back().x == points[0].x && open.back().y == points[0].y), points.end());
}

// Beginning a path empties it and starts collecting, and ending it stops collecting but keeps the
// figures. A fill, stroke or clip record then uses them up, so a path serves once; aborting throws
// them away.
void Player::path_record(const Record& r) {
  switch (r.type()) {
    case kBeginPath:
      in_path_ = true;
      clear_path();
      return;
    case kEndPath: in_path_ = false; return;
    case kAbortPath:
      in_path_ = false;
      clear_path();
      return;
    case kCloseFigure:
      // The mark also makes the next line begin a new figure, since add_to_path does not extend a
      // closed one.
      if (in_path_ && !path_.empty()) path_.back().closed = true;
      return;
    case kFlattenPath: return;  // paths hold lines only
    default: break;
  }
  if (in_path_) return skip(r, "path still open");
  const bool fill = r.type() != kStrokePath, outline = r.type() != kFillPath;
  if (fill) {
    // Filling closes every figure.
    for (auto& f : path_) f.closed = true;
  }
  metafile::draw_figures(dc_, path_, fill, outline);
  clear_path();
}

void Player::clip_path(const Record& r) {
  if (in_path_ || !need(r, 12)) return skip(r, "no closed path");
  int mode = r.i32(8);
  // The combine modes are consecutive numbers from RGN_AND to RGN_COPY, so a range test covers
  // them all.
  if (mode < RGN_AND || mode > RGN_COPY) return skip(r, "clip mode");
  auto dc = norv::gdi::dc_get(dc_);
  if (!dc) return;
  // The region is made only where the surface has pixels.
  RECT surface = dc->surface().visible.bounds();
  auto region = std::make_shared<norv::gdi::RegionObject>();
  region->region = norv::gdi::polygon_region(metafile::joined_outline(path_), GetPolyFillMode(dc_), surface);
  combine_clip(norv::gdi::make_handle<HRGN>(region), mode);
  clear_path();
}

void Player::stretch_dibits(const Record& r) {
  if (!need(r, 80)) return;
  POINT a = map_.device(r.i32(24), r.i32(28));
  // The far corner is added up in double, as position plus size can exceed 32 bits. Mapping both
  // corners keeps a mirrored picture mirrored: the width or height passed on turns negative.
  POINT b = map_.device(static_cast<double>(r.i32(24)) + r.i32(72), static_cast<double>(r.i32(28)) + r.i32(76));
  DWORD rop = r.u32(68);
  // Without stored bits there is only the brush to apply, so the raster operation goes to PatBlt.
  if (r.u32(52) == 0) {
    PatBlt(dc_, a.x, a.y, b.x - a.x, b.y - a.y, rop);
    return;
  }
  if (r.u32(64) != DIB_RGB_COLORS) return skip(r, "palette colours");
  auto dib = metafile::read_dib(r.slice(r.u32(48), r.u32(52)), r.slice(r.u32(56), r.u32(60)));
  if (!dib) return skip(r, "bad bitmap");
  if (!plausible_source({r.i32(32), r.i32(36), r.i32(40), r.i32(44)})) return skip(r, "source outside the bitmap");
  // The bitmap is still drawn after this note, stretched between the two mapped corners.
  if (!map_.to_device().axis_aligned()) skip(r, "rotated bitmap drawn in its bounding box");
  StretchDIBits(dc_, a.x, a.y, b.x - a.x, b.y - a.y, r.i32(32), r.i32(36), r.i32(40), r.i32(44), dib->bits.data(),
                dib->header(), DIB_RGB_COLORS, rop);
}

// Draws a band of scan lines out of a larger picture. Rows are counted from the bottom: the part
// wanted by the source rectangle is cut with the part the band holds, and only the overlap is
// stretched into its place.
void Player::dibits_to_device(const Record& r) {
  if (!need(r, 76)) return;
  if (r.u32(64) != DIB_RGB_COLORS) return skip(r, "palette colours");
  const long long x = r.i32(24), y = r.i32(28), src_x = r.i32(32), src_y = r.i32(36);
  const long long width = r.i32(40), height = r.i32(44);
  const long long start = r.u32(68), scans = r.u32(72);
  // The record holds only the scan lines it draws; the header still gives the whole height.
  auto dib = metafile::read_dib(r.slice(r.u32(48), r.u32(52)), r.slice(r.u32(56), r.u32(60)),
                                static_cast<std::size_t>(scans));
  if (!dib || width < 0 || height < 0) return skip(r, "bad bitmap");
  if (!plausible_source({src_x, src_y, width, height})) return skip(r, "source outside the bitmap");
  const bool top_down = dib->header()->bmiHeader.biHeight < 0;
  // The row arithmetic below counts from the bottom, so a top-down bitmap is taken only when it is
  // complete.
  if (top_down && (start != 0 || scans < dib->rows())) return skip(r, "band of a top-down bitmap");
  // Rows counted from the picture's bottom: those the source rectangle takes and the band holds.
  long long low = std::max(start, src_y), high = std::min(start + std::min<long long>(scans, dib->rows()), src_y + height);
  // An empty overlap is no error, so nothing is reported. With start 10, 20 scans, src_y 0 and
  // height 16 the overlap is rows 10 to 15.
  if (high <= low) return;
  // Drawn as the band alone, its rows placed where they fall in the whole picture, so that the
  // records' transform scales it like everything else.
  long long band_rows = std::min<long long>(scans, dib->rows());
  // The header must describe only the rows present, or StretchDIBits would expect bits beyond the
  // band.
  if (!top_down) dib->header()->bmiHeader.biHeight = static_cast<LONG>(band_rows);
  // Rows missing above the overlap push it down. In the example above high is 16, equal to src_y +
  // height, so the six rows start at y itself; with high at 12 they would start 4 lower.
  double top = static_cast<double>(y + src_y + height - high);
  POINT a = map_.device(static_cast<double>(x), top);
  POINT b = map_.device(static_cast<double>(x + width), top + static_cast<double>(high - low));
  int band_y = static_cast<int>(low - start);
  StretchDIBits(dc_, a.x, a.y, b.x - a.x, b.y - a.y, static_cast<int>(src_x), band_y, static_cast<int>(width),
                static_cast<int>(high - low), dib->bits.data(), dib->header(), DIB_RGB_COLORS, SRCCOPY);
}

void Player::blit(const Record& r, bool stretch) {
  // The stretching form has two more fields at 100 and 104, the size of the source.
  if (!need(r, stretch ? 108 : 100)) return;
  int x = r.i32(24), y = r.i32(28), width = r.i32(32), height = r.i32(36);
  DWORD rop = r.u32(40);
  POINT a = map_.device(x, y), b = map_.device(static_cast<double>(x) + width, static_cast<double>(y) + height);
  if (r.u32(88) == 0) {  // no source: the brush alone
    PatBlt(dc_, a.x, a.y, b.x - a.x, b.y - a.y, rop);
    return;
  }
  if (r.u32(80) != DIB_RGB_COLORS) return skip(r, "palette colours");
  auto dib = metafile::read_dib(r.slice(r.u32(84), r.u32(88)), r.slice(r.u32(92), r.u32(96)));
  if (!dib) return skip(r, "bad bitmap");
  int src_w = stretch ? r.i32(100) : width, src_h = stretch ? r.i32(104) : height;
  // The source position is from the bitmap's top; the DIB calls measure from its bottom.
  int src_x = r.i32(44);
  // For a bitmap of 100 rows, a source 30 high that starts 10 from the top has its lower edge at
  // 100 - 10 - 30 = 60 from the bottom.
  long long src_bottom = static_cast<long long>(dib->rows()) - r.i32(48) - src_h;
  if (!plausible_source({src_x, src_bottom, src_w, src_h})) return skip(r, "source outside the bitmap");
  StretchDIBits(dc_, a.x, a.y, b.x - a.x, b.y - a.y, src_x, static_cast<int>(src_bottom), src_w, src_h,
                dib->bits.data(), dib->header(), DIB_RGB_COLORS, rop);
}

// Brings both text forms to bytes for ExtTextOutA and rebuilds the advances to match, one number
// for each byte. The unit_of_byte table links the two: for wide text it comes from utf8_of, for
// byte text each byte is its own unit.
void Player::text_out(const Record& r, bool wide) {
  if (!need(r, 76)) return;
  std::uint32_t count = r.u32(44), text_at = r.u32(48), options = r.u32(52), dx_at = r.u32(72);
  if (options & kGlyphIndex) return skip(r, "glyph numbers");
  if (!r.holds(text_at, count, wide ? 2 : 1)) return skip(r, "text past the record");
  std::vector<std::size_t> unit_of_byte;
  std::string text;
  if (wide) {
    std::vector<std::uint16_t> units(count);
    // The reader returns signed numbers, so the cast restores units from 8000 hexadecimal upwards.
    for (std::uint32_t k = 0; k < count; ++k) units[k] = static_cast<std::uint16_t>(r.i16(text_at + 2 * k));
    text = utf8_of(units, unit_of_byte);
  } else {
    auto bytes = r.slice(text_at, count);
    text.assign(bytes.begin(), bytes.end());
    for (std::uint32_t k = 0; k < count; ++k) unit_of_byte.push_back(k);
  }
  // Advances in logical units per character, given to the first byte of each.
  std::vector<INT> dx;
  const std::uint32_t stride = options & kPairedAdvances ? 8 : 4;
  // If the advances are absent or run past the record, the text is still drawn, with the font's
  // own spacing. For paired advances only the x of each pair is used.
  if (dx_at != 0 && r.holds(dx_at, count, stride)) {
    const double scale = map_.to_device().x_scale();
    std::vector<INT> per_unit(count);
    for (std::uint32_t k = 0; k < count; ++k)
      per_unit[k] = static_cast<INT>(std::lround(std::clamp(r.i32(dx_at + stride * k) * scale, -1e6, 1e6)));
    dx.assign(text.size(), 0);
    // A character made of two units (a surrogate pair) advances by both.
    for (std::size_t b = 0; b < text.size(); ++b) {
      // Only the first byte of a character carries its advance and the others keep 0, or a
      // character of several bytes would be counted repeatedly.
      if (b > 0 && unit_of_byte[b] == unit_of_byte[b - 1]) continue;
      std::size_t next = b + 1;
      while (next < text.size() && unit_of_byte[next] == unit_of_byte[b]) ++next;
      std::size_t end_unit = next < text.size() ? unit_of_byte[next] : count;
      // For the units A, D83D, DE00 with advances 6, 5, 5 the five bytes get 6, 10, 0, 0, 0.
      for (std::size_t u = unit_of_byte[b]; u < end_unit; ++u) dx[b] += per_unit[u];
    }
  }
  POINT at = map_.device(r.i32(36), r.i32(40));
  UINT draw_options = options & (ETO_OPAQUE | ETO_CLIPPED);
  RECT box{};
  // The rectangle is read only if filling or clipping asks for it; otherwise a null pointer is
  // passed on.
  if (draw_options) {
    POINT a = map_.device(r.i32(56), r.i32(60)), b = map_.device(r.i32(64), r.i32(68));
    box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  ExtTextOutA(dc_, at.x, at.y, draw_options, draw_options ? &box : nullptr, text.data(),
              static_cast<UINT>(text.size()), dx.empty() ? nullptr : dx.data());
}

}  // namespace gdi::emf
