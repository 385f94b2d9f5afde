/*
 * Turns blue-green-red pixels into engine palette indices, carrying each pixel's quantising error
 * into later pixels so that flat areas average out to the wanted colour. The table lookup is
 * QuantizeWithCarry; the code here decides which residuals are added. Pictures are checked with
 * PictureFits before a byte is read, while QuantizeRun8 handles a single run of triples with no
 * row above it.
 */
#include <algorithm>
#include <vector>

#include "base/colour_kernels.h"
#include "base/colour_tables.h"

namespace vireo {

bool PictureFits(std::size_t available, int width, int height, int pitch, int bytesPerPixel) {
  if (width < 0 || height < 0 || pitch < 0) return false;
  if (width == 0 || height == 0) return true;
  const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
  // A single row may have a pitch shorter than its pixels, since the pitch is never stepped over;
  // the last row needs only its pixels, not a whole pitch.
  if (static_cast<std::size_t>(pitch) < rowBytes && height > 1) return false;
  return static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height - 1) + rowBytes <= available;
}

bool Convert24To8Diffused(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                          int width, int height, int sourcePitch, int destinationPitch) {
  if (!PictureFits(source.size(), width, height, sourcePitch, 3) ||
      !PictureFits(destination.size(), width, height, destinationPitch, 1))
    return false;
  if (width == 0 || height == 0) return true;
  const ColourTables& tables = GetColourTables();
  const auto columns = static_cast<std::size_t>(width);
  // Sized by the width: pictures wider than the screen are converted whole.
  std::vector<Residuals> above(columns);
  std::vector<std::uint8_t> indices(columns);

  // The first row is run once only to seed the residuals of the row "above" it.
  {
    // There is no pixel above yet, so the left residual counts twice; the indices of this pass are
    // dropped.
    Residuals previous;
    const std::uint8_t* pixel = source.data();
    for (std::size_t x = 0; x < columns; ++x, pixel += 3) {
      const Residuals carry{2 * previous.luma, 2 * previous.diff1, 2 * previous.diff2};
      QuantizeWithCarry(tables, pixel[2], pixel[1], pixel[0], carry, above[x]);
      previous = above[x];
    }
  }

  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = source.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourcePitch);
    const bool leftToRight = (y % 2) == 0;
    const std::ptrdiff_t step = leftToRight ? 1 : -1;
    std::ptrdiff_t x = leftToRight ? 0 : static_cast<std::ptrdiff_t>(columns) - 1;
    // The first pixel of a row has no neighbour behind it, so the residual above it stands in and
    // is counted twice.
    Residuals previous = above[static_cast<std::size_t>(x)];
    for (std::size_t n = 0; n < columns; ++n, x += step) {
      const std::uint8_t* pixel = row + 3 * x;
      Residuals& stored = above[static_cast<std::size_t>(x)];
      // Table residuals are already halved, so two of them make up a whole error. The sum must be
      // taken before the call, which overwrites `stored` for the row below.
      const Residuals carry{previous.luma + stored.luma, previous.diff1 + stored.diff1, previous.diff2 + stored.diff2};
      indices[static_cast<std::size_t>(x)] = QuantizeWithCarry(tables, pixel[2], pixel[1], pixel[0], carry, stored);
      previous = stored;
    }
    // Through the row buffer, so the destination may overlap the source.
    std::copy(indices.begin(), indices.end(),
              destination.begin() + static_cast<std::ptrdiff_t>(y) * destinationPitch);
  }
  return true;
}

void QuantizeRun8(std::span<const RgbTriple> run, std::span<std::uint8_t> indices) {
  const ColourTables& tables = GetColourTables();
  const std::size_t count = std::min(run.size(), indices.size());
  Residuals previous;
  for (std::size_t i = 0; i < count; ++i) {
    // Stretches the shifted values to the full range: 248 * 255 / 248 is 255. A byte of 255 would
    // give 262, past the 256-entry tables, hence the min below.
    const int red = run[i].red * 255 / 248;
    const int green = run[i].green * 255 / 252;
    const int blue = run[i].blue * 255 / 248;
    Residuals next;
    indices[i] = QuantizeWithCarry(tables, std::min(red, 255), std::min(green, 255), std::min(blue, 255),
                                   previous, next);
    previous = next;
  }
}

}  // namespace vireo
