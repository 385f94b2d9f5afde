// The sample-format converters: the width rules byte for byte, and every one of the thirty
// routines against the rules applied one sample at a time.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/sample_converter.h"

namespace {

using tellarion::sound::FindConvertRoutine;
using tellarion::sound::SampleConverter;
using tellarion::sound::SampleKind;
using tellarion::sound::SoundBuffer;
using tellarion::sound::SoundSink;

// One stereo frame as the test sees it, in the width of its buffer.
struct Frame {
  // Eight-bit samples run from 0 to 255 with silence at 128; sixteen-bit samples are signed with
  // silence at 0.
  int left, right;
};

// Mode 0 is mono in the first array, mode 1 keeps left and right in separate arrays, mode 2
// interleaves both in the first array.
struct Layout {
  int mode;
  int bits;
};

// Writes frames into arrays of `layout` (mono takes the left value).
void fill(const Layout& layout, const std::vector<Frame>& frames, std::vector<std::uint8_t>& a,
          std::vector<std::uint8_t>& b) {
  const int bytes = layout.bits / 8;
  // The first array gets room for two samples a frame whatever the mode, so mono and separate
  // layouts leave its second half zero. Offsets must therefore be worked out from the mode, not
  // from the array size.
  a.assign(frames.size() * 2 * bytes, 0);
  b.assign(frames.size() * bytes, 0);
  auto put = [&](std::vector<std::uint8_t>& to, std::size_t index, int value) {
    if (bytes == 1) to[index] = std::uint8_t(value);
    else {
      const auto v = std::int16_t(value);
      // Copies the two bytes in the machine's own order, with no demand on the alignment of the
      // byte array.
      std::memcpy(&to[2 * index], &v, 2);
    }
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (layout.mode == 0) put(a, i, frames[i].left);
    if (layout.mode == 1) put(a, i, frames[i].left), put(b, i, frames[i].right);
    if (layout.mode == 2) put(a, 2 * i, frames[i].left), put(a, 2 * i + 1, frames[i].right);
  }
}

// The rules, one sample at a time.
int to16(int b) { return (b - 128) * 256; }
// Adding 128 rounds to the nearest step: -129 becomes -1, which shifts to -1 and gives 127, while
// -128 becomes 0 and gives 128. From 32640 on the sum reaches 32768 and would give 256, so it is
// held at 255.
int to8(int s) { return s + 128 >= 32768 ? 255 : ((s + 128) >> 8) + 128; }
int width(int value, int from, int to) { return from == to ? value : from == 8 ? to16(value) : to8(value); }
// Eight-bit samples lose their two offsets of 128 before halving, so that the division rounds
// toward silence: 0 and 1 give -255 / 2 = -127, which is 1. Going to sixteen bits, multiplying by
// 128 halves and widens in one step and keeps the half: 0 and 255 give -128. Going from sixteen to
// eight, the average is taken first and rounded to eight bits after.
int downmix(const Frame& f, int from, int to) {
  if (from == 8 && to == 8) return (f.left + f.right - 256) / 2 + 128;
  if (from == 8) return (f.left + f.right - 256) * 128;
  return to == 16 ? (f.left + f.right) / 2 : to8((f.left + f.right) / 2);
}

TEST(SampleConverterTest, WidthRulesAtTheEdges) {
  struct Case {
    int from, to, left, right;
    int target_mode;
    int expected;
  };
  const Case cases[] = {
      {8, 16, 255, 255, 0, 32512}, {8, 16, 0, 0, 0, -32768}, {8, 16, 128, 128, 0, 0},
      {16, 8, 32767, 32767, 0, 255}, {16, 8, -32768, -32768, 0, 0}, {16, 8, 0, 0, 0, 128},
      {16, 8, 32639, 32639, 0, 255}, {16, 8, 32640, 32640, 0, 255}, {16, 8, -129, -129, 0, 127},
      {16, 8, -128, -128, 0, 128},
      // stereo to mono rounds toward zero
      {8, 8, 0, 255, 0, 128}, {8, 8, 0, 1, 0, 1}, {8, 8, 255, 254, 0, 254},
      {16, 16, -3, 0, 0, -1}, {16, 16, 32767, 32767, 0, 32767}, {16, 16, 3, 0, 0, 1},
      {8, 16, 0, 255, 0, -128}, {8, 16, 255, 255, 0, 32512},
      {16, 8, 32767, 32766, 0, 255}, {16, 8, -32768, -32767, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " L=" << c.left << " R=" << c.right);
    // Equal values with a change of width go in as mono and test the width rule alone. The others
    // use separate left and right arrays, also when both values are equal, as in 16 to 16 with
    // 32767: a mono source would then be the same kind as the target, and there is no routine for
    // that.
    const Layout source{c.left == c.right && c.to != c.from ? 0 : 1, c.from};
    std::vector<std::uint8_t> a, b, out(4);
    fill(source, {{c.left, c.right}}, a, b);
    const auto routine = FindConvertRoutine(SampleKind(source.mode, c.from), SampleKind(c.target_mode, c.to));
    ASSERT_NE(routine, nullptr);
    // Converts one frame from offset 0 to offset 0. The target is mono, so no right output is
    // given.
    routine(a.data(), b.data(), 0, out.data(), nullptr, 0, 1);
    int value = out[0];
    // An eight-bit result is the unsigned byte itself; a sixteen-bit one has to be put together
    // from two bytes to get its sign back.
    if (c.to == 16) {
      std::int16_t s;
      std::memcpy(&s, out.data(), 2);
      value = s;
    }
    EXPECT_EQ(value, c.expected);
  }
}

TEST(SampleConverterTest, EveryRoutineFollowsTheRulesAndEqualKindsHaveNone) {
  const std::vector<Frame> frames16 = {{0, 0}, {32767, -32768}, {-1, 1}, {1234, -4321}, {-32768, -32768}, {255, -256}, {-3, 0}};
  const std::vector<Frame> frames8 = {{0, 255}, {128, 128}, {255, 255}, {1, 0}, {200, 17}, {127, 128}, {0, 0}};
  int routines = 0;
  for (int from = 0; from < 6; ++from) {
    for (int to = 0; to < 6; ++to) {
      // A kind is twice the mode plus one for sixteen bits, so kind 3 is separate arrays with
      // sixteen bits.
      const Layout s{from / 2, from % 2 ? 16 : 8}, t{to / 2, to % 2 ? 16 : 8};
      SCOPED_TRACE(testing::Message() << "kind " << from << " -> " << to);
      const auto routine = FindConvertRoutine(from, to);
      if (from == to) {
        EXPECT_EQ(routine, nullptr);
        continue;
      }
      ASSERT_NE(routine, nullptr);
      ++routines;
      const auto& frames = s.bits == 16 ? frames16 : frames8;
      std::vector<Frame> expected;
      for (const Frame& f : frames) {
        // A mono source has just the left value, so both target channels are expected to carry it.
        const Frame source_frame = s.mode == 0 ? Frame{f.left, f.left} : f;
        // Mixing applies when two channels become one; in the other pairs each channel is widened
        // or narrowed alone.
        if (t.mode == 0 && s.mode != 0) {
          const int m = downmix(source_frame, s.bits, t.bits);
          expected.push_back({m, m});
        } else {
          expected.push_back({width(source_frame.left, s.bits, t.bits), width(source_frame.right, s.bits, t.bits)});
        }
      }
      std::vector<std::uint8_t> a, b, want_a, want_b;
      fill(s, frames, a, b);
      fill(t, expected, want_a, want_b);
      // Converting from frame 2 on into frame 1 on checks the offsets as well.
      std::vector<std::uint8_t> out_a(want_a.size()), out_b(want_b.size());
      // Seven frames less the two skipped leaves five, written to target frames 1 to 5. Target
      // frame i thus holds source frame i + 1, which is how the loop below pairs them.
      routine(a.data(), b.data(), 2, out_a.data(), out_b.data(), 1, frames.size() - 2);
      const std::size_t sample_bytes = std::size_t(t.bits / 8);
      const std::size_t per_frame_a = t.mode == 2 ? 2 * sample_bytes : sample_bytes;
      for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(std::memcmp(&out_a[i * per_frame_a], &want_a[(i + 1) * per_frame_a], per_frame_a), 0) << "frame " << i;
        if (t.mode == 1) {
          EXPECT_EQ(std::memcmp(&out_b[i * sample_bytes], &want_b[(i + 1) * sample_bytes], sample_bytes), 0) << "frame " << i;
        }
      }
    }
  }
  // Six kinds to six kinds make 36 pairs, less the six equal ones.
  EXPECT_EQ(routines, 30);
}

// Takes what arrives and counts the final calls.
class Drain final : public SoundSink {
 public:
  // Copies from the left pointer using the full frame width, so interleaved stereo arrives whole:
  // 32 bits a frame are 4 bytes. All frames are consumed, which gives the converter its room back
  // for the next chunk.
  HRESULT Process(bool final) override {
    const SoundBuffer& from = *source();
    received.insert(received.end(), from.left(), from.left() + from.filled() * from.frame_bits() / 8);
    finals += final;
    source()->Consume(from.filled());
    return S_OK;
  }
  std::vector<std::uint8_t> received;
  int finals = 0;
};

TEST(SampleConverterTest, ConvertsInChunksOfItsRoomAndRefusesTheSameFormat) {
  SoundBuffer source;
  ASSERT_EQ(source.Allocate(8000, 8, false, false, 64), S_OK);
  // The largest value is 39 * 6 = 234, so nothing wraps in a byte.
  for (int i = 0; i < 40; ++i) source.left()[i] = std::uint8_t(i * 6);
  source.AddFilled(40);
  SampleConverter same;
  source.Connect(&same);
  // Setup compares against the connected source, which is why Connect comes first; mono with eight
  // bits is what the source already holds.
  EXPECT_EQ(same.Setup(0, 8, 64), E_FAIL);

  SampleConverter converter;
  source.Connect(&converter);
  ASSERT_EQ(converter.Setup(2, 16, 16), S_OK);  // four stereo frames of room
  EXPECT_EQ(converter.capacity(), 4u);
  Drain drain;
  converter.Connect(&drain);
  // Forty frames pass through room for four, so the sink is called repeatedly, but just one of
  // those calls may be marked final.
  ASSERT_EQ(converter.Process(true), S_OK);
  EXPECT_EQ(source.filled(), 0u);
  EXPECT_EQ(source.position(), 40u);
  EXPECT_EQ(drain.finals, 1);
  ASSERT_EQ(drain.received.size(), 40u * 4);
  for (int i = 0; i < 40; ++i) {
    std::int16_t l, r;
    std::memcpy(&l, &drain.received[std::size_t(i) * 4], 2);
    std::memcpy(&r, &drain.received[std::size_t(i) * 4 + 2], 2);
    // Runs from -32768 at i = 0 to (234 - 128) * 256 = 27136 at i = 39, so a chunk that is lost,
    // repeated or out of order shows up.
    EXPECT_EQ(l, (i * 6 - 128) * 256);
    EXPECT_EQ(r, l);
  }
}

}  // namespace
