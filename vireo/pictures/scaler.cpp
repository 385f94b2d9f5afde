#include "pictures/scaler.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/diagnostics.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Images";

// The fixed-point blend of a and b by the 8-bit fraction f is Lerp(a, b, f) = a + ((b - a) x f >> 8)
// with an arithmetic shift. For a and b from 0 to 255 that equals (a x (256 - f) + b x f) >> 8:
// both are the floor of (256 a + (b - a) f) / 256, and the sum is never negative.

std::int64_t Step(int source, int destination) {
  if (destination < 2) return 0;
  return ((std::int64_t(source) << 16) - 65536) / (destination - 1);
}

// The two source rows blended by `fy`, every byte alike (each pixel's three channels): the
// vertical half of the bilinear blend, done once for every column a destination row reads.
// The sum never exceeds 255 x 256, so the blend fits 16-bit lanes and the loop runs on whole
// vectors of them.
void BlendRows(const std::uint8_t* upper, const std::uint8_t* lower, int fy, std::size_t bytes, std::uint16_t* out) {
  const auto upperWeight = std::uint16_t(256 - fy), lowerWeight = std::uint16_t(fy);
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = std::uint16_t(std::uint16_t(upper[i] * upperWeight + lower[i] * lowerWeight) >> 8);
}

// The blended row with one spare element past its end, so that ScaleRow may read four elements
// from a column's start.
std::vector<std::uint16_t> BlendedRow(int sourceWidth) {
  return std::vector<std::uint16_t>(std::size_t(sourceWidth) * 3 + 1);
}

// Each pixel blends its column and the next by the column's fraction (a one-column source has
// no next column; its fraction is 0 then), and the last pixel is the last column.
std::vector<BilinearColumn> BilinearColumns(int sourceWidth, int destinationWidth, std::int64_t stepX) {
  std::vector<BilinearColumn> columns(static_cast<std::size_t>(destinationWidth));
  std::int64_t x = 0;
  for (int i = 0; i < destinationWidth - 1; ++i, x += stepX) {
    const std::int64_t c = x >> 16;
    const std::int64_t next = c + 1 < sourceWidth ? c + 1 : c;
    columns[std::size_t(i)] = {std::uint32_t(c * 3), std::uint32_t(next * 3), int((x >> 8) & 255)};
  }
  // Lerp(a, a, 0) is a: the last column as it is.
  const auto last = std::uint32_t(sourceWidth - 1) * 3;
  columns.back() = {last, last, 0};
  return columns;
}

// One destination row from the blended source row: each pixel's left and right columns are
// gathered into rows of their own (three elements at a time, copied as four: the fourth is the
// next pixel's to overwrite, or the spare one), then the two rows are blended element by element
// by the fractions, in 16-bit lanes like BlendRows (the blended elements are at most 255), so
// that loop runs on whole vectors. The destination takes only its own bytes.
void ScaleRow(const std::uint16_t* blended, BilinearRow& row, std::uint8_t* out) {
  std::uint16_t* left = row.left.data();
  std::uint16_t* right = row.right.data();
  for (const BilinearColumn& column : row.columns) {
    std::memcpy(left, blended + column.left, 4 * sizeof *left);
    std::memcpy(right, blended + column.right, 4 * sizeof *right);
    left += 3;
    right += 3;
  }
  const std::uint16_t* fractions = row.fractions.data();
  left = row.left.data();
  right = row.right.data();
  const std::size_t elements = row.fractions.size();
  for (std::size_t i = 0; i < elements; ++i)
    out[i] = std::uint8_t(std::uint16_t(left[i] * std::uint16_t(256 - fractions[i]) + right[i] * fractions[i]) >> 8);
}

}  // namespace

BilinearRow::BilinearRow(int sourceWidth, int destinationWidth)
    : columns(BilinearColumns(sourceWidth, destinationWidth, Step(sourceWidth, destinationWidth))),
      left(std::size_t(destinationWidth) * 3 + 1),
      right(left.size()) {
  fractions.reserve(std::size_t(destinationWidth) * 3);
  for (const BilinearColumn& column : columns) fractions.insert(fractions.end(), 3, std::uint16_t(column.fx));
}

namespace {

// Whether a bilinear pass may write its destination rows over its own source, both starting at
// the same byte: every destination row, written once its two source rows are read, must end
// before the first source row that a later destination row still reads.
bool PassFitsInPlace(int sourceWidth, int sourceHeight, int sourceStride, int destinationWidth,
                     int destinationHeight, int destinationStride) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0) return false;
  const std::int64_t stepY = Step(sourceHeight, destinationHeight);
  const std::int64_t rowBytes = std::int64_t(destinationWidth) * 3;
  for (int row = 0; row + 1 < destinationHeight; ++row) {
    const int next = row + 1;
    const std::int64_t nextUpper = next == destinationHeight - 1 ? sourceHeight - 1 : (next * stepY) >> 16;
    if (std::int64_t(row) * destinationStride + rowBytes > nextUpper * sourceStride) return false;
  }
  return true;
}

// The halving passes of ScaleImage24 done within the picture's own memory, for as long as each
// pass fits there: the later passes then need no memory of their own.
void HalveInPlace(Picture24& picture, int destinationWidth, int destinationHeight) {
  while (destinationWidth * 2 < picture.width || destinationHeight * 2 < picture.height) {
    const int halfWidth = destinationWidth * 2 < picture.width ? picture.width / 2 : picture.width;
    const int halfHeight = destinationHeight * 2 < picture.height ? picture.height / 2 : picture.height;
    const int halfStride = int(DibStride(halfWidth, 24));
    if (!PassFitsInPlace(picture.width, picture.height, picture.stride, halfWidth, halfHeight, halfStride)) return;
    BilinearScale24(picture.bits, picture.width, picture.height, picture.stride, picture.bits, halfWidth, halfHeight,
                    halfStride);
    picture.width = halfWidth;
    picture.height = halfHeight;
    picture.stride = halfStride;
  }
}

}  // namespace

void BilinearScale24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                     std::uint8_t* destination, int destinationWidth, int destinationHeight,
                     int destinationStride) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0) return;
  BilinearRow across(sourceWidth, destinationWidth);
  const std::int64_t stepY = Step(sourceHeight, destinationHeight);
  const std::size_t rowBytes = std::size_t(sourceWidth) * 3;
  std::vector<std::uint16_t> blended = BlendedRow(sourceWidth);
  auto sourceRow = [&](std::int64_t r) { return source + r * sourceStride; };
  std::int64_t y = 0;
  for (int row = 0; row < destinationHeight - 1; ++row, y += stepY) {
    const std::int64_t upper = y >> 16;
    const std::int64_t lower = upper + 1 < sourceHeight ? upper + 1 : upper;
    BlendRows(sourceRow(upper), sourceRow(lower), int((y >> 8) & 255), rowBytes, blended.data());
    ScaleRow(blended.data(), across, destination + std::ptrdiff_t(row) * destinationStride);
  }
  const std::uint8_t* last = sourceRow(sourceHeight - 1);
  BlendRows(last, last, 0, rowBytes, blended.data());
  ScaleRow(blended.data(), across, destination + std::ptrdiff_t(destinationHeight - 1) * destinationStride);
}

StreamedBilinearPass::StreamedBilinearPass(int sourceWidth, int sourceHeight, int destinationWidth,
                                           int destinationHeight, Picture24* picture, ScaledRowTarget* target,
                                           StreamedBilinearPass* following, int keptRows)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      destinationWidth_(destinationWidth),
      destinationHeight_(destinationHeight),
      picture_(picture),
      target_(target),
      following_(following),
      row_(sourceWidth, destinationWidth),
      stepY_(Step(sourceHeight, destinationHeight)),
      next_(destinationHeight - 1),
      blended_(BlendedRow(sourceWidth)),
      rows_(std::size_t(destinationWidth) * 3 * std::size_t(keptRows)) {}

StreamedBilinearPass::StreamedBilinearPass(int sourceWidth, int sourceHeight, Picture24& destination)
    : StreamedBilinearPass(sourceWidth, sourceHeight, destination.width, destination.height, &destination, nullptr,
                           nullptr, 0) {}

StreamedBilinearPass::StreamedBilinearPass(int sourceWidth, int sourceHeight, int destinationWidth,
                                           int destinationHeight, ScaledRowTarget& target)
    : StreamedBilinearPass(sourceWidth, sourceHeight, destinationWidth, destinationHeight, nullptr, &target, nullptr,
                           1) {}

StreamedBilinearPass::StreamedBilinearPass(int sourceWidth, int sourceHeight, int destinationWidth,
                                           int destinationHeight, StreamedBilinearPass& following)
    : StreamedBilinearPass(sourceWidth, sourceHeight, destinationWidth, destinationHeight, nullptr, nullptr,
                           &following, 2) {}

void StreamedBilinearPass::Feed(const std::uint8_t* row, const std::uint8_t* previous) {
  const int top = fed_++;
  const std::size_t rowBytes = std::size_t(sourceWidth_) * 3;
  const std::size_t outBytes = std::size_t(destinationWidth_) * 3;
  // Destination rows in memory order are bottom-up, like the source's: they are made from the
  // last to the first, each once the source row its upper row stands for has come. A pass that
  // does not enlarge reads that row and the one above it, which came just before.
  while (next_ >= 0) {
    std::int64_t upper = sourceHeight_ - 1, lower = upper;
    int fy = 0;
    if (next_ < destinationHeight_ - 1) {
      const std::int64_t y = std::int64_t(next_) * stepY_;
      upper = y >> 16;
      lower = upper + 1 < sourceHeight_ ? upper + 1 : upper;
      fy = int((y >> 8) & 255);
    }
    const std::int64_t upperTop = sourceHeight_ - 1 - upper, lowerTop = sourceHeight_ - 1 - lower;
    if (upperTop > top) return;
    BlendRows(upperTop == top ? row : previous, lowerTop == top ? row : previous, fy, rowBytes, blended_.data());
    if (picture_) {
      ScaleRow(blended_.data(), row_, picture_->bits + std::ptrdiff_t(next_) * picture_->stride);
    } else if (target_) {
      ScaleRow(blended_.data(), row_, rows_.data());
      target_->Row(next_, rows_.data());
    } else {
      // Made rows take turns in two slots, so that the following pass has the one before.
      const std::size_t made = std::size_t(destinationHeight_ - 1 - next_);
      std::uint8_t* out = rows_.data() + (made % 2) * outBytes;
      ScaleRow(blended_.data(), row_, out);
      following_->Feed(out, rows_.data() + ((made + 1) % 2) * outBytes);
    }
    --next_;
  }
}

std::vector<PictureSize> HalvingPasses(int width, int height, int destinationWidth, int destinationHeight) {
  std::vector<PictureSize> passes;
  while (destinationWidth * 2 < width || destinationHeight * 2 < height) {
    width = destinationWidth * 2 < width ? width / 2 : width;
    height = destinationHeight * 2 < height ? height / 2 : height;
    passes.push_back({width, height});
  }
  return passes;
}

bool ScaleImage24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                  std::uint8_t* destination, int destinationWidth, int destinationHeight,
                  int destinationStride) {
  Picture24 temporary;
  const std::uint8_t* current = source;
  int width = sourceWidth;
  int height = sourceHeight;
  int stride = sourceStride;
  while (destinationWidth * 2 < width || destinationHeight * 2 < height) {
    const int halfWidth = destinationWidth * 2 < width ? width / 2 : width;
    const int halfHeight = destinationHeight * 2 < height ? height / 2 : height;
    Picture24 next;
    if (!AllocPicture24(next, halfWidth, halfHeight)) {
      FreePicture(temporary);
      return false;
    }
    BilinearScale24(current, width, height, stride, next.bits, halfWidth, halfHeight, next.stride);
    FreePicture(temporary);
    temporary = next;
    current = temporary.bits;
    width = halfWidth;
    height = halfHeight;
    stride = temporary.stride;
  }
  BilinearScale24(current, width, height, stride, destination, destinationWidth, destinationHeight,
                  destinationStride);
  FreePicture(temporary);
  return true;
}

bool CropAndScale24(Picture24& picture, const IntRect* rectangle, double scaleX, double scaleY) {
  if (rectangle) {
    const IntRect& r = *rectangle;
    if (r.left < 0 || r.left >= r.right || r.right > picture.width || r.top < 0 || r.top >= r.bottom ||
        r.bottom > picture.height) {
      FreePicture(picture);
      ReportText("CropAndScale24 failed", kModule, __LINE__);
      return false;
    }
    picture.bits += std::ptrdiff_t(picture.height - r.bottom) * picture.stride + std::ptrdiff_t(r.left) * 3;
    picture.width = r.width();
    picture.height = r.height();
  }
  if (scaleX > 0.9999 && scaleX < 1.0001 && scaleY > 0.9999 && scaleY < 1.0001) return true;

  const double newWidth = std::nearbyint(picture.width * scaleX);
  const double newHeight = std::nearbyint(picture.height * scaleY);
  if (!(newWidth >= 1 && newWidth <= kMaxPictureSide && newHeight >= 1 && newHeight <= kMaxPictureSide)) {
    FreePicture(picture);
    ReportText("CropAndScale24 failed.\tUnable to alloc scaled image", kModule, __LINE__);
    return false;
  }
  return ScalePicture24(picture, int(newWidth), int(newHeight));
}

bool ScalePicture24(Picture24& picture, int width, int height) {
  Picture24 scaled;
  if (!AllocPicture24(scaled, width, height)) {
    FreePicture(picture);
    ReportText("CropAndScale24 failed.\tUnable to alloc scaled image", kModule, __LINE__);
    return false;
  }
  // The picture is given up once scaled, so its own memory takes the halving passes.
  if (picture.kind != PictureKind::kNone) HalveInPlace(picture, scaled.width, scaled.height);
  if (!ScaleImage24(picture.bits, picture.width, picture.height, picture.stride, scaled.bits, scaled.width,
                    scaled.height, scaled.stride)) {
    FreePicture(picture);
    FreePicture(scaled);
    ReportText("CropAndScale24 failed.\tUnable to scale image data", kModule, __LINE__);
    return false;
  }
  FreePicture(picture);
  picture = scaled;
  return true;
}

}  // namespace vireo
