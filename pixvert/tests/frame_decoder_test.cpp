/*
 * Feeds hand-made frame data to the decoders and compares the picture memory byte by byte with
 * results worked out by hand. The decode helper takes each frame the whole way: it makes a sink
 * for the pixel format, has a decoder chosen for depth, compression and key, gives the sink its
 * memory, then the decoder its palette and input, and runs it. The sink must know the width before
 * the buffer can be sized, so it is given its destination twice. Pictures are stored bottom line
 * first, which the line helper turns round.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pixvert/core/decoding/frame_decoder.h"
#include "pixvert/pixel_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// It differs from the 0x11 that fills the picture, so the two areas can be told apart. Test data
// should not decode to this value, or a write past the end could go unnoticed.
constexpr std::uint8_t kGuard = 0xEE;

// Decodes one frame into a fresh picture of `code` (rows filled with 0x11) followed by guard
// bytes that must never change.
struct Frame {
  HRESULT result = E_FAIL;
  Bytes bits;
  std::size_t rowBytes = 0;
  bool guardIntact = true;
};

Frame decode(std::uint32_t code, int depth, bool compressed, int keyDepth, long width, long height,
             const Bytes& data, const Bytes& palette = {}) {
  Frame frame;
  std::unique_ptr<pixvert::ScanlineSink> sink;
  EXPECT_EQ(pixvert::make_scanline_sink(code, &sink), S_OK);
  if (code == pixvert::PF_RGB24) {
    EXPECT_TRUE(sink->SetDepth(depth));
  }
  std::unique_ptr<pixvert::ImageDecoder> decoder;
  frame.result = pixvert::make_frame_decoder(depth, compressed, keyDepth, code, sink.get(), &decoder);
  // With no decoder there is nothing to run, so the frame goes back with the error and empty bits.
  if (FAILED(frame.result)) return frame;
  // This first call has no memory to offer; it only fixes the size, so that row_bytes can answer.
  sink->SetDestination(nullptr, width, height);
  frame.rowBytes = sink->row_bytes();
  const std::size_t size = frame.rowBytes * static_cast<std::size_t>(height);
  frame.bits.assign(size, 0x11);
  frame.bits.resize(size + 16, kGuard);
  // The real address is handed over only after the vector has its final length, because growing it
  // could move the bytes.
  sink->SetDestination(frame.bits.data(), width, height);
  decoder->SetPalette(palette);
  EXPECT_EQ(decoder->AllocateInput(data.size()), S_OK);
  std::copy(data.begin(), data.end(), decoder->input().begin());
  frame.result = decoder->Decode();
  for (std::size_t i = size; i < frame.bits.size(); ++i) frame.guardIntact &= frame.bits[i] == kGuard;
  // The guard bytes are cut off once checked, so that tests can compare the whole of `bits` with a
  // picture.
  frame.bits.resize(size);
  return frame;
}

// The bytes of picture line `line` (0 = top, the last memory row).
Bytes line(const Frame& f, long height, long line, std::size_t bytes) {
  const auto start = f.bits.begin() + static_cast<long>(f.rowBytes) * (height - 1 - line);
  return Bytes(start, start + static_cast<long>(bytes));
}

// A control byte below 0x80 repeats the next unit its value plus one times; from 0x80 on, the low
// seven bits plus one give the number of units that follow. Below 8 bits a unit is a whole byte of
// pixels, read from the high bits: 0x1B is 00 01 10 11, so it gives entries 0 to 3. Five-bit
// colours are shifted up by three, so 31 becomes 248.
TEST(FrameDecoder, RunsAndLiteralsOfEveryDepth) {
  const Bytes palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};  // black, red, green, blue
  struct Case {
    const char* name;
    int depth;
    long width;
    Bytes data;
    Bytes top;  // the top line, blue-green-red
  } cases[] = {
      {"0x80 is a literal of one 24-bit pixel", 24, 1, {0x80, 1, 2, 3}, {3, 2, 1}},
      {"0x7F is a run of 128", 24, 128, {0x7F, 9, 8, 7}, Bytes(128 * 3, 0)},
      {"big-endian 0x7C00 is pure red", 16, 2, {0x01, 0x7C, 0x00}, {0, 0, 248, 0, 0, 248}},
      {"16-bit literal", 16, 2, {0x81, 0x00, 0x1F, 0x03, 0xE0}, {248, 0, 0, 0, 248, 0}},
      {"8-bit indices", 8, 3, {0x81, 1, 2, 0x00, 3}, {0, 0, 255, 0, 255, 0, 255, 0, 0}},
      {"1-bit run 0xAA over 16 pixels", 1, 16, {0x01, 0xAA}, Bytes()},
      {"2-bit literal", 2, 4, {0x80, 0x1B}, {0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0}},
      {"4-bit run", 4, 3, {0x01, 0x12}, {0, 0, 255, 0, 255, 0, 0, 0, 255}},
  };
  // A run of 128 pixels of (red 9, green 8, blue 7).
  for (int i = 0; i < 128; ++i) cases[1].top[i * 3] = 7, cases[1].top[i * 3 + 1] = 8, cases[1].top[i * 3 + 2] = 9;
  // The expected lines of cases 1 and 5 are filled in by index, so a case inserted ahead of them
  // shifts these numbers.
  for (int i = 0; i < 16; ++i) {
    const Bytes px = i % 2 == 0 ? Bytes{0, 0, 255} : Bytes{0, 0, 0};  // entry 1, entry 0, ...
    cases[5].top.insert(cases[5].top.end(), px.begin(), px.end());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f = decode(pixvert::PF_RGB24, c.depth, true, 0, c.width, 1, c.data, palette);
    EXPECT_EQ(f.result, S_OK);
    EXPECT_TRUE(f.guardIntact);
    // Only as many bytes as the expected line holds are compared, which leaves any padding at the
    // end of the row out.
    EXPECT_EQ(line(f, 1, 0, c.top.size()), c.top);
  }
}

TEST(FrameDecoder, RowsFillDownwardsAcrossRowEnds) {
  // A 24-bit run of 3 over rows of 2 continues at the start of the next, lower, line.
  Frame f = decode(pixvert::PF_RGB24, 24, true, 0, 2, 2, {0x02, 1, 2, 3, 0x80, 4, 5, 6});
  ASSERT_EQ(f.result, S_OK);
  EXPECT_EQ(line(f, 2, 0, 6), (Bytes{3, 2, 1, 3, 2, 1}));
  EXPECT_EQ(line(f, 2, 1, 6), (Bytes{3, 2, 1, 6, 5, 4}));

  // A packed literal that ends a row inside a byte drops the rest of that byte.
  const Bytes palette = {0, 0, 0, 255, 255, 255};
  // Each row needs three bits, so 0xFF gives three white pixels and its other five bits are
  // dropped. The lower line begins with 0x00 and is black throughout.
  f = decode(pixvert::PF_RGB24, 1, true, 0, 3, 2, {0x81, 0xFF, 0x00}, palette);
  ASSERT_EQ(f.result, S_OK);
  EXPECT_EQ(line(f, 2, 0, 9), Bytes(9, 255));
  EXPECT_EQ(line(f, 2, 1, 9), Bytes(9, 0));
}

// Two kinds of bad input are told apart: data that ends before its control byte is satisfied
// fails, while data that goes on after the picture is full succeeds and the surplus is ignored.
TEST(FrameDecoder, DamagedAndOverlongInputStaysInsideThePicture) {
  Bytes literal128(129, 1);
  // 0xFF announces 128 literal indices, and the picture of 3 by 2 has room for six.
  literal128[0] = 0xFF;
  struct Case {
    const char* name;
    int depth;
    Bytes data;
    HRESULT result;
  } cases[] = {
      {"literal cut short", 24, {0x80, 1, 2, 3, 0x81, 4, 5, 6, 7}, E_FAIL},
      {"run without its pixel", 24, {0x00, 1, 2}, E_FAIL},
      {"control byte alone", 8, {0x05}, E_FAIL},
      {"runs far past the last row", 24, {0x7F, 1, 2, 3, 0x7F, 4, 5, 6}, S_OK},
      {"packed runs past the last row", 1, {0x7F, 0xFF, 0x7F, 0x00}, S_OK},
      {"literals past the last row", 8, literal128, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A palette of two entries: index 1 is white, larger indices give black.
    Frame f = decode(pixvert::PF_RGB24, c.depth, true, 0, 3, 2, c.data, {0, 0, 0, 255, 255, 255});
    EXPECT_EQ(f.result, c.result);
    EXPECT_TRUE(f.guardIntact);
  }
  // What was written before the damage stays.
  Frame f = decode(pixvert::PF_RGB24, 24, true, 0, 3, 2, {0x80, 1, 2, 3, 0x81, 4, 5});
  EXPECT_EQ(f.result, E_FAIL);
  // The second control byte promises two pixels but only two bytes follow, so the pixel after the
  // first keeps its 0x11 fill.
  EXPECT_EQ(line(f, 2, 0, 6), (Bytes{3, 2, 1, 0x11, 0x11, 0x11}));
}

TEST(FrameDecoder, KeyedFramesCarryTheirKeys) {
  // Compressed: a run of two pixels (key 0x40, red 1, green 2, blue 3).
  Frame f = decode(pixvert::PF_RGBA32, 24, true, 8, 2, 1, {0x01, 0x40, 1, 2, 3});
  ASSERT_EQ(f.result, S_OK);
  EXPECT_EQ(f.rowBytes, 8u);
  // The key comes first in the data and last in memory, while red, green and blue are turned round
  // to blue, green, red.
  EXPECT_EQ(f.bits, (Bytes{3, 2, 1, 0x40, 3, 2, 1, 0x40}));
  // Uncompressed keyed frames are written too, not left as the picture was.
  f = decode(pixvert::PF_RGBA32, 24, false, 8, 2, 1, {0x40, 1, 2, 3, 0x80, 4, 5, 6});
  ASSERT_EQ(f.result, S_OK);
  EXPECT_EQ(f.bits, (Bytes{3, 2, 1, 0x40, 6, 5, 4, 0x80}));
  // And plain uncompressed rows of red, green, blue.
  f = decode(pixvert::PF_RGB24, 24, false, 0, 1, 2, {1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(f.result, S_OK);
  // Input rows have no padding, but memory rows of one pixel are filled up to four bytes, and the
  // fourth keeps its 0x11. The second row lies first in memory, and the seventh input byte is left
  // over.
  EXPECT_EQ(f.bits, (Bytes{6, 5, 4, 0x11, 3, 2, 1, 0x11}));
  EXPECT_TRUE(f.guardIntact);
}

TEST(FrameDecoder, ChoosingDecodersAndSinks) {
  std::unique_ptr<pixvert::ScanlineSink> sink;
  EXPECT_EQ(pixvert::make_scanline_sink(pixvert::PF_PAL8, &sink), E_FAIL);
  struct Case {
    int depth;
    bool compressed;
    int keyDepth;
    std::uint32_t code;
    HRESULT result;
    // The size is in input bytes, so a key adds one to the three of a 24-bit pixel. The other
    // number is how many pixels share a byte, 8 divided by the depth, and is 0 from 8 bits up.
    int pixelSize, unitsPerByte;
  } cases[] = {
      {1, true, 0, pixvert::PF_RGB24, S_OK, 1, 8},   {2, true, 0, pixvert::PF_RGB24, S_OK, 1, 4},
      {4, true, 0, pixvert::PF_RGB24, S_OK, 1, 2},   {8, true, 0, pixvert::PF_RGB24, S_OK, 1, 0},
      {16, true, 0, pixvert::PF_RGB24, S_OK, 2, 0},  {24, true, 0, pixvert::PF_RGB24, S_OK, 3, 0},
      {24, true, 8, pixvert::PF_RGBA32, S_OK, 4, 0}, {24, false, 0, pixvert::PF_RGB24, S_OK, 3, 0},
      {24, false, 8, pixvert::PF_RGBA32, S_OK, 4, 0}, {8, false, 0, pixvert::PF_RGB24, E_NOTIMPL, 0, 0},
      {32, true, 0, pixvert::PF_RGB24, E_NOTIMPL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits, compressed " << c.compressed);
    std::unique_ptr<pixvert::ImageDecoder> decoder;
    // No sink is passed, which is enough here because the decoders are only asked about their
    // sizes and never run.
    EXPECT_EQ(pixvert::make_frame_decoder(c.depth, c.compressed, c.keyDepth, c.code, nullptr, &decoder),
              c.result);
    // A refused combination has no decoder to question.
    if (c.result != S_OK) continue;
    EXPECT_EQ(decoder->pixel_size(), c.pixelSize);
    EXPECT_EQ(decoder->units_per_byte(), c.unitsPerByte);
  }
}

}  // namespace
