// Fuzz target for binsrv2's kernels whose work depends on sizes and scales: the two resizers, the
// blur, the four cubic resamplers and the conversion to palette indices, with the sizes, scales,
// kernel table and pixels taken from the input. Every picture lies in a buffer of exactly its
// size, so a kernel that reads or writes past what it was given faults under AddressSanitizer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "surface/bitmap_surface_object.h"

namespace {

// Pictures beyond this many pixels are not made: the sizes' handling is what is fuzzed.
constexpr std::int64_t kMostPixels = 1 << 18;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int16_t int16() { return static_cast<std::int16_t>(byte() | byte() << 8); }
  float scale() {
    // 1/64 .. 64 in steps that reach both shrinking and enlarging, and now and then a value
    // that is no scale at all.
    const std::uint8_t b = byte();
    if (b == 0) return 0.0f;
    if (b == 255) return -1.0f;
    return std::ldexp(1.0f + float(byte()) / 256.0f, int(b % 13) - 6);
  }
  // The rest of the input, repeated, as pixel bytes.
  void fill(std::vector<BYTE>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = size_ > at_ ? data_[at_ + i % (size_ - at_)] : BYTE(i);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool fits(std::int64_t w, std::int64_t h) { return w >= 0 && h >= 0 && w * h <= kMostPixels; }

void resize(binsrv::BitmapSurface& surface, Input& in, int bytesPerPixel) {
  const LONG a = in.int16() % 1024, b = in.int16() % 1024, c = in.int16() % 1024, d = in.int16() % 1024;
  if (!fits(a, b) || !fits(std::abs(c), std::abs(d))) return;
  std::vector<BYTE> source(std::size_t(a) * std::size_t(b) * std::size_t(bytesPerPixel));
  in.fill(source);
  BYTE* out = reinterpret_cast<BYTE*>(1);
  const LONG stride = a * bytesPerPixel;
  const BYTE* first = source.empty() ? nullptr : source.data();
  const HRESULT hr = bytesPerPixel == 3 ? surface.ResizeImage24(first, &out, stride, a, b, c, d, 0)
                                       : surface.ResizeImage32(first, &out, stride, a, b, c, d, 0);
  if (hr == S_OK) {
    if (out != nullptr) {
      // The result holds new height rows of exactly the new width.
      volatile BYTE last = out[std::size_t(d) * std::size_t(c) * std::size_t(bytesPerPixel) - 1];
      (void)last;
    }
    ::operator delete(out);
  } else if (out != reinterpret_cast<BYTE*>(1)) {
    std::abort();  // a failure leaves *out unwritten
  }
}

void blur(binsrv::BitmapSurface& surface, Input& in) {
  const int w = in.byte() | (in.byte() & 3) << 8, h = in.byte() | (in.byte() & 1) << 8;
  const LONG horizontal = static_cast<std::int8_t>(in.byte()), vertical = static_cast<std::int8_t>(in.byte());
  if (!fits(w, h)) return;
  std::vector<BYTE> source(std::size_t(w) * std::size_t(h) * 4), destination(source.size());
  in.fill(source);
  const BinImageDescriptor from{2, SHORT(w), SHORT(h), source.data(), w * 4};
  const BinImageDescriptor to{2, SHORT(w), SHORT(h), destination.data(), w * 4};
  surface.BoxBlur32(&from, &to, horizontal, vertical);
}

void cubic(binsrv::BitmapSurface& surface, Input& in) {
  const int which = in.byte() % 4;
  const int width = in.byte() | (in.byte() & 1) << 8, height = in.byte() | (in.byte() & 1) << 8;
  const float sx = in.scale(), sy = in.scale();
  const float ox = float(in.byte()) / 256.0f, oy = float(in.byte()) / 256.0f;
  if (!(sx > 0.0f) || !(sy > 0.0f)) {
    BYTE pixel[4] = {};
    surface.ResampleCubic24(pixel, pixel, 3, 3, width > 0, height > 0, sx, sy, ox, oy);
    return;
  }
  // The source the resampler reads: trunc(size / scale + 0.5) columns and rows.
  const std::int64_t cols = std::int64_t(std::trunc(float(width) / sx + 0.5f));
  const std::int64_t rows = std::int64_t(std::trunc(float(height) / sy + 0.5f));
  if (!fits(cols, rows) || !fits(width, height)) return;
  const int sourceBytes = which == 0 || which == 3 ? 3 : 4;
  const int outBytes = which == 0 || which == 1 ? 3 : 4;
  std::vector<BYTE> source(std::size_t(cols * rows) * std::size_t(sourceBytes));
  std::vector<BYTE> destination(std::size_t(width) * std::size_t(height) * std::size_t(outBytes));
  in.fill(source);
  const LONG ss = LONG(cols) * sourceBytes, ds = width * outBytes;
  switch (which) {
    case 0: surface.ResampleCubic24(source.data(), destination.data(), ss, ds, width, height, sx, sy, ox, oy); break;
    case 1: surface.ResampleCubic32To24(source.data(), destination.data(), ss, ds, width, height, sx, sy, ox, oy); break;
    case 2: surface.ResampleCubic32(source.data(), destination.data(), ss, ds, width, height, sx, sy, ox, oy); break;
    default: surface.ResampleCubic24To32(source.data(), destination.data(), ss, ds, width, height, sx, sy, ox, oy);
  }
}

void palette(binsrv::BitmapSurface& surface, Input& in) {
  const int w = in.byte() | (in.byte() & 7) << 8, h = in.byte() % 64;
  const bool inPlace = in.byte() & 1;
  if (!fits(w, h)) return;
  const LONG sourceStride = (w * 3 + 3) & ~3;
  std::vector<BYTE> source(std::size_t(sourceStride) * std::size_t(h));
  in.fill(source);
  // Columns past 1024 are left as they are: the index rows are no wider.
  const int converted = w < 1024 ? w : 1024;
  std::vector<BYTE> separate(std::size_t(converted) * std::size_t(h));
  BYTE* destination = inPlace ? source.data() : separate.data();
  surface.ConvertRgb24ToPalette8(source.data(), destination, w, h, sourceStride, inPlace ? sourceStride : converted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t choice = in.byte();
  binsrv::BitmapSurface* surface =
      binsrv::BitmapSurface::Make(choice & 0x80 ? binsrv::KernelTable::mmx : binsrv::KernelTable::plain);
  if (surface == nullptr) return 0;
  surface->AddRef();
  switch (choice % 5) {
    case 0: resize(*surface, in, 3); break;
    case 1: resize(*surface, in, 4); break;
    case 2: blur(*surface, in); break;
    case 3: cubic(*surface, in); break;
    default: palette(*surface, in); break;
  }
  surface->Release();
  return 0;
}
