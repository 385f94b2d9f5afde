// What every renderer of the look engine shares: the lit colour of an entry, the
// position-hashed grain jitter, and the visible part of a shape.
#pragma once

#include <cstdint>

#include "ctlkit/height_map.h"
#include "ctlkit/render_engine.h"
#include "look/surface24.h"

namespace ctlkit::look {

// One entry's diffuse and specular bytes.
struct Light {
  int d;
  int s;
  // A colour component lit: ((256 - s) d c >> 16) + s.
  BYTE operator()(int c) const { return static_cast<BYTE>((((256 - s) * d * c) >> 16) + s); }
};

inline Light LightOf(const NorvRenderEngine& engine, int entry) { return {engine.diffuse(entry), engine.specular(entry)}; }

// Paints a pixel (blue, green, red) with the entry's light over a colour.
inline void PaintLit(BYTE* p, const Light& light, COLORREF colour) {
  p[0] = light(GetBValue(colour));
  p[1] = light(GetGValue(colour));
  p[2] = light(GetRValue(colour));
}

// Lights the pixel's own components.
inline void ShadeLit(BYTE* p, const Light& light) {
  p[0] = light(p[0]);
  p[1] = light(p[1]);
  p[2] = light(p[2]);
}

// The grain jitter: the entry moved by a fixed amount hashed from two coordinates, kept only
// when the moved entry is a surface.
inline int Jitter(int entry, std::int64_t hx, std::int64_t hy, int grain) {
  if (grain == 0) return entry;
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(hx) * static_cast<std::uint32_t>(hy) * 904649456u);
  const std::int32_t h = (product % 1771875) >> 2;
  int dx = (((h & 255) * grain) >> 7) - grain;
  const int dy = ((((h >> 8) & 255) * grain) >> 7) - grain;
  const int column = (entry & 31) + dx;
  if (column < 0 || column > 31) dx = 0;
  const int moved = entry + 32 * dy + dx;
  return moved >= 1 && IsValidEntry(moved) ? moved : entry;
}

// The jitter of a shape's pixel, hashed from its place relative to the shape's origin.
inline int ShapeJitter(int entry, int px, int py, int x, int y, int grain) {
  return Jitter(entry, 5000 + std::int64_t{px} - x, 5000 + std::int64_t{py} - y, grain);
}

// The part of a shape inside the bitmap and the caller's clip rectangle (null: the bitmap).
inline Rect VisiblePart(const Surface24& surface, const Rect& shape, const RECT* clip) {
  Rect visible = shape.intersect(surface.bounds());
  if (clip != nullptr) {
    visible = visible.intersect({std::max<int>(clip->left, 0), std::max<int>(clip->top, 0),
                                 std::min<int>(clip->right, surface.width()),
                                 std::min<int>(clip->bottom, surface.height())});
  }
  return visible;
}

}  // namespace ctlkit::look
