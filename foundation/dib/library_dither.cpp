// Error diffusion onto the library palette. The three table codes of a pixel (luminance level
// and the two colour differences) add up to its palette index; each table also gives half the
// residual, which goes once to the next pixel of the row and once to the pixel below.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/library_palette.h"

namespace {

using norv::foundation::DitherTables;

struct ErrorRecord {
  int luminance = 0;
  int first = 0;
  int second = 0;
};

struct Pixel {
  int sum;
  int first;
  int second;
};

Pixel components(const std::uint8_t* bgr) {
  int b = bgr[0], g = bgr[1], r = bgr[2];
  return {r + g + b, 2 * b - r - g, 2 * r - g - b};
}

// Looks the pixel up with the errors it receives, stores its own errors in `out` and returns
// the palette index.
std::uint8_t quantise(const DitherTables& t, const Pixel& p, const ErrorRecord& a, const ErrorRecord& b,
                      ErrorRecord& out) {
  const auto& lum = t.luminance[p.sum + a.luminance + b.luminance + 128];
  const auto& first = t.first_difference[p.first + a.first + b.first + 638];
  const auto& second = t.second_difference[p.second + a.second + b.second + 638];
  out = {lum.error, first.error, second.error};
  return static_cast<std::uint8_t>(lum.code + first.code + second.code);
}

}  // namespace

void DitherToLibraryPalette(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                            int source_stride, int destination_stride) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  const DitherTables& tables = norv::foundation::GetDitherTables();
  // records[x + 1] belongs to pixel x; records[0] and records[width + 1] stand beside the row.
  std::vector<ErrorRecord> records(static_cast<std::size_t>(width) + 2);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));

  // The first row, run once without output, stands as the row above itself.
  for (int x = 0; x < width; ++x) {
    ErrorRecord before = records[x];
    quantise(tables, components(source + 3 * x), before, before, records[x + 1]);
  }

  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = source + static_cast<std::ptrdiff_t>(y) * source_stride;
    if (y % 2 == 0) {
      records[0] = records[1];
      for (int x = 0; x < width; ++x) {
        ErrorRecord above = records[x + 1];
        row[x] = quantise(tables, components(src + 3 * x), above, records[x], records[x + 1]);
      }
    } else {
      records[width + 1] = records[width];
      for (int x = width - 1; x >= 0; --x) {
        ErrorRecord above = records[x + 1];
        row[x] = quantise(tables, components(src + 3 * x), above, records[x + 2], records[x + 1]);
      }
    }
    std::copy(row.begin(), row.end(), destination + static_cast<std::ptrdiff_t>(y) * destination_stride);
  }
}
