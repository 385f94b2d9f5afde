// A shape's whole rectangle as a scratch grid over a relief map: shapes are drawn into it in
// their own coordinates, read back where a shape copies its own rows, and only the cells that
// lie inside the map are written to it. So a shape half outside the map leaves the same entries
// inside it as a whole one would.
#pragma once

#include <cstdint>
#include <vector>

#include "ctlkit/height_map.h"
#include "look/surface24.h"

namespace ctlkit {

class ShapeCanvas {
 public:
  // Sides beyond this are refused: no control face comes near it.
  static constexpr std::int64_t kMaxSide = 16384;

  ShapeCanvas(NorvHeightMap& map, LONG x, LONG y, LONG w, LONG h);
  // False when the rectangle misses the map or is too large to draw.
  bool ok() const { return ok_; }

  int left() const { return x_; }
  int top() const { return y_; }
  // Writes an entry at map coordinates when it is valid and inside the shape's rectangle.
  void put(std::int64_t px, std::int64_t py, std::int64_t entry);
  // The entry at map coordinates inside the rectangle (0 outside it).
  int get(std::int64_t px, std::int64_t py) const;
  bool contains(std::int64_t px, std::int64_t py) const {
    return px >= x_ && py >= y_ && px < x_ + std::int64_t{w_} && py < y_ + std::int64_t{h_};
  }
  // Writes the cells that lie inside the map.
  void commit();

 private:
  NorvHeightMap& map_;
  int x_, y_, w_, h_;
  bool ok_ = false;
  std::vector<std::uint16_t> cells_;
};

// Calls visit(cell, px, py) for each cell of the map inside the rectangle; false when it misses.
template <class Visit>
bool ForEachMapCell(LONG map_width, LONG map_height, std::uint16_t* cells, LONG x, LONG y, LONG w, LONG h,
                    Visit&& visit) {
  const look::Rect area = look::MakeRect(x, y, w, h).intersect({0, 0, map_width, map_height});
  if (area.empty() || cells == nullptr) return false;
  for (int py = area.top; py < area.bottom; ++py) {
    std::uint16_t* row = cells + static_cast<std::size_t>(py) * map_width;
    for (int px = area.left; px < area.right; ++px) visit(row[px], px, py);
  }
  return true;
}

}  // namespace ctlkit
