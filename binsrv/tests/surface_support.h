// What the kernel tests share: a bitmap surface of either table made through the internal
// creator, pictures in guarded buffers seen top-down or bottom-up (a negative stride), blocks
// over them, and the blend table's entries written from its formula.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "norv/vector_paths.h"
#include "picture.h"
#include "surface/bitmap_surface_object.h"

namespace binsrv::test {

using zxr::Px24;
using zxr::Px32;
using zxr::Px8;
using zxr::test::Picture;
using zxr::test::same_pixels;

inline constexpr KernelTable kTables[] = {KernelTable::plain, KernelTable::mmx};
inline const char* table_name(KernelTable t) { return t == KernelTable::plain ? "plain" : "mmx"; }

// The widths every kernel is run over.
inline constexpr int kWidths[] = {0, 1, 3, 7, 8, 9, 640};

// A surface of one table, released at the end of its scope.
class Surface {
 public:
  explicit Surface(KernelTable table) : object_(BitmapSurface::Make(table)) {
    if (object_ != nullptr) object_->AddRef();
  }
  ~Surface() {
    if (object_ != nullptr) object_->Release();
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  IBitmapSurface* operator->() const { return object_; }
  IBitmapSurface* get() const { return object_; }

 private:
  BitmapSurface* object_;
};

// A picture's rows top-down, or bottom-up through a negative stride: `first` is the address of
// the first row the kernel sees and `stride` the step to the next.
template <class Px>
struct View {
  Picture<Px>* picture;
  bool upward;
  BYTE* first() const {
    return picture->bits() + (upward && picture->height() > 0 ? (picture->height() - 1) * picture->stride() : 0);
  }
  LONG stride() const { return upward ? -picture->stride() : picture->stride(); }
  // Pixel (x, y) as the kernel sees it.
  Px& at(int x, int y) const { return picture->at(x, upward ? picture->height() - 1 - y : y); }
  // The pixels as the kernel sees them, row by row.
  std::vector<Px> pixels() const {
    std::vector<Px> out;
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) out.push_back(at(x, y));
    return out;
  }
};

template <class D, class S>
BlitBlock block_over(const View<D>& dst, const View<S>& src, std::uint32_t phaseX = 0, std::uint32_t phaseY = 0,
                     std::uint32_t stepX = 0, std::uint32_t stepY = 0) {
  return {dst.first(), dst.stride(), dst.picture->width(), dst.picture->height(), src.first(), src.stride(),
          phaseX, phaseY, stepX, stepY};
}

template <class D>
BlitBlock fill_block(const View<D>& dst, DWORD colour) {
  return {dst.first(), dst.stride(), dst.picture->width(), dst.picture->height(),
          reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(colour)), 0, 0, 0, 0, 0};
}

// The blend table from its formula: round(c * (255 - r) / 255).
inline std::uint8_t T(unsigned r, unsigned c) { return static_cast<std::uint8_t>((c * (255 - r) * 2 + 255) / 510); }

// A colour value from blue, green, red and opacity.
inline DWORD colour_value(unsigned b, unsigned g, unsigned r, unsigned a) { return a | b << 8 | g << 16 | r << 24; }

inline std::uint8_t* bytes(Px24& p) { return &p.b; }
inline std::uint8_t* bytes(Px32& p) { return &p.a; }

inline std::string trace(KernelTable table, int width, bool upward) {
  return std::string(table_name(table)) + " width " + std::to_string(width) + (upward ? " upward" : " downward");
}

}  // namespace binsrv::test
