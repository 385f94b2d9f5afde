#pragma once
// Conversions of 24-bit pictures (bytes blue, green, red) to the play depths: to indices of the
// engine palette with two-dimensional error diffusion, and to 15- or 16-bit pixels with a small
// random dither.

#include <cstdint>
#include <span>
#include <vector>

namespace vireo {

// 24-bit rows to palette indices, serpentine (even rows left to right, odd rows right to left),
// each pixel taking the residuals of its neighbour in the row and of the pixel above. The
// destination may be the source itself. False when a span is too small for the sizes given.
bool Convert24To8Diffused(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                          int width, int height, int sourcePitch, int destinationPitch);

// One run of colours whose 5-, 6- and 5-bit values are shifted up to the top of their bytes.
struct RgbTriple {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// Palette indices with each pixel's residuals carried into the next one; the first index is the
// nearest colour of the first (scaled) triple. Converts as many as both spans hold.
void QuantizeRun8(std::span<const RgbTriple> run, std::span<std::uint8_t> indices);

// The dither source: two 32-bit words stepped by a rotate, subtract and exclusive-or.
class DitherGenerator {
 public:
  static constexpr std::uint32_t kInitialLow = 0x01234567;
  static constexpr std::uint32_t kInitialHigh = 0x89ABCDEF;

  std::uint32_t Step() {
    const std::uint32_t rotated = (s0_ << 3) | (s0_ >> 29);
    const std::uint32_t next = (rotated - 7) ^ s1_;
    s0_ = s1_;
    s1_ = next;
    return next;
  }
  std::uint32_t low() const { return s0_; }
  std::uint32_t high() const { return s1_; }

 private:
  std::uint32_t s0_ = kInitialLow;
  std::uint32_t s1_ = kInitialHigh;
};

// In place: each 24-bit row becomes packed 16-bit pixels, the output rows following one another
// from the picture's start (input rows advance by `pitch`). The library's one generator is used
// and advanced; the overloads with a generator use that one instead. False when the picture's
// span is too small for the sizes given (nothing is converted then).
bool Convert24To15Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height);
bool Convert24To16Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height);
bool Convert24To15Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height,
                           DitherGenerator& generator);
bool Convert24To16Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height,
                           DitherGenerator& generator);

// The rows of a width x height picture converted to 15- or 16-bit pixels one at a time and in
// any order, each with the dither a conversion of the whole picture would give it: made, it takes
// the picture's run of the library's generator (which goes on past it at once) and keeps where
// each row's part of that run starts.
class DitheredRows {
 public:
  DitheredRows(int width, int height, int bitsPerPixel);
  // The same with the run taken from `generator` instead.
  DitheredRows(int width, int height, int bitsPerPixel, DitherGenerator& generator);
  // Row `y` (the conversion's count: from the picture's first row in memory), width x 3 bytes, to
  // width packed pixels at `out`.
  void Convert(int y, const std::uint8_t* in, std::uint8_t* out) const;

 private:
  int width_;
  bool sixBitGreen_;
  std::vector<DitherGenerator> rowStarts_;
};

// The library's generator back at its first state, so that a test can convert the same picture
// twice by two routes.
void ResetDitherGeneratorForTesting();

// The picture size check shared by the conversions: rows of `width` pixels of `bytesPerPixel`
// at `pitch` apart fit into `available` bytes.
bool PictureFits(std::size_t available, int width, int height, int pitch, int bytesPerPixel);

}  // namespace vireo
