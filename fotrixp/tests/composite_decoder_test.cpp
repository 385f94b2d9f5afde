// The composite line decoder on stores filled by hand: a sync that never comes, the colour
// killer, clipping, and a two-field snap that kept only its first field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "acquire/composite_decoder.h"
#include "fotrixp/fotrix_device.h"
#include "frame/raw_frame.h"

namespace fotrixp::test {
namespace {

// Every raw line: deviation 0, then `samples(line, i)` for sample i.
template <class Samples>
std::unique_ptr<FotrixRawFrame> RawStore(int mode, Samples samples) {
  auto store = FotrixRawFrame::Create(mode);
  for (int line = 0; line < store->line_count(); ++line) {
    BYTE* slot = store->slots()[std::size_t(line)];
    slot[0] = slot[1] = 0;
    for (int i = 0; i < 1292; ++i) slot[2 + i] = BYTE(samples(line, i));
  }
  return store;
}

// A field line of video: sync at 4 from sample 8 for 76 samples, then a grey picture at `level`
// with a subcarrier of `chroma` on it (four samples a cycle, three quarters on from one line to
// the next, as 1135 samples a line make it).
int VideoSample(int line, int i, int level, int chroma) {
  if (i >= 8 && i < 84) return 4;
  if (i < 180) return 64;
  static const int kWave[4] = {1, 1, -1, -1};
  return level + chroma * kWave[(i + 3 * line) & 3];
}

TEST(CompositeDecoder, ASyncThatNeverComesStopsTheSearchAndTheLinesAreStillDecoded) {
  auto store = RawStore(kFotrixSnapStill, [](int, int) { return 200; });
  CompositeDecoder decoder;
  CompositeFrame frame;
  int lines = 0;
  frame.progress = [&] { ++lines; };
  ASSERT_TRUE(decoder.Decode(*store, frame));
  EXPECT_EQ(lines, 280 - 2);
  // Flat input: flat luma.
  EXPECT_EQ(store->plane_a(140)[400], 200);
}

TEST(CompositeDecoder, TheColourKillerLeavesLumaOnly) {
  auto store = RawStore(kFotrixSnapStill, [](int line, int i) { return VideoSample(line, i, 140, 30); });
  CompositeDecoder decoder;
  CompositeFrame frame;
  frame.colour_killer = 3;
  ASSERT_TRUE(decoder.Decode(*store, frame));
  for (int line : {10, 140, 270})
    for (int x = 0; x < kFotrixLineLength; ++x) ASSERT_EQ(store->plane_b(line)[x], 0) << line << " " << x;
  // Without the comb the subcarrier stays in the luma.
  const BYTE* luma = store->plane_a(140);
  EXPECT_GT(*std::max_element(luma + 300, luma + 400) - *std::min_element(luma + 300, luma + 400), 40);
}

TEST(CompositeDecoder, ColourIsCombedOutOfTheLuma) {
  auto store = RawStore(kFotrixSnapStill, [](int line, int i) { return VideoSample(line, i, 140, 30); });
  CompositeDecoder decoder;
  CompositeFrame frame;
  ASSERT_TRUE(decoder.Decode(*store, frame));
  const BYTE* luma = store->plane_a(140);
  EXPECT_LT(*std::max_element(luma + 300, luma + 400) - *std::min_element(luma + 300, luma + 400), 8);
}

TEST(CompositeDecoder, ATwoFieldSnapWithOneFieldGetsTheOtherInterpolated) {
  // The first field's lines (the odd entries) are light, the other field's dark.
  auto store = RawStore(kFotrixSnapHQ, [](int line, int i) { return VideoSample(line, i, 200, 0); });
  for (int line = 0; line < store->line_count(); line += 2)
    for (int i = 180; i < 1292; ++i) store->slots()[std::size_t(line)][2 + i] = 80;
  CompositeDecoder decoder;
  CompositeFrame frame;
  frame.passes = 1;
  ASSERT_TRUE(decoder.Decode(*store, frame));
  for (int line : {2, 100, 300, 556}) EXPECT_NEAR(store->plane_a(line)[400], 200, 3) << line;
  // The first and last lines repeat their neighbours.
  EXPECT_EQ(std::memcmp(store->plane_a(0), store->plane_a(1), 1828), 0);
  EXPECT_EQ(std::memcmp(store->plane_a(559), store->plane_a(558), 1828), 0);
}

TEST(CompositeDecoder, AnAbortEndsTheDecoding) {
  auto store = RawStore(kFotrixSnapStill, [](int line, int i) { return VideoSample(line, i, 140, 0); });
  CompositeDecoder decoder;
  CompositeFrame frame;
  int lines = 0;
  frame.progress = [&] { ++lines; };
  frame.aborted = [&] { return lines == 10; };
  EXPECT_FALSE(decoder.Decode(*store, frame));
  EXPECT_EQ(lines, 10);
}

}  // namespace
}  // namespace fotrixp::test
