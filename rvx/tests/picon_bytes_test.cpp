// The cache stream and the picon bitmaps as bytes: what is taken, what is refused because the
// bytes cannot hold it, and the freshness rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cache/picon_bytes.h"
#include "foundation/picon_bitmap.h"

namespace {

// Builds byte vectors in memory and gives them to the cache stream and bitmap parsers, so no file
// or server is involved. The bitmap helper writes the sizes a case claims apart from the number of
// pixel bytes it appends, which lets the two disagree. Each pixel byte holds the low eight bits of
// its own offset, so a parsed value tells which stored byte it came from.
std::vector<std::uint8_t> bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, std::size_t pixel_bytes) {
  std::vector<std::uint8_t> bytes(norv::foundation::kPiconBitmapHeaderBytes + pixel_bytes);
  bytes[0] = 'B';
  bytes[1] = 'M';
  // Lowest byte first, whatever the host's order; a height of -4 is stored as FC FF FF FF.
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
  };
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  bytes[26] = 1;
  bytes[28] = std::uint8_t(bits);
  for (std::size_t i = 0; i < pixel_bytes; ++i) bytes[norv::foundation::kPiconBitmapHeaderBytes + i] = std::uint8_t(i);
  return bytes;
}

TEST(CacheStream, RoundTripsTheTimeLowWordFirstAndRefusesShortStreams) {
  const std::vector<std::uint8_t> pixels(2 * 2 * 3, 9);
  const std::vector<std::uint8_t> bytes = rvx::FormatCacheStream(0x1122334455667788, pixels);
  ASSERT_EQ(bytes.size(), 8u + 12u);
  EXPECT_EQ(bytes[0], 0x88);
  EXPECT_EQ(bytes[7], 0x11);
  const auto picon = rvx::ParseCacheStream(bytes, 2, 2);
  ASSERT_TRUE(picon.has_value());
  EXPECT_EQ(picon->time, 0x1122334455667788u);
  EXPECT_EQ(std::vector<std::uint8_t>(picon->pixels.begin(), picon->pixels.end()), pixels);

  // 19 bytes leave 11 after the time, one fewer than 2 x 2 pixels need.
  EXPECT_FALSE(rvx::ParseCacheStream(std::span(bytes).first(bytes.size() - 1), 2, 2));
  EXPECT_FALSE(rvx::ParseCacheStream(std::span(bytes).first(7), 1, 1));
  EXPECT_FALSE(rvx::ParseCacheStream(bytes, 0, 2));
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then seem to fit these 20 bytes.
  EXPECT_FALSE(rvx::ParseCacheStream(bytes, 65536, 65536));
}

TEST(CacheStream, OnlyTheSameTimeIsFresh) {
  EXPECT_TRUE(rvx::IsFresh(0, 0));
  EXPECT_FALSE(rvx::IsFresh(5, 6));
  EXPECT_FALSE(rvx::IsFresh(6, 5));
  // Each time is the other with its 32-bit halves swapped, so folding the halves together would
  // make them equal.
  EXPECT_FALSE(rvx::IsFresh(std::uint64_t{1} << 32, 1));
}

TEST(PiconBitmap, TakesWhatTheHeadersDescribeWhenTheBytesHoldIt) {
  // A row of 3 pixels is 9 bytes stored in 12, but the last row may lack its padding: 21 bytes are
  // enough, 18 are not.
  struct Case {
    const char* what;
    std::int32_t width, height;
    std::uint16_t bits;
    std::size_t pixel_bytes;
    bool taken;
  } cases[] = {
      {"64 x 47, rows without padding", 64, 47, 24, 64 * 47 * 3, true},
      {"a row short", 64, 47, 24, 64 * 46 * 3, false},
      {"3 x 2, rows padded to 12 bytes", 3, 2, 24, 12 + 9, true},
      {"3 x 2 without the padding", 3, 2, 24, 18, false},
      {"8-bit", 4, 4, 8, 64, false},
      {"zero width", 0, 4, 24, 64, false},
      {"top-down", 4, -4, 24, 48, true},
      {"wider than any picon", 1025, 1, 24, 1025 * 3, false},
      {"huge sizes", 0x7FFFFFFF, 0x7FFFFFFF, 24, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = norv::foundation::ParsePiconBitmap(bitmap(c.width, c.height, c.bits, c.pixel_bytes));
    ASSERT_EQ(parsed.has_value(), c.taken);
    if (!parsed) continue;
    EXPECT_EQ(parsed->width, c.width);
    EXPECT_EQ(parsed->height, std::abs(c.height));
    EXPECT_EQ(parsed->pixels.size(), std::size_t(c.width) * std::size_t(std::abs(c.height)) * 3);
  }
  // Rows come back top first and the padding is skipped: the top row is the second stored one,
  // 12 bytes in.
  const auto padded = norv::foundation::ParsePiconBitmap(bitmap(3, 2, 24, 21));
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(padded->pixels[0], 12);
  // Parsed rows are 9 bytes, so index 9 starts the bottom row, which is stored first.
  EXPECT_EQ(padded->pixels[9], 0);
  // The headers take 14 + 40 = 54 bytes, one more than this.
  EXPECT_FALSE(norv::foundation::ParsePiconBitmap(std::vector<std::uint8_t>(53)));
}

}  // namespace
