// Placement of pictures in the frame (fit, fill, positions, clipping, rounding) and the bilinear
// scaler against hand-computed cases and against ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "norv/test_support.h"
#include "pictures/placement.h"
#include "pictures/scaler.h"

namespace vireo {

// Kept in namespace vireo, outside the unnamed one, so that argument-dependent lookup can find
// this operator and the one below from inside gtest: EXPECT_EQ needs the first to compare
// rectangles and the second to print them when they differ.
inline bool operator==(const IntRect& a, const IntRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const IntRect& r) {
  return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

// One table row: the arguments for ResolveScaleFactor and PlacePicture, then the expected outcome
// in a 640 by 480 frame. When drawn is false, destination and source are left empty and are not
// compared.
struct PlacementCase {
  const char* what;
  int width, height;
  double factor;
  bool offScreen;
  double horizontal, vertical;
  bool drawn;
  IntRect destination, source;
};


TEST(PicturePlacementTest, FitFillAndPositionsAsOneTable) {
  // On screen a position shares out the spare room: 320 wide at 0.5 starts at (640 - 320) * 0.5 =
  // 160. Off screen it runs over the frame plus the picture: at 0.25 the left edge is -320 + 0.25
  // * 960 = -80, so 80 source columns are lost. Factor 0 fits and -1 fills; 0.004 is expected to
  // fit as well, 300x600 becoming 240x480. The 800x400 fill scales by 1.2 to 960 wide, which cuts
  // 133.33 source columns from each side, and the expected 134 to 666 lies inside that.
  const PlacementCase cases[] = {
      {"4:3 larger, fit", 1024, 768, 0, false, 0.5, 0.5, true, {0, 0, 640, 480}, {0, 0, 1024, 768}},
      {"4:3 larger, fill", 1024, 768, -1, false, 0.5, 0.5, true, {0, 0, 640, 480}, {0, 0, 1024, 768}},
      {"wide, fit letterboxed", 800, 400, 0, false, 0.5, 0.5, true, {0, 80, 640, 400}, {0, 0, 800, 400}},
      {"wide, fill cropped", 800, 400, -1, false, 0.5, 0.5, true, {0, 0, 640, 480}, {134, 0, 666, 400}},
      {"tall, fit pillarboxed", 300, 600, 0.004, false, 0.5, 0.5, true, {200, 0, 440, 480}, {0, 0, 300, 600}},
      {"natural size, centred", 320, 240, 1, false, 0.5, 0.5, true, {160, 120, 480, 360}, {0, 0, 320, 240}},
      {"natural size, top left", 320, 240, 1, false, 0, 0, true, {0, 0, 320, 240}, {0, 0, 320, 240}},
      {"natural size, bottom right", 320, 240, 1, false, 1, 1, true, {320, 240, 640, 480}, {0, 0, 320, 240}},
      {"larger than the frame: cropped one to one", 1000, 800, 1, false, 0.5, 0.5, true, {0, 0, 640, 480},
       {180, 160, 820, 640}},
      {"half-pixel position: cut to one size", 321, 241, 1, false, 0.5, 0.5, true, {160, 120, 480, 360},
       {0, 0, 320, 240}},
      {"off screen, 0: outside the left edge", 320, 240, 1, true, 0, 0.5, false, {}, {}},
      {"off screen, 1: outside the right edge", 320, 240, 1, true, 1, 0.5, false, {}, {}},
      {"off screen, half way: centred", 320, 240, 1, true, 0.5, 0.5, true, {160, 120, 480, 360}, {0, 0, 320, 240}},
      {"off screen, quarter: partly in", 320, 240, 1, true, 0.25, 0.5, true, {0, 120, 240, 360},
       {80, 0, 320, 240}},
  };
  PicturePlacement placement;
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    const double factor = ResolveScaleFactor(c.factor, c.width, c.height);
    const PlacementRect destination = PlacePicture(c.width, c.height, factor, c.offScreen, c.horizontal, c.vertical);
    // PlacementRect takes both x edges first and then both y edges, while IntRect takes left, top,
    // right, bottom. Initialisers can't be swapped between the two types.
    const PlacementRect source{0, double(c.width), 0, double(c.height)};
    const PlacementRect screen{0, 640, 0, 480};
    PlacementRect d, s;
    IntRect di, si;
    // The && keeps RoundRects from running on rectangles that MapAndClipRects has reported as
    // having nothing left to draw. The null argument is the source clip, unused in this table; the
    // frame is the destination clip.
    const bool drawn = placement.MapAndClipRects(d, s, destination, source, nullptr, &screen) &&
                       placement.RoundRects(di, si, d, s);
    // Checked before the rectangles, because an undrawn case has no rectangles worth comparing and
    // goes on to the next row.
    ASSERT_EQ(drawn, c.drawn);
    if (!drawn) continue;
    EXPECT_EQ(di, c.destination);
    EXPECT_EQ(si, c.source);
  }
}

// Fit and fill differ only in which of 640 / w and 480 / h they take. At exactly 4:3 the ratios
// are the same, so both requests must give one factor. The widths are multiples of 4, which makes
// w * 3 / 4 exact. A positive factor such as 2.5 comes back as it was given.
TEST(PicturePlacementTest, ExactlyFourThreeFitsAndFillsAlike) {
  for (int w : {640, 1024, 64}) {
    const int h = w * 3 / 4;
    EXPECT_DOUBLE_EQ(ResolveScaleFactor(0, w, h), ResolveScaleFactor(-1, w, h));
  }
  EXPECT_DOUBLE_EQ(ResolveScaleFactor(2.5, 10, 10), 2.5);
}

TEST(PicturePlacementTest, SourceClipMovesTheDestinationByTheScale) {
  PicturePlacement placement;
  // The destination is twice the source in both directions, so clipping 10 source columns from
  // each side moves the destination edges in by 20, to 20 and 180, and 5 rows from the top move y0
  // to 10.
  const PlacementRect destination{0, 200, 0, 100}, source{0, 100, 0, 50}, clip{10, 90, 5, 50};
  PlacementRect d, s;
  ASSERT_EQ(placement.MapAndClipRects(d, s, destination, source, &clip, nullptr), 1);
  EXPECT_DOUBLE_EQ(d.x0, 20);
  EXPECT_DOUBLE_EQ(d.x1, 180);
  EXPECT_DOUBLE_EQ(d.y0, 10);
  EXPECT_DOUBLE_EQ(s.x0, 10);
  // A source without width has no scale to derive, since that would divide by zero; the expected
  // answer is 0, nothing to draw.
  const PlacementRect empty{0, 0, 0, 50};
  EXPECT_EQ(placement.MapAndClipRects(d, s, destination, empty, nullptr, nullptr), 0);
}

// Pictures as rows of grey pixels in memory order (bottom row first).
std::vector<std::uint8_t> Grey(const std::vector<std::vector<int>>& rows, int& stride) {
  // The first row sets the width for all, so there must be at least one row and the rows must be
  // equally long.
  const int width = int(rows[0].size());
  // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12.
  stride = (width * 3 + 3) & ~3;
  // The padding keeps the value 0xEE, so a scaler that read beyond a row's last pixel would blend
  // in a value foreign to the test picture.
  std::vector<std::uint8_t> bits(std::size_t(stride) * rows.size(), 0xEE);
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) bits[y * std::size_t(stride) + std::size_t(x) * 3 + std::size_t(c)] = std::uint8_t(rows[y][std::size_t(x)]);
  return bits;
}

// Runs ScaleImage24 on a grey picture and hands back one number per pixel, so that expectations
// can be written as small tables. Rows go in and come out in memory order.
std::vector<std::vector<int>> Scale(const std::vector<std::vector<int>>& rows, int width, int height) {
  int sourceStride = 0;
  const std::vector<std::uint8_t> source = Grey(rows, sourceStride);
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> out(std::size_t(stride) * std::size_t(height));
  // EXPECT and not ASSERT, here and below: gtest's ASSERT macros return without a value, which a
  // function returning a vector can't do.
  EXPECT_TRUE(ScaleImage24(source.data(), int(rows[0].size()), int(rows.size()), sourceStride, out.data(), width,
                           height, stride));
  std::vector<std::vector<int>> result(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = out.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3;
      // Grey input must stay grey. This also justifies keeping only the first channel as the
      // result.
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
      result[std::size_t(y)][std::size_t(x)] = p[0];
    }
  return result;
}

TEST(BilinearScaleTest, AgreesWithHandComputedCases) {
  using Rows = std::vector<std::vector<int>>;
  // Half way between 0 and 255 is 127 either way: the shift rounds towards minus infinity.
  EXPECT_EQ(Scale(Rows{{0, 255}}, 3, 1), (Rows{{0, 127, 255}}));
  // The falling case is the one that shows the rounding: -255 * 128 is -32640, shifted right by 8
  // gives -128 (from -127.5), and 255 - 128 is 127. Rounding towards zero would give 128.
  EXPECT_EQ(Scale(Rows{{255, 0}}, 3, 1), (Rows{{255, 127, 0}}));
  // Rows blended vertically per column pair, then across; the last row is the last source row.
  EXPECT_EQ(Scale(Rows{{0, 100}, {200, 50}}, 3, 3), (Rows{{0, 50, 100}, {100, 87, 75}, {200, 125, 50}}));
  // One pixel wide or high: the last source column or row.
  EXPECT_EQ(Scale(Rows{{10, 20, 30}}, 1, 1), (Rows{{30}}));
  EXPECT_EQ(Scale(Rows{{10}, {20}, {30}}, 1, 1), (Rows{{30}}));
  // From one pixel: every destination pixel is that pixel.
  EXPECT_EQ(Scale(Rows{{77}}, 3, 2), (Rows{{77, 77, 77}, {77, 77, 77}}));
}

TEST(BilinearScaleTest, LargeReductionsHalveFirst) {
  std::vector<int> row(2000);
  // A sawtooth that climbs about 3.4 a pixel and drops back roughly every 76 pixels. The steep
  // drops make the result sensitive to which source pixels each pass blends.
  for (int x = 0; x < 2000; ++x) row[std::size_t(x)] = (x * 37 / 11) & 255;
  const auto result = Scale({row}, 100, 1);
  // The same by hand: 1000, 500, 250, 125, then the final pass.
  std::vector<std::vector<int>> current{row};
  // Halving stops at 125 because the next step, 62, would be narrower than the 100 pixels wanted.
  for (int width : {1000, 500, 250, 125}) {
    int stride = 0;
    const auto bits = Grey(current, stride);
    std::vector<std::uint8_t> out(std::size_t((width * 3 + 3) & ~3));
    // The output is a single row, so the buffer's size is also its stride.
    BilinearScale24(bits.data(), int(current[0].size()), 1, stride, out.data(), width, 1, int(out.size()));
    current = {std::vector<int>(std::size_t(width))};
    for (int x = 0; x < width; ++x) current[0][std::size_t(x)] = out[std::size_t(x) * 3];
  }
  // Going through Scale again is fine for the last step: from 125 to 100 there is no halving left
  // to do, so it makes just the final pass.
  EXPECT_EQ(result, Scale(current, 100, 1));
}

// The bilinear pass pixel by pixel as it is defined: each channel of a destination pixel blends
// the two source rows at its column and the next, then those two across.
std::vector<std::uint8_t> ReferenceScale(const std::vector<std::uint8_t>& source, int sw, int sh, int sstride, int dw,
                                         int dh, int dstride) {
  // The weight f runs from 0 to 255 and is divided by 256, so b is never reached in full. That is
  // why the last row and column are set directly below. The shift of a negative product rounds
  // down, as in the scaler.
  auto lerp = [](int a, int b, int f) { return a + (((b - a) * f) >> 8); };
  // Source distance per destination pixel in 16.16 fixed point, spreading from - 1 intervals over
  // to - 1: from 2 to 3 pixels gives 32768, half a pixel. A single destination pixel returns 0 to
  // avoid dividing by zero. The 64-bit type keeps from << 16 from overflowing at 32768 pixels and
  // more.
  auto step = [](int from, int to) { return to < 2 ? std::int64_t(0) : ((std::int64_t(from) << 16) - 65536) / (to - 1); };
  // The fill must match the one in the buffers the tests compare with, since whole buffers are
  // compared, padding included.
  std::vector<std::uint8_t> out(std::size_t(dstride) * std::size_t(dh), 0xA5);
  for (int row = 0; row < dh; ++row) {
    const std::int64_t y = std::int64_t(row) * step(sh, dh);
    // The truncated step can fall short of the end. From 2 rows to 4 it is 21845, and three steps
    // make 65535, still row 0 with a fraction of 255; hence the last row takes the last source row
    // outright.
    const bool lastRow = row == dh - 1;
    const std::int64_t upper = lastRow ? sh - 1 : y >> 16;
    // The bound matters for a source of one row: the step is then 0, upper stays 0, and upper + 1
    // would lie outside the picture.
    const std::int64_t lower = lastRow ? sh - 1 : (upper + 1 < sh ? upper + 1 : upper);
    // The upper eight bits of the 16-bit fraction; the lower eight are dropped, not rounded.
    const int fy = lastRow ? 0 : int((y >> 8) & 255);
    for (int i = 0; i < dw; ++i) {
      const std::int64_t x = std::int64_t(i) * step(sw, dw);
      const bool lastColumn = i == dw - 1;
      const std::int64_t c = lastColumn ? sw - 1 : x >> 16;
      const std::int64_t next = lastColumn ? sw - 1 : (c + 1 < sw ? c + 1 : c);
      const int fx = lastColumn ? 0 : int((x >> 8) & 255);
      for (int channel = 0; channel < 3; ++channel) {
        auto at = [&](std::int64_t r, std::int64_t col) { return int(source[std::size_t(r * sstride + col * 3 + channel)]); };
        // Down first, then across. Each blend truncates, so the other order could give bytes that
        // differ by one.
        const int left = lerp(at(upper, c), at(lower, c), fy), right = lerp(at(upper, next), at(lower, next), fy);
        out[std::size_t(row) * std::size_t(dstride) + std::size_t(i) * 3 + std::size_t(channel)] =
            std::uint8_t(lerp(left, right, fx));
      }
    }
  }
  return out;
}

// Coloured pictures of many shapes, shrunk and enlarged: every byte as the definition gives it,
// each channel on its own, and the rows' padding left alone.
TEST(BilinearScaleTest, EveryChannelOfEveryPixelAsDefined) {
  struct Shape {
    int sw, sh, dw, dh;
  };
  // The shapes cover one-pixel sources and destinations, mixed enlarging and shrinking, and 3000
  // to 1499, a little beyond a halving. All go through BilinearScale24 as one pass, however strong
  // the reduction.
  const Shape shapes[] = {{3000, 20, 1499, 9}, {301, 203, 150, 101}, {7, 5, 640, 3}, {1, 9, 4, 4},
                          {9, 1, 5, 1},        {64, 48, 1, 1},       {2, 2, 3, 3},   {33, 17, 32, 16}};
  std::uint32_t seed = 1;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.sw << "x" << shape.sh << " to " << shape.dw << "x" << shape.dh);
    const int sstride = (shape.sw * 3 + 3) & ~3, dstride = (shape.dw * 3 + 3) & ~3;
    std::vector<std::uint8_t> source(std::size_t(sstride) * std::size_t(shape.sh));
    // A linear congruential generator that wraps at 32 bits. The top byte is used because the low
    // bits of such a generator repeat after short periods. The fixed seed makes each run use the
    // same pictures.
    for (std::uint8_t& byte : source) byte = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<std::uint8_t> out(std::size_t(dstride) * std::size_t(shape.dh), 0xA5);
    BilinearScale24(source.data(), shape.sw, shape.sh, sstride, out.data(), shape.dw, shape.dh, dstride);
    ASSERT_EQ(out, ReferenceScale(source, shape.sw, shape.sh, sstride, shape.dw, shape.dh, dstride));
  }
}

// A single pass made both ways, whole and row by row from the top, against the pass as defined:
// random bytes, and bytes of only 0 and 255, which give the largest sums the blends can reach.
TEST(BilinearScaleTest, WholeAndStreamedPassesGiveTheDefinedBytesAtTheExtremes) {
  struct Case {
    int sw, sh, dw, dh;
    bool extremes;
  };
  const Case cases[] = {{3000, 7, 1500, 3, false}, {3000, 7, 1500, 3, true}, {750, 500, 640, 427, false},
                        {751, 33, 640, 20, true},  {1, 40, 1, 19, true},     {40, 1, 19, 1, false},
                        {2, 2, 1, 1, true},        {17, 9, 17, 9, false}};
  std::uint32_t seed = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                    << (c.extremes ? ", 0 and 255" : ", random"));
    const int sstride = (c.sw * 3 + 3) & ~3;
    std::vector<std::uint8_t> source(std::size_t(sstride) * std::size_t(c.sh));
    for (std::uint8_t& byte : source) {
      seed = seed * 1664525u + 1013904223u;
      // The top bit alone picks the byte, so it is either 0 or 255.
      byte = c.extremes ? std::uint8_t((seed >> 31) * 255) : std::uint8_t(seed >> 24);
    }
    Picture24 streamed;
    ASSERT_TRUE(AllocPicture24(streamed, c.dw, c.dh));
    // The reference is built with the stride AllocPicture24 chose, so that one expected buffer
    // serves both the whole and the streamed result.
    const std::vector<std::uint8_t> expected =
        ReferenceScale(source, c.sw, c.sh, sstride, c.dw, c.dh, streamed.stride);
    std::vector<std::uint8_t> whole(expected.size(), 0xA5);
    BilinearScale24(source.data(), c.sw, c.sh, sstride, whole.data(), c.dw, c.dh, streamed.stride);
    EXPECT_EQ(whole, expected);

    StreamedBilinearPass pass(c.sw, c.sh, streamed);
    // Rows lie bottom first in memory but are fed from the top, each with the row above it. With 7
    // rows, top 0 passes memory row 6 twice, having none above; top 1 passes rows 5 and 6.
    for (int top = 0; top < c.sh; ++top)
      pass.Feed(source.data() + std::ptrdiff_t(c.sh - 1 - top) * sstride,
                source.data() + std::ptrdiff_t(c.sh - (top == 0 ? 1 : top)) * sstride);
    // Only the pixels are compared: the allocated picture's padding was not filled with 0xA5 as
    // the other buffer's was.
    for (int y = 0; y < c.dh; ++y)
      EXPECT_TRUE(std::equal(expected.begin() + std::ptrdiff_t(y) * streamed.stride,
                             expected.begin() + std::ptrdiff_t(y) * streamed.stride + c.dw * 3,
                             streamed.bits + std::ptrdiff_t(y) * streamed.stride))
          << "streamed row " << y;
    FreePicture(streamed);
  }
}

// A picture from ImageMagick as bottom-up 24-bit rows, and its resize by ImageMagick.
std::vector<std::uint8_t> Magick(const std::vector<std::string>& argv) {
  // The string serves as a byte buffer. Copying by iterators keeps zero bytes, which are ordinary
  // pixel values here.
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, &output), 0);
  return {output.begin(), output.end()};
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / double(a.size());
  // Equal pictures would divide by zero, so they score a fixed 99. For scale, 44 dB is a mean
  // squared error of about 2.6, and 38 dB about 10.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(BilinearScaleTest, AgreesWithImageMagickBilinearResize) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const auto folder = norv::test::fresh_dir("scaler");
  const std::string picture = (folder / "plasma.png").string();
  // The seed fixes the random plasma picture, and the blur softens it so that a shift of a
  // fraction of a pixel costs little.
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "320x240", "-seed", "3", "plasma:", "-blur", "0x2", picture}), 0);
  // Top-down rows of blue, green, red: the same bytes bottom-up are the loader's layout.
  const auto source = Magick({"convert", picture, "-flip", "-depth", "8", "bgr:-"});
  // 320 pixels make 960 bytes, already a multiple of four, so the unpadded output can be passed on
  // below with a stride of 320 * 3.
  ASSERT_EQ(source.size(), 320u * 240 * 3);
  struct Size {
    int width, height;
    double minimumPsnr;
  };
  // Our end pixels sit on the source's end pixels while ImageMagick samples pixel centres, so
  // the two differ by a fraction of a pixel in position: close, not equal.
  for (const Size size : {Size{640, 480, 44}, Size{200, 150, 44}, Size{123, 77, 38}}) {
    SCOPED_TRACE(size.width);
    const int stride = (size.width * 3 + 3) & ~3;
    std::vector<std::uint8_t> out(std::size_t(stride) * std::size_t(size.height));
    ASSERT_TRUE(ScaleImage24(source.data(), 320, 240, 320 * 3, out.data(), size.width, size.height, stride));
    // ImageMagick writes raw rows without padding, so ours is removed before comparing: 123 pixels
    // take 369 bytes in a stride of 372.
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < size.height; ++y)
      packed.insert(packed.end(), out.begin() + std::ptrdiff_t(y) * stride,
                    out.begin() + std::ptrdiff_t(y) * stride + size.width * 3);
    // The exclamation mark makes ImageMagick take the size exactly; otherwise it would keep the
    // 4:3 shape and 123x77 would come out differently.
    const auto reference =
        Magick({"convert", picture, "-interpolate", "bilinear", "-interpolative-resize",
                std::to_string(size.width) + "x" + std::to_string(size.height) + "!", "-flip", "-depth", "8", "bgr:-"});
    // Psnr indexes the second buffer by the size of the first, so a mismatch has to stop the test
    // here.
    ASSERT_EQ(reference.size(), packed.size());
    const double psnr = Psnr(packed, reference);
    std::printf("scaled to %dx%d: %.2f dB against ImageMagick\n", size.width, size.height, psnr);
    EXPECT_GE(psnr, size.minimumPsnr);
  }
}

TEST(CropAndScaleTest, CropsWithoutCopyAtUnitScaleAndRefusesBadRectangles) {
  Picture24 picture;
  ASSERT_TRUE(AllocPicture24(picture, 10, 8));
  // Remembered because cropping moves picture.bits into the block.
  std::uint8_t* const block = picture.bits;
  const IntRect inner{2, 1, 7, 5};
  // Factors this close to 1 must count as no scaling, so the result is a view into the same block
  // and not a new picture.
  ASSERT_TRUE(CropAndScale24(picture, &inner, 1.00005, 0.99995));
  // Rows count from the top: the view starts (8 - 5) rows up and 2 pixels in.
  EXPECT_EQ(picture.bits, block + 3 * picture.stride + 6);
  EXPECT_EQ(picture.width, 5);
  EXPECT_EQ(picture.height, 4);
  // Without a rectangle the current view is scaled whole: 5x4 doubled is 10x8, and not the size of
  // the original block doubled.
  ASSERT_TRUE(CropAndScale24(picture, nullptr, 2, 2));
  EXPECT_EQ(picture.width, 10);
  EXPECT_EQ(picture.height, 8);
  EXPECT_EQ(picture.kind, PictureKind::kScaledBlock);
  // The right edge, 11, is one past the width of 10. The refusal also leaves the picture without
  // bits, so there is nothing for the test to free afterwards.
  const IntRect outside{0, 0, 11, 8};
  EXPECT_FALSE(CropAndScale24(picture, &outside, 1, 1));
  EXPECT_EQ(picture.bits, nullptr);
}

// Large reductions of a picture the load gives up: the halving passes run in the picture's own
// memory, so that only the scaled picture takes a new block, and every byte comes out as
// ScaleImage24 makes it from an untouched copy (crops, one axis halved, enlargements alike).
TEST(CropAndScaleTest, HalvesWithinThePictureAndTakesOneBlockForTheResult) {
  struct Case {
    const char* what;
    int width, height;
    IntRect crop;
    double scaleX, scaleY;
  };
  const Case cases[] = {
      {"a photograph fitted to the frame", 1500, 1000, {0, 0, 1500, 1000}, 0.2133, 0.2133},
      {"cropped on every side", 1201, 803, {37, 11, 1150, 790}, 0.21, 0.26},
      {"only the width halved", 900, 60, {0, 0, 900, 60}, 0.1, 0.9},
      {"only the height halved", 50, 1001, {0, 0, 50, 1001}, 0.95, 0.05},
      {"odd sizes down to one pixel", 333, 77, {0, 0, 333, 77}, 0.003, 0.013},
      {"enlarged", 40, 30, {3, 2, 40, 30}, 2.5, 1.5},
  };
  std::uint32_t seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture24 picture;
    ASSERT_TRUE(AllocPicture24(picture, c.width, c.height));
    for (std::size_t i = 0; i < std::size_t(picture.stride) * std::size_t(c.height); ++i)
      picture.bits[i] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    // The expected picture from a copy of the cropped view, through the out-of-place scaler.
    const int cropWidth = c.crop.width(), cropHeight = c.crop.height();
    // Crop rows count from the top but memory starts at the bottom, so the view begins height -
    // bottom rows up: 803 - 790 = 13 rows in the second case, and 37 pixels in.
    const std::uint8_t* view =
        picture.bits + std::ptrdiff_t(c.height - c.crop.bottom) * picture.stride + std::ptrdiff_t(c.crop.left) * 3;
    // The copy ends with the last pixel of the last row; a full stride there would run past the
    // block when the crop starts right of column 0. It must be taken before CropAndScale24
    // overwrites the picture.
    const std::vector<std::uint8_t> copy(view, view + std::ptrdiff_t(cropHeight - 1) * picture.stride + cropWidth * 3);
    // Must round as CropAndScale24 does. In the default mode nearbyint sends halves to the even
    // number: the enlarged case has 37 * 2.5 = 92.5, which becomes 92.
    const int width = int(std::nearbyint(cropWidth * c.scaleX)), height = int(std::nearbyint(cropHeight * c.scaleY));
    const int stride = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> expected(std::size_t(stride) * std::size_t(height));
    ASSERT_TRUE(ScaleImage24(copy.data(), cropWidth, cropHeight, picture.stride, expected.data(), width, height,
                             stride));

    // The counts are compared as differences, so the picture's own block, allocated earlier,
    // doesn't enter.
    const DibBlockCount before = DibBlocksAllocated();
    ASSERT_TRUE(CropAndScale24(picture, &c.crop, c.scaleX, c.scaleY));
    const DibBlockCount after = DibBlocksAllocated();
    EXPECT_EQ(after.blocks - before.blocks, 1u);
    // An allocation is four bytes larger than its rows: a one-pixel result counts 4 + 4 = 8.
    EXPECT_EQ(after.bytes - before.bytes, std::uint64_t(stride) * std::uint64_t(height) + 4);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    ASSERT_EQ(picture.stride, stride);
    for (int y = 0; y < height; ++y)
      ASSERT_TRUE(std::equal(expected.begin() + std::ptrdiff_t(y) * stride,
                             expected.begin() + std::ptrdiff_t(y) * stride + width * 3,
                             picture.bits + std::ptrdiff_t(y) * stride))
          << "row " << y;
    FreePicture(picture);
  }
}

}  // namespace
}  // namespace vireo

namespace vireo {
namespace {

// The halving passes made row by row as a decoder hands the rows over, from the top down, then
// the final pass, against ScaleImage24 over the whole picture: every byte alike, for odd sizes,
// one side halved alone, several passes and a single row or column.
TEST(StreamedHalvingTest, RowsFromTheTopMakeTheBytesOfTheWholePictureScaling) {
  struct Case {
    const char* what;
    int width, height, destinationWidth, destinationHeight;
  };
  const Case cases[] = {
      {"a photograph fitted to the frame (two passes)", 3000, 2000, 640, 427},
      {"odd sizes", 1601, 1203, 639, 479},
      {"only the width halved", 901, 61, 90, 55},
      {"only the height halved", 51, 1001, 48, 50},
      {"down to one pixel", 333, 77, 1, 1},
      {"one column", 1, 517, 1, 20},
      {"one row", 517, 1, 20, 1},
  };
  std::uint32_t seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int stride = (c.width * 3 + 3) & ~3;
    std::vector<std::uint8_t> whole(std::size_t(stride) * std::size_t(c.height));
    for (std::uint8_t& byte : whole) byte = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    const int outStride = (c.destinationWidth * 3 + 3) & ~3;
    std::vector<std::uint8_t> expected(std::size_t(outStride) * std::size_t(c.destinationHeight));
    ASSERT_TRUE(ScaleImage24(whole.data(), c.width, c.height, stride, expected.data(), c.destinationWidth,
                             c.destinationHeight, outStride));

    // The size after each halving, in order; the last is what the final pass starts from. For
    // 3000x2000 to 640x427 these are 1500x1000 and 750x500.
    const std::vector<PictureSize> passes = HalvingPasses(c.width, c.height, c.destinationWidth, c.destinationHeight);
    ASSERT_FALSE(passes.empty());
    Picture24 halved;
    ASSERT_TRUE(AllocPicture24(halved, passes.back().width, passes.back().height));
    std::vector<std::unique_ptr<StreamedBilinearPass>> chain(passes.size());
    // Built from the last pass to the first, because each pass takes a reference to its successor,
    // which must exist already. Testing i-- > 0 lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = passes.size(); i-- > 0;) {
      const PictureSize source = i == 0 ? PictureSize{c.width, c.height} : passes[i - 1];
      // The last pass writes into halved; the others hand their rows to the next pass.
      chain[i] = i + 1 == passes.size()
                     ? std::make_unique<StreamedBilinearPass>(source.width, source.height, halved)
                     : std::make_unique<StreamedBilinearPass>(source.width, source.height, passes[i].width,
                                                              passes[i].height, *chain[i + 1]);
    }
    // Each row is handed over in a buffer of its own, the one before it beside it.
    std::vector<std::uint8_t> row(std::size_t(c.width) * 3), previous(row.size());
    for (int top = 0; top < c.height; ++top) {
      // The row just fed becomes the previous one and its older buffer is refilled. For the first
      // row previous is still all zeros, so the bytes can match only if it has no influence there.
      std::swap(row, previous);
      const std::uint8_t* from = whole.data() + std::ptrdiff_t(c.height - 1 - top) * stride;
      std::copy(from, from + std::ptrdiff_t(row.size()), row.begin());
      // Only the first pass is fed from here; finished rows travel down the chain until they land
      // in halved.
      chain.front()->Feed(row.data(), previous.data());
    }
    std::vector<std::uint8_t> streamed(expected.size());
    // The final reduction needs the whole halved picture, so it comes after the last row and
    // before halved is freed.
    BilinearScale24(halved.bits, halved.width, halved.height, halved.stride, streamed.data(), c.destinationWidth,
                    c.destinationHeight, outStride);
    FreePicture(halved);
    for (int y = 0; y < c.destinationHeight; ++y)
      ASSERT_TRUE(std::equal(expected.begin() + std::ptrdiff_t(y) * outStride,
                             expected.begin() + std::ptrdiff_t(y) * outStride + c.destinationWidth * 3,
                             streamed.begin() + std::ptrdiff_t(y) * outStride))
          << "row " << y;
  }
}

}  // namespace
}  // namespace vireo
