// Pixel layouts as types. Every layout has byte alignment, so a row of any of them can be laid
// over caller memory at any address; 16-bit pixels are assembled from their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zxr {

// 24-bit: blue, green, red.
struct Px24 {
  std::uint8_t b, g, r;
  friend bool operator==(const Px24&, const Px24&) = default;
};
// 32-bit with alpha first; colour bytes premultiplied by alpha.
struct Px32 {
  std::uint8_t a, b, g, r;
  friend bool operator==(const Px32&, const Px32&) = default;
};
// 16-bit 5-6-5 (red in bits 15-11) or 5-5-5, little-endian.
struct Px16 {
  std::uint8_t lo, hi;
  constexpr std::uint16_t value() const { return static_cast<std::uint16_t>(lo | (hi << 8)); }
  static constexpr Px16 of(unsigned v) {
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
  }
  friend bool operator==(const Px16&, const Px16&) = default;
};
// 8-bit: palette index or mask level.
struct Px8 {
  std::uint8_t v;
  friend bool operator==(const Px8&, const Px8&) = default;
};
static_assert(sizeof(Px24) == 3 && alignof(Px24) == 1);
static_assert(sizeof(Px32) == 4 && alignof(Px32) == 1);
static_assert(sizeof(Px16) == 2 && alignof(Px16) == 1);
static_assert(sizeof(Px8) == 1 && alignof(Px8) == 1);

// A 5-6-5 pixel widened to 24 bits; the low bits stay zero.
constexpr Px24 expand565(std::uint16_t p) {
  return {static_cast<std::uint8_t>(p << 3), static_cast<std::uint8_t>((p >> 5) << 2),
          static_cast<std::uint8_t>((p >> 11) << 3)};
}

// A view of width x height pixels over caller memory with a byte stride (which may be
// negative: rows then run upwards in memory).
template <class Px>
struct Plane {
  std::byte* base = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;

  std::span<Px> row(int y) const {
    return {reinterpret_cast<Px*>(base + static_cast<std::ptrdiff_t>(y) * stride),
            static_cast<std::size_t>(width)};
  }
  bool empty() const { return width <= 0 || height <= 0; }
};

template <class Px>
struct ConstPlane {
  const std::byte* base = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;

  std::span<const Px> row(int y) const {
    return {reinterpret_cast<const Px*>(base + static_cast<std::ptrdiff_t>(y) * stride),
            static_cast<std::size_t>(width)};
  }
  bool empty() const { return width <= 0 || height <= 0; }
};

template <class Px>
Plane<Px> plane(void* base, std::ptrdiff_t stride, int width, int height) {
  return {static_cast<std::byte*>(base), stride, width, height};
}
template <class Px>
ConstPlane<Px> cplane(const void* base, std::ptrdiff_t stride, int width, int height) {
  return {static_cast<const std::byte*>(base), stride, width, height};
}

}  // namespace zxr
