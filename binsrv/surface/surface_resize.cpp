// ResizeImage24 and ResizeImage32: a resized copy of a picture in a new buffer. A reduction in
// both axes runs a linear stage for the fractional part of the ratio and a box stage for the
// whole part; an enlargement runs the bilinear scaler. The stages run the object's own kernel
// table, each over the picture it reads with its real size, so no stage reads past it.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "kernels/box_average.h"
#include "kernels/linear_scale_rows.h"
#include "norv/vector_paths.h"
#include "surface/bitmap_surface_object.h"
#include "zxr/kernels/copy_convert.h"

namespace binsrv {

using zxr::ConstPlane;
using zxr::Plane;
using zxr::Px24;
using zxr::Px32;

namespace {

constexpr double kOne = 4294967296.0;
// Far beyond any picture (64 GB); a larger buffer is refused as memory running out.
constexpr std::size_t kMostBytes = std::size_t{1} << 36;

// Result and working buffers come from operator new, which every module of the process shares;
// the caller frees a result with operator delete.
struct OperatorDelete {
  void operator()(BYTE* p) const { ::operator delete(p); }
};
using Buffer = std::unique_ptr<BYTE, OperatorDelete>;

Buffer allocate(std::size_t bytes) {
  if (bytes == 0 || bytes > kMostBytes) return nullptr;
  Buffer buffer(static_cast<BYTE*>(::operator new(bytes, std::nothrow)));
  if (buffer) std::memset(buffer.get(), 0, bytes);
  return buffer;
}

// The bytes of w x h packed pixels; more than any buffer is given when that does not fit.
template <class Px>
std::size_t packed_bytes(LONG w, LONG h) {
  const auto width = static_cast<std::size_t>(w), height = static_cast<std::size_t>(h);
  if (height != 0 && width > kMostBytes / sizeof(Px) / height) return kMostBytes + 1;
  return width * height * sizeof(Px);
}
template <class Px>
Plane<Px> packed(BYTE* bits, LONG w, LONG h) {
  return zxr::plane<Px>(bits, static_cast<std::ptrdiff_t>(w) * static_cast<std::ptrdiff_t>(sizeof(Px)), w, h);
}
template <class Px>
ConstPlane<Px> as_source(Plane<Px> p) {
  return {p.base, p.stride, p.width, p.height};
}

// A reducing step from the scale (below 1): trunc(scale * 2^32), its low 32 bits.
std::uint32_t reducing_step(double scale) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(scale * kOne));
}
// An enlarging step from old and new sizes: trunc(2^32 / ((new - 1) / (old - 1))), 0 for a
// one-pixel source (an infinite scale).
std::uint32_t enlarging_step(LONG from, LONG to) {
  if (from <= 1) return 0;
  const double scale = static_cast<double>(to - 1) / static_cast<double>(from - 1);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(kOne / scale));
}

// The whole part N of the smaller ratio of a reduction in both axes.
LONG whole_ratio(LONG a, LONG b, LONG c, LONG d) {
  return static_cast<LONG>(std::min(std::trunc(static_cast<double>(a) / c), std::trunc(static_cast<double>(b) / d)));
}

bool sizes_valid(LONG a, LONG b, LONG c, LONG d) { return a >= 1 && b >= 1 && c >= 1 && d >= 1; }

}  // namespace

HRESULT BitmapSurface::ResizeImage24(const BYTE* source, BYTE** newBits, LONG sourceStride, LONG a, LONG b, LONG c,
                                     LONG d, DWORD) {
  if (newBits == nullptr) return E_POINTER;
  if (!sizes_valid(a, b, c, d)) return E_INVALIDARG;
  if (c == a && d == b) {
    *newBits = nullptr;
    return S_OK;
  }
  const ConstPlane<Px24> picture = zxr::cplane<Px24>(source, sourceStride, a, b);
  // Rows of 3 x new width bytes inside new height x (3 x new width + 7, rounded down to 8) + 8.
  const std::size_t rowRoom = (static_cast<std::size_t>(c) * 3 + 7) & ~std::size_t{7};
  Buffer result = static_cast<std::size_t>(d) <= kMostBytes / rowRoom ? allocate(static_cast<std::size_t>(d) * rowRoom + 8)
                                                                      : nullptr;
  if (!result) return BINSRV_E_OUTOFMEMORY;
  const Plane<Px24> out = packed<Px24>(result.get(), c, d);
  Buffer work;

  if (c < a && d < b) {
    const LONG n = whole_ratio(a, b, c, d);
    const LONG w = n > 1 ? n * c : c, h = n > 1 ? n * d : d;
    ConstPlane<Px24> current = picture;
    // The linear stage runs whenever the box stage alone would not land on the new size: for a
    // fractional ratio, and for whole ratios that differ between the axes.
    if (w != a || h != b) {
      Plane<Px24> stage = out;
      if (n > 1) {
        work = allocate(packed_bytes<Px24>(w, h));
        if (!work) return BINSRV_E_OUTOFMEMORY;
        stage = packed<Px24>(work.get(), w, h);
      }
      const double sx = static_cast<double>(w) / a, sy = static_cast<double>(h) / b;
      const zxr::Steps steps{0, 0, reducing_step(sx), reducing_step(sy)};
      if (sy == 1.0) zxr::shrink_width_24(picture, stage, steps);
      else if (sx == 1.0) shrink_height_linear_24(table_, *blend_, picture, stage, steps);
      else shrink_linear_24(table_, *blend_, picture, stage, steps);
      current = as_source(stage);
    }
    if (n == 2 && norv::vector_paths()) halve_box_24(current, out);
    else if (n > 1) zxr::reduce_box_24(current, out, n, box_average_24);
  } else if (c > a && d > b) {
    magnify_linear_24(table_, *blend_, picture, out, {0, 0, enlarging_step(a, c), enlarging_step(b, d)});
  } else {
    // One axis keeps its size or the two go different ways: each axis by its own kernel, the
    // reduction first.
    const bool reduceWidth = c < a, reduceHeight = d < b;
    ConstPlane<Px24> current = picture;
    if (reduceWidth || reduceHeight) {
      const bool last = c == a || d == b;
      Plane<Px24> stage = out;
      if (!last) {
        const LONG w = reduceWidth ? c : a, h = reduceHeight ? d : b;
        work = allocate(packed_bytes<Px24>(w, h));
        if (!work) return BINSRV_E_OUTOFMEMORY;
        stage = packed<Px24>(work.get(), w, h);
      }
      if (reduceWidth) zxr::shrink_width_24(picture, stage, {0, 0, reducing_step(double(c) / a), 0});
      else shrink_height_linear_24(table_, *blend_, picture, stage, {0, 0, 0, reducing_step(double(d) / b)});
      current = as_source(stage);
    }
    if (current.width != c || current.height != d) {
      const Axes axes = current.width != c ? Axes::width : Axes::height;
      magnify_linear_24(table_, *blend_, current, out,
                        {0, 0, enlarging_step(current.width, c), enlarging_step(current.height, d)}, axes);
    }
  }
  *newBits = result.release();
  return S_OK;
}

HRESULT BitmapSurface::ResizeImage32(const BYTE* source, BYTE** newBits, LONG sourceStride, LONG a, LONG b, LONG c,
                                     LONG d, DWORD) {
  if (newBits == nullptr) return E_POINTER;
  if (!sizes_valid(a, b, c, d)) return E_INVALIDARG;
  const bool reduces = c < a && d < b;
  if (!reduces && (c == a || d == b)) {
    *newBits = nullptr;
    return S_OK;
  }
  const ConstPlane<Px32> picture = zxr::cplane<Px32>(source, sourceStride, a, b);
  // Zero pixels, so that compositing over them leaves exactly the scaled picture.
  Buffer result = allocate(packed_bytes<Px32>(c, d));
  if (!result) return BINSRV_E_OUTOFMEMORY;
  const Plane<Px32> out = packed<Px32>(result.get(), c, d);
  Buffer work;

  if (reduces) {
    const LONG n = whole_ratio(a, b, c, d);
    ConstPlane<Px32> current = picture;
    if (n > 1) {
      // The box stage lands in the result only where both whole ratios are n and nothing is
      // left over; otherwise the linear stage takes it from there.
      const LONG w = a / n, h = b / n;
      Plane<Px32> boxed = out;
      if (w != c || h != d) {
        work = allocate(packed_bytes<Px32>(w, h));
        if (!work) return BINSRV_E_OUTOFMEMORY;
        boxed = packed<Px32>(work.get(), w, h);
      }
      zxr::reduce_box_32(picture, boxed, n, box_average_32);
      current = as_source(boxed);
    }
    if (current.width != c || current.height != d) {
      // An axis whose scale c / (W - 1) reaches 1 keeps its first c pixels (rows); the other is
      // still scaled, rather than the whole picture cut to its top-left corner.
      const double sx = static_cast<double>(c) / (current.width - 1), sy = static_cast<double>(d) / (current.height - 1);
      const bool scaleX = sx < 1.0, scaleY = sy < 1.0;
      if (!scaleX && !scaleY) {
        zxr::copy_plane(ConstPlane<Px32>{current.base, current.stride, c, d}, out);
      } else {
        const Axes axes = scaleX && scaleY ? Axes::both : scaleX ? Axes::width : Axes::height;
        shrink_composite_32(*blend_, current, out,
                            {0, 0, scaleX ? reducing_step(sx) : 0, scaleY ? reducing_step(sy) : 0}, axes);
      }
    }
  } else if (c > a && d > b) {
    magnify_composite_32(*blend_, picture, out, {0, 0, enlarging_step(a, c), enlarging_step(b, d)});
  } else {
    // One axis reduces while the other grows: the reduction first, each by its own kernel.
    const bool reduceWidth = c < a;
    const LONG w = reduceWidth ? c : a, h = reduceWidth ? b : d;
    work = allocate(packed_bytes<Px32>(w, h));
    if (!work) return BINSRV_E_OUTOFMEMORY;
    const Plane<Px32> stage = packed<Px32>(work.get(), w, h);
    if (reduceWidth) {
      shrink_composite_32(*blend_, picture, stage, {0, 0, reducing_step(double(c) / a), 0}, Axes::width);
      magnify_composite_32(*blend_, as_source(stage), out, {0, 0, 0, enlarging_step(b, d)}, Axes::height);
    } else {
      shrink_composite_32(*blend_, picture, stage, {0, 0, 0, reducing_step(double(d) / b)}, Axes::height);
      magnify_composite_32(*blend_, as_source(stage), out, {0, 0, enlarging_step(a, c), 0}, Axes::width);
    }
  }
  *newBits = result.release();
  return S_OK;
}

}  // namespace binsrv
