// The relief map object: its cells, the shape canvas, and the operations that fill, clear or
// jitter cells already there (grain, woven noise, ripples). The shapes proper are in
// height_map_shapes.cpp.
#include <cmath>
#include <cstdlib>
#include <new>

#include "ctlkit/height_map.h"
#include "look/shape_canvas.h"

namespace ctlkit {

// ---- canvas --------------------------------------------------------------------------------

ShapeCanvas::ShapeCanvas(NorvHeightMap& map, LONG x, LONG y, LONG w, LONG h)
    : map_(map), x_(x), y_(y), w_(w), h_(h) {
  // The canvas has room for the whole rectangle, but only its overlap with the map is copied in;
  // the rest starts at 0. An early return leaves before ok_ is set, which DrawShape checks before
  // drawing.
  const look::Rect area = look::MakeRect(x, y, w, h).intersect({0, 0, map.width_, map.height_});
  if (area.empty() || map.cells_.empty() || w > kMaxSide || h > kMaxSide) return;
  cells_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int py = area.top; py < area.bottom; ++py) {
    for (int px = area.left; px < area.right; ++px) {
      cells_[static_cast<std::size_t>(py - y) * w + (px - x)] = map.at(px, py);
    }
  }
  ok_ = true;
}

// Coordinates and entry arrive in 64 bits, so they are checked before being narrowed. A rejected
// write is dropped silently and the cell keeps what it had.
void ShapeCanvas::put(std::int64_t px, std::int64_t py, std::int64_t entry) {
  if (!contains(px, py) || !IsValidEntry(entry)) return;
  cells_[static_cast<std::size_t>(py - y_) * w_ + static_cast<std::size_t>(px - x_)] = static_cast<std::uint16_t>(entry);
}

// Outside the canvas this reads 0, the same as an empty cell.
int ShapeCanvas::get(std::int64_t px, std::int64_t py) const {
  if (!contains(px, py)) return 0;
  return cells_[static_cast<std::size_t>(py - y_) * w_ + static_cast<std::size_t>(px - x_)];
}

// Until this runs the map is unchanged, so a shape can read back its own finished cells while it
// draws.
void ShapeCanvas::commit() {
  ForEachMapCell(map_.width_, map_.height_, map_.cells_.data(), x_, y_, w_, h_,
                 [&](std::uint16_t& cell, int px, int py) { cell = static_cast<std::uint16_t>(get(px, py)); });
}

// ---- object --------------------------------------------------------------------------------

NorvHeightMap::NorvHeightMap(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

ComUtilsObject* NorvHeightMap::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvHeightMap(outer, hr);
}

HRESULT NorvHeightMap::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvHeightMap) return ComUtilsGetInterface(static_cast<INorvHeightMap*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// Gives null for a null pointer and for an interface implemented by some other class.
const NorvHeightMap* NorvHeightMap::FromInterface(INorvHeightMap* map) {
  return dynamic_cast<const NorvHeightMap*>(map);
}

HRESULT NorvHeightMap::Create(LONG width, LONG height) {
  // The old cells go first and the size stays 0 x 0 until the new cells exist, so size and storage
  // agree on each return below. The result is 0 even when the map stays empty.
  cells_.clear();
  width_ = height_ = 0;
  if (width <= 0 || height <= 0) return 0;
  // A map that cannot be held stays empty: every shape then misses it.
  try {
    cells_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  width_ = width;
  height_ = height;
  return 0;
}

HRESULT NorvHeightMap::FillLevel(LONG x, LONG y, LONG w, LONG h) {
  return ForEachMapCell(width_, height_, cells_.data(), x, y, w, h,
                        [](std::uint16_t& cell, int, int) { cell = kFlatEntry; }) ? 0 : 1;
}

HRESULT NorvHeightMap::ClearRect(LONG x, LONG y, LONG w, LONG h) {
  return ForEachMapCell(width_, height_, cells_.data(), x, y, w, h,
                        [](std::uint16_t& cell, int, int) { cell = 0; }) ? 0 : 1;
}

// Jitters both tilts by a hash of the cell's map position, so the same place gets the same offsets
// on a repeat call. An entry is 32 * row + column, with 528 (16, 16) as level.
HRESULT NorvHeightMap::AddGrain(LONG x, LONG y, LONG w, LONG h, LONG amplitude) {
  const std::int64_t a = amplitude;
  return ForEachMapCell(width_, height_, cells_.data(), x, y, w, h, [&](std::uint16_t& cell, int px, int py) {
    if (!IsValidEntry(cell)) return;
    // The product wraps in unsigned arithmetic and is then read as signed; the hash may be
    // negative, but the masks below still yield 0..255.
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(py) * static_cast<std::uint32_t>(px) * 904649456u);
    const std::int32_t hash = (wrapped % 1771875) >> 2;
    const std::int64_t dx = ((hash & 255) * a) >> 7;
    const std::int64_t dy = (((hash >> 8) & 255) * a) >> 7;
    // Subtracting 33 * a takes a from each tilt and so centres the offsets: for a = 2, dx and dy
    // are 0..3 and the tilts move by -2..1.
    const std::int64_t entry = cell + 32 * dy + dx - 33 * a;
    if (IsValidEntry(entry)) cell = static_cast<std::uint16_t>(entry);
  }) ? 0 : 1;
}

HRESULT NorvHeightMap::AddNoise(LONG x, LONG y, LONG w, LONG h, LONG maxDelta) {
  // The standard generator's values, taken in its classic 0..32767 range.
  auto next = [] { return std::rand() & 0x7FFF; };
  return ForEachMapCell(width_, height_, cells_.data(), x, y, w, h, [&](std::uint16_t& cell, int px, int py) {
    if (!IsValidEntry(cell)) return;
    // Truncation makes 0 the likeliest result for d1, while d2 is 0 for only about a sixth of the
    // values, so few cells get a row change.
    const int d1 = (3 * (next() - 16383)) / 16383;
    const int d2 = (6 * (next() - 16383)) / 16383;
    // The weave moves sideways by one column every two rows, with d1 making it ragged. For t from
    // 0 up, dx is d1 plus -6, -2, 2 or 6.
    const int t = py / 2 + d1 + px;
    const int dy = d2 != 0 ? 0 : (py % 3) * 2 - 2;
    const int dx = d1 + 4 * (t % 4) - 6;
    const int entry = cell + 32 * dy + dx;
    if (!IsValidEntry(entry)) return;
    // Comparing the two parts separately also catches a carry between them: 543 + 2 = 545 moves
    // the row by 1 but the column from 31 to 1, a change of 30.
    if (std::abs((entry >> 5) - (cell >> 5)) > maxDelta || std::abs((entry & 31) - (cell & 31)) > maxDelta) return;
    cell = static_cast<std::uint16_t>(entry);
  }) ? 0 : 1;
}

HRESULT NorvHeightMap::AddRipple(LONG x, LONG y, LONG w, LONG h, LONG amplitude, LONG cycles) {
  if (amplitude == 0 || cycles == 0 || h <= 0) return 1;
  const double omega = cycles * 6.283185308 / h;
  // Only the size of the amplitude counts; a negative one gives the same wave.
  const double reach = std::fabs(double(amplitude));
  return ForEachMapCell(width_, height_, cells_.data(), x, y, w, h, [&](std::uint16_t& cell, int, int py) {
    if (cell == 0 || !IsValidEntry(cell)) return;
    // The phase starts at the rectangle's own top, so clipping does not move the wave. The cast
    // drops the fraction: with h 40, one cycle and amplitude 4, row 5 gives 2.83, hence 2, and
    // adds 64 to the entry.
    const auto dy = static_cast<std::int64_t>(std::sin(omega * (py - y)) * reach);
    const std::int64_t entry = cell + 32 * dy;
    if (IsValidEntry(entry)) cell = static_cast<std::uint16_t>(entry);
  }) ? 0 : 1;
}

}  // namespace ctlkit
