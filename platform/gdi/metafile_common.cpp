/*
 * Reads metafiles from disk, copies bitmaps out of records, tracks the objects and DC states that
 * records make, and draws curves and compound outlines as point lists. A bitmap's header goes
 * through dib_shape for its sizes, which read_dib checks against the bytes held before copying;
 * read_packed_dib uses the same sizes to split one span in two. ObjectTable owns its handles and
 * tells a free slot (null) from one taken without an object (a marker). Curves are flattened by
 * arc_points, and draw_curve and draw_round_rect hand the points to Polyline or Polygon.
 */
#include "gdi/metafile_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "win/debug.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

namespace gdi::metafile {
namespace {

// Takes the slot of an object the player does not make; selecting it does nothing.
HGDIOBJ const kPlaceholder = reinterpret_cast<HGDIOBJ>(std::uintptr_t{1});

}  // namespace

std::optional<std::vector<std::uint8_t>> read_file(LPCSTR file_name) {
  // Larger files are refused rather than read whole into memory.
  constexpr DWORD kMaxMetafileBytes = 256u << 20;
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  HANDLE file = CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxMetafileBytes) {
    CloseHandle(file);
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(size);
  DWORD read = 0;
  // An empty file skips the read and comes back as an empty vector, not as a failure.
  BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &read, nullptr);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  // A read may deliver fewer bytes than asked for; the zero-filled tail must not pass for file
  // data.
  bytes.resize(read);
  return bytes;
}

void log_skipped(const char* kind, std::uint32_t function, const char* why) {
  char line[112];
  std::snprintf(line, sizeof line, "%s: record 0x%04X skipped (%s)\n", kind, static_cast<unsigned>(function), why);
  OutputDebugStringA(line);
}

std::optional<DibShape> dib_shape(const BITMAPINFOHEADER& h) {
  // The bounds on header size, width and height keep the size sums below small enough not to
  // overflow.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biPlanes != 1) return std::nullopt;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 || h.biHeight < -65535 || h.biHeight > 65535)
    return std::nullopt;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  std::size_t masks = 0;
  if (h.biCompression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return std::nullopt;
    // With the plain 40-byte header the three masks follow it; larger headers hold them within
    // biSize, so counting them again would shift the colour table.
    masks = h.biSize == sizeof(BITMAPINFOHEADER) ? 3 : 0;
  } else if (h.biCompression != BI_RGB) {
    return std::nullopt;
  }
  // A zero count means a full table up to 8 bits (256 colours at 8 bits) and no table above that.
  std::size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : h.biClrUsed;
  if (colours > 256 || (bits <= 8 && colours > (1u << bits))) return std::nullopt;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16 bytes.
  // A negative height marks a top-down bitmap, and its size is the row count.
  return DibShape{h.biSize + (masks + colours) * 4, (static_cast<std::size_t>(h.biWidth) * bits + 31) / 32 * 4,
                  static_cast<std::size_t>(h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight)};
}

std::optional<StoredDib> read_dib(std::span<const std::uint8_t> header, std::span<const std::uint8_t> pixels,
                                  std::size_t rows_held) {
  if (header.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, header.data(), sizeof h);
  auto shape = dib_shape(h);
  // Writers often leave the colours a 24-bit picture never uses out of the header's count.
  if (!shape || shape->table > header.size()) return std::nullopt;
  // Only the rows held are required and copied, while the copied header keeps its full height; a
  // caller passing rows_held must limit its blit to match.
  std::size_t rows = std::min(rows_held, shape->rows);
  if (shape->stride * rows > pixels.size()) return std::nullopt;
  StoredDib dib;
  // Room for 256 colours whatever the header declares: 40 + 1024 = 1064 bytes, or 266 words. The +
  // 3 rounds an odd size up, and entries not copied stay zero.
  dib.info.assign((std::max<std::size_t>(shape->table, sizeof(BITMAPINFOHEADER) + 256 * 4) + 3) / 4, 0);
  std::memcpy(dib.info.data(), header.data(), shape->table);
  dib.bits.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(shape->stride * rows));
  return dib;
}

std::optional<StoredDib> read_packed_dib(std::span<const std::uint8_t> data, std::size_t rows_held) {
  // The pixels start where the header and colour table end.
  if (data.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data.data(), sizeof h);
  auto shape = dib_shape(h);
  if (!shape || shape->table > data.size()) return std::nullopt;
  return read_dib(data.first(shape->table), data.subspan(shape->table), rows_held);
}

ObjectTable::~ObjectTable() {
  for (HGDIOBJ object : slots_)
    if (object && object != kPlaceholder) DeleteObject(object);
}

// The table takes ownership even on failure, so the caller must not delete the object afterwards.
bool ObjectTable::add(HGDIOBJ object) {
  auto slot = std::find(slots_.begin(), slots_.end(), nullptr);
  if (slot == slots_.end()) {
    if (object) DeleteObject(object);
    return false;
  }
  *slot = object ? object : kPlaceholder;
  return true;
}

bool ObjectTable::put(std::size_t index, HGDIOBJ object) {
  if (index >= slots_.size()) {
    if (object) DeleteObject(object);
    return false;
  }
  // Deletes the previous object first; overwriting the slot would leak its handle.
  remove(index);
  slots_[index] = object ? object : kPlaceholder;
  return true;
}

bool ObjectTable::select(HDC dc, std::size_t index) const {
  if (index >= slots_.size() || !slots_[index]) return false;
  if (slots_[index] != kPlaceholder) SelectObject(dc, slots_[index]);
  return true;
}

HGDIOBJ ObjectTable::get(std::size_t index) const {
  if (index >= slots_.size() || slots_[index] == kPlaceholder) return nullptr;
  return slots_[index];
}

bool ObjectTable::remove(std::size_t index) {
  if (index >= slots_.size() || !slots_[index]) return false;
  // Selected objects stay alive in the DC until they are replaced.
  if (slots_[index] != kPlaceholder) DeleteObject(slots_[index]);
  slots_[index] = nullptr;
  return true;
}

bool SavedStates::save() {
  // The cap is tested before SaveDC, so a refused save leaves no state on the DC that count_
  // misses.
  if (count_ >= kMaxSaves || !SaveDC(dc_)) return false;
  ++count_;
  return true;
}

int SavedStates::restore(int level) {
  // Turns both forms of level into a number of saves to pop. With three saves open, -1 pops one, 3
  // also pops one, and 1 pops all three; 0 gives 4 and is refused. RestoreDC gets the relative
  // form because the caller's own saves would offset absolute levels.
  int back = level < 0 ? -level : count_ - level + 1;
  if (back < 1 || back > count_ || !RestoreDC(dc_, -back)) return 0;
  count_ -= back;
  return back;
}

std::vector<POINT> arc_points(HDC dc, RECT box, POINT from, POINT to) {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double rx = std::abs(static_cast<double>(box.right) - box.left) / 2.0;
  double ry = std::abs(static_cast<double>(box.bottom) - box.top) / 2.0;
  // Angles measured with y pointing up, so that increasing angle runs counterclockwise on screen.
  double a0 = std::atan2(cy - from.y, from.x - cx), a1 = std::atan2(cy - to.y, to.x - cx);
  // The difference can be zero or negative, and the loop adds full turns until it is positive.
  // From the top (pi/2) to the right (0) gives -pi/2, which becomes 3pi/2; equal angles give the
  // whole ellipse.
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
  LPtoDP(dc, corners, 2);
  double device = std::abs(static_cast<double>(corners[1].x) - corners[0].x) +
                  std::abs(static_cast<double>(corners[1].y) - corners[0].y);
  // About one step per device pixel of curve: a full circle 100 pixels across gives 200 * 6.28 / 4
  // = 314 steps. The clamp keeps tiny arcs round and huge ones affordable.
  int steps = static_cast<int>(std::clamp(device * sweep / 4, 8.0, 2048.0));
  std::vector<POINT> pts;
  pts.reserve(static_cast<std::size_t>(steps) + 2);
  // Both ends are included, giving steps + 1 points; the reserve leaves one more for the centre of
  // a pie.
  for (int k = 0; k <= steps; ++k) {
    double a = a0 + sweep * k / steps;
    pts.push_back({static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                   static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
  }
  return pts;
}

void draw_curve(HDC dc, Curve kind, RECT box, POINT from, POINT to) {
  auto pts = arc_points(dc, box, from, to);
  if (kind == Curve::arc) {
    Polyline(dc, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  if (kind == Curve::pie) pts.push_back({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  // Polygon closes the shape itself: a chord gets its straight edge, a pie its second radius.
  Polygon(dc, pts.data(), static_cast<int>(pts.size()));
}

void draw_round_rect(HDC dc, RECT box, int corner_width, int corner_height) {
  int w = std::abs(corner_width), h = std::abs(corner_height);
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  // Polygon draws on its last points, so the exclusive right and bottom edges move in by one.
  // Rectangle excludes them itself and gets the one added back.
  box.right -= 1;
  box.bottom -= 1;
  w = std::min<int>(w, box.right - box.left);
  h = std::min<int>(h, box.bottom - box.top);
  // Below 2 the half axis is 0, so a corner's start and end would no longer mark a quarter turn.
  if (w < 2 || h < 2) {
    Rectangle(dc, box.left, box.top, box.right + 1, box.bottom + 1);
    return;
  }
  // The four corner quarters of a w x h ellipse, counterclockwise from the top right.
  std::vector<POINT> pts;
  auto corner = [&](int l, int t, int from_x, int from_y, int to_x, int to_y) {
    auto q = arc_points(dc, {l, t, l + w, t + h}, {from_x, from_y}, {to_x, to_y});
    pts.insert(pts.end(), q.begin(), q.end());
  };
  int mx = w / 2, my = h / 2;
  // Each quarter runs between the midpoints of two sides of its ellipse box. With right 100, top
  // 0, w 20 and h 10 it goes from (100, 5) to (90, 0); Polygon's edges between quarters form the
  // straight sides.
  corner(box.right - w, box.top, box.right, box.top + my, box.right - mx, box.top);
  corner(box.left, box.top, box.left + mx, box.top, box.left, box.top + my);
  corner(box.left, box.bottom - h, box.left, box.bottom - my, box.left + mx, box.bottom);
  corner(box.right - w, box.bottom - h, box.right - mx, box.bottom, box.right, box.bottom - my);
  Polygon(dc, pts.data(), static_cast<int>(pts.size()));
}

std::vector<POINT> joined_outline(std::span<const Figure> figures) {
  std::vector<POINT> joined;
  for (const Figure& f : figures) {
    if (f.points.empty()) continue;
    // Triangles a and b give a0 a1 a2 a0, a0, b0 b1 b2 b0. The edge a0 to b0 is undone when
    // Polygon closes from b0 to a0.
    if (!joined.empty()) joined.push_back(joined.front());
    joined.insert(joined.end(), f.points.begin(), f.points.end());
    joined.push_back(f.points.front());
  }
  return joined;
}

void draw_figures(HDC dc, std::span<const Figure> figures, bool fill, bool outline) {
  if (fill) {
    std::vector<POINT> joined = joined_outline(figures);
    if (joined.size() >= 3) {
      // The null pen hides the joining edges, which would otherwise show as lines between figures.
      // The old pen goes back before the outlines are drawn.
      HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, joined.data(), static_cast<int>(joined.size()));
      SelectObject(dc, pen);
    }
  }
  if (!outline) return;
  for (const Figure& f : figures) {
    if (f.points.empty()) continue;
    std::vector<POINT> line(f.points);
    // Polyline does not close its line, so a closed figure repeats its first point.
    if (f.closed) line.push_back(f.points.front());
    Polyline(dc, line.data(), static_cast<int>(line.size()));
  }
}

}  // namespace gdi::metafile
