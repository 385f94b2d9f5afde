// Scaling of a picture to a new size, nearest-neighbour or bilinear, optionally fitted inside
// the new size over black. The work is done on 24-bit rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/translator/pix_translator.h"

namespace pixvert {
namespace {

// A 24-bit picture held in memory while it is scaled (bottom-up rows of `stride` bytes).
struct Rgb24 {
  long width = 0, height = 0;
  // Bytes per row as GetImageBytesForFormat gives them, so a whole picture can be copied to or
  // from a bitmap of the same width in one go.
  std::size_t stride = 0;
  std::vector<BYTE> bytes;

  Rgb24(long w, long h)
      : width(w), height(h), stride(GetImageBytesForFormat(PF_RGB24, w)),
        bytes(stride * static_cast<std::size_t>(h)) {}
  BYTE* row(long y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }
  const BYTE* row(long y) const { return bytes.data() + static_cast<std::size_t>(y) * stride; }
};

// 16.16 positions of the target pixels in a source of `from` pixels, with the 8-bit weight of
// the next source pixel. The first and last pixels map exactly onto the source's.
struct Tap {
  long index;
  // From 0 to 255, in 1/256 steps towards the pixel after `index`.
  int weight;
};
// Going from 4 to 7 pixels the step is 0x30000 / 6 = 0x8000, half a pixel, so target 1 mixes
// source 0 and 1 with weight 128. Both sizes must be at least 1.
std::vector<Tap> bilinear_taps(long from, long to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  const std::int64_t step = to > 1 ? ((static_cast<std::int64_t>(from) << 16) - 0x10000) / (to - 1) : 0;
  std::int64_t position = 0;
  for (long i = 0; i < to; ++i, position += step) {
    long index = static_cast<long>(position >> 16);
    int weight = static_cast<int>((position >> 8) & 0xFF);
    // The step is rounded down, so the last target may land just short: from 2 to 4 pixels it
    // reaches 65535, index 0 with weight 255. Forcing it gives index 1 with weight 0.
    if (i == to - 1 || index >= from - 1) {
      index = from - 1;
      weight = 0;
    }
    taps[static_cast<std::size_t>(i)] = {index, weight};
  }
  return taps;
}

// Weight 0 gives exactly a, and the result stays between a and b: 0 and 200 with weight 128 give
// 100. The difference may be negative, so the arithmetic is done in int.
BYTE blend(int a, int b, int weight) { return static_cast<BYTE>(a + (((b - a) * weight) >> 8)); }

Rgb24 resample_bilinear(const Rgb24& source, long width, long height) {
  Rgb24 target(width, height);
  const std::vector<Tap> columns = bilinear_taps(source.width, width);
  const std::vector<Tap> rows = bilinear_taps(source.height, height);
  // One source-wide row, already mixed vertically, from which the target columns are then taken.
  // It is refilled for each target row.
  std::vector<BYTE> mixed(static_cast<std::size_t>(source.width) * 3);
  for (long y = 0; y < height; ++y) {
    const Tap r = rows[static_cast<std::size_t>(y)];
    const BYTE* upper = source.row(r.index);
    // On the last source row there is no row below. The clamp keeps the pointer inside the
    // picture, and the weight is 0 there anyway.
    const BYTE* lower = source.row(std::min(r.index + 1, source.height - 1));
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = blend(upper[i], lower[i], r.weight);
    BYTE* out = target.row(y);
    for (long x = 0; x < width; ++x) {
      const Tap c = columns[static_cast<std::size_t>(x)];
      const BYTE* left = mixed.data() + c.index * 3;
      const BYTE* right = mixed.data() + std::min(c.index + 1, source.width - 1) * 3;
      for (int k = 0; k < 3; ++k) out[x * 3 + k] = blend(left[k], right[k], c.weight);
    }
  }
  return target;
}

Rgb24 resample_nearest(const Rgb24& source, long width, long height) {
  Rgb24 target(width, height);
  // A 16.16 step, so 4 source pixels onto 2 give a step of 2.0 and pick pixels 0 and 2. The 64-bit
  // type keeps the shifted size from overflowing.
  const std::int64_t stepX = (static_cast<std::int64_t>(source.width) << 16) / width;
  const std::int64_t stepY = (static_cast<std::int64_t>(source.height) << 16) / height;
  for (long y = 0; y < height; ++y) {
    const long sy = std::min(static_cast<long>((y * stepY) >> 16), source.height - 1);
    const BYTE* in = source.row(sy);
    BYTE* out = target.row(y);
    for (long x = 0; x < width; ++x) {
      const long sx = std::min(static_cast<long>((x * stepX) >> 16), source.width - 1);
      std::memcpy(out + x * 3, in + sx * 3, 3);
    }
  }
  return target;
}

// The source is taken by value because each round replaces it with a smaller picture.
Rgb24 resample_smooth(Rgb24 source, long width, long height) {
  // Halve first, so the final bilinear pass never skips source pixels.
  while (source.width > 2 * width || source.height > 2 * height) {
    // Each axis is halved on its own: 1000 pixels going to 200 become 500 and then 250, which is
    // no longer above 400, and the last pass takes 250 to 200.
    const long w = source.width > 2 * width ? source.width / 2 : source.width;
    const long h = source.height > 2 * height ? source.height / 2 : source.height;
    source = resample_bilinear(source, w, h);
  }
  return resample_bilinear(source, width, height);
}

// A picture that is already 24-bit is handed back itself and not copied, so the caller must only
// read from `rgb`.
HRESULT to_rgb24(IPixvertImage* picture, ComPtr<IPixvertImage>& rgb) {
  SNorvBitMap* record = nullptr;
  picture->GetSNorvBitMap(&record);
  if (record == nullptr || record->header == nullptr || record->bits == nullptr) return E_FAIL;
  if (record->pixelFormat == PF_RGB24) {
    rgb = ComPtr<IPixvertImage>::share(picture);
    return S_OK;
  }
  if (FAILED(picture->ConvertSimple(PF_RGB24, rgb.put(), nullptr)) || !rgb) return E_FAIL;
  return S_OK;
}

}  // namespace

// Works in stages: bring the picture to 24 bits, scale it into a block, place the block in a new
// bitmap and convert that to the original format. The input is left unchanged, and *result stays
// null when a later stage fails.
HRESULT scale_picture(IPixvertImage* picture, IPixvertImage** result, LONG width, LONG height,
                      LONG flags) {
  if (picture == nullptr || result == nullptr || width <= 0 || height <= 0) return E_INVALIDARG;
  *result = nullptr;
  SNorvBitMap* original = nullptr;
  picture->GetSNorvBitMap(&original);
  if (original == nullptr || original->header == nullptr) return E_FAIL;
  const DWORD code = original->pixelFormat;

  ComPtr<IPixvertImage> rgb;
  if (FAILED(to_rgb24(picture, rgb))) return E_FAIL;
  SNorvBitMap* record = nullptr;
  rgb->GetSNorvBitMap(&record);
  const long sourceWidth = record->header->biWidth;
  // The sign of biHeight tells the row order in a Windows bitmap, so only its magnitude is a row
  // count.
  const long sourceHeight = std::labs(record->header->biHeight);
  if (sourceWidth <= 0 || sourceHeight <= 0) return E_FAIL;

  ComPtr<IPixvertImage> scaled;
  if (FAILED(NewPixImage(scaled.put())) || FAILED(scaled->Create(width, height, PF_RGB24)))
    return E_FAIL;
  SNorvBitMap* target = nullptr;
  scaled->GetSNorvBitMap(&target);
  const std::size_t targetStride = GetImageBytesForFormat(PF_RGB24, width);

  // The block the source is drawn into.
  long blockWidth = width, blockHeight = height;
  // The smaller scale decides. A 400 x 300 source fitted into 200 x 200 has scales 0.5 and 0.67,
  // so the block becomes 200 x 150 and starts at row 25.
  if ((flags & kScaleFit) != 0) {
    // The block may not reach the borders here, so they must be cleared first. Without the fit
    // flag the block covers the whole target.
    std::memset(target->bits, 0, targetStride * static_cast<std::size_t>(height));
    const float scaleX = static_cast<float>(width) / static_cast<float>(sourceWidth);
    const float scaleY = static_cast<float>(height) / static_cast<float>(sourceHeight);
    if (scaleX <= scaleY)
      blockHeight = static_cast<long>(static_cast<float>(sourceHeight) * scaleX);
    else
      blockWidth = static_cast<long>(static_cast<float>(sourceWidth) * scaleY);
    // Very flat or narrow pictures could shrink to nothing: 1000 x 1 fitted into 100 x 100 gives
    // height 0, which is raised to 1. The upper bound catches float rounding that would leave the
    // target.
    blockWidth = std::clamp(blockWidth, 1L, static_cast<long>(width));
    blockHeight = std::clamp(blockHeight, 1L, static_cast<long>(height));
  }
  const long left = (width - blockWidth) >> 1;
  const long bottom = (height - blockHeight) >> 1;

  // The row buffers are vectors and may throw; the exception is turned into a result code so that
  // it does not reach a caller who expects an HRESULT.
  try {
    Rgb24 source(sourceWidth, sourceHeight);
    const std::size_t sourceStride = GetImageBytesForFormat(PF_RGB24, sourceWidth);
    // Both sides take their row size from the same function and width, so the rows line up without
    // copying them one by one.
    std::memcpy(source.bytes.data(), record->bits, sourceStride * static_cast<std::size_t>(sourceHeight));
    // The source can be moved into the smooth path because nothing reads it afterwards.
    const Rgb24 block = (flags & kScaleSmooth) != 0
                            ? resample_smooth(std::move(source), blockWidth, blockHeight)
                            : resample_nearest(source, blockWidth, blockHeight);
    // Rows of the block are copied one at a time, since its stride differs from the target's when
    // it is narrower.
    for (long y = 0; y < blockHeight; ++y)
      std::memcpy(static_cast<BYTE*>(target->bits) + (bottom + y) * targetStride + left * 3,
                  block.row(y), static_cast<std::size_t>(blockWidth) * 3);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }

  if (code != PF_RGB24) {
    ComPtr<IPixvertImage> back;
    if (FAILED(scaled->ConvertSimple(code, back.put(), nullptr)) || !back) return E_FAIL;
    scaled = back;
    if (code == PF_RGBA32 && (flags & kScaleFit) != 0) {
      // Outside the block nothing was drawn: those pixels are cleared, alpha included.
      SNorvBitMap* out = nullptr;
      // The record has to be fetched again, as `scaled` now refers to the converted picture.
      scaled->GetSNorvBitMap(&out);
      const std::size_t stride = GetImageBytesForFormat(PF_RGBA32, width);
      for (long y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(out->bits) + y * stride;
        for (long x = 0; x < width; ++x)
          if (y < bottom || y >= bottom + blockHeight || x < left || x >= left + blockWidth)
            std::memset(row + x * 4, 0, 4);
      }
    }
  }
  *result = scaled.detach();
  return S_OK;
}

}  // namespace pixvert
