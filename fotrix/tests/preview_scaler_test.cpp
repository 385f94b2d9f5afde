// Preview frames scaled into the frame picture: 24-bit and palettised frames against a plain
// per-pixel reference of the 16.16 stepping with 8-bit weights, row order, and refused frames.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/preview_scaler.h"

namespace {

// Bytes per row, rounded up to whole 32-bit words as DIB rows are: 5 pixels of 24 bits are 120
// bits and take 16 bytes, 37 pixels of 8 bits take 40.
std::int64_t Stride(std::int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// A frame as the device hands it: the header, its colour table, then the rows.
struct Frame {
  // Header, colours and rows share this one allocation, so the pointers below hold until the
  // vector is resized.
  std::vector<std::uint8_t> block;
  BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
  RGBQUAD* colours() { return reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER)); }
  std::uint8_t* bits(int colour_count) { return block.data() + sizeof(BITMAPINFOHEADER) + 4 * colour_count; }
};

// A negative height makes a top-down frame; sizes use its absolute value. The colours and rows get
// random bytes from a fixed seed, so a failure repeats. biClrUsed stays 0, and a caller with a
// shorter table has to set it.
Frame MakeFrame(int width, int height, int bits, int colour_count, unsigned seed) {
  Frame f;
  f.block.assign(sizeof(BITMAPINFOHEADER) + 4 * std::size_t(colour_count) +
                     std::size_t(Stride(width, bits) * std::abs(height)),
                 0);
  BITMAPINFOHEADER* h = f.header();
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = WORD(bits);
  std::mt19937 random(seed);
  for (std::size_t i = sizeof(BITMAPINFOHEADER); i < f.block.size(); ++i) f.block[i] = std::uint8_t(random());
  return f;
}

// A 24-bit picture for the scaler to write into. The record points into this same object, so a
// Target has to stay where it was built: a copy's record would still lead to the first one's
// header and pixels.
struct Target {
  BITMAPINFOHEADER header{};
  std::vector<std::uint8_t> bits;
  SNorvBitMap record{};
  // Row padding keeps `fill`: the scaler writes only pixels.
  Target(int width, int height, std::uint8_t fill = 0) {
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    bits.assign(std::size_t(Stride(width, 24) * std::abs(height)), fill);
    // Filled in last, because assigning `bits` is what gives it the storage whose address is kept
    // here.
    record = {&header, 0x400, bits.data()};
  }
};

// The source's colour at picture coordinates (row 0 the top), as blue, green, red.
std::array<int, 3> SourceColour(Frame& frame, int colour_count, int x, int y) {
  const BITMAPINFOHEADER& h = *frame.header();
  const int height = std::abs(h.biHeight);
  // A positive height means the bottom row is stored first: with 5 rows, picture row 0 is stored
  // row 4.
  const int row = h.biHeight > 0 ? height - 1 - y : y;
  const std::uint8_t* p = frame.bits(colour_count) + row * Stride(h.biWidth, h.biBitCount);
  if (h.biBitCount == 24) return {p[x * 3], p[x * 3 + 1], p[x * 3 + 2]};
  // An index past the colour table counts as black, the rule that
  // ColourIndicesBeyondTheTableAreBlack checks on the scaler itself.
  if (p[x] >= colour_count) return {0, 0, 0};
  const RGBQUAD& q = frame.colours()[p[x]];
  return {q.rgbBlue, q.rgbGreen, q.rgbRed};
}

// Bilinear resampling written out per destination pixel: the position is the index times the
// 16.16 step, the weight its 8 bits below the integer part; the last column and row take the
// source's last.
std::vector<std::uint8_t> Reference(Frame& frame, int colour_count, int width, int height) {
  const int sw = frame.header()->biWidth, sh = std::abs(frame.header()->biHeight);
  // The step spreads the source's first to last pixel over the destination's. From 640 to 320 it
  // is 639 * 65536 / 319 = 131277, slightly over 2.0. A single destination pixel has no step,
  // which also avoids dividing by zero.
  const std::int64_t xstep = width > 1 ? (std::int64_t(sw) * 65536 - 65536) / (width - 1) : 0;
  const std::int64_t ystep = height > 1 ? (std::int64_t(sh) * 65536 - 65536) / (height - 1) : 0;
  std::vector<std::uint8_t> out(std::size_t(Stride(width, 24) * height));
  for (int y = 0; y < height; ++y) {
    // The step is rounded down, so 319 steps of 131277 end 141 short of source pixel 639; the last
    // row and column are therefore set outright. In a 1 x 1 picture the only pixel is also the
    // last, so it takes the source's last pixel.
    const std::int64_t py = y == height - 1 ? std::int64_t(sh - 1) << 16 : y * ystep;
    // The neighbour is held at the last row, so a position on the edge reads no pixel outside the
    // frame.
    const int iy = int(py >> 16), fy = int((py >> 8) & 255), iy1 = std::min(iy + 1, sh - 1);
    for (int x = 0; x < width; ++x) {
      const std::int64_t px = x == width - 1 ? std::int64_t(sw - 1) << 16 : x * xstep;
      const int ix = int(px >> 16), fx = int((px >> 8) & 255), ix1 = std::min(ix + 1, sw - 1);
      const auto a = SourceColour(frame, colour_count, ix, iy), b = SourceColour(frame, colour_count, ix1, iy);
      const auto c = SourceColour(frame, colour_count, ix, iy1), d = SourceColour(frame, colour_count, ix1, iy1);
      for (int ch = 0; ch < 3; ++ch) {
        // Each pair of weights adds up to 256, so after both directions the sum carries a factor
        // of 65536, which the shift by 16 removes. Four values of 255 give 255 again, so the byte
        // cannot overflow.
        const int top = a[ch] * (256 - fx) + b[ch] * fx, bottom = c[ch] * (256 - fx) + d[ch] * fx;
        out[std::size_t((height - 1 - y) * Stride(width, 24) + x * 3 + ch)] =
            std::uint8_t((top * (256 - fy) + bottom * fy) >> 16);
      }
    }
  }
  return out;
}

// The cases shrink and enlarge, use full and short colour tables, and go down to sources and
// pictures one pixel wide or high, where the step and the neighbour need care.
TEST(ScalePreviewFrame, MatchesThePerPixelArithmetic) {
  const struct {
    int source_width, source_height, bits, colours_used, width, height;
  } cases[] = {
      {640, 480, 24, 0, 320, 240}, {320, 240, 24, 0, 641, 479}, {160, 120, 8, 0, 200, 150},
      {37, 5, 8, 16, 5, 37},       {3, 3, 24, 0, 1, 1},         {1, 1, 8, 0, 9, 4},
      {7, 1, 24, 0, 3, 2},
  };
  for (const auto& c : cases) {
    // For 8-bit frames a biClrUsed of 0 stands for the full 256 colours.
    const int colour_count = c.bits == 8 ? (c.colours_used != 0 ? c.colours_used : 256) : 0;
    Frame frame = MakeFrame(c.source_width, c.source_height, c.bits, colour_count, unsigned(c.width + c.bits));
    frame.header()->biClrUsed = DWORD(c.colours_used);
    Target target(c.width, c.height);
    ASSERT_TRUE(fotrix::ScalePreviewFrame(frame.header(), frame.bits(colour_count), &target.record));
    // Whole buffers are compared, padding included: both start as zeros and neither side writes
    // the padding.
    EXPECT_EQ(target.bits, Reference(frame, colour_count, c.width, c.height))
        << c.source_width << "x" << c.source_height << "x" << c.bits << " to " << c.width << "x" << c.height;
  }
}

// A used count of 0 means a full table for 4 and 8 bits and none for 16 and 24. A 24-bit frame
// that does name 3 colours still has them, 12 bytes, ahead of its pixels.
TEST(ScalePreviewFrame, FindsAFramesPixelsAfterItsColours) {
  const struct {
    int bits, colours_used, colours;
  } cases[] = {{8, 0, 256}, {8, 16, 16}, {4, 0, 16}, {24, 0, 0}, {16, 0, 0}, {24, 3, 3}};
  for (const auto& c : cases) {
    Frame frame = MakeFrame(4, 4, c.bits, c.colours, 9);
    frame.header()->biClrUsed = DWORD(c.colours_used);
    EXPECT_EQ(fotrix::FramePixels(frame.header()), frame.bits(c.colours)) << c.bits << " " << c.colours_used;
  }
  EXPECT_EQ(fotrix::FramePixels(nullptr), nullptr);
}

// At equal sizes the step is exactly 65536, so the blending weights are zero and the pixels come
// through unchanged. A row of 64 pixels is 192 bytes and has no padding, so all the bytes can be
// compared.
TEST(ScalePreviewFrame, SameSizeIsACopy) {
  Frame frame = MakeFrame(64, 48, 24, 0, 3);
  Target target(64, 48);
  ASSERT_TRUE(fotrix::ScalePreviewFrame(frame.header(), frame.bits(0), &target.record));
  EXPECT_EQ(0, std::memcmp(target.bits.data(), frame.bits(0), target.bits.size()));
}

TEST(ScalePreviewFrame, KeepsTheTopRowOnTopForTopDownFrames) {
  // A 2 x 2 top-down frame with a white top row into a bottom-up picture of the same size.
  Frame frame = MakeFrame(2, -2, 24, 0, 4);
  std::uint8_t* rows = frame.bits(0);
  std::memset(rows, 255, 6);
  // Two pixels take 6 bytes, padded to a stride of 8, so the second row starts at byte 8.
  std::memset(rows + 8, 0, 6);
  Target target(2, 2);
  ASSERT_TRUE(fotrix::ScalePreviewFrame(frame.header(), rows, &target.record));
  const std::int64_t stride = Stride(2, 24);
  for (int i = 0; i < 6; ++i) {
    // The picture is bottom-up, so its top row is the second one stored, 8 bytes in.
    EXPECT_EQ(target.bits[std::size_t(stride + i)], 255) << "top row, byte " << i;
    EXPECT_EQ(target.bits[std::size_t(i)], 0) << "bottom row, byte " << i;
  }
}

TEST(ScalePreviewFrame, ColourIndicesBeyondTheTableAreBlack) {
  Frame frame = MakeFrame(2, 1, 8, 2, 5);
  frame.header()->biClrUsed = 2;
  frame.colours()[0] = {10, 20, 30, 0};
  frame.colours()[1] = {40, 50, 60, 0};
  frame.bits(2)[0] = 1;
  // The table has two colours, so index 200 has no entry and must give 0, 0, 0, while index 1
  // gives 40, 50, 60.
  frame.bits(2)[1] = 200;
  Target target(2, 1);
  ASSERT_TRUE(fotrix::ScalePreviewFrame(frame.header(), frame.bits(2), &target.record));
  EXPECT_EQ(std::vector<std::uint8_t>(target.bits.begin(), target.bits.begin() + 6),
            (std::vector<std::uint8_t>{40, 50, 60, 0, 0, 0}));
}

// The picture starts filled with 0x5A, so a refused frame that had still written something would
// show in the final comparison.
TEST(ScalePreviewFrame, RefusesFramesItCannotRead) {
  Target target(4, 4, 0x5A);
  const std::vector<std::uint8_t> before = target.bits;
  for (const int bits : {1, 4, 16, 32}) {
    // Frames of up to 8 bits get their full table, 2 colours for 1 bit and 16 for 4 bits, so the
    // depth is the reason for the refusal and not a short block.
    Frame frame = MakeFrame(4, 4, bits, bits <= 8 ? 1 << bits : 0, 6);
    EXPECT_FALSE(fotrix::ScalePreviewFrame(frame.header(), frame.bits(bits <= 8 ? 1 << bits : 0), &target.record))
        << bits;
  }
  Frame empty = MakeFrame(0, 4, 24, 0, 7);
  EXPECT_FALSE(fotrix::ScalePreviewFrame(empty.header(), empty.bits(0), &target.record));
  EXPECT_FALSE(fotrix::ScalePreviewFrame(nullptr, nullptr, &target.record));
  EXPECT_EQ(target.bits, before);
}

}  // namespace
