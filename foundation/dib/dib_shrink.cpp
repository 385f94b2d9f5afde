// Area-averaging reduction: whole blocks in 16.16 fixed point when the sizes divide, exact area
// weights in double precision otherwise. Every byte of a pixel is averaged as its own channel.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dib_internal.h"
#include "win/errors.h"
#include "win/user.h"

namespace norv::foundation::dib {

// Reduces pictures by averaging the source pixels under each destination pixel. shrink_pixels
// checks the sizes, then sums whole blocks in integers when both sides divide evenly and otherwise
// goes to shrink_area, which weights partly covered pixels. The free functions work on plain
// buffers and derive the pixel size from the stride, while CreateShrunk builds a new Dib and takes
// it from the depth. Only reductions or equal sizes are accepted; shrink_pixels and CreateShrunk
// answer an enlargement with a beep, ShrinkArea returns silently.
void beep_refusal() { MessageBeep(MB_ICONEXCLAMATION); }

namespace {

void shrink_area(std::uint8_t* dst, int dw, int dh, int dst_stride, const std::uint8_t* src, int sw, int sh,
                 int src_stride, int bpp) {
  const double fy = static_cast<double>(sh) / dh;
  const double fx = static_cast<double>(sw) / dw;
  // Reciprocal of the source area under one cell, in 16.16: reducing 3 by 2 to 2 by 1 gives fx 1.5
  // and fy 2, so 65536 / 3 = 21845.
  const int norm = static_cast<int>(65536.0 / (fx * fy));
  // The source span of one destination cell and each source line's overlap with it.
  struct Span {
    int first;
    std::vector<double> weights;
  };
  // Cell j covers source positions j * factor to (j + 1) * factor. Three pixels onto two cells
  // gives factor 1.5: cell 0 weighs pixels 0 and 1 by 1 and 0.5, cell 1 weighs pixels 1 and 2 by
  // 0.5 and 1.
  auto spans = [](int count, double factor, int source_count) {
    std::vector<Span> out(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
      const double begin = j * factor;
      const double end = (j + 1) * factor;
      const int first = static_cast<int>(begin);
      // The last cell ends at source_count itself, one past the last pixel, so the index is held
      // back. Elsewhere a whole-numbered end adds one pixel of weight 0, which is harmless.
      const int last = std::min(static_cast<int>(end), source_count - 1);
      out[j].first = first;
      for (int r = first; r <= last; ++r) out[j].weights.push_back(std::max(0.0, std::min(end, r + 1.0) - std::max(begin, double(r))));
    }
    return out;
  };
  const auto rows = spans(dh, fy, sh);
  const auto columns = spans(dw, fx, sw);
  for (int j = 0; j < dh; ++j) {
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(j) * dst_stride;
    for (int i = 0; i < dw; ++i) {
      for (int k = 0; k < bpp; ++k) {
        double sum = 0;
        for (std::size_t r = 0; r < rows[j].weights.size(); ++r) {
          const std::uint8_t* line = src + static_cast<std::ptrdiff_t>(rows[j].first + static_cast<int>(r)) * src_stride;
          for (std::size_t c = 0; c < columns[i].weights.size(); ++c)
            sum += rows[j].weights[r] * columns[i].weights[c] * line[(columns[i].first + static_cast<int>(c)) * bpp + k];
        }
        // The weights add up to fx * fy, so the product is the mean in 16.16 and the shift drops
        // its fraction.
        out[i * bpp + k] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(norm * sum) >> 16, 0, 255));
      }
    }
  }
}

HRESULT shrink_pixels(std::uint8_t* dst, int dw, int dh, int dst_stride, const std::uint8_t* src, int sw, int sh,
                      int src_stride, int bpp) {
  // Also keeps zero out of the divisions and remainders below.
  if (dw > sw || dh > sh || dw < 1 || dh < 1) {
    beep_refusal();
    return E_FAIL;
  }
  // Rows too short for their pixels would be read or written past their ends.
  if (std::int64_t{sw} * bpp > src_stride || std::int64_t{dw} * bpp > dst_stride) return E_FAIL;
  // One side that does not divide is enough to need area weights on both.
  if (sw % dw != 0 || sh % dh != 0) {
    shrink_area(dst, dw, dh, dst_stride, src, sw, sh, src_stride, bpp);
    return S_OK;
  }
  const int fx = sw / dw;
  const int fy = sh / dh;
  // The block area is multiplied in 64 bits so that large factors do not overflow an int.
  const std::int64_t scale = 65536 / (std::int64_t{fx} * fy);
  for (int j = 0; j < dh; ++j) {
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(j) * dst_stride;
    for (int i = 0; i < dw; ++i) {
      for (int k = 0; k < bpp; ++k) {
        std::int64_t sum = 0;
        for (int r = 0; r < fy; ++r) {
          const std::uint8_t* line = src + static_cast<std::ptrdiff_t>(j * fy + r) * src_stride;
          for (int c = 0; c < fx; ++c) sum += line[(i * fx + c) * bpp + k];
        }
        // A 2 by 2 block of 10, 20, 30 and 40 sums to 100; times 16384 and shifted that is 25. The
        // scale is rounded down, so the result cannot pass 255 and needs no clamp.
        out[i * bpp + k] = static_cast<std::uint8_t>((sum * scale) >> 16);
      }
    }
  }
  return S_OK;
}

// Row padding drops out of the division only while it is shorter than the width: width 10 with
// stride 32 gives 3. The result is at least 1.
int pixel_bytes_from_stride(int stride, int width) { return std::max(1, width > 0 ? stride / width : 1); }

}  // namespace
}  // namespace norv::foundation::dib

namespace dib = norv::foundation::dib;

HRESULT ShrinkPixels(std::uint8_t* destination, int dst_width, int dst_height, int dst_stride,
                     const std::uint8_t* source, int src_width, int src_height, int src_stride) {
  return dib::shrink_pixels(destination, dst_width, dst_height, dst_stride, source, src_width, src_height, src_stride,
                            dib::pixel_bytes_from_stride(src_stride, src_width));
}

// Uses the area weights even where the sizes divide evenly.
void ShrinkArea(std::uint8_t* destination, int dst_width, int dst_height, int dst_stride, const std::uint8_t* source,
                int src_width, int src_height, int src_stride) {
  // shrink_area has no checks of its own, so sizes and row lengths are tested here.
  if (dst_width < 1 || dst_height < 1 || dst_width > src_width || dst_height > src_height) return;
  const int bpp = dib::pixel_bytes_from_stride(src_stride, src_width);
  if (std::int64_t{src_width} * bpp > src_stride || std::int64_t{dst_width} * bpp > dst_stride) return;
  dib::shrink_area(destination, dst_width, dst_height, dst_stride, source, src_width, src_height, src_stride, bpp);
}

std::unique_ptr<Dib> Dib::CreateShrunk(int width, int height) const {
  // Pixels smaller than a byte cannot be averaged as bytes.
  if (IsEmpty() || bits_ == nullptr || GetBitCount() < 8) return nullptr;
  // Refused before anything is allocated.
  if (width > GetWidth() || height > Rows()) {
    dib::beep_refusal();
    return nullptr;
  }
  auto shrunk = std::make_unique<Dib>();
  if (!shrunk->Create(width, height, GetBitCount())) return nullptr;
  // The pixel values are averaged as they stand, so the copy needs the same palette and channel
  // masks to show them.
  dib::copy_palette_and_masks(*shrunk, *this);
  // Rows are taken in stored order on both sides; the pixel size comes from the depth, not
  // from the stride, which has padding.
  if (dib::shrink_pixels(shrunk->bits_, shrunk->GetWidth(), shrunk->Rows(), shrunk->stride_, bits_, GetWidth(), Rows(),
                         stride_, dib::bytes_per_pixel(GetBitCount())) != S_OK)
    return nullptr;
  return shrunk;
}

// This Dib supplies only the source's width and height; the pixels come from the caller's buffer,
// which must hold that many.
void Dib::ShrinkInto(int dst_width, int dst_height, int /*reserved*/, int dst_stride, int src_stride,
                     std::uint8_t* destination, const std::uint8_t* source) const {
  if (IsEmpty()) return;
  ShrinkArea(destination, dst_width, dst_height, dst_stride, source, GetWidth(), Rows(), src_stride);
}
