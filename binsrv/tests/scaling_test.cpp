// The block scalers and box reductions of the bitmap surface, with both tables, against
// references written from the stepping rules and value formulas: the accumulators are stepped as
// the rules say (additions of the step or of its complement, carries), each output pixel mixed
// from the source pixels the rules select. Sources hold exactly the pixels the references read
// and sit in guarded buffers, so a kernel that reads further faults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "surface_support.h"

namespace binsrv {
namespace {

using namespace test;

// One source position for one output pixel or row: the whole source index, and the top byte of the
// fraction beyond it, 0 to 255, which the mixing forms take as weight.
struct Pick {
  std::int64_t index;
  unsigned weight;
};
using Picks = std::vector<Pick>;

// Reducing rule: after a pixel the source moves one on, then the complement of the step is
// added while each addition carries, each carry one more pixel; pre-accumulating also before
// the first pixel.
Picks reducing(std::uint32_t phase, std::uint32_t step, int count, bool preAccumulate) {
  Picks picks;
  std::uint32_t acc = phase;
  std::int64_t k = 0;
  const auto additions = [&] {
    for (;;) {
      // The sum is formed in 64 bits so that its bit 32 is the carry. The accumulator keeps the
      // low half even when the addition ends the loop, so the next pixel continues from it.
      const std::uint64_t sum = std::uint64_t(acc) + std::uint32_t(~step);
      acc = std::uint32_t(sum);
      if ((sum >> 32) == 0) break;
      ++k;
    }
  };
  if (preAccumulate) additions();
  for (int i = 0; i < count; ++i) {
    picks.push_back({k, acc >> 24});
    ++k;
    additions();
  }
  return picks;
}

// Enlarging rule: pixel i at (phase + i * step) / 2^32.
Picks enlarging(std::uint64_t phase, std::uint32_t step, int count) {
  Picks picks;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t at = phase + std::uint64_t(i) * step;
    picks.push_back({std::int64_t(at >> 32), unsigned(at >> 24) & 0xFF});
  }
  return picks;
}

// The composite reduction's rule: after a pixel the source moves one on, then the step is added
// while the additions do not carry, each one more pixel.
Picks carrying(std::uint32_t phase, std::uint32_t step, int count) {
  // Adding 0 would never carry and the inner loop would not end, so a zero step is taken as the
  // largest one.
  if (step == 0) step = 0xFFFFFFFFu;
  Picks picks;
  std::uint32_t acc = phase;
  std::int64_t k = 0;
  for (int i = 0; i < count; ++i) {
    picks.push_back({k, acc >> 24});
    ++k;
    // Here the carry ends the run, the reverse of the loop in reducing. With phase 0 and step 2^31
    // the first addition gives 0x80000000 and skips a pixel, the second carries back to 0, so the
    // indices are 0, 2, 4.
    for (;;) {
      const std::uint64_t sum = std::uint64_t(acc) + step;
      acc = std::uint32_t(sum);
      if ((sum >> 32) != 0) break;
      ++k;
    }
  }
  return picks;
}

// For the direction a scaler leaves unscaled: phase and step play no part, and weight 0 keeps
// kUnlessZero from reading a neighbour.
Picks one_to_one(int count) {
  Picks picks;
  for (int i = 0; i < count; ++i) picks.push_back({i, 0});
  return picks;
}

// Mixing forms of one byte: (current, next, weight).
using Mix = std::function<unsigned(unsigned, unsigned, unsigned)>;
// Whether `next` is read at weight w.
using Reads = std::function<bool(unsigned)>;

const Mix kAlone = [](unsigned c, unsigned, unsigned) { return c; };
// T(w, x) keeps the part of x that w leaves over, so the current byte counts 255 - w and the next
// one w, the same shares as in the MMX form, but as two separate terms.
const Mix kVerticalPlain = [](unsigned c, unsigned n, unsigned w) { return unsigned(T(w, c) + T(255 - w, n)); };
// The shares add up to 255 while the shift divides by 256, so two equal bytes of 200 at weight 128
// give 51000 >> 8 = 199. Weight 0 is set apart to return the current byte unchanged.
const Mix kVerticalMmx = [](unsigned c, unsigned n, unsigned w) { return w == 0 ? c : (c * (255 - w) + n * w) >> 8; };
const Mix kHorizontalDifference = [](unsigned c, unsigned n, unsigned w) {
  const int product = (int(n) - int(c)) * int(w);
  // Rounds the quotient down for negative products too, where C++ division would round towards
  // zero. From 10 to 9 at weight 1 the product is -1, the quotient -1 and the result 9; plain
  // division would leave 10.
  return unsigned(int(c) + (product >= 0 ? product / 256 : -((-product + 255) / 256)));
};
// Unlike kVerticalMmx this has no exception for weight 0, so a byte of 200 becomes 200 * 255 >> 8
// = 199 even where no neighbour is read.
const Mix kWeighted = [](unsigned c, unsigned n, unsigned w) { return (c * (255 - w) + n * w) >> 8; };
// The shares are turned round against the other forms: the current byte counts w and the next one
// 255 - w. The next one therefore drops out at weight 255, which is why this form goes with
// kUnlessFull.
const Mix kCurrentWeighted = [](unsigned c, unsigned n, unsigned w) { return unsigned(T(255 - w, c) + T(w, n)); };
// The next byte counts w and drops out at weight 0, so this form goes with kUnlessZero.
const Mix kNextWeighted = [](unsigned c, unsigned n, unsigned w) { return unsigned(T(w, c) + T(255 - w, n)); };
const Reads kNever = [](unsigned) { return false; };
const Reads kUnlessZero = [](unsigned w) { return w != 0; };
const Reads kUnlessFull = [](unsigned w) { return w != 255; };

// The source pixels a row of a scaler holds: a pixel past them reads as the last one.
using Span = std::function<std::int64_t(int width, std::uint32_t phase, std::uint32_t step)>;
// 2^40 lies beyond the indices these tests reach, so the clamp in check never takes effect.
const Span kUnbounded = [](int, std::uint32_t, std::uint32_t) { return std::int64_t{1} << 40; };
// The source length in whole pixels, rounded down: width 4 at step 2^31 and phase 0 gives 8. The
// step must not be 0.
const Span kShrinkLinearSpan = [](int width, std::uint32_t phase, std::uint32_t step) {
  return std::int64_t(((std::uint64_t(width) << 32) + phase) / step);
};
// Adding 2^33 - 1 rounds the source length up and then adds one more pixel: width 3 at step 2^31
// covers 1.5 pixels and gives 3.
const Span kMagnifyLinearSpan = [](int width, std::uint32_t phase, std::uint32_t step) {
  return std::int64_t((std::uint64_t(step) * std::uint64_t(width) + phase + (std::uint64_t{1} << 33) - 1) >> 32);
};
// Works with the upper 16 bits of the step and leaves the phase out. Width 4 at step 2^31 gives
// (262144 + 16384 + 32768) / 32768 + 1 = 10. A step from 1 to 65535 would divide by zero; the
// steps check draws for reductions start near 0.05 * 2^32, far above that.
const Span kShrinkCompositeSpan = [](int width, std::uint32_t, std::uint32_t step) {
  const std::uint64_t s16 = (step == 0 ? 0xFFFFFFFFu : step) >> 16;
  return std::int64_t(((std::uint64_t(width) << 16) + s16 / 2 + 32768) / s16 + 1);
};
// The source length rounded up, without the extra pixel of kMagnifyLinearSpan: width 3 at step
// 2^31 gives 2.
const Span kMagnifyCompositeSpan = [](int width, std::uint32_t phase, std::uint32_t step) {
  return std::int64_t((std::uint64_t(step) * std::uint64_t(width) + phase + 0xFFFFFFFFu) >> 32);
};
// Rounded down plus one, which differs from rounding up only at whole lengths: width 4 at step
// 2^31 covers exactly 2 pixels and gives 3 here, but 2 under kMagnifyCompositeSpan.
const Span kMagnify24To32Span = [](int width, std::uint32_t phase, std::uint32_t step) {
  return std::int64_t(((std::uint64_t(step) * std::uint64_t(width) + phase) >> 32) + 1);
};

// Describes one scaler to check: x and y choose source positions, rows mixes two source rows,
// pixels then mixes two neighbouring results, and the two Reads tell when the second operand is
// fetched at all. The tests fill it by position, so changing the order of the fields changes the
// meaning of each entry.
struct Scaler {
  const char* name;
  Span span;
  std::function<Picks(std::uint32_t phase, std::uint32_t step, int count)> x, y;
  Mix rows, pixels;
  Reads rowsRead, pixelsRead;
  bool enlarge;
  std::function<HRESULT(IBitmapSurface*, const BlitBlock*)> run;
};

template <class S, class D>
void check(KernelTable table, const Scaler& c) {
  std::mt19937 rng(std::uint32_t(std::hash<std::string>{}(c.name)) + unsigned(table));
  for (int width : kWidths) {
    for (int round = 0; round < 4; ++round) {
      const int height = 1 + int(rng() % 6);
      // Enlargements run from 1.00 to 7.99 times, reductions from 0.05 to 0.99.
      const double scaleX = c.enlarge ? 1.0 + rng() % 700 / 100.0 : 0.05 + rng() % 95 / 100.0;
      const double scaleY = c.enlarge ? 1.0 + rng() % 700 / 100.0 : 0.05 + rng() % 95 / 100.0;
      // The step is source per destination for an enlargement, but destination per source for a
      // reduction. Doubling and halving thus both give 2147483647.
      const std::uint32_t stepX = std::uint32_t((c.enlarge ? 1.0 / scaleX : scaleX) * 4294967295.0);
      const std::uint32_t stepY = std::uint32_t((c.enlarge ? 1.0 / scaleY : scaleY) * 4294967295.0);
      const std::uint32_t phaseX = round == 0 ? 0 : std::uint32_t(rng()), phaseY = round == 0 ? 0 : std::uint32_t(rng());
      const bool upward = round % 2 == 1;
      const Picks xs = c.x(phaseX, stepX, width), ys = c.y(phaseY, stepY, height);
      // At least one source pixel is assumed, so the last column never falls below 0.
      const std::int64_t last = std::max<std::int64_t>(c.span(width, phaseX, stepX), 1) - 1;
      const auto column = [last](std::int64_t k) { return int(std::min(k, last)); };
      // Exactly the source the references read.
      int srcW = 1, srcH = 1;
      // The neighbour counts towards the size only where its weight has it read. Columns are
      // clamped to the span first, while rows have no such limit.
      for (const Pick& p : xs) srcW = std::max(srcW, column(p.index + (c.pixelsRead(p.weight) ? 1 : 0)) + 1);
      for (const Pick& p : ys) srcH = std::max(srcH, int(p.index) + 1 + (c.rowsRead(p.weight) ? 1 : 0));
      SCOPED_TRACE(::testing::Message() << table_name(table) << " " << c.name << " " << width << "x" << height
                                        << " from " << srcW << "x" << srcH << " steps " << stepX << "," << stepY
                                        << " phases " << phaseX << "," << phaseY << (upward ? " upward" : ""));
      Picture<S> src(srcW, srcH, round % 3);
      Picture<D> dst(width, height, 2 * (round % 2));
      // The composite adds the source colour to what remains of the destination, so colours must
      // not exceed their alpha or the sum could leave the byte.
      if constexpr (std::is_same_v<S, Px32>) src.premultiplied(rng);
      else src.randomize(rng);
      if constexpr (std::is_same_v<D, Px32>) dst.premultiplied(rng);
      else dst.randomize(rng);
      const View<S> s{&src, upward};
      // Source and destination run in opposite directions in each round, so a kernel that mixes up
      // the two strides is noticed.
      const View<D> d{&dst, !upward};
      // Taken before the kernel runs, since the composite formulas below need the old destination
      // pixels.
      std::vector<D> expected = d.pixels();
      for (int i = 0; i < height; ++i) {
        const Pick row = ys[std::size_t(i)];
        for (int j = 0; j < width; ++j) {
          const Pick col = xs[std::size_t(j)];
          // The vertical value of a column, then the horizontal value of the pixel.
          auto vertical = [&](std::int64_t k, int byte) {
            const S& a = s.at(column(k), int(row.index));
            // A row that isn't read is replaced by the current one, so the mixing form is still
            // applied. That matters for forms that change a byte even when both operands are
            // equal.
            const S& b = c.rowsRead(row.weight) ? s.at(column(k), int(row.index) + 1) : a;
            return c.rows(reinterpret_cast<const std::uint8_t*>(&a)[byte], reinterpret_cast<const std::uint8_t*>(&b)[byte],
                          row.weight);
          };
          S value;
          // Alpha is mixed like the colour bytes, in premultiplied form. Rows are mixed before
          // columns, and since each mix rounds, swapping the two would change results.
          for (std::size_t byte = 0; byte < sizeof(S); ++byte) {
            const unsigned v0 = vertical(col.index, int(byte));
            const unsigned v1 = c.pixelsRead(col.weight) ? vertical(col.index + 1, int(byte)) : v0;
            reinterpret_cast<std::uint8_t*>(&value)[byte] = std::uint8_t(c.pixels(v0, v1, col.weight));
          }
          D& o = expected[std::size_t(i * width + j)];
          if constexpr (std::is_same_v<D, Px32> && std::is_same_v<S, Px32>) {
            // The source goes over the destination, with T(value.a, x) as the part of x that shows
            // through. Both alphas enter by their complements, so a source alpha of 255 makes the
            // result opaque.
            o = {std::uint8_t(255 - T(value.a, 255 - o.a)), std::uint8_t(value.b + T(value.a, o.b)),
                 std::uint8_t(value.g + T(value.a, o.g)), std::uint8_t(value.r + T(value.a, o.r))};
          } else if constexpr (std::is_same_v<D, Px32>) {
            o = {255, value.b, value.g, value.r};
          } else {
            o = value;
          }
        }
      }
      Surface surface(table);
      const BlitBlock b = block_over(d, s, phaseX, phaseY, stepX, stepY);
      EXPECT_EQ(c.run(surface.get(), &b), S_OK);
      EXPECT_TRUE(same_pixels(d.pixels(), expected, std::max(width, 1)));
    }
  }
}

// The flag is captured by value because the lambda outlives this call.
auto reducingX(bool pre) {
  return [pre](std::uint32_t p, std::uint32_t s, int n) { return reducing(p, s, n, pre); };
}
const auto kReducing = reducingX(false);
const auto kEnlarging = [](std::uint32_t p, std::uint32_t s, int n) { return enlarging(p, s, n); };
// Samples at pixel centres by starting half a source pixel further on. The sum is made in 64 bits:
// phase 0xC0000000 becomes 0x140000000, which is index 1, where 32 bits would wrap to index 0.
const auto kHalfPixel = [](std::uint32_t p, std::uint32_t s, int n) { return enlarging(std::uint64_t(p) + (1u << 31), s, n); };
const auto kOneToOne = [](std::uint32_t, std::uint32_t, int n) { return one_to_one(n); };
const auto kCarrying = [](std::uint32_t p, std::uint32_t s, int n) { return carrying(p, s, n); };

// Names a method once as a callable for Scaler::run, whose HRESULT check then compares with S_OK.
#define RUN(method) [](IBitmapSurface* s, const BlitBlock* b) { return s->method(b); }

TEST(Scaling, NearestScalers) {
  for (KernelTable table : kTables) {
    const bool plain = table == KernelTable::plain;
    // Only the columns depend on the table: the MMX kernel pre-accumulates and the plain one
    // doesn't, while the rows never do in either.
    check<Px24, Px24>(table, {"ShrinkBlit24", kUnbounded, reducingX(!plain), kReducing, kAlone, kAlone, kNever, kNever,
                              false, RUN(ShrinkBlit24)});
    check<Px24, Px24>(table, {"MagnifyBlit24", kUnbounded, kHalfPixel, kHalfPixel, kAlone, kAlone, kNever, kNever, true,
                              RUN(MagnifyBlit24)});
    // Pre-accumulates with both tables, unlike ShrinkBlit24, where only the MMX one does.
    check<Px24, Px24>(table, {"ShrinkWidthBlit24", kUnbounded, reducingX(true), kOneToOne, kAlone, kAlone, kNever, kNever, false, RUN(ShrinkWidthBlit24)});
    check<Px24, Px24>(table, {"ShrinkHeightBlit24", kUnbounded, kOneToOne, kReducing, kAlone, kAlone, kNever, kNever,
                              false, RUN(ShrinkHeightBlit24)});
  }
}

TEST(Scaling, LinearScalers) {
  for (KernelTable table : kTables)
    for (bool vector : norv::kBothPaths) {
      SCOPED_TRACE(norv::paths_name(vector));
      const norv::ScopedVectorPaths paths(vector);
      const bool plain = table == KernelTable::plain;
      // The table decides the vertical form for the three scalers that mix rows. The horizontal
      // form depends on it in MagnifyLinear24 only.
      const Mix vertical = plain ? kVerticalPlain : kVerticalMmx;
      check<Px24, Px24>(table, {"ShrinkLinear24", kShrinkLinearSpan, kReducing, kReducing, vertical, kHorizontalDifference,
                                kUnlessZero, kUnlessZero, false, RUN(ShrinkLinear24)});
      check<Px24, Px24>(table, {"MagnifyLinear24", kMagnifyLinearSpan, kEnlarging, kEnlarging, vertical,
                                plain ? kHorizontalDifference : kWeighted, kUnlessZero, kUnlessZero, true,
                                RUN(MagnifyLinear24)});
      // Without a span the neighbour of the last column really is read, so check makes the source
      // one pixel wider whenever that column has a weight.
      check<Px24, Px24>(table, {"ShrinkWidthLinear24", kUnbounded, kReducing, kOneToOne, kAlone, kHorizontalDifference,
                                kNever, kUnlessZero, false, RUN(ShrinkWidthLinear24)});
      check<Px24, Px24>(table, {"ShrinkHeightLinear24", kUnbounded, kOneToOne, kReducing, vertical, kAlone, kUnlessZero,
                                kNever, false, RUN(ShrinkHeightLinear24)});
    }
}

TEST(Scaling, CompositeScalers) {
  for (KernelTable table : kTables) {
    check<Px32, Px32>(table, {"ShrinkComposite32", kShrinkCompositeSpan, kCarrying, kCarrying, kCurrentWeighted, kCurrentWeighted,
                              kUnlessFull, kUnlessFull, false, RUN(ShrinkComposite32)});
    check<Px32, Px32>(table, {"MagnifyComposite32", kMagnifyCompositeSpan, kEnlarging, kEnlarging, kNextWeighted, kNextWeighted, kUnlessZero,
                              kUnlessZero, true, RUN(MagnifyComposite32)});
    check<Px24, Px32>(table, {"MagnifyLinear24To32", kMagnify24To32Span, kEnlarging, kEnlarging, kNextWeighted, kNextWeighted, kUnlessZero,
                              kUnlessZero, true, RUN(MagnifyLinear24To32)});
  }
}

TEST(Scaling, EdgeCasesOfTheSteppingRules) {
  // MagnifyBlit24 at double size samples the half pixel: 0, 1, 1, 2.
  Surface surface(KernelTable::plain);
  Px24 src[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, dst[4] = {};
  // The strides are bytes of three-byte pixels, 12 for four and 9 for three. With the half pixel
  // added, the positions are 0.5, 1.0, 1.5 and 2.0.
  BlitBlock b{&dst[0].b, 12, 4, 1, &src[0].b, 9, 0, 0, 1u << 31, 1u << 31};
  surface->MagnifyBlit24(&b);
  EXPECT_EQ((std::vector<int>{dst[0].b, dst[1].b, dst[2].b, dst[3].b}), (std::vector<int>{0, 1, 1, 2}));

  // ShrinkBlit24 at half size: plain 0, 1, 2, 4, 6, 8; MMX 0, 1, 3, 5, 7, 9.
  for (KernelTable table : kTables) {
    Surface s(table);
    Px24 row[10], out[6];
    for (int i = 0; i < 10; ++i) row[i] = {std::uint8_t(i), 0, 0};
    // Ten source pixels are just enough for the MMX rule, whose last pick is pixel 9.
    b = {&out[0].b, 18, 6, 1, &row[0].b, 30, 0, 0, 1u << 31, 1u << 31};
    s->ShrinkBlit24(&b);
    std::vector<int> taken;
    for (const Px24& p : out) taken.push_back(p.b);
    EXPECT_EQ(taken, (table == KernelTable::plain ? std::vector<int>{0, 1, 2, 4, 6, 8} : std::vector<int>{0, 1, 3, 5, 7, 9}))
        << table_name(table);
  }
}

TEST(Scaling, BoxReductionsAverageEachBlockWithTheirRounding) {
  std::mt19937 rng(4);
  // Blocks of 6 and 10 divide by a multiplier slightly below the true reciprocal, so an exact half
  // comes out one lower: for N 10 a sum of 50 gives 100 * 41943 = 4194300, just under 2^22, hence
  // 0. N 2 drops the fraction, and other sizes round halves up.
  const auto average24 = [](std::uint64_t sum, int n) -> unsigned {
    const std::uint64_t area = std::uint64_t(n) * n;
    if (n == 2) return unsigned(sum / 4);
    if (n == 6) return unsigned(((sum + 18) * 29127) >> 20);
    if (n == 10) return unsigned(((sum + 50) * 41943) >> 22);
    return unsigned((sum + area / 2) / area);
  };
  // The four-byte reduction divides exactly for 6 and 10 as well, so the two reductions can differ
  // by one on the same sums.
  const auto average32 = [](std::uint64_t sum, int n) -> unsigned {
    const std::uint64_t area = std::uint64_t(n) * n;
    return n == 2 ? unsigned(sum / 4) : unsigned((sum + area / 2) / area);
  };
  for (KernelTable table : kTables)
    for (int n : {1, 2, 3, 6, 7, 10, 11, 12})
      for (int width : {0, 1, 3, 7, 9, 640})
        for (bool upward : {false, true})
          for (bool vector : norv::kBothPaths) {
            SCOPED_TRACE(trace(table, width, upward) + " N " + std::to_string(n) + " " + norv::paths_name(vector));
            const norv::ScopedVectorPaths paths(vector);
            Surface surface(table);
            const int height = 2;
            Picture<Px24> src24(width * n, height * n, 1), dst24(width, height, 2);
            Picture<Px32> src32(width * n, height * n, 0), dst32(width, height, 4);
            src24.randomize(rng);
            src32.randomize(rng);
            const View<Px24> s24{&src24, upward}, d24{&dst24, !upward};
            const View<Px32> s32{&src32, !upward}, d32{&dst32, upward};
            std::vector<Px24> want24;
            std::vector<Px32> want32;
            for (int y = 0; y < height; ++y)
              for (int x = 0; x < width; ++x) {
                Px24 p24{};
                Px32 p32{};
                for (int byte = 0; byte < 4; ++byte) {
                  std::uint64_t sum24 = 0, sum32 = 0;
                  for (int yy = 0; yy < n; ++yy)
                    for (int xx = 0; xx < n; ++xx) {
                      // A Px24 has no fourth byte, so the last round of this loop serves the
                      // 32-bit picture alone.
                      if (byte < 3) sum24 += bytes(s24.at(x * n + xx, y * n + yy))[byte];
                      sum32 += bytes(s32.at(x * n + xx, y * n + yy))[byte];
                    }
                  if (byte < 3) bytes(p24)[byte] = std::uint8_t(average24(sum24, n));
                  bytes(p32)[byte] = std::uint8_t(average32(sum32, n));
                }
                want24.push_back(p24);
                want32.push_back(p32);
              }
            // The reductions take N itself in the step fields, not a 32-bit fraction as the
            // scalers do.
            BlitBlock b = block_over(d24, s24, 0, 0, std::uint32_t(n), std::uint32_t(n));
            surface->ReduceByN24(&b);
            // Width 0 leaves both sides empty; the row length passed along is still kept at 1 or
            // more.
            EXPECT_TRUE(same_pixels(d24.pixels(), want24, std::max(width, 1))) << "ReduceByN24";
            b = block_over(d32, s32, 0, 0, std::uint32_t(n), std::uint32_t(n));
            EXPECT_EQ(surface->ReduceByN32(&b), S_OK);
            EXPECT_TRUE(same_pixels(d32.pixels(), want32, std::max(width, 1))) << "ReduceByN32";
          }
}

TEST(Scaling, BoxReductionEdgeCases) {
  Surface surface(KernelTable::mmx);
  // Reduces one N by N block of grey pixels to a single pixel. The block must hold n * n values,
  // since the source stride is n * 3 bytes and n rows are read.
  const auto reduce = [&](std::vector<std::uint8_t> block, int n) {
    std::vector<Px24> src;
    for (std::uint8_t v : block) src.push_back({v, v, v});
    Px24 out{};
    const BlitBlock b{&out.b, 3, 1, 1, &src[0].b, n * 3, 0, 0, std::uint32_t(n), std::uint32_t(n)};
    surface->ReduceByN24(&b);
    return int(out.b);
  };
  EXPECT_EQ(reduce({1, 2, 2, 2}, 2), 1);                          // floor(7 / 4)
  EXPECT_EQ(reduce({1, 1, 1, 1, 1, 2, 2, 2, 2}, 3), 1);            // (13 + 4) / 9
  std::vector<std::uint8_t> six(36, 0);
  six[0] = 18;
  // (18 + 18) * 29127 = 1048572, four short of 2^20, so the shift gives 0.
  EXPECT_EQ(reduce(six, 6), 0);                                    // the exact rounded mean is 1

  Px32 alphas[4] = {{255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}}, out{};
  BlitBlock b{&out.a, 4, 1, 1, &alphas[0].a, 8, 0, 0, 2, 2};
  surface->ReduceByN32(&b);
  // 3 * 255 = 765, and 765 / 4 = 191.25 loses its fraction.
  EXPECT_EQ(out.a, 191);
  Px32 nine[9];
  for (Px32& p : nine) p = {255, 0, 0, 0};
  b = {&out.a, 4, 1, 1, &nine[0].a, 12, 0, 0, 3, 3};
  surface->ReduceByN32(&b);
  // (2295 + 4) / 9 is 255.4, so rounding up cannot push a full block past 255.
  EXPECT_EQ(out.a, 255);
}

TEST(Scaling, MagnifyCompositeOfAnOpaquePictureIsItsBilinearEnlargementAndCopiesOpaqueGroups) {
  std::mt19937 rng(17);
  Surface surface(KernelTable::plain);
  Picture<Px32> src(3, 3), dst(8, 6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.at(x, y) = {255, std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())};
  dst.randomize(rng);
  // The steps are 2/7 and 2/5 of 2^32, rounded down. The last column is at 7 * 1227133513 = 2^33 -
  // 1 and the last row at 2^33 - 2, both index 1 with weight 255, so the neighbour is index 2 and
  // the 3 by 3 source suffices.
  const BlitBlock b{dst.bits(), dst.stride(), 8, 6, src.bits(), src.stride(), 0, 0, 1227133513u, 1717986918u};
  surface->MagnifyComposite32(&b);
  const Picks xs = enlarging(0, 1227133513u, 8), ys = enlarging(0, 1717986918u, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const Pick r = ys[std::size_t(y)], c = xs[std::size_t(x)];
      // Starts at 1 because byte 0 is the alpha, which is checked on its own below.
      for (int byte = 1; byte < 4; ++byte) {
        auto v = [&](int k) {
          const unsigned a = bytes(src.at(k, int(r.index)))[byte];
          const unsigned n = r.weight ? bytes(src.at(k, int(r.index) + 1))[byte] : a;
          return unsigned(T(r.weight, a) + T(255 - r.weight, n));
        };
        // At weight 0 the next column isn't fetched. The destination was filled with random
        // pixels, so any of it showing through the opaque source would break the equality.
        const unsigned want = c.weight ? T(c.weight, v(int(c.index))) + T(255 - c.weight, v(int(c.index) + 1)) : v(int(c.index));
        EXPECT_EQ(bytes(dst.at(x, y))[byte], want) << x << "," << y;
      }
      EXPECT_EQ(dst.at(x, y).a, 255);
    }
}

}  // namespace
}  // namespace binsrv
