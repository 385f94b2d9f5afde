/*
 * Resizes a picture by blending the four source pixels around each destination position. The
 * column and row positions are worked out once per axis, then each destination pixel combines one
 * column step with one row step. Source pixels are fetched by picture coordinates, which hides
 * palette and row order from the blending loop. Checks come before the first write, so a refused
 * call leaves the destination as it was.
 */
#include "pipeline/preview_scaler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pipeline/dib_rows.h"

namespace fotrix {
namespace {

struct Colour {
  std::uint32_t blue = 0, green = 0, red = 0;
};

// One axis of the resampling: for each destination position the source index and its 8-bit
// weight towards the next source sample. The last position takes the last source sample.
struct AxisStep {
  std::int64_t index;
  std::uint32_t weight;
};

std::vector<AxisStep> AxisSteps(std::int64_t source_size, std::int64_t destination_size) {
  // Spreads the destination positions from the first source sample to the last: 4 samples onto 7
  // positions give 196608 / 6 = 32768, half a sample per step. A single position has no step.
  const std::int64_t step = destination_size > 1 ? (source_size * 65536 - 65536) / (destination_size - 1) : 0;
  std::vector<AxisStep> steps(static_cast<std::size_t>(destination_size));
  std::int64_t position = 0;
  for (auto& s : steps) {
    s.index = position >> 16;
    s.weight = std::uint32_t((position >> 8) & 255);
    position += step;
  }
  // The truncated step can stop short of the end: 3 samples onto 4 positions step by 43690 and
  // reach 131070, index 1 with weight 255, instead of index 2. Needs at least one position, which
  // the caller's size check ensures.
  steps.back() = {source_size - 1, 0};
  return steps;
}

// Reads source pixels by picture coordinates, through the colour table for palettised frames.
class SourceFrame {
 public:
  // Keeps a reference to the header and a pointer to the rows, so both must outlive this object.
  SourceFrame(const BITMAPINFOHEADER& header, const std::uint8_t* bits)
      : header_(header), bits_(bits), stride_(DibStride(header.biWidth, header.biBitCount)) {
    if (header.biBitCount == 8) {
      colours_ = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(&header) + header.biSize);
      // A pixel is one byte, so entries past 256 could not be reached.
      colour_count_ = header.biClrUsed != 0 ? std::min<std::uint32_t>(header.biClrUsed, 256) : 256;
    }
  }

  Colour At(std::int64_t x, std::int64_t y) const {
    const std::uint8_t* row = bits_ + MemoryRow(y, header_.biHeight) * stride_;
    // Stays black when a palette index lies past the colour table, so the table is not read beyond
    // its count.
    Colour c;
    if (header_.biBitCount == 24) {
      c.blue = row[x * 3];
      c.green = row[x * 3 + 1];
      c.red = row[x * 3 + 2];
    } else if (row[x] < colour_count_) {
      const RGBQUAD& q = colours_[row[x]];
      c.blue = q.rgbBlue;
      c.green = q.rgbGreen;
      c.red = q.rgbRed;
    }
    return c;
  }

 private:
  const BITMAPINFOHEADER& header_;
  const std::uint8_t* bits_;
  std::int64_t stride_;
  const RGBQUAD* colours_ = nullptr;
  std::uint32_t colour_count_ = 0;
};

std::uint8_t Blend(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, std::uint32_t fx,
                   std::uint32_t fy) {
  // Each pair of weights sums to 256, so the total scale is 65536 and 255 * 65536 still fits 32
  // bits. With p00 = 0, p10 = 200, fx = 128 and fy = 0, top is 25600 and the result 100.
  const std::uint32_t top = p00 * (256 - fx) + p10 * fx;
  const std::uint32_t bottom = p01 * (256 - fx) + p11 * fx;
  return std::uint8_t((top * (256 - fy) + bottom * fy) >> 16);
}

}  // namespace

bool ScalePreviewFrame(const BITMAPINFOHEADER* source, const void* source_bits, SNorvBitMap* destination) {
  if (source == nullptr || source_bits == nullptr || destination == nullptr || destination->header == nullptr ||
      destination->bits == nullptr)
    return false;
  if (source->biBitCount != 8 && source->biBitCount != 24) return false;
  const std::int64_t source_width = source->biWidth, source_height = std::llabs(source->biHeight);
  const BITMAPINFOHEADER& target = *destination->header;
  const std::int64_t width = target.biWidth, height = std::llabs(target.biHeight);
  // A negative height only marks top-down rows and has been made positive; a negative width is
  // refused.
  if (source_width <= 0 || source_height == 0 || width <= 0 || height == 0) return false;

  const SourceFrame frame(*source, static_cast<const std::uint8_t*>(source_bits));
  const std::vector<AxisStep> columns = AxisSteps(source_width, width);
  const std::vector<AxisStep> rows = AxisSteps(source_height, height);
  const std::int64_t stride = DibStride(width, 24);
  auto* out = static_cast<std::uint8_t*>(destination->bits);
  for (std::int64_t y = 0; y < height; ++y) {
    const AxisStep& r = rows[std::size_t(y)];
    // The last row has weight 0 towards its neighbour, but the neighbour is still read, so it must
    // stay inside the picture.
    const std::int64_t y1 = std::min(r.index + 1, source_height - 1);
    // Each row starts from its own address, since padding may follow the pixels: 3 pixels take 9
    // bytes of a 12-byte row.
    std::uint8_t* pixel = out + MemoryRow(y, target.biHeight) * stride;
    for (const AxisStep& c : columns) {
      const std::int64_t x1 = std::min(c.index + 1, source_width - 1);
      const Colour p00 = frame.At(c.index, r.index), p10 = frame.At(x1, r.index);
      const Colour p01 = frame.At(c.index, y1), p11 = frame.At(x1, y1);
      *pixel++ = Blend(p00.blue, p10.blue, p01.blue, p11.blue, c.weight, r.weight);
      *pixel++ = Blend(p00.green, p10.green, p01.green, p11.green, c.weight, r.weight);
      *pixel++ = Blend(p00.red, p10.red, p01.red, p11.red, c.weight, r.weight);
    }
  }
  return true;
}

const void* FramePixels(const BITMAPINFOHEADER* frame) {
  if (frame == nullptr) return nullptr;
  std::size_t colours = frame->biClrUsed;
  // An 8-bit frame with biClrUsed 0 has 256 entries of 4 bytes, so after a 40-byte header its
  // pixels start at byte 1064. A nonzero biClrUsed moves the pixels of a 24-bit frame too.
  if (colours == 0 && frame->biBitCount < 16) colours = std::size_t(1) << frame->biBitCount;
  return reinterpret_cast<const std::uint8_t*>(frame) + frame->biSize + colours * sizeof(RGBQUAD);
}

}  // namespace fotrix
