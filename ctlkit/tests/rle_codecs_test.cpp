// The run-length codecs: the schemes' examples, round trips over long stretches, outputs too
// small, truncated inputs, and drawing alpha pictures clipped at every edge.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "pictures/rle_codecs.h"

using namespace ctlkit;

namespace {

using Bytes = std::vector<BYTE>;
using Pixels = std::vector<DWORD>;

Bytes EncodeBytes(const Bytes& in, std::size_t capacity = 4096) {
  Bytes out(capacity);
  // The encoder answers the number of bytes written, or 0 on failure, so an empty result stands
  // for a failure as well as for empty input.
  out.resize(RleEncodeByteString(out, in));
  return out;
}

Bytes EncodeAlpha(const Pixels& in, std::size_t capacity = 4096) {
  Bytes out(capacity);
  // The pixels are passed as a picture one row high.
  out.resize(RleEncodeAlpha(out, in, long(in.size()), 1));
  return out;
}

Bytes Repeat(std::size_t count, BYTE value) { return Bytes(count, value); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Counting(std::size_t count) {
  Bytes out(count);
  // Counting starts at 1 and wraps after 255, so neighbouring bytes always differ and no run can
  // form.
  std::iota(out.begin(), out.end(), BYTE(1));
  return out;
}

TEST(RleBytes, Examples) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes encoded;
  };
  // A first byte n below 128 means n + 2 copies of the next byte, so 1 gives three and 127 the
  // longest run, 129. From 128 up it means n - 127 literal bytes, so 130 gives three and 255 the
  // most, 128. A byte left over after a full run becomes a literal of one, as with 130 equal
  // bytes.
  const std::vector<Case> cases = {
      {"run of three", {5, 5, 5}, {1, 5}},
      {"literal of three", {1, 2, 3}, {130, 1, 2, 3}},
      {"single byte", {9}, {128, 9}},
      {"nothing", {}, {}},
      {"130 equal", Repeat(130, 7), {127, 7, 128, 7}},
      {"129 equal", Repeat(129, 7), {127, 7}},
      {"literal then run", {1, 2, 4, 4}, {129, 1, 2, 0, 4}},
      {"run then literal", {4, 4, 1, 2}, {0, 4, 129, 1, 2}},
      {"128 different", Counting(128), Cat({255}, Counting(128))},
      {"129 different", Counting(129), Cat(Cat({255}, Counting(128)), {128, 129})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeBytes(c.in), c.encoded);
    Bytes decoded(c.in.size());
    EXPECT_EQ(RleDecodeBytes(decoded, c.encoded), c.in.size());
    EXPECT_EQ(decoded, c.in);
  }
}

TEST(RleBytes, RoundTripsMixedStretches) {
  Bytes in;
  // Seven counting bytes alternate with fourteen that seldom change, which makes the encoder
  // switch between literals and runs. The 400 equal bytes added below exceed one run and take
  // four: 3 * 129 + 13.
  for (int i = 0; i < 3000; ++i) in.push_back(BYTE((i / 7) % 3 == 0 ? i : (i / 50) & 0xFF));
  in = Cat(in, Repeat(400, 1));
  const Bytes encoded = EncodeBytes(in, 8192);
  ASSERT_FALSE(encoded.empty());
  Bytes decoded(in.size());
  EXPECT_EQ(RleDecodeBytes(decoded, encoded), in.size());
  EXPECT_EQ(decoded, in);
}

TEST(RleBytes, BlocksAndRefusals) {
  // A 2 x 2 block has rows of 8 bytes (6 of pixels, 2 of padding).
  EXPECT_EQ(Stride24(2), 8u);
  EXPECT_EQ(Stride24(0), 0u);
  Bytes block(16, 3);
  Bytes out(64);
  // Padding is encoded with the pixels and runs carry on across rows, so 16 equal bytes become the
  // single record {14, 3}.
  EXPECT_EQ(RleEncodeBytes(out, block, 2, 2), 2u);
  EXPECT_EQ(RleEncodeBytes(out, Bytes(15, 3), 2, 2), 0u) << "block shorter than its size";
  EXPECT_EQ(RleEncodeBytes(out, block, -1, 2), 0u);
  // An output too small for the whole encoding is a failure, never a partial picture.
  EXPECT_EQ(RleEncodeBytes(std::span<BYTE>(out).first(1), block, 2, 2), 0u);
  // Five different bytes need a length byte as well, six in all, so room for five is one too few.
  EXPECT_EQ(EncodeBytes(Counting(5), 5), Bytes{});
}

TEST(RleBytes, DecodingStopsAtEitherEnd) {
  struct Case {
    const char* name;
    Bytes encoded;
    std::size_t room;
    Bytes decoded;
  };
  const std::vector<Case> cases = {
      {"run cut to room", {3, 9}, 1, {9}},
      {"literal cut to room", {130, 1, 2, 3, 0, 4}, 2, {1, 2}},
      {"run without its byte", {0, 9, 5}, 8, {9, 9}},
      {"literal cut short", {0, 9, 131, 1, 2}, 8, {9, 9, 1, 2}},
      {"record after cut literal", {129, 1, 2, 0, 7}, 1, {1}},
      {"empty input", {}, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The filler differs from the expected bytes, so a byte that is counted but not written shows
    // up.
    Bytes out(c.room, 0xEE);
    const std::size_t written = RleDecodeBytes(out, c.encoded);
    out.resize(written);
    EXPECT_EQ(out, c.decoded);
  }
}

TEST(RleAlpha, Examples) {
  const DWORD red = 0xFF0000FF, blue = 0xFFFF0000, half = 0x80123456;
  struct Case {
    const char* name;
    Pixels in;
    Bytes encoded;
  };
  // Runs go by alpha, not by colour: the length byte comes first, then one alpha for a run or one
  // per pixel for a literal, then the colours, low byte first. Transparent pixels store no colour,
  // so two of them take two bytes, while two opaque ones of different colour still form a run.
  const std::vector<Case> cases = {
      {"two transparent", {0, 0}, {0, 0}},
      {"two opaque", {red, blue}, {0, 255, 0xFF, 0, 0, 0, 0, 0xFF}},
      {"literal", {half, 0, red}, {130, 0x80, 0, 255, 0x56, 0x34, 0x12, 0xFF, 0, 0}},
      {"one pixel", {half}, {128, 0x80, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeAlpha(c.in), c.encoded);
    Pixels decoded(c.in.size());
    EXPECT_EQ(RleDecodeAlpha(decoded, c.encoded), c.in.size());
    EXPECT_EQ(decoded, c.in);
  }
  // Transparent pixels lose their colour.
  Pixels decoded(2);
  EXPECT_EQ(RleDecodeAlpha(decoded, EncodeAlpha({0x00ABCDEF, 0x00ABCDEF})), 2u);
  EXPECT_EQ(decoded, (Pixels{0, 0}));
}

TEST(RleAlpha, RoundTripAndTruncation) {
  Pixels in;
  for (DWORD i = 0; i < 700; ++i) in.push_back((i / 150 % 2 ? 0xFFu : (i * 37) & 0xFF) << 24 | (i * 2654435761u & 0xFFFFFF));
  for (DWORD& p : in) {
    // The decoder answers 0 for a transparent pixel, so the expected picture must hold 0 there
    // too.
    if ((p >> 24) == 0) p = 0;
  }
  const Bytes encoded = EncodeAlpha(in, 8192);
  ASSERT_FALSE(encoded.empty());
  Pixels decoded(in.size());
  EXPECT_EQ(RleDecodeAlpha(decoded, encoded), in.size());
  EXPECT_EQ(decoded, in);
  // Every cut of the stream decodes a prefix of the picture, never more.
  for (std::size_t cut = 0; cut < encoded.size(); cut += 17) {
    Pixels part(in.size(), 0xDEADBEEF);
    const std::size_t got = RleDecodeAlpha(part, std::span(encoded).first(cut));
    // The last pixel is not transparent (699 * 37 & 0xFF is 7), so its colour ends the stream and
    // any cut loses at least that pixel.
    ASSERT_LT(got, in.size());
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + std::ptrdiff_t(got), in.begin()));
  }
  // A run decoded into room for one pixel writes one.
  Pixels one(1);
  // The record announces 5 + 2 = 7 pixels, but the room decides.
  EXPECT_EQ(RleDecodeAlpha(one, Bytes{5, 255, 1, 2, 3, 1, 2, 3}), 1u);
  EXPECT_EQ(one[0], 0xFF030201u);
}

// A 4 x 2 picture with columns 0..3 opaque grey levels 10, 20, 30, 40 (row 1 adds 100), and a
// half-transparent fifth picture for blending.
struct DrawCase {
  const char* name;
  long dx, dy, sx, sy, width, height;
  // The expected answer: false when clipping leaves no pixels to draw.
  bool drawn;
  std::vector<std::string> rows;  // destination greys per pixel, '.' untouched, else source column/row
};

TEST(RleAlpha, DrawsClipped) {
  Pixels source;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 4; ++column) {
      const DWORD grey = DWORD(10 * (column + 1) + 100 * row);
      source.push_back(0xFF000000u | grey << 16 | grey << 8 | grey);
    }
  }
  Bytes data(256);
  data.resize(RleEncodeAlpha(data, source, 4, 2));
  ASSERT_FALSE(data.empty());
  // Destinations are 5 x 3; a grey g is shown as its value, untouched pixels as 0.
  const std::vector<DrawCase> cases = {
      {"whole", 0, 0, 0, 0, 4, 2, true, {"10 20 30 40 0", "110 120 130 140 0", "0 0 0 0 0"}},
      {"dx -3 starts at column 3", -3, 0, 0, 0, 4, 1, true, {"40 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}},
      {"negative sx shifts the target", 0, 0, -2, 0, 4, 1, true, {"0 0 10 20 0", "0 0 0 0 0", "0 0 0 0 0"}},
      {"right and bottom edges", 3, 2, 0, 0, 4, 2, true, {"0 0 0 0 0", "0 0 0 0 0", "0 0 0 10 20"}},
      {"inner rectangle", 1, 1, 1, 1, 2, 5, true, {"0 0 0 0 0", "0 120 130 0 0", "0 0 0 0 0"}},
      {"outside", 5, 0, 0, 0, 4, 2, false, {"0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}},
      {"source exhausted", 0, 0, 4, 0, 4, 2, false, {"0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}},
      {"empty", 0, 0, 0, 0, 0, 2, false, {"0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bits(Stride24(5) * 3, 0);
    // A negative dx skips source columns, so -3 puts the 40 in column 0. A negative sx moves the
    // target instead, so -2 puts the 10 in column 2. The height of 5 from source row 1 shrinks to
    // the one row that is left.
    EXPECT_EQ(RleDrawAlpha({bits, 5, 3}, c.dx, c.dy, c.sx, c.sy, c.width, c.height, {data, 4, 2}), c.drawn);
    for (int row = 0; row < 3; ++row) {
      std::string text;
      for (int column = 0; column < 5; ++column) {
        // Rows are 16 bytes apart, not 15, because five pixels are padded to a multiple of 4.
        const BYTE* p = &bits[std::size_t(row) * Stride24(5) + std::size_t(column) * 3];
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
        if (column) text += ' ';
        text += std::to_string(p[0]);
      }
      EXPECT_EQ(text, c.rows[std::size_t(row)]) << "row " << row;
    }
  }
}

TEST(RleAlpha, DrawBlendsAndRefusesSmallTargets) {
  const Pixels source = {0x80FF0000u, 0, 0xFF00FF00u};
  Bytes data(64);
  data.resize(RleEncodeAlpha(data, source, 3, 1));
  Bytes bits(Stride24(3), 100);
  // The opaque pixel comes out as exactly 255. The blend formula would give 100 + (155 * 255 >> 8)
  // = 254, so opaque pixels are copied, not blended.
  ASSERT_TRUE(RleDrawAlpha({bits, 3, 1}, 0, 0, 0, 0, 3, 1, {data, 3, 1}));
  // Half-transparent red over grey 100: each channel d + ((s - d) * 128 >> 8).
  EXPECT_EQ((Bytes{bits.begin(), bits.begin() + 9}), (Bytes{50, 50, 177, 100, 100, 100, 0, 255, 0}));
  // The pixels need just 9 bytes, but the target must hold the full row of 12 with its padding.
  Bytes small(Stride24(3) - 1);
  EXPECT_FALSE(RleDrawAlpha({small, 3, 1}, 0, 0, 0, 0, 3, 1, {data, 3, 1}));
  // A truncated source draws the pixels it holds.
  Bytes fresh(Stride24(3), 100);
  // Two bytes hold the length and one alpha but no colour, so no pixel changes. The answer is
  // still true: it reports that the rectangle was not empty, not that pixels were written.
  EXPECT_TRUE(RleDrawAlpha({fresh, 3, 1}, 0, 0, 0, 0, 3, 1, {std::span(data).first(2), 3, 1}));
  EXPECT_EQ(fresh, Bytes(Stride24(3), 100));
}

}  // namespace
